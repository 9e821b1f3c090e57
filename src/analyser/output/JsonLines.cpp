#include "analyser/output/JsonLines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <limits>
#include <map>
#include <tuple>
#include <type_traits>

#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "logmodel/DbLogMessageFields.h"

namespace {

constexpr size_t kShownInput = 80;  // characters of a bad line or value named in an error

// One line of JSON read strictly into the names and values of an object. Syntax errors raise
// EKrnError at once; what is valid JSON but no message (a repeated name, a broken surrogate
// pair) is kept as the first refusal and raised as EMessageRefused once the whole line has
// proven to be JSON.
class TJsonReader {
 public:
  explicit TJsonReader(std::string_view s) : s_(s) {}

  struct Value {
    enum Kind { Null, Bool, Number, String, Other } kind = Null;
    std::string text;      // the string's characters
    std::string_view raw;  // the value as the line has it
  };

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
        Value v = ReadValue(0);
        if (!fields.emplace(key, std::move(v)).second)
          Refuse("the field \"" + key + "\" appears twice");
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
    if (!refusal_.empty()) throw EMessageRefused(refusal_);
    return fields;
  }

 private:
  static constexpr int kMaxDepth = 32;

  [[noreturn]] void Fail() {
    RaiseError("invalid JSON message: " + std::string(s_.substr(0, kShownInput)));
  }
  void Refuse(const std::string& reason) {
    if (refusal_.empty()) refusal_ = reason;
  }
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
  bool Digits() {
    const size_t start = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    return i_ > start;
  }
  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
  void ReadNumber() {
    if (Peek() == '-') ++i_;
    if (Peek() == '0')
      ++i_;
    else if (!Digits())
      Fail();
    if (Peek() == '.') {
      ++i_;
      if (!Digits()) Fail();
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++i_;
      if (Peek() == '+' || Peek() == '-') ++i_;
      if (!Digits()) Fail();
    }
  }
  // An array or an object inside the message: read, and a field of the wrong type.
  void ReadNested(int depth) {
    if (depth >= kMaxDepth) Fail();
    const char close = Peek() == '[' ? ']' : '}';
    ++i_;
    Skip();
    if (Peek() == close) {
      ++i_;
      return;
    }
    for (;;) {
      Skip();
      if (close == '}') {
        ReadString();
        Skip();
        Expect(':');
        Skip();
      }
      ReadValue(depth + 1);
      Skip();
      if (Peek() != ',') break;
      ++i_;
    }
    Expect(close);
  }
  Value ReadValue(int depth) {
    Value v;
    const size_t start = i_;
    const char c = Peek();
    if (c == '"') {
      v.kind = Value::String;
      v.text = ReadString();
    } else if (c == '[' || c == '{') {
      v.kind = Value::Other;
      ReadNested(depth);
    } else if (Literal("null")) {
      v.kind = Value::Null;
    } else if (Literal("true") || Literal("false")) {
      v.kind = Value::Bool;
    } else {
      v.kind = Value::Number;
      ReadNumber();
    }
    v.raw = s_.substr(start, i_ - start);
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
  // A \u escape (after its "\u"), with the low half of a surrogate pair when one follows.
  void ReadUnicodeEscape(std::string& out) {
    const size_t start = i_ - 2;
    uint32_t cp = Hex4();
    const bool high = cp >= 0xD800 && cp < 0xDC00, low = cp >= 0xDC00 && cp < 0xE000;
    if (high && s_.substr(i_, 2) == "\\u") {
      const size_t second = i_;
      i_ += 2;
      const uint32_t lo = Hex4();
      if (lo >= 0xDC00 && lo < 0xE000) {
        AppendUtf8(out, 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00));
        return;
      }
      i_ = second;  // the next escape is read on its own
    }
    if (high || low) {
      Refuse("a broken surrogate pair: " + std::string(s_.substr(start, i_ - start)));
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  std::string ReadString() {
    Expect('"');
    std::string out;
    for (;;) {
      if (i_ >= s_.size()) Fail();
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
        case '\\':
        case '/':
          out += e;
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
        case 'u':
          ReadUnicodeEscape(out);
          break;
        default:
          Fail();
      }
    }
    return out;
  }

  std::string_view s_;
  size_t i_ = 0;
  std::string refusal_;
};

using TJsonFields = std::map<std::string, TJsonReader::Value>;

// A value as an error names it: its JSON text, cut short.
std::string Shown(const TJsonReader::Value& v) {
  return std::string(v.raw.substr(0, kShownInput)) + (v.raw.size() > kShownInput ? "..." : "");
}

// Whole numbers of a field; null stands for 0.
int64_t WholeNumber(const TJsonFields& fields, const char* name, int64_t min, int64_t max) {
  auto it = fields.find(name);
  if (it == fields.end() || it->second.kind == TJsonReader::Value::Null) return 0;
  const TJsonReader::Value& v = it->second;
  int64_t out = 0;
  const char* end = v.raw.data() + v.raw.size();
  auto r = std::from_chars(v.raw.data(), end, out);
  if (v.kind != TJsonReader::Value::Number || r.ec != std::errc() || r.ptr != end || out < min ||
      out > max)
    throw EMessageRefused(
        Format("%s must be a whole number from %d to %d, not %s", {name, min, max, Shown(v)}));
  return out;
}

TSharedText TextField(const TJsonFields& fields, const char* name) {
  auto it = fields.find(name);
  if (it == fields.end() || it->second.kind == TJsonReader::Value::Null) return {};
  if (it->second.kind != TJsonReader::Value::String)
    throw EMessageRefused(Format("%s must be a text, not %s", {name, Shown(it->second)}));
  return TSharedText(it->second.text);
}

// The times a log line can hold: the years 1 to 9999.
constexpr TDateTime kFirstTime = -693594.0;  // exclusive: 0001-01-01 is day -693593
constexpr TDateTime kEndTime = 2958466.0;    // exclusive: 10000-01-01

bool TwoDigits(std::string_view s, size_t at, int& value) {
  if (at + 2 > s.size() || s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9')
    return false;
  value = (s[at] - '0') * 10 + (s[at + 1] - '0');
  return true;
}

// yyyy-mm-dd, then T or a blank and hh:mm, :ss and .f to .fff optional, read exactly: a local
// time as the log holds it (no zone), which reads back as written.
bool ParseIsoTimeStamp(std::string_view s, TDateTime& t) {
  int century, year, month, day, hour = 0, minute = 0, second = 0, ms = 0;
  if (s.size() < 10 || !TwoDigits(s, 0, century) || !TwoDigits(s, 2, year) || s[4] != '-' ||
      !TwoDigits(s, 5, month) || s[7] != '-' || !TwoDigits(s, 8, day))
    return false;
  size_t pos = 10;
  if (pos < s.size()) {
    if ((s[pos] != 'T' && s[pos] != ' ') || !TwoDigits(s, pos + 1, hour) || s[pos + 3] != ':' ||
        !TwoDigits(s, pos + 4, minute))
      return false;
    pos += 6;
    if (pos < s.size() && s[pos] == ':') {
      if (!TwoDigits(s, pos + 1, second)) return false;
      pos += 3;
      if (pos < s.size() && s[pos] == '.') {
        int scale = 100;
        for (++pos; pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && scale > 0; ++pos) {
          ms += (s[pos] - '0') * scale;
          scale /= 10;
        }
        if (scale == 100) return false;
      }
    }
  }
  TDateTime date, time;
  if (pos != s.size() || !TryEncodeDate(century * 100 + year, month, day, date) ||
      !TryEncodeTime(hour, minute, second, ms, time))
    return false;
  t = ComposeDateTime(date, time);
  int y, mo, d, h, mi, sec, msec;
  DecodeDate(t, y, mo, d);
  DecodeTime(t, h, mi, sec, msec);
  return y == century * 100 + year && mo == month && d == day && h == hour && mi == minute &&
         sec == second && msec == ms;
}

// Days since 1899-12-30 as a number, or ISO 8601 text; 0 (none) for null.
TDateTime TimeStampField(const TJsonFields& fields, const char* name) {
  auto it = fields.find(name);
  if (it == fields.end() || it->second.kind == TJsonReader::Value::Null) return 0;
  const TJsonReader::Value& v = it->second;
  TDateTime t = 0;
  if (v.kind == TJsonReader::Value::String) {
    if (ParseIsoTimeStamp(v.text, t)) return t;
  } else if (v.kind == TJsonReader::Value::Number) {
    auto r = std::from_chars(v.raw.data(), v.raw.data() + v.raw.size(), t);
    if (r.ec == std::errc() && std::isfinite(t) && t > kFirstTime && t < kEndTime) return t;
  }
  throw EMessageRefused(std::string(name) +
                        " must be days since 1899-12-30 or a local time "
                        "yyyy-mm-ddThh:mm:ss.fff, of the years 1 to 9999, not " +
                        Shown(v));
}

// Written for people beside the stored fields, and read past.
constexpr const char* kReadableNames[] = {"Action", "Result", "Time"};

template <size_t N>
bool Among(const char* const (&names)[N], std::string_view name) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

void CheckFieldNames(const TJsonFields& fields) {
  for (const auto& [name, value] : fields) {
    if (IsLogFieldName(name)) continue;
    if (!Among(kReadableNames, name))
      throw EMessageRefused("the field \"" + name + "\" is unknown");
    if (value.kind != TJsonReader::Value::String && value.kind != TJsonReader::Value::Null)
      throw EMessageRefused(Format("%s must be a text, not %s", {name, Shown(value)}));
  }
}

const char* ResultName(uint8_t logResult) {
  if (logResult == TDbLogMessage::lrFalse) return "failed";
  if (logResult == TDbLogMessage::lrTrue) return "succeeded";
  return nullptr;
}

}  // namespace

namespace {

// Which bytes a JSON string cannot hold as they are.
struct TEscapeTable {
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

std::string IsoTimeWithOffset(TDateTime t) {
  int y, mo, d, h, mi, sec, ms;
  DecodeDate(t, y, mo, d);
  DecodeTime(t, h, mi, sec, ms);
  const std::string text = Format("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3d", {y, mo, d, h, mi, sec, ms});
  // The zone's offset then: the wall clock read as UTC less the instant it names. A wall clock
  // that does not come back from the instant (skipped by a clock change) gets none.
  const std::time_t instant = LocalDateTimeToUnix(t);
  int y2, mo2, d2, h2, mi2, sec2, ms2;
  const TDateTime back = UnixToLocalDateTime(instant);
  DecodeDate(back, y2, mo2, d2);
  DecodeTime(back, h2, mi2, sec2, ms2);
  if (std::tie(y, mo, d, h, mi, sec) != std::tie(y2, mo2, d2, h2, mi2, sec2)) return text;
  const int64_t wall = static_cast<int64_t>(DateSerial(y, mo, d) - kUnixDateDelta) * 86400 +
                       (h * 60 + mi) * 60 + sec;
  const int64_t offset = wall - static_cast<int64_t>(instant);
  constexpr int64_t kLargestOffset = 18 * 3600;
  if (offset % 60 != 0 || offset > kLargestOffset || offset < -kLargestOffset) return text;
  const int64_t minutes = (offset < 0 ? -offset : offset) / 60;
  return text + Format("%s%.2d:%.2d", {offset < 0 ? "-" : "+", minutes / 60, minutes % 60});
}

namespace {

template <class TField>
constexpr bool IsTextField = std::is_same_v<typename TField::Type, TSharedText>;

// A field's name as the writer puts it before the value: ,"Name":
struct TJsonKey {
  char text[32] = {};
  size_t size = 0;
  constexpr std::string_view view() const { return {text, size}; }
};

// Every field's key and, for a text, its place among the decoded texts; made once, at compile
// time, so the writer copies constants.
struct TJsonLayout {
  std::array<TJsonKey, kLogFieldCount> keys{};
  std::array<size_t, kLogFieldCount> textSlot{};
};
constexpr TJsonLayout kJsonLayout = [] {
  TJsonLayout layout;
  size_t texts = 0;
  ForEachLogFieldAt([&](const auto& field, auto index) {
    TJsonKey& key = layout.keys[index];
    key.text[key.size++] = ',';
    key.text[key.size++] = '"';
    for (char c : field.Name) key.text[key.size++] = c;
    key.text[key.size++] = '"';
    key.text[key.size++] = ':';
    if (IsTextField<std::decay_t<decltype(field)>>) layout.textSlot[index] = texts++;
  });
  return layout;
}();

// What the readable form writes beside the field whose note it is.
void AppendNote(TRawWriter& w, TLogFieldNote note, const TDbLogMessage& m,
                const std::string& action, const std::string& time) {
  switch (note) {
    case TLogFieldNote::None:
      return;
    case TLogFieldNote::Action:
      w.Raw(",\"Action\":");
      w.String(action);
      return;
    case TLogFieldNote::Result: {
      w.Raw(",\"Result\":");
      const char* result = ResultName(m.LogResult);
      result ? w.String(result) : w.Raw("null");
      return;
    }
    case TLogFieldNote::Time:
      w.Raw(",\"Time\":");
      time.empty() ? w.Raw("null") : w.String(time);
      return;
  }
}

}  // namespace

void AppendMessageJson(std::string& out, const TDbLogMessage& m, bool readable) {
  // The texts decoded first: their lengths bound the room the message needs.
  std::string scratch[kLogTextFieldCount];
  std::string_view texts[kLogTextFieldCount];
  size_t room = 500;  // names, numbers and punctuation
  ForEachLogFieldAt([&](const auto& field, auto index) {
    if constexpr (IsTextField<std::decay_t<decltype(field)>>) {
      constexpr size_t slot = kJsonLayout.textSlot[index];
      texts[slot] = DecodeLogTextView(field.Of(m), scratch[slot]);
      room += texts[slot].size() * 6 + 2;
    }
  });
  const std::string action = readable ? LogFunctionText(m.FunctionID) : std::string();
  const std::string time = readable && m.TimeStamp != 0 ? IsoTimeWithOffset(m.TimeStamp) : "";
  room += action.size() * 6 + time.size();
  const size_t old = out.size();
  out.resize(old + room);
  TRawWriter w(out.data() + old);
  ForEachLogFieldAt([&](const auto& field, auto index) {
    using TField = std::decay_t<decltype(field)>;
    w.Raw(kJsonLayout.keys[index].view());
    if constexpr (IsTextField<TField>)
      w.String(texts[kJsonLayout.textSlot[index]]);
    else if constexpr (std::is_same_v<typename TField::Type, uint8_t>)
      w.Number(static_cast<int>(field.Of(m)));
    else
      w.Number(field.Of(m));  // a time stamp in the shortest form that reads back the same
    if constexpr (TField::Note != TLogFieldNote::None)
      if (readable) AppendNote(w, TField::Note, m, action, time);
  });
  w.Char('}');
  out[old] = '{';  // in place of the first field's comma
  out.resize(static_cast<size_t>(w.end() - out.data()));
}

namespace {

// A field's value read from the line; absent and null give the zero value.
template <class TField>
typename TField::Type FieldValue(const TJsonFields& fields, const TField& field) {
  using T = typename TField::Type;
  const std::string name(field.Name);
  if constexpr (std::is_same_v<T, TSharedText>)
    return TextField(fields, name.c_str());
  else if constexpr (std::is_same_v<T, TDateTime>)
    return TimeStampField(fields, name.c_str());
  else
    return static_cast<T>(WholeNumber(fields, name.c_str(), std::numeric_limits<T>::min(),
                                      std::numeric_limits<T>::max()));
}

}  // namespace

void ParseMessageJson(std::string_view line, TDbLogMessage& m) {
  const TJsonFields fields = TJsonReader(line).ReadObject();
  CheckFieldNames(fields);
  m.Clear();
  ForEachLogField([&](const auto& field) { field.Of(m) = FieldValue(fields, field); });
}
