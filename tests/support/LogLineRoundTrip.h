#pragma once
// Messages made from a stream of bytes (random ones in a test, a fuzzer's in a fuzz target),
// and the check that the line written for a message reads back as that message, apart from
// the differences that WriteMessageLine documents.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/KrnDateUtils.h"
#include "core/KrnText.h"
#include "logfiles/OvLogFileFormat.h"

// Values drawn from bytes; zeros once the bytes run out.
class TByteSource {
 public:
  TByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }

  // Short texts made of pieces that the line format gives meaning to, and raw bytes.
  std::string Text() {
    static const char* const kPieces[] = {"a",    "Z",        "7",
                                          " ",    "\t",       "\r",
                                          "\n",   "'",        "\"",
                                          "=",    ":",        "v",
                                          "TX=",  "tx=",      "OP=",
                                          "TS=",  "UN=",      "ID1=",
                                          "ST=",  "Et=",      "\\",
                                          "%",    "[",        "]",
                                          ".",    "\xC3\xA9", "\xE6\x97\xA5",
                                          "\x1B", "  ",       "Log file created: ",
                                          "0",    "DELPAT",   "%3A",
                                          "%25"};
    constexpr size_t kCount = sizeof kPieces / sizeof kPieces[0];
    std::string s;
    for (int n = Byte() % 10; n > 0; --n) {
      uint8_t b = Byte();
      if (b >= 224)
        s += static_cast<char>(Byte());  // any byte, NUL and invalid UTF-8 included
      else
        s += kPieces[b % kCount];
    }
    return s;
  }

  // A date-time of the years 1 to 9999 (0 now and then), at midnight, to the second or with
  // milliseconds.
  TDateTime Time() {
    const uint8_t kind = Byte() % 4;
    if (kind == 0) return 0;
    const int64_t days = -693593 + static_cast<int64_t>(U32() % (2958465 + 693594));
    const double day = static_cast<double>(days);
    if (kind == 1) return day;
    uint32_t ms = U32() % 86400000u;
    if (kind == 2) ms -= ms % 1000;
    return ComposeDateTime(day, ms / 86400000.0);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

inline TDbLogMessage MessageFromBytes(TByteSource& src) {
  TDbLogMessage m;
  m.LogID = src.I32();
  m.FunctionID = src.Byte() < 200 ? src.Byte() % 30 - 2 : src.I32();
  m.ClinicID = src.Byte() < 200 ? src.Byte() % 20 : src.I32();
  m.PatID = src.Text();
  m.PatLink = src.Text();
  m.ImgID = src.Text();
  m.ImgVNum = src.I32();
  m.Text = src.Text();
  m.Parameters = src.Text() + (src.Byte() % 2 ? "\r\n" : "\n") + src.Text();
  m.LogResult = src.Byte() % 4;
  m.ErrorText = src.Text();
  m.Version = src.Text();
  m.Source = src.I32();
  m.UserName = src.Text();
  m.LinkUser = src.Text();
  m.ComputerName = src.Text();
  m.ClientName = src.Text();
  m.TimeStamp = src.Time();
  m.ProcID = src.U32();
  m.LocationName = src.Text();
  return m;
}

// A text as a line holds it: UTF-8 (other texts taken as Windows-1252), TAB, CR and LF as
// blanks.
inline std::string ShownInLine(std::string_view s) {
  std::string r = DecodeLogText(s);
  for (char& c : r)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return r;
}

// The message that reading the message's line is documented to give.
inline TDbLogMessage AfterRoundTrip(const TDbLogMessage& m) {
  TDbLogMessage e;
  e.FunctionID = m.FunctionID;
  e.ClinicID = m.ClinicID;
  // Identifiers keep every character, ":", TAB and line breaks included.
  const std::string pat = DecodeLogText(CompactID(m.PatID));
  const std::string img = DecodeLogText(CompactID(m.ImgID));
  if (!pat.empty()) e.PatID = ExpandPatientID(pat);
  if (!img.empty()) e.ImgID = ExpandImageID(img);
  e.Text = ShownInLine(m.Text);
  std::string params;
  std::string_view rest = m.Parameters.view();
  while (!rest.empty()) {
    size_t end = rest.find_first_of("\r\n");
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    if (rest.substr(0, 2) == "\r\n")
      rest.remove_prefix(2);
    else if (!rest.empty())
      rest.remove_prefix(1);
    size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq + 1 == line.size()) continue;
    std::string shown = ShownInLine(line.substr(0, eq)) + "=" + ShownInLine(line.substr(eq + 1));
    shown.erase(0, shown.find_first_not_of(' '));
    if (!params.empty()) params += "\r\n";
    params += shown;
  }
  e.Parameters = params;
  if (m.LogResult == TDbLogMessage::lrFalse || m.LogResult == TDbLogMessage::lrTrue)
    e.LogResult = m.LogResult;
  e.ErrorText = ShownInLine(m.ErrorText);
  e.Version = ShownInLine(m.Version);
  e.Source = m.Source;
  e.UserName = ShownInLine(m.UserName);
  e.LinkUser = ShownInLine(m.LinkUser);
  e.ComputerName = ShownInLine(m.ComputerName);
  if (m.TimeStamp != 0) {
    int y, mo, d, h, mi, s, ms;
    DecodeDate(m.TimeStamp, y, mo, d);
    DecodeTime(m.TimeStamp, h, mi, s, ms);
    e.TimeStamp = ComposeDateTime(EncodeDate(y, mo, d), EncodeTime(h, mi, s, 0));
  }
  e.ProcID = m.ProcID;
  return e;
}

// The fields in which two messages differ, "" when they are equal.
inline std::string MessageDifferences(const TDbLogMessage& a, const TDbLogMessage& b) {
  std::string d;
  auto text = [&](const char* name, const TSharedText& x, const TSharedText& y) {
    if (x.view() != y.view()) d += std::string(name) + ": [" + x.str() + "] vs [" + y.str() + "]\n";
  };
  auto number = [&](const char* name, double x, double y) {
    if (x != y)
      d += std::string(name) + ": " + std::to_string(x) + " vs " + std::to_string(y) + "\n";
  };
  number("LogID", a.LogID, b.LogID);
  number("FunctionID", a.FunctionID, b.FunctionID);
  number("ClinicID", a.ClinicID, b.ClinicID);
  text("PatID", a.PatID, b.PatID);
  text("PatLink", a.PatLink, b.PatLink);
  text("ImgID", a.ImgID, b.ImgID);
  number("ImgVNum", a.ImgVNum, b.ImgVNum);
  text("Text", a.Text, b.Text);
  text("Parameters", a.Parameters, b.Parameters);
  number("LogResult", a.LogResult, b.LogResult);
  text("ErrorText", a.ErrorText, b.ErrorText);
  text("Version", a.Version, b.Version);
  number("Source", a.Source, b.Source);
  text("UserName", a.UserName, b.UserName);
  text("LinkUser", a.LinkUser, b.LinkUser);
  text("ComputerName", a.ComputerName, b.ComputerName);
  text("ClientName", a.ClientName, b.ClientName);
  number("TimeStamp", a.TimeStamp, b.TimeStamp);
  number("ProcID", a.ProcID, b.ProcID);
  text("LocationName", a.LocationName, b.LocationName);
  return d;
}

// Writes the message's line and reads it back: "" when it reads as documented, else the
// line and the differences.
inline std::string RoundTripFailure(const TDbLogMessage& m, TOvLogLineReader& reader) {
  std::vector<std::string> work;
  const std::string line = WriteMessageLine(m, work);
  TDbLogMessage back;
  if (!reader.ReadLine(line, back)) return "line not read: [" + line + "]";
  std::string d = MessageDifferences(back, AfterRoundTrip(m));
  return d.empty() ? d : "line [" + line + "]\n" + d;
}
