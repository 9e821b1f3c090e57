#pragma once
// The record in which one log message travels through the system, the function catalogue
// and the expanded and compact identifier forms; with them the analyser's columns
// (LogColumns.h), which every user of the record may name.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/KrnDateTime.h"
#include "core/KrnObject.h"
#include "core/KrnSharedText.h"
#include "logmodel/LogColumns.h"

// The values of a log message. Texts first, then numbers by size: the record packs into 144
// bytes (a million loaded messages hold a million of them). The order of the members is no
// interface: the table in DbLogMessageFields.h names them, and a member without its row there
// does not compile.
struct TDbLogMessageFields {
  TSharedText PatID;
  TSharedText PatLink;
  TSharedText ImgID;
  TSharedText Text;
  TSharedText Parameters;
  TSharedText ErrorText;
  TSharedText Version;
  TSharedText UserName;
  TSharedText LinkUser;
  TSharedText ComputerName;
  TSharedText ClientName;
  TSharedText LocationName;
  TDateTime TimeStamp = 0;
  int32_t LogID = 0;
  int32_t FunctionID = 0;
  int32_t ClinicID = 0;
  int32_t ImgVNum = 0;
  int32_t Source = 0;
  uint32_t ProcID = 0;
  uint8_t LogResult = 0;

  friend bool operator==(const TDbLogMessageFields& a, const TDbLogMessageFields& b) = default;
};

class TDbLogMessage : public TObject, public TDbLogMessageFields {
 public:
  // LogResult values.
  static constexpr uint8_t lrNone = 0, lrFalse = 1, lrTrue = 2;

  TDbLogMessage() = default;
  // A message of these values: TDbLogMessage({.Text = "x", .TimeStamp = t}).
  explicit TDbLogMessage(TDbLogMessageFields values) : TDbLogMessageFields(std::move(values)) {}

  // Every field; a text equal to the one held keeps its buffer.
  void Assign(const TDbLogMessage& source) { TDbLogMessageFields::operator=(source); }
  void Clear() { TDbLogMessageFields::operator=({}); }

  friend bool operator==(const TDbLogMessage& a, const TDbLogMessage& b) {
    return static_cast<const TDbLogMessageFields&>(a) == static_cast<const TDbLogMessageFields&>(b);
  }
};

// Display text of a function ID; "Unknown function %d" for IDs without an entry.
std::string LogFunctionText(int32_t functionID);

std::string ExpandPatientID(std::string_view id);
std::string ExpandImageID(std::string_view id);
// The same into a buffer that is reused (readers expand an identifier per line).
void ExpandIDTo(std::string& out, std::string_view id, size_t width);
inline constexpr size_t kPatientIDWidth = 30;
inline constexpr size_t kImageIDWidth = 20;
std::string CompactID(std::string_view id);
