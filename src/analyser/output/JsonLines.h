#pragma once
// The JSON Lines form of a message (one object with all twenty record fields), written by
// ovlog and the window's export and read by ovlog write.

#include <string>
#include <string_view>

#include "core/KrnError.h"
#include "logmodel/DbLogMessage.h"

// Appends text as a JSON string, quotes included; a text that is no UTF-8 is read as
// Windows-1252, as the log files are.
void AppendJsonString(std::string& out, std::string_view text);
// Appends one object (without a line break) to out. readable adds, each beside the field it
// reads, "Action" (the function's name), "Result" ("failed", "succeeded" or null) and "Time"
// (ISO 8601 local time with its UTC offset, null for none): for the person a file is handed
// to. The stored fields stay the message.
void AppendMessageJson(std::string& out, const TDbLogMessage& m, bool readable = false);
// TimeStamp as ISO 8601 local time with milliseconds and the UTC offset the computer's zone
// had then ("2026-11-11T20:18:03.250+01:00"); without the offset where the zone gives none (a
// time skipped by a clock change, one before 1970 on Windows).
std::string IsoTimeWithOffset(TDateTime t);
// A line that is JSON but no message that can be stored as it was written: a field of the
// wrong type or out of its range, an unknown or repeated name, a TimeStamp outside the years a
// log line can hold, a broken surrogate pair. A writer refuses the line and goes on.
class EMessageRefused : public EKrnError {
 public:
  using EKrnError::EKrnError;
};

// Reads one object of the fields that AppendMessageJson writes; absent fields and nulls take
// their zero values. The readable fields are passed over (texts or nulls): the stored ones
// are the message, whatever the zone of the computer that wrote the file. TimeStamp is the number
// of days since 1899-12-30 or a local time as ISO 8601 text (yyyy-mm-dd, then T or a blank and
// hh:mm, :ss and up to three decimals optional). Raises EKrnError for a line that is no JSON
// object, EMessageRefused for one that is no message.
void ParseMessageJson(std::string_view line, TDbLogMessage& m);
