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
// Read back, the line gives the message's fields with these differences: TAB, CR and LF in a
// value are blanks; a text that is not valid UTF-8 is taken in the ANSI code page; LogID, PatLink,
// ImgVNum, ClientName and LocationName are not carried; LogResult other than 1 and 2 reads
// as 0; identifiers read in the expanded form of their compact form (the ID1 item escapes what
// it cannot carry as it stands: a ":" in a PatID, TAB and line breaks); the TimeStamp loses
// its milliseconds; Parameters come back as their lines joined
// by CR LF, without lines that have no "=" or nothing after it, and without blanks at the
// start of a line. A parameter named like a tag (TX=...) stays a parameter: the field of
// that name is then written even when it is empty, and the reader takes the first.
std::string WriteMessageLine(const TDbLogMessage& message, std::vector<std::string>& paramLines);
// The header line of a new file.
std::string LogHeaderLine(TDateTime created);

enum class TLogLineKind { Skipped, Header, Tagged, Legacy };

// The TAB-separated items of a line (without its line break), one at a time. Blanks at the
// start of an item are skipped and empty items dropped. A quote opens a quoted run, in which
// TABs do not end the item, only as the first character of the item or right after its first
// "=", and only when the same quote occurs again later in the line; the run ends early at a
// TAB that is followed by another tagged item ("name=value"), so a value never swallows the
// items after it.
class TLogLineItems {
 public:
  explicit TLogLineItems(std::string_view line) : line_(line) {}
  // The next item; false at the end of the line.
  bool Next(std::string_view& item);
  // The position of the first "=" in the item that Next gave, or npos.
  size_t Equals(std::string_view item) const { return equalsKnown_ ? equals_ : item.find('='); }

 private:
  size_t ItemEnd(size_t start);
  size_t SkipQuoted(size_t quote) const;

  std::string_view line_;
  size_t pos_ = 0;
  // The first "=" of the last item, when the item's end was found without a quoted run at its
  // start that could hide it.
  size_t equals_ = std::string_view::npos;
  bool equalsKnown_ = false;
};

// All items of a line (for tests and tools; the reader takes them one at a time).
void SplitLogLineItems(std::string_view line, std::vector<std::string_view>& items);
TLogLineKind ClassifyLogLine(std::string_view line);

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

// Recent texts of a reader: a value met again takes the buffer it had before, so the
// messages of a load share the texts they repeat (function texts, parameters, patients)
// instead of holding a copy each.
class TOvTextCache {
 public:
  void Assign(TSharedText& field, std::string_view value);

 private:
  static size_t SlotOf(std::string_view value);

  static constexpr size_t kSlots = 256;
  TSharedText slots_[kSlots];
};

// Reads lines into a message; reuses the message's text buffers when values repeat. Tags are
// read ignoring case; the first item of a tag counts, a later one is a parameter line.
// Memory: the line's decoding and the parameters collected, nothing per item.
class TOvLogLineReader {
 public:
  explicit TOvLogLineReader(const TFunctionCodeMap& codes);
  // Fills message from a line; false when the line holds no message (skipped or header).
  bool ReadLine(std::string_view line, TDbLogMessage& message);

 private:
  void ReadTagged(std::string_view first, TLogLineItems& others, TDbLogMessage& message);
  void ReadLegacy(const std::string_view (&items)[3], TDbLogMessage& message);

  const TFunctionCodeMap& codes_;
  std::string decoded_;
  std::string params_;
  std::string expanded_;
  std::string identifier_;
  TOvOldLogFormatParametersParser parser_;
  TOvTextCache texts_;
};

// Expands a file-name pattern for a message; raises on a nested "[", an unopened "]" or an
// unknown variable. today is the current date (the message's TimeStamp plays no part).
std::string ExpandFileNameFormat(std::string_view pattern, const TDbLogMessage& message,
                                 std::string_view caption, TDateTime today);
// A text as a log file's name holds it: MakeFileNameSafe, and control characters (no Windows
// file name may hold them, and no name at all a NUL) as "_" too.
std::string FileNameSafeText(std::string_view text);
// Raises, naming the pattern and the fault, when the pattern cannot be expanded for any
// message: a nested "[", an unopened "]", or a variable that is neither one of the pattern's
// own nor set in the environment. Writers check before their first message, so that a
// mistyped pattern writes nothing rather than messages under a name nobody chose.
void CheckFileNameFormat(std::string_view pattern);
// The file name that receives a message: the expansion made file-name-safe, or, when the
// expansion is empty, "[computer] yyyy-mm.log" from the message; raises as
// CheckFileNameFormat when the expansion fails. Control characters become "_" as well, and so
// do dots at the start: the name never names a hidden file, which the folder's index would
// not read.
std::string LogFileNameOf(std::string_view pattern, const TDbLogMessage& message,
                          std::string_view caption, TDateTime today);

// Unsigned 32-bit decimal; false when the text is not one.
bool TryStrToUInt32(std::string_view text, uint32_t& value);
