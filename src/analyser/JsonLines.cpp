/*
 * Writes and reads a message as one flat JSON object per line. The writer sizes the output string
 * for the worst case first and then fills it through a pointer, shrinking it to what was written.
 * The reader parses one line into a map of scalar values, and ParseMessageJson then converts and
 * range-checks each field. Any syntax error or bad value raises EKrnError.
 */
#include "analyser/JsonLines.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "core/KrnError.h"
#include "core/KrnText.h"

namespace {

// A cursor over one line; it only knows an object of strings, numbers, true, false and null, so a
// nested object or array fails in ReadValue.
class TJsonReader {
 public:
  explicit TJsonReader(std::string_view s) : s_(s) {}

  struct Value {
    enum Kind { Null, Bool, Number, String } kind = Null;
    std::string text;  // the string, or the number's text
    bool flag = false;
  };

  // An empty object is accepted, a trailing comma is not (ReadString then expects a quote), a
  // repeated key keeps its last value, and anything but blanks after the closing brace fails.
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
  // Only the first 80 bytes of the line go into the message, however long it is.
  [[noreturn]] void Fail() { RaiseError("invalid JSON message: " + std::string(s_.substr(0, 80))); }
  // The NUL returned at the end matches no character that Expect waits for, so input cut short
  // fails there.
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
      // Any run of sign, digit, dot and exponent characters is taken as the number's text, e.g.
      // "1-2" too; whether it is a valid number is decided later by IntegerOf or the TimeStamp
      // parse.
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
    // The pointer check rejects fewer than four hex digits, e.g. "12g4" stops after two.
    if (r.ptr != s_.data() + i_ + 4) Fail();
    i_ += 4;
    return v;
  }
  std::string ReadString() {
    Expect('"');
    std::string out;
    for (;;) {
      if (i_ >= s_.size()) Fail();
      char c = s_[i_++];
      if (c == '"') break;
      // Bytes other than quote and backslash, control bytes and non-UTF-8 included, are kept as
      // they are.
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

// Null reads as 0 and a boolean as 0 or 1; a string fails through the kind test, and from_chars
// rejects a fraction, a leading "+" or a value out of T's range.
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

namespace {

// Which bytes a JSON string cannot hold as they are.
struct TEscapeTable {
  // Only bytes below 0x20, the quote and the backslash are escaped; bytes from 0x80 up are copied
  // unchanged.
  bool needs[256] = {};
  constexpr TEscapeTable() {
    for (int c = 0; c < 0x20; ++c) needs[c] = true;
    needs[static_cast<unsigned char>('"')] = true;
    needs[static_cast<unsigned char>('\\')] = true;
  }
};
constexpr TEscapeTable kEscape;

// Writes into a buffer whose room was made beforehand (the worst case of the message).
class TRawWriter {
 public:
  explicit TRawWriter(char* p) : p_(p) {}
  char* end() const { return p_; }
  void Raw(std::string_view s) {
    std::memcpy(p_, s.data(), s.size());
    p_ += s.size();
  }
  void Char(char c) { *p_++ = c; }
  template <class T>
  void Number(T v) {
    p_ = std::to_chars(p_, p_ + 32, v).ptr;
  }
  // Runs of bytes that need no escape are copied in one memcpy each; the loop then escapes the one
  // byte that stopped the run.
  void String(std::string_view s) {
    *p_++ = '"';
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
      size_t j = i;
      while (j < n && !kEscape.needs[static_cast<unsigned char>(s[j])]) ++j;
      Raw(s.substr(i, j - i));
      if (j == n) break;
      const char c = s[j];
      switch (c) {
        case '"':
          Raw("\\\"");
          break;
        case '\\':
          Raw("\\\\");
          break;
        case '\n':
          Raw("\\n");
          break;
        case '\r':
          Raw("\\r");
          break;
        case '\t':
          Raw("\\t");
          break;
        default: {
          static const char kHex[] = "0123456789abcdef";
          Raw("\\u00");
          Char(kHex[(c >> 4) & 0xF]);
          Char(kHex[c & 0xF]);
        }
      }
      i = j + 1;
    }
    *p_++ = '"';
  }

 private:
  char* p_;
};

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  std::string scratch;
  const std::string_view decoded = DecodeLogTextView(text, scratch);
  const size_t old = out.size();
  out.resize(old + decoded.size() * 6 + 2);
  TRawWriter w(out.data() + old);
  w.String(decoded);
  out.resize(static_cast<size_t>(w.end() - out.data()));
}

void AppendMessageJson(std::string& out, const TDbLogMessage& m) {
  std::string scratch[12];
  const std::string_view texts[12] = {
      DecodeLogTextView(m.PatID, scratch[0]),       DecodeLogTextView(m.PatLink, scratch[1]),
      DecodeLogTextView(m.ImgID, scratch[2]),       DecodeLogTextView(m.Text, scratch[3]),
      DecodeLogTextView(m.Parameters, scratch[4]),  DecodeLogTextView(m.ErrorText, scratch[5]),
      DecodeLogTextView(m.Version, scratch[6]),     DecodeLogTextView(m.UserName, scratch[7]),
      DecodeLogTextView(m.LinkUser, scratch[8]),    DecodeLogTextView(m.ComputerName, scratch[9]),
      DecodeLogTextView(m.ClientName, scratch[10]), DecodeLogTextView(m.LocationName, scratch[11])};
  // The fixed 400 bytes must hold all twenty key names, the eight numbers and the punctuation;
  // each text adds its worst case as in AppendJsonString.
  size_t room = 400;  // names, numbers and punctuation
  for (const auto& t : texts) room += t.size() * 6 + 2;
  const size_t old = out.size();
  out.resize(old + room);
  TRawWriter w(out.data() + old);
  w.Raw("{\"LogID\":");
  w.Number(m.LogID);
  w.Raw(",\"FunctionID\":");
  w.Number(m.FunctionID);
  w.Raw(",\"ClinicID\":");
  w.Number(m.ClinicID);
  w.Raw(",\"PatID\":");
  w.String(texts[0]);
  w.Raw(",\"PatLink\":");
  w.String(texts[1]);
  w.Raw(",\"ImgID\":");
  w.String(texts[2]);
  w.Raw(",\"ImgVNum\":");
  w.Number(m.ImgVNum);
  w.Raw(",\"Text\":");
  w.String(texts[3]);
  w.Raw(",\"Parameters\":");
  w.String(texts[4]);
  w.Raw(",\"LogResult\":");
  w.Number(static_cast<int>(m.LogResult));
  w.Raw(",\"ErrorText\":");
  w.String(texts[5]);
  w.Raw(",\"Version\":");
  w.String(texts[6]);
  w.Raw(",\"Source\":");
  w.Number(m.Source);
  w.Raw(",\"UserName\":");
  w.String(texts[7]);
  w.Raw(",\"LinkUser\":");
  w.String(texts[8]);
  w.Raw(",\"ComputerName\":");
  w.String(texts[9]);
  w.Raw(",\"ClientName\":");
  w.String(texts[10]);
  w.Raw(",\"TimeStamp\":");
  w.Number(m.TimeStamp);  // the shortest form that reads back to the same double
  w.Raw(",\"ProcID\":");
  w.Number(m.ProcID);
  w.Raw(",\"LocationName\":");
  w.String(texts[11]);
  w.Char('}');
  out.resize(static_cast<size_t>(w.end() - out.data()));
}

void ParseMessageJson(std::string_view line, TDbLogMessage& m) {
  // A syntax error raises before Clear and leaves m as it was; a bad field value raises after m
  // was cleared.
  auto fields = TJsonReader(line).ReadObject();
  m.Clear();
  // An absent or null field gives an empty text; a number or boolean raises.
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
  auto checked32 = [&](const char* name) {
    int64_t v = integer(name);
    if (v < INT32_MIN || v > INT32_MAX) RaiseError(std::string("invalid value of ") + name);
    return static_cast<int32_t>(v);
  };
  // ProcID must fit 0..4294967295 and LogResult 0..255, so the casts in SetValues cannot wrap.
  int64_t proc = integer("ProcID");
  if (proc < 0 || proc > UINT32_MAX) RaiseError("invalid value of ProcID");
  int64_t result = integer("LogResult");
  if (result < 0 || result > 255) RaiseError("invalid value of LogResult");
  double ts = 0;
  // Only a number is parsed: an absent, null, string or boolean TimeStamp leaves 0 without an
  // error, while an out-of-range or non-finite number raises.
  if (auto it = fields.find("TimeStamp");
      it != fields.end() && it->second.kind == TJsonReader::Value::Number) {
    auto r = std::from_chars(it->second.text.data(),
                             it->second.text.data() + it->second.text.size(), ts);
    if (r.ec != std::errc() || !std::isfinite(ts)) RaiseError("invalid value of TimeStamp");
  }
  // Fields the message does not know are ignored.
  m.SetValues(checked32("LogID"), checked32("FunctionID"), checked32("ClinicID"), text("PatID"),
              text("PatLink"), text("ImgID"), checked32("ImgVNum"), text("Text"),
              text("Parameters"), static_cast<uint8_t>(result), text("ErrorText"), text("Version"),
              checked32("Source"), text("UserName"), text("LinkUser"), text("ComputerName"),
              text("ClientName"), text("LocationName"), ts, static_cast<uint32_t>(proc));
}
