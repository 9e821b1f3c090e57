/*
 * Converts date-times, stored as day serials whose fraction is the time of day, to and from
 * calendar fields, text and Unix times. Formatting runs a format string through
 * TDateTimeFormatter, which decodes the value once and expands letters, nested named formats and
 * quoted text. Parsing runs TDateTimeScanner through ScanDate and ScanTime under the separators,
 * date order and am/pm strings of a TFormatSettings. The process-wide settings are built from the
 * system locale on first use: its strftime forms, or Windows pictures first turned into strftime,
 * are split into pieces and then joined as format letters. SetRegionalSettings replaces them.
 */
#include "core/KrnDateUtils.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/KrnError.h"
#include "core/KrnText.h"
#include "platform/Os.h"

namespace {

// Milliseconds in a day: 24 * 60 * 60 * 1000.
constexpr int64_t kMSecsPerDay = 86400000;

void CivilFromSerial(int serial, int& year, int& month, int& day) {
  using namespace std::chrono;
  // std::chrono counts days from 1970-01-01, so the serial is shifted by kUnixDateDelta before the
  // civil date is taken.
  year_month_day ymd{sys_days{days{serial - kUnixDateDelta}}};
  year = static_cast<int>(ymd.year());
  month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  day = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

// The date serial and the millisecond of the day, after rounding the whole value to the
// millisecond; the time of a negative value is its absolute fraction.
struct TSplit {
  int days;
  int msec;
};

TSplit SplitDateTime(TDateTime dt) {
  // Values far outside 0001..9999 (and NaN) have no calendar meaning; keep chrono in range.
  if (!std::isfinite(dt)) return {0, 0};
  if (dt > 3.0e6) dt = 3.0e6;
  if (dt < -7.0e5) dt = -7.0e5;
  // Examples: 2.5 gives 2 days and 43200000 ms (12:00). -1.25 gives -1 day, because the division
  // truncates toward zero, and 21600000 ms, that is 06:00. A value within half a millisecond of
  // midnight rounds into the next day.
  int64_t ms = std::llround(dt * static_cast<double>(kMSecsPerDay));
  return {static_cast<int>(ms / kMSecsPerDay), static_cast<int>(std::llabs(ms) % kMSecsPerDay)};
}

// Pads with zeros up to digits and never truncates: 7 with 2 gives 07, and 123 with 2 gives 123.
void AppendNumber(std::string& out, int value, int digits) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) < digits) out.append(digits - s.size(), '0');
  out += s;
}

int CurrentYear() {
  int y, m, d;
  DecodeDate(Date(), y, m, d);
  return y;
}

}  // namespace

// ---------------------------------------------------------------- settings

TFormatSettings TFormatSettings::Iso() {
  // The defaults of TFormatSettings, used when the system reports no notation.
  return TFormatSettings{};
}

namespace {

// One piece of a translated strftime form: a field in format letters, or literal text.
struct TPiece {
  bool field;
  std::string text;
};

// Adjacent literal characters merge into one piece, so fields and literals alternate. Example:
// %d.%m.%Y gives dd, '.', mm, '.', yyyy, and %-d gives d. Composite conversions such as %F
// recurse, and conversions with no date or time field are dropped.
void TranslateStrftime(std::string_view f, std::vector<TPiece>& out) {
  auto literal = [&out](std::string_view s) {
    if (!out.empty() && !out.back().field)
      out.back().text += s;
    else
      out.push_back({false, std::string(s)});
  };
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') {
      literal(f.substr(i, 1));
      continue;
    }
    // Flags, width and the E/O modifiers of glibc; "-" asks for no padding.
    bool noPad = false;
    ++i;
    while (i < f.size() && (f[i] == '-' || f[i] == '_' || f[i] == '0' || f[i] == '^' ||
                            f[i] == '#' || (f[i] >= '1' && f[i] <= '9'))) {
      if (f[i] == '-' || f[i] == '_') noPad = true;
      ++i;
    }
    if (i < f.size() && (f[i] == 'E' || f[i] == 'O')) ++i;
    // A trailing % with no conversion letter ends the scan.
    if (i >= f.size()) break;
    const char* field = nullptr;
    switch (f[i]) {
      case 'd':
        field = noPad ? "d" : "dd";
        break;
      case 'e':
        field = "d";
        break;
      case 'm':
        field = noPad ? "m" : "mm";
        break;
      case 'Y':
      case 'G':
        field = "yyyy";
        break;
      case 'y':
      case 'g':
        field = "yy";
        break;
      case 'b':
      case 'h':
        field = "mmm";
        break;
      case 'B':
        field = "mmmm";
        break;
      case 'a':
        field = "ddd";
        break;
      case 'A':
        field = "dddd";
        break;
      case 'H':
      case 'I':
        field = noPad ? "h" : "hh";
        break;
      case 'k':
      case 'l':
        field = "h";
        break;
      case 'M':
        field = noPad ? "n" : "nn";
        break;
      case 'S':
        field = noPad ? "s" : "ss";
        break;
      case 'p':
      case 'P':
        field = "ampm";
        break;
      case 'D':
        TranslateStrftime("%m/%d/%y", out);
        break;
      case 'F':
        TranslateStrftime("%Y-%m-%d", out);
        break;
      case 'T':
        TranslateStrftime("%H:%M:%S", out);
        break;
      case 'R':
        TranslateStrftime("%H:%M", out);
        break;
      case 'r':
        TranslateStrftime("%I:%M:%S %p", out);
        break;
      case 'n':
      case 't':
        literal(" ");
        break;
      case '%':
        literal("%");
        break;
      default:
        break;  // time zones, week numbers...: nothing a date or time form needs
    }
    if (field != nullptr) out.push_back({true, field});
  }
}

// The first punctuation character of a literal standing between two fields.
char FindSeparator(const std::vector<TPiece>& pieces, char def) {
  // The loop stops before the last piece, and literals merge, so only literals with a field on
  // both sides are checked. The first non-blank character of each such literal decides:
  // punctuation other than a quote is the separator, and anything else moves on to the next
  // literal. Example: dd '.' mm gives '.', while hh ' h ' nn finds none and returns def.
  for (size_t i = 1; i + 1 < pieces.size(); ++i) {
    if (pieces[i].field || !pieces[i - 1].field) continue;
    for (char c : pieces[i].text) {
      if (c == ' ' || c == '\t') continue;
      if (std::ispunct(static_cast<unsigned char>(c)) && c != '\'' && c != '"') return c;
      break;
    }
  }
  return def;
}

// Format letters of the pieces. Literal letters, quotes and a "/" or ":" that is not the
// separator it would stand for are quoted.
std::string JoinPieces(const std::vector<TPiece>& pieces, char dateSep, char timeSep) {
  std::string r, quoted;
  auto flush = [&] {
    if (!quoted.empty()) r += "'" + quoted + "'";
    quoted.clear();
  };
  // Example with separators '.' and ':': dd '.' mm '.' yyyy gives dd.mm.yyyy, and hh 'h' nn gives
  // hh'h'nn. A '/' between date fields would be written quoted, because an unquoted / prints the
  // date separator.
  for (const TPiece& p : pieces) {
    if (p.field) {
      flush();
      r += p.text;
      continue;
    }
    for (char c : p.text) {
      bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      if (letter || (c == '/' && dateSep != '/') || (c == ':' && timeSep != ':')) {
        quoted += c;
        continue;
      }
      flush();
      // A quote character is wrapped in the other kind of quote so that it prints as itself.
      if (c == '\'')
        r += "\"'\"";
      else if (c == '"')
        r += "'\"'";
      else
        r += c;
    }
  }
  flush();
  // A dropped field (a time zone) may leave a blank at an end.
  size_t b = r.find_first_not_of(' '), e = r.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : r.substr(b, e - b + 1);
}

}  // namespace

// Reads the picture in runs of one repeated character, and the run length picks the strftime form.
// Examples: dd/MM/yyyy gives %d/%m/%Y, and h:mm tt gives %-I:%M %p, since a run of t of any length
// gives one %p. Text in single quotes is copied with % doubled, and an unclosed quote runs to the
// end.
std::string StrftimeOfWindowsPicture(std::string_view picture) {
  std::string out;
  for (size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    if (c == '\'') {  // quoted text, up to the next quote
      size_t end = picture.find('\'', i + 1);
      if (end == std::string_view::npos) end = picture.size();
      for (char q : picture.substr(i + 1, end - i - 1)) out += q == '%' ? "%%" : std::string(1, q);
      i = end + 1;
      continue;
    }
    auto pick = [run](const char* one, const char* two, const char* three, const char* four) {
      return run == 1 ? one : run == 2 ? two : run == 3 ? three : four;
    };
    switch (c) {
      case 'd':
        out += pick("%-d", "%d", "%a", "%A");
        break;
      case 'M':
        out += pick("%-m", "%m", "%b", "%B");
        break;
      case 'y':
        // y and yy give the two-digit year; three or more give %Y.
        out += run <= 2 ? "%y" : "%Y";
        break;
      case 'h':
        out += run == 1 ? "%-I" : "%I";
        break;
      case 'H':
        out += run == 1 ? "%-H" : "%H";
        break;
      case 'm':
        out += run == 1 ? "%-M" : "%M";
        break;
      case 's':
        out += run == 1 ? "%-S" : "%S";
        break;
      case 't':
        out += "%p";
        break;
      case 'g':
        break;  // the era: nothing a date form here shows
      default:
        for (size_t k = 0; k < run; ++k) out += c == '%' ? "%%" : std::string(1, c);
        break;
    }
    i += run;
  }
  return out;
}

// The date and time forms are translated separately. Each separator comes from its own form, and
// the other form's separator only decides what JoinPieces must quote. Empty am and pm strings keep
// the defaults.
TFormatSettings FormatSettingsFromLangInfo(std::string_view dFmt, std::string_view tFmt,
                                           std::string_view am, std::string_view pm) {
  TFormatSettings fs;
  std::vector<TPiece> date, time;
  TranslateStrftime(dFmt, date);
  TranslateStrftime(tFmt, time);
  fs.DateSeparator = FindSeparator(date, fs.DateSeparator);
  fs.TimeSeparator = FindSeparator(time, fs.TimeSeparator);
  fs.ShortDateFormat = JoinPieces(date, fs.DateSeparator, fs.TimeSeparator);
  fs.LongTimeFormat = JoinPieces(time, fs.DateSeparator, fs.TimeSeparator);
  // Short time: the seconds field goes together with the literal that leads to it.
  for (size_t i = 0; i < time.size(); ++i) {
    if (time[i].field && (time[i].text == "ss" || time[i].text == "s")) {
      // Example: hh ':' nn ':' ss loses ':' and ss, leaving hh:nn. A seconds field that is not
      // preceded by a literal after a field is removed alone.
      size_t from = (i >= 2 && !time[i - 1].field && time[i - 2].field) ? i - 1 : i;
      time.erase(time.begin() + static_cast<std::ptrdiff_t>(from),
                 time.begin() + static_cast<std::ptrdiff_t>(i + 1));
      break;
    }
  }
  fs.ShortTimeFormat = JoinPieces(time, fs.DateSeparator, fs.TimeSeparator);
  if (!am.empty()) fs.TimeAMString = am;
  if (!pm.empty()) fs.TimePMString = pm;
  return fs;
}

TFormatSettings TFormatSettings::FromSystemLocale() {
  const Os::TRegionalForms forms = Os::UserRegionalForms();
  TFormatSettings fs;
  // With no notation the Iso defaults are returned as they are, without the system's month and day
  // names.
  switch (forms.Notation) {
    case Os::TRegionalForms::TNotation::None:
      return Iso();
    case Os::TRegionalForms::TNotation::Strftime:
      fs = FormatSettingsFromLangInfo(forms.ShortDate, forms.LongTime, forms.Am, forms.Pm);
      break;
    case Os::TRegionalForms::TNotation::WindowsPicture:
      fs = FormatSettingsFromLangInfo(StrftimeOfWindowsPicture(forms.ShortDate),
                                      StrftimeOfWindowsPicture(forms.LongTime), forms.Am, forms.Pm);
      break;
  }
  fs.ShortMonthNames = forms.ShortMonthNames;
  fs.LongMonthNames = forms.LongMonthNames;
  fs.ShortDayNames = forms.ShortDayNames;
  fs.LongDayNames = forms.LongDayNames;
  return fs;
}

namespace {
// A function-local static, so the system locale is read on the first call from anywhere.
// SetRegionalSettings overwrites this one object, and references obtained from RegionalSettings
// see the change.
TFormatSettings& GlobalSettings() {
  static TFormatSettings settings = TFormatSettings::FromSystemLocale();
  return settings;
}
}  // namespace

const TFormatSettings& RegionalSettings() {
  return GlobalSettings();
}
void SetRegionalSettings(const TFormatSettings& fs) {
  GlobalSettings() = fs;
}

// ---------------------------------------------------------------- encoding and decoding

bool IsLeapYear(int year) {
  // Gregorian rule: 1900 is not a leap year, 2000 is.
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Returns 0 for a month outside 1..12, which makes TryEncodeDate reject any day.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  out = DateSerial(year, month, day);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r)) RaiseError(SDateEncodeError);
  return r;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
    return false;
  // Example: 12:30:00.000 is 45000000 ms, and 45000000 / 86400000 = 0.520833...
  out = static_cast<double>(((hour * 60 + min) * 60 + sec) * 1000 + msec) /
        static_cast<double>(kMSecsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime r;
  if (!TryEncodeTime(hour, min, sec, msec, r)) RaiseError(STimeEncodeError);
  return r;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  CivilFromSerial(SplitDateTime(dt).days, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
  // Example: 0.75 is 64800000 ms, which decodes to 18:00:00.000.
  int ms = SplitDateTime(dt).msec;
  hour = ms / 3600000;
  min = ms / 60000 % 60;
  sec = ms / 1000 % 60;
  msec = ms % 1000;
}

int DayOfWeek(TDateTime dt) {
  // 1899-12-30 was a Saturday.
  int d = (SplitDateTime(dt).days + 6) % 7;
  return (d < 0 ? d + 7 : d) + 1;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  // Keeps the whole days of date and the absolute time fraction of time. For a negative date the
  // time is subtracted, so date -1 with time 0.25 gives -1.25, which SplitDateTime reads back as
  // day -1 at 06:00.
  double d = std::trunc(date), t = std::fabs(time - std::trunc(time));
  return d >= 0 ? d + t : d - t;
}

namespace {
TDateTime FromTm(const std::tm& tm, int msec) {
  TDateTime time =
      static_cast<double>(((tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec) * 1000 + msec) /
      static_cast<double>(kMSecsPerDay);
  // tm_year counts from 1900 and tm_mon from 0.
  return ComposeDateTime(DateSerial(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), time);
}
}  // namespace

TDateTime Now() {
  using namespace std::chrono;
  auto now = system_clock::now();
  // The milliseconds are the part of the clock reading past the whole second that is converted to
  // local time.
  auto secs = floor<seconds>(now);
  std::time_t t = system_clock::to_time_t(secs);
  std::tm tm{};
  Os::LocalTime(t, tm);
  return FromTm(tm, static_cast<int>(duration_cast<milliseconds>(now - secs).count()));
}

TDateTime Date() {
  return std::trunc(Now());
}

TDateTime IncMonth(TDateTime dt, int months) {
  double date = std::trunc(dt);
  // These are the bounds SplitDateTime clamps to; outside them this function raises instead of
  // clamping.
  if (!(date > -7.0e5 && date < 3.0e6)) RaiseError(SDateEncodeError);
  int year, month, day;
  CivilFromSerial(static_cast<int>(date), year, month, day);
  // Example: 2024-01-31 plus one month gives total 2024 * 12 + 0 + 1, so year 2024 and month 2.
  // The day drops to 29, the last day of February 2024, and ComposeDateTime then keeps dt's time
  // of day.
  int total = year * 12 + (month - 1) + months;
  int y = total / 12, m = total % 12 + 1;
  if (m < 1) m += 12, --y;  // total below 0: no date of 1..9999 anyway
  int d = std::min(day, DaysInMonth(y, m));
  return ComposeDateTime(EncodeDate(y, m, d), dt);
}

TDateTime UnixToLocalDateTime(std::time_t t) {
  std::tm tm{};
  // A time the platform cannot convert gives serial 0.
  if (!Os::LocalTime(t, tm)) return 0;
  return FromTm(tm, 0);
}

std::time_t LocalDateTimeToUnix(TDateTime dt) {
  int y, mo, d, h, mi, s, ms;
  DecodeDate(dt, y, mo, d);
  DecodeTime(dt, h, mi, s, ms);
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // -1 lets mktime decide whether daylight saving applies; the milliseconds are dropped.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// ---------------------------------------------------------------- formatting

namespace {

// Decodes the value once in the constructor, so Append can expand nested formats without decoding
// again.
class TDateTimeFormatter {
 public:
  TDateTimeFormatter(TDateTime dt, const TFormatSettings& fs) : fs_(fs) {
    TSplit s = SplitDateTime(dt);
    CivilFromSerial(s.days, year_, month_, day_);
    dayOfWeek_ = DayOfWeek(dt);
    hour_ = s.msec / 3600000;
    min_ = s.msec / 60000 % 60;
    sec_ = s.msec / 1000 % 60;
    msec_ = s.msec % 1000;
  }

  // Formats reached through c, t, ddddd... nest one level deep at most.
  void Append(std::string_view f) {
    // The top-level call runs at level 1 and a nested format at level 2. Deeper references are
    // ignored, so a format that names itself cannot recurse without end.
    if (level_ >= 2) return;
    ++level_;
    char lastToken = ' ';
    bool use12Hour = false;
    size_t i = 0;
    while (i < f.size()) {
      const char starter = f[i++];
      char token = AsciiUpper(starter);
      if (token >= 'A' && token <= 'Z') {
        // An m after an h, with only non-letters between them, means minutes: in hh:mm the second
        // pair becomes N. lastToken changes only on letters, so the colon does not reset it.
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
      }
      auto count = [&] {
        int n = 1;
        while (i < f.size() && f[i] == starter) ++i, ++n;
        return n;
      };
      switch (token) {
        // One or two y give the last two digits; three or more give the full year padded to four.
        case 'Y': {
          int n = count();
          if (n <= 2)
            AppendNumber(out_, year_ % 100, 2);
          else
            AppendNumber(out_, year_, 4);
          break;
        }
        // m and mm give the number without and with padding, mmm the short name, and four or more
        // the long name.
        case 'M': {
          int n = count();
          if (n <= 2)
            AppendNumber(out_, month_, n);
          else
            out_ += n == 3 ? fs_.ShortMonthNames[month_ - 1] : fs_.LongMonthNames[month_ - 1];
          break;
        }
        // Five d give the short date format and six or more the long date format, each expanded as
        // a nested format.
        case 'D': {
          int n = count();
          if (n <= 2)
            AppendNumber(out_, day_, n);
          else if (n == 3)
            out_ += fs_.ShortDayNames[dayOfWeek_ - 1];
          else if (n == 4)
            out_ += fs_.LongDayNames[dayOfWeek_ - 1];
          else if (n == 5)
            Append(fs_.ShortDateFormat);
          else
            Append(fs_.LongDateFormat);
          break;
        }
        case 'H': {
          int n = count();
          // An am/pm form before the next hour field makes this one 12-hour.
          bool quoted = false;
          for (size_t p = i; p < f.size(); ++p) {
            char c = f[p];
            if ((c == 'a' || c == 'A') && !quoted) {
              std::string_view rest = f.substr(p);
              if (StartsText("am/pm", rest) || StartsText("a/p", rest) || StartsText("ampm", rest))
                use12Hour = true;
              break;
            }
            if (c == 'h' || c == 'H') break;
            if (c == '\'' || c == '"') quoted = !quoted;
          }
          int h = hour_;
          // Hour 0 shows as 12, hours 13 to 23 lose 12, and 12 stays 12.
          if (use12Hour) h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
          AppendNumber(out_, h, std::min(n, 2));
          break;
        }
        case 'N':
          AppendNumber(out_, min_, std::min(count(), 2));
          break;
        case 'S':
          AppendNumber(out_, sec_, std::min(count(), 2));
          break;
        case 'Z':
          // z shows the milliseconds unpadded, zz pads to two digits, and zzz or more pads to
          // three.
          AppendNumber(out_, msec_, std::min(count(), 3));
          break;
        case 'T':
          Append(count() == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat);
          break;
        case 'A':
          AppendAmPm(f, i, use12Hour, starter);
          break;
        case 'C':
          // Consumes the whole run of c, so cc prints the same as c.
          count();
          Append(fs_.ShortDateFormat);
          if (hour_ != 0 || min_ != 0 || sec_ != 0) {  // milliseconds alone show no time
            out_ += ' ';
            Append(fs_.LongTimeFormat);
          }
          break;
        case '/':
          // A zero separator prints nothing.
          if (fs_.DateSeparator != '\0') out_ += fs_.DateSeparator;
          break;
        case ':':
          if (fs_.TimeSeparator != '\0') out_ += fs_.TimeSeparator;
          break;
        case '\'':
        case '"': {
          // Quoted text is copied without its quotes; an unclosed quote runs to the end of the
          // format.
          size_t end = f.find(starter, i);
          if (end == std::string_view::npos) end = f.size();
          out_.append(f.substr(i, end - i));
          i = end < f.size() ? end + 1 : end;
          break;
        }
        default:
          // Every other character, including letters that are not fields, is copied as written.
          out_ += starter;
      }
    }
    --level_;
  }

  std::string& Result() { return out_; }

 private:
  // i stands just after the "a" or "A" that began the form.
  void AppendAmPm(std::string_view f, size_t& i, bool& use12Hour, char starter) {
    // p starts at the a itself, so the amount added to i is one less than each form's length.
    // Example: AM/PM at 14:00 appends PM, taken from the format in its own letter case.
    std::string_view p = f.substr(i - 1);
    bool pm = hour_ >= 12;
    if (StartsText("am/pm", p)) {
      out_.append(p.substr(pm ? 3 : 0, 2));  // in the letter case of the format
      i += 4;
      use12Hour = true;
    } else if (StartsText("a/p", p)) {
      out_.append(p.substr(pm ? 2 : 0, 1));
      i += 2;
      use12Hour = true;
    } else if (StartsText("ampm", p)) {
      out_ += pm ? fs_.TimePMString : fs_.TimeAMString;
      i += 3;
      use12Hour = true;
    } else if (StartsText("aaaa", p)) {
      out_ += fs_.LongDayNames[dayOfWeek_ - 1];
      i += 3;
    } else if (StartsText("aaa", p)) {
      out_ += fs_.ShortDayNames[dayOfWeek_ - 1];
      i += 2;
    } else {
      out_ += starter;
    }
  }

  const TFormatSettings& fs_;
  std::string out_;
  int level_ = 0;
  int year_, month_, day_, dayOfWeek_, hour_, min_, sec_, msec_;
};

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime dt, const TFormatSettings& fs) {
  TDateTimeFormatter f(dt, fs);
  // An empty format means c: the short date, followed by the long time when the time is not
  // midnight.
  f.Append(format.empty() ? std::string_view("c") : format);
  return std::move(f.Result());
}

std::string DateTimeToStr(TDateTime dt, const TFormatSettings& fs) {
  return FormatDateTime("c", dt, fs);
}

// ---------------------------------------------------------------- parsing

TDateOrder GetDateOrder(std::string_view shortDateFormat) {
  // The first unquoted y, m or d decides, so dd.mm.yyyy is DMY and yyyy-mm-dd is YMD. No date
  // letter, or an unclosed quote, gives MDY.
  for (size_t i = 0; i < shortDateFormat.size(); ++i) {
    switch (AsciiUpper(shortDateFormat[i])) {
      case 'Y':
        return TDateOrder::doYMD;
      case 'M':
        return TDateOrder::doMDY;
      case 'D':
        return TDateOrder::doDMY;
      case '\'':
      case '"': {
        size_t end = shortDateFormat.find(shortDateFormat[i], i + 1);
        if (end == std::string_view::npos) return TDateOrder::doMDY;
        i = end;
        break;
      }
      default:
        break;
    }
  }
  return TDateOrder::doMDY;
}

int ExpandTwoDigitYear(int year, int currentYear, int window) {
  // base is the first year of the accepted hundred-year range. Example: current year 2024 and
  // window 50 give base 1974, so 30 becomes 1930, lies below base and moves to 2030, while 80
  // becomes 1980. With window 0 the two digits are placed in the current year's century.
  int base = currentYear - window;
  year += base / 100 * 100;
  if (window > 0 && year < base) year += 100;
  return year;
}

namespace {

class TDateTimeScanner {
 public:
  // Number, Char and Text skip spaces and tabs first, then advance past what they read only on
  // success; Fraction skips nothing.
  explicit TDateTimeScanner(std::string_view s) : s_(s) {}

  bool AtEnd() const { return pos_ >= s_.size(); }

  void Blanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }

  // Up to 9999, after blanks; digits tells how many digits were read.
  bool Number(int& value, int& digits) {
    Blanks();
    size_t p = pos_;
    int n = 0;
    while (p < s_.size() && s_[p] >= '0' && s_[p] <= '9') {
      n = n * 10 + (s_[p] - '0');
      // Values above 9999 fail, which also rejects years beyond the encodable range.
      if (n > 9999) return false;
      ++p;
    }
    if (p == pos_) return false;
    digits = static_cast<int>(p - pos_);
    value = n;
    pos_ = p;
    return true;
  }

  bool Char(char c) {
    Blanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // Case-insensitive, after blanks.
  bool Text(std::string_view sym) {
    if (sym.empty()) return false;
    Blanks();
    if (!StartsText(sym, s_.substr(pos_))) return false;
    pos_ += sym.size();
    return true;
  }

  // A fraction of a second right after the seconds: "." or "," and digits.
  bool Fraction(int& msec) {
    // Keeps up to three digits and scales fewer, so .5 gives 500 and .1234 gives 123; any extra
    // digits are consumed but ignored.
    if (pos_ + 1 >= s_.size() || (s_[pos_] != '.' && s_[pos_] != ',') || s_[pos_ + 1] < '0' ||
        s_[pos_ + 1] > '9')
      return false;
    ++pos_;
    msec = 0;
    int digits = 0;
    for (; pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9'; ++pos_, ++digits)
      if (digits < 3) msec = msec * 10 + (s_[pos_] - '0');
    for (; digits < 3; ++digits) msec *= 10;
    return true;
  }

 private:
  std::string_view s_;
  size_t pos_ = 0;
};

bool ScanDate(TDateTimeScanner& sc, TDateTime& date, const TFormatSettings& fs) {
  const char sep = fs.DateSeparator;
  int n1, n2, n3, l1, l2, l3;
  // A date needs at least two numbers joined by the date separator.
  if (!(sc.Number(n1, l1) && sc.Char(sep) && sc.Number(n2, l2))) return false;
  TDateOrder order = GetDateOrder(fs.ShortDateFormat);
  int y, m, d;
  if (sc.Char(sep)) {
    if (!sc.Number(n3, l3)) return false;
    int yearLen;
    switch (order) {
      case TDateOrder::doMDY:
        y = n3, yearLen = l3, m = n1, d = n2;
        break;
      case TDateOrder::doDMY:
        y = n3, yearLen = l3, m = n2, d = n1;
        break;
      default:
        y = n1, yearLen = l1, m = n2, d = n3;
        break;
    }
    // A year of one or two digits is expanded by the century window; 0024, with four digits, stays
    // 24.
    if (yearLen <= 2) y = ExpandTwoDigitYear(y, CurrentYear(), fs.TwoDigitYearCenturyWindow);
    sc.Char(sep);  // a separator may end the date
  } else {
    // With only two numbers the year is the current one, and the date order picks day and month;
    // YMD reads them as month and then day.
    y = CurrentYear();
    if (order == TDateOrder::doDMY)
      d = n1, m = n2;
    else
      m = n1, d = n2;
  }
  sc.Blanks();
  return TryEncodeDate(y, m, d, date);
}

// Base hour 0 for AM, 12 for PM.
bool ScanAmPm(TDateTimeScanner& sc, const TFormatSettings& fs, bool letters, int& base) {
  // The settings' strings are tried before the English AM and PM, and empty settings strings never
  // match. A single A or P counts only after the time, when letters is true.
  if (sc.Text(fs.TimeAMString) || sc.Text("AM"))
    base = 0;
  else if (sc.Text(fs.TimePMString) || sc.Text("PM"))
    base = 12;
  else if (letters && sc.Text("A"))
    base = 0;
  else if (letters && sc.Text("P"))
    base = 12;
  else
    return false;
  return true;
}

bool ScanTime(TDateTimeScanner& sc, TDateTime& time, const TFormatSettings& fs) {
  int base = -1;
  // An am/pm marker may also come before the time.
  ScanAmPm(sc, fs, false, base);
  int hour, min, sec = 0, msec = 0, len;
  if (!(sc.Number(hour, len) && sc.Char(fs.TimeSeparator) && sc.Number(min, len))) return false;
  if (sc.Char(fs.TimeSeparator)) {
    if (!sc.Number(sec, len)) return false;
    sc.Fraction(msec);
  }
  if (base < 0) ScanAmPm(sc, fs, true, base);
  if (base >= 0) {
    // With a marker the hour must be 1 to 12: 12 AM becomes 0, 12 PM stays 12, and 3 PM becomes
    // 15.
    if (hour == 0 || hour > 12) return false;
    hour = hour % 12 + base;
  }
  sc.Blanks();
  return TryEncodeTime(hour, min, sec, msec, time);
}

}  // namespace

bool TryStrToDate(std::string_view text, TDateTime& dt, const TFormatSettings& fs) {
  TDateTimeScanner sc(text);
  TDateTime date;
  // The whole text must be read; dt is left unchanged on failure.
  if (!ScanDate(sc, date, fs) || !sc.AtEnd()) return false;
  dt = date;
  return true;
}

bool TryStrToTime(std::string_view text, TDateTime& dt, const TFormatSettings& fs) {
  TDateTimeScanner sc(text);
  TDateTime time;
  if (!ScanTime(sc, time, fs) || !sc.AtEnd()) return false;
  dt = time;
  return true;
}

bool TryStrToDateTime(std::string_view text, TDateTime& dt, const TFormatSettings& fs) {
  TDateTimeScanner sc(text);
  TDateTime date, time = 0;
  // A date may stand alone or be followed by a time. When that fails, the whole text is tried
  // again from the start as a time only, which also leaves dt unchanged if it fails.
  if (ScanDate(sc, date, fs) && (sc.AtEnd() || (ScanTime(sc, time, fs) && sc.AtEnd()))) {
    dt = ComposeDateTime(date, time);
    return true;
  }
  return TryStrToTime(text, dt, fs);
}
