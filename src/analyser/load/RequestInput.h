#pragma once
// Readings that the front ends share when they fill a load request from what a user typed;
// each front end words its own errors.

#include <cstdint>
#include <string>

#include "core/KrnDateTime.h"

// A date and time in the regional forms: true with t when it reads, and with t = 0 (an open
// end) for an empty text.
bool ReadRegionalDateTime(const std::string& text, TDateTime& t);
// The regional date-time form in the letters users know: yyyy-mm-dd hh:mm.
std::string DateTimeFormHint();
// A maximum count: a whole number of at least 0, blanks around it allowed.
bool ReadMaxCount(const std::string& text, int& count);
// A patient as typed: "CLINIC:ID" (the ID may hold colons), or "ID" alone (clinic 0: every
// clinic) when anyClinic.
bool ReadPatientText(const std::string& text, bool anyClinic, int32_t& clinic, std::string& id);
// An image as typed: "IMAGE", "PATIENT:IMAGE" or "CLINIC:PATIENT:IMAGE" (patient "" when
// not named; the clinic only places the patient).
bool ReadImageText(const std::string& text, std::string& patient, std::string& image);
