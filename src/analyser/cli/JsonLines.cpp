/*
 * Writes a log message as one flat JSON object and reads such an object back. AppendMessageJson
 * emits twenty fields in a fixed order through AppendField and the number and string writers.
 * ParseMessageJson first parses the whole line with TJsonReader into a map from name to value,
 * then converts each field by name, so on reading the field order does not matter and unknown
 * fields are ignored. Every error raises through RaiseError.
 */
#include "analyser/cli/JsonLines.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "core/KrnError.h"
#include "core/KrnText.h"

namespace {

// 24 bytes hold any int64_t, whose longest form is the 20 characters of its minimum.
void AppendNumber(std::string& out, int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// to_chars ignores the locale, so the decimal separator is always a point.
void AppendDouble(std::string& out, double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);  // shortest form that reads back the same
  out.append(buf, r.ptr);
}

// Only the first field goes without a leading comma.
void AppendField(std::string& out, const char* name, bool first = false) {
  if (!first) out += ',';
  out += '"';
  out += name;
  out += "\":";
}

// Accepts one object whose values are strings, numbers, true, false or null; an array or nested
// object matches no case in ReadValue and fails. Numbers keep their text for the caller to
// convert.
class TJsonReader {
 public:
  explicit TJsonReader(std::string_view s) : s_(s) {}

  struct Value {
    enum Kind { Null, Bool, Number, String } kind = Null;
    std::string text;  // the string, or the number's text
    bool flag = false;
  };

  // A repeated key keeps its last value, and anything but whitespace after the closing brace
  // fails.
  std::map<std::string, Value> ReadObject() {
    std::map<std::string, Value> fields;
    Skip();
    Expect('{');
    Skip();
    if (Peek() == '}') {
      ++i_;
    } else {
      for (;;) {
        Skip();
        std::string key = ReadString();
        Skip();
        Expect(':');
        Skip();
        fields[key] = ReadValue();
        Skip();
        if (Peek() == ',') {
          ++i_;
          continue;
        }
        Expect('}');
        break;
      }
    }
    Skip();
    if (i_ != s_.size()) Fail();
    return fields;
  }

 private:
  [[noreturn]] void Fail() { RaiseError("invalid JSON message: " + std::string(s_.substr(0, 80))); }
  // Returns '\0' at the end, so Expect and the loops fail or stop there instead of reading past
  // the input.
  char Peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
  void Skip() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n'))
      ++i_;
  }
  void Expect(char c) {
    if (Peek() != c) Fail();
    ++i_;
  }
  bool Literal(std::string_view w) {
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  Value ReadValue() {
    Value v;
    char c = Peek();
    if (c == '"') {
      v.kind = Value::String;
      v.text = ReadString();
    } else if (Literal("null")) {
      v.kind = Value::Null;
    } else if (Literal("true")) {
      v.kind = Value::Bool;
      v.flag = true;
    } else if (Literal("false")) {
      v.kind = Value::Bool;
    } else {
      // Takes any run of sign, digit, point and exponent characters without checking its form;
      // IntegerOf rejects text it cannot read in full, such as "1-2".
      size_t start = i_;
      while (i_ < s_.size() &&
             std::string_view("+-0123456789.eE").find(s_[i_]) != std::string_view::npos)
        ++i_;
      if (i_ == start) Fail();
      v.kind = Value::Number;
      v.text = std::string(s_.substr(start, i_ - start));
    }
    return v;
  }
  uint32_t Hex4() {
    if (i_ + 4 > s_.size()) Fail();
    uint32_t v = 0;
    auto r = std::from_chars(s_.data() + i_, s_.data() + i_ + 4, v, 16);
    if (r.ptr != s_.data() + i_ + 4) Fail();
    i_ += 4;
    return v;
  }
  std::string ReadString() {
    Expect('"');
    std::string out;
    for (;;) {
      if (i_ >= s_.size()) Fail();
      // Unescaped bytes, UTF-8 sequences included, are copied as they are.
      char c = s_[i_++];
      if (c == '"') break;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) Fail();
      char e = s_[i_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          uint32_t cp = Hex4();
          if (cp >= 0xD800 && cp < 0xDC00 && Literal("\\u")) {
            uint32_t lo = Hex4();
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          AppendUtf8(out, cp);
          break;
        }
        default:
          Fail();
      }
    }
    return out;
  }

  std::string_view s_;
  size_t i_ = 0;
};

// Null reads as 0 and a boolean as 0 or 1. Anything else must be a number whose whole text
// converts to T, so "1.5" or a quoted "5" raises.
template <class T>
T IntegerOf(const TJsonReader::Value& v, const char* name) {
  if (v.kind == TJsonReader::Value::Null) return 0;
  if (v.kind == TJsonReader::Value::Bool) return v.flag ? 1 : 0;
  T out{};
  auto r = std::from_chars(v.text.data(), v.text.data() + v.text.size(), out);
  if (v.kind != TJsonReader::Value::Number || r.ec != std::errc() ||
      r.ptr != v.text.data() + v.text.size())
    RaiseError(std::string("invalid value of ") + name + ": " + v.text);
  return out;
}

}  // namespace

// Text that is neither ASCII nor valid UTF-8 is taken as Windows-1252 and converted before
// escaping.
void AppendJsonString(std::string& out, std::string_view s) {
  std::string fixed;
  if (!IsAscii(s) && !IsValidUtf8(s)) {
    fixed = Win1252ToUtf8(s);
    s = fixed;
  }
  out += '"';
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    // Copy the run that needs no escape in one piece.
    size_t j = i;
    while (j < n && static_cast<unsigned char>(s[j]) >= 0x20 && s[j] != '"' && s[j] != '\\') ++j;
    out.append(s.data() + i, j - i);
    if (j == n) break;
    switch (char c = s[j]) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
        out += buf;
      }
    }
    i = j + 1;
  }
  out += '"';
}

// Writes every field, empty strings and zeros included, so the object has all twenty keys.
void AppendMessageJson(std::string& out, const TDbLogMessage& m) {
  out += '{';
  AppendField(out, "LogID", true);
  AppendNumber(out, m.LogID);
  AppendField(out, "FunctionID");
  AppendNumber(out, m.FunctionID);
  AppendField(out, "ClinicID");
  AppendNumber(out, m.ClinicID);
  AppendField(out, "PatID");
  AppendJsonString(out, m.PatID);
  AppendField(out, "PatLink");
  AppendJsonString(out, m.PatLink);
  AppendField(out, "ImgID");
  AppendJsonString(out, m.ImgID);
  AppendField(out, "ImgVNum");
  AppendNumber(out, m.ImgVNum);
  AppendField(out, "Text");
  AppendJsonString(out, m.Text);
  AppendField(out, "Parameters");
  AppendJsonString(out, m.Parameters);
  AppendField(out, "LogResult");
  AppendNumber(out, m.LogResult);
  AppendField(out, "ErrorText");
  AppendJsonString(out, m.ErrorText);
  AppendField(out, "Version");
  AppendJsonString(out, m.Version);
  AppendField(out, "Source");
  AppendNumber(out, m.Source);
  AppendField(out, "UserName");
  AppendJsonString(out, m.UserName);
  AppendField(out, "LinkUser");
  AppendJsonString(out, m.LinkUser);
  AppendField(out, "ComputerName");
  AppendJsonString(out, m.ComputerName);
  AppendField(out, "ClientName");
  AppendJsonString(out, m.ClientName);
  AppendField(out, "TimeStamp");
  AppendDouble(out, m.TimeStamp);
  AppendField(out, "ProcID");
  AppendNumber(out, m.ProcID);
  AppendField(out, "LocationName");
  AppendJsonString(out, m.LocationName);
  out += '}';
}

void ParseMessageJson(std::string_view line, TDbLogMessage& m) {
  // The whole line is parsed before m.Clear(), so a syntax error leaves m unchanged, while a bad
  // field value raises after m was cleared.
  auto fields = TJsonReader(line).ReadObject();
  m.Clear();
  // An absent or null text field is empty; a number or boolean there raises.
  auto text = [&](const char* name) -> TSharedText {
    auto it = fields.find(name);
    if (it == fields.end() || it->second.kind == TJsonReader::Value::Null) return {};
    if (it->second.kind != TJsonReader::Value::String)
      RaiseError(std::string("invalid value of ") + name);
    return TSharedText(it->second.text);
  };
  auto integer = [&](const char* name) -> int64_t {
    auto it = fields.find(name);
    return it == fields.end() ? 0 : IntegerOf<int64_t>(it->second, name);
  };
  // Fields stored as 32-bit values are range checked first, so 2147483648 raises instead of
  // wrapping.
  auto checked32 = [&](const char* name) {
    int64_t v = integer(name);
    if (v < INT32_MIN || v > INT32_MAX) RaiseError(std::string("invalid value of ") + name);
    return static_cast<int32_t>(v);
  };
  int64_t proc = integer("ProcID");
  // ProcID must fit uint32_t and LogResult a byte, as the casts passed to SetValues need.
  if (proc < 0 || proc > UINT32_MAX) RaiseError("invalid value of ProcID");
  int64_t result = integer("LogResult");
  if (result < 0 || result > 255) RaiseError("invalid value of LogResult");
  double ts = 0;
  // Only a number is read; an absent TimeStamp, or one of another kind, stays 0.
  if (auto it = fields.find("TimeStamp");
      it != fields.end() && it->second.kind == TJsonReader::Value::Number) {
    auto r = std::from_chars(it->second.text.data(),
                             it->second.text.data() + it->second.text.size(), ts);
    if (r.ec != std::errc() || !std::isfinite(ts)) RaiseError("invalid value of TimeStamp");
  }
  m.SetValues(checked32("LogID"), checked32("FunctionID"), checked32("ClinicID"), text("PatID"),
              text("PatLink"), text("ImgID"), checked32("ImgVNum"), text("Text"),
              text("Parameters"), static_cast<uint8_t>(result), text("ErrorText"), text("Version"),
              checked32("Source"), text("UserName"), text("LinkUser"), text("ComputerName"),
              text("ClientName"), text("LocationName"), ts, static_cast<uint32_t>(proc));
}
