#pragma once
// The text of a log-files folder: the tagged message line that this program writes and
// reads, the older untagged (legacy) line it still reads, the header line, the timestamp
// text, the function codes and the file-name pattern.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/KrnDateTime.h"
#include "logmodel/DbLogMessage.h"

inline constexpr const char* DefaultFileNameFormat =
    "\\[%COMPUTERNAME%[-%CAPTION%]\\] %YEAR%-%MONTH%.log";
inline constexpr std::string_view LogHeaderPrefix = "Log file created: ";

// OP code written for a function ID; "Unknown %d" for IDs without a code.
std::string FunctionCodeName(int32_t functionID);

// The reader's code table: the accepted codes (ignoring case), the codes this program
// writes, and "Unknown <number>".
class TFunctionCodeMap {
 public:
  TFunctionCodeMap();
  // False when the code is not known.
  bool Lookup(std::string_view code, int32_t& functionID) const;
  int Count() const { return static_cast<int>(entries_.size()); }

 private:
  std::vector<std::pair<std::string, int32_t>> entries_;  // upper-case, sorted
};

// Empty for 0; "yyyy-mm-dd" at midnight; else "yyyy-mm-dd HH:nn:ss" with the locale's
// time separator.
std::string FormatLogDateTime(TDateTime t);
// Five attempts (d-m-y, m/d/y, y-m-d, d/m/y, m-d-y); t is untouched on failure.
bool ParseLogDateTime(std::string_view text, TDateTime& t);

// The line of one message, without its line break. paramLines is working storage.
std::string WriteMessageLine(const TDbLogMessage& message, std::vector<std::string>& paramLines);
// The header line of a new file.
std::string LogHeaderLine(TDateTime created);

enum class TLogLineKind { Skipped, Header, Tagged, Legacy };

// Splits a line (without its line break) into TAB-separated items. Blanks at the start of an
// item are skipped; a quote opens a quoted run (in which TABs do not end the item) only as
// the first character of the item or right after its first "=", and only when the same
// quote occurs again later in the line. Empty items are dropped.
void SplitLogLineItems(std::string_view line, std::vector<std::string_view>& items);
TLogLineKind ClassifyLogLine(const std::vector<std::string_view>& items);

// Reads legacy texts such as "Added patient: DentistID: 12, PatientID: 4711 (x)".
class TOvOldLogFormatParametersParser {
 public:
  void Read(std::string_view text, TDbLogMessage& message);

 private:
  template <class Test>
  bool ReadToken(std::string_view separators, bool consumeSeparator, Test test);
  char NextChar();

  std::string_view text_;
  size_t pos_ = 0;
  std::string token_;
};

// Reads classified lines into a message; reuses the message's text buffers when values repeat.
class TOvLogLineReader {
 public:
  explicit TOvLogLineReader(const TFunctionCodeMap& codes);
  // Fills message from a line; false when the line holds no message (skipped or header).
  bool ReadLine(std::string_view line, TDbLogMessage& message);

  void ReadTagged(const std::vector<std::string_view>& items, TDbLogMessage& message);
  void ReadLegacy(const std::vector<std::string_view>& items, TDbLogMessage& message);

 private:
  const TFunctionCodeMap& codes_;
  std::vector<std::string_view> items_;
  std::string decoded_;
  std::string params_;
  std::string expanded_;
  TOvOldLogFormatParametersParser parser_;
};

// Expands a file-name pattern for a message; raises on a nested "[", an unopened "]" or an
// unknown variable. today is the current date (the message's TimeStamp plays no part).
std::string ExpandFileNameFormat(std::string_view pattern, const TDbLogMessage& message,
                                 std::string_view caption, TDateTime today);
// The file name that receives a message: the expansion made file-name-safe, or, when the
// expansion fails or is empty, "[computer] yyyy-mm.log" from the message (failures reported).
std::string LogFileNameOf(std::string_view pattern, const TDbLogMessage& message,
                          std::string_view caption, TDateTime today);

// Unsigned 32-bit decimal; false when the text is not one.
bool TryStrToUInt32(std::string_view text, uint32_t& value);
