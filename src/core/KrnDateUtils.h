#pragma once
// Regional settings and the date-time routines built on TDateTime: encoding and decoding,
// month arithmetic, formatting with Delphi format letters and Delphi-style parsing.
//
// A negative TDateTime holds the date in its integral part and the time of day in the absolute
// value of its fraction (-1.25 is 1899-12-29 06:00), so date and time are combined with
// ComposeDateTime and never by a plain addition.

#include <array>
#include <chrono>
#include <ctime>
#include <string>
#include <string_view>

#include "core/KrnDateTime.h"

inline constexpr const char* SDateEncodeError = "Invalid argument to date encode";
inline constexpr const char* STimeEncodeError = "Invalid argument to time encode";

struct TFormatSettings {
  // Delphi format letters; in them "/" stands for DateSeparator and ":" for TimeSeparator.
  std::string ShortDateFormat = "yyyy-mm-dd";
  std::string LongDateFormat = "dddd, d mmmm yyyy";  // the "dddddd" letters
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  char DateSeparator = '-';
  char TimeSeparator = ':';
  std::string TimeAMString = "AM", TimePMString = "PM";
  int TwoDigitYearCenturyWindow = 50;
  // January first; days Sunday first (as DayOfWeek counts them).
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames{"January",   "February", "March",    "April",
                                             "May",       "June",     "July",     "August",
                                             "September", "October",  "November", "December"};
  std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};

  // "yyyy-mm-dd", "hh:nn", "hh:nn:ss", '-', ':', English names.
  static TFormatSettings Iso();
  // The user's regional forms as the system keeps them (Linux: the LC_TIME locale of the
  // environment; Windows: the user's locale); the "C" and "POSIX" locales, and a locale that
  // is not installed, give Iso().
  static TFormatSettings FromSystemLocale();
};

// Translates the locale's strftime forms (nl_langinfo D_FMT, T_FMT, AM_STR, PM_STR) into
// format letters and separators. The separators are the first punctuation between two fields
// of each form and stay in the formats as written ("%d.%m.%Y" gives "dd.mm.yyyy" with the
// date separator "."); other letters are quoted. The short time is the long time without its
// seconds. Empty AM/PM texts leave "AM"/"PM".
TFormatSettings FormatSettingsFromLangInfo(std::string_view dFmt, std::string_view tFmt,
                                           std::string_view am, std::string_view pm);

// The strftime form of a Windows date or time picture ("dd.MM.yyyy", "h:mm:ss tt").
std::string StrftimeOfWindowsPicture(std::string_view picture);

// Process-wide settings, initialised from FromSystemLocale on first use. Set them at start-up:
// a change is not synchronised with readers on other threads.
const TFormatSettings& RegionalSettings();
void SetRegionalSettings(const TFormatSettings& fs);

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// Days from 1899-12-30 to 1970-01-01.
inline constexpr int kUnixDateDelta = 25569;
// Date serial (days since 1899-12-30, proleptic Gregorian) of a civil date; no range check.
inline int DateSerial(int year, int month, int day) {
  using namespace std::chrono;
  const year_month_day ymd{std::chrono::year{year},
                           std::chrono::month{static_cast<unsigned>(month)},
                           std::chrono::day{static_cast<unsigned>(day)}};
  return sys_days{ymd}.time_since_epoch().count() + kUnixDateDelta;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out);  // years 1..9999
TDateTime EncodeDate(int year, int month, int day);                // fails with SDateEncodeError
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out);
TDateTime EncodeTime(int hour, int min, int sec, int msec);  // fails with STimeEncodeError
// Both round the date-time to the nearest millisecond first, so 23:59:59.9999 decodes as
// 00:00:00.000 of the next day.
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime dt);
// The date of `date` with the time of day of `time`, respecting the sign rule above.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

TDateTime Now();
TDateTime Date();

// Calendar months; the day is clipped to the target month's length, the time of day is kept.
TDateTime IncMonth(TDateTime dt, int months);

// Delphi FormatDateTime letters: yyyy yy m mm mmm mmmm d dd ddd dddd ddddd dddddd h hh n nn
// s ss z zzz t tt c am/pm a/p ampm aaa aaaa, "/" and ":" for the separators, '...' and "..."
// literals. "m"/"mm" right after h/hh are minutes; with am/pm hours are 12-hour. An empty
// format is "c".
std::string FormatDateTime(std::string_view format, TDateTime dt,
                           const TFormatSettings& fs = RegionalSettings());
// Short date, a blank and long time; the blank and time left out at exactly midnight.
std::string DateTimeToStr(TDateTime dt, const TFormatSettings& fs = RegionalSettings());

enum class TDateOrder { doMDY, doDMY, doYMD };
// By the first of the letters d, m, y (either case) outside quotes; doMDY when there is none.
TDateOrder GetDateOrder(std::string_view shortDateFormat);

// A year of one or two digits placed by the century window: within the hundred years that
// start `window` years before currentYear (window 0: in the current century).
int ExpandTwoDigitYear(int year, int currentYear, int window);

// Delphi-style parsing. A date is two or three numbers separated by fs.DateSeparator, in the
// order of GetDateOrder(fs.ShortDateFormat) (two numbers: the current year), optionally
// followed by the separator; then optionally a time: hours and minutes, optional seconds with
// an optional fraction after "." or "," (the first three digits are milliseconds), separated
// by fs.TimeSeparator, with fs.TimeAMString/fs.TimePMString, "AM"/"PM" or "A"/"P" after it
// (or the AM/PM texts before it). Blanks may stand at both ends and around separators. When
// no date can be read, a time of day alone. Failure leaves dt untouched.
bool TryStrToDateTime(std::string_view text, TDateTime& dt,
                      const TFormatSettings& fs = RegionalSettings());
bool TryStrToDate(std::string_view text, TDateTime& dt,
                  const TFormatSettings& fs = RegionalSettings());
bool TryStrToTime(std::string_view text, TDateTime& dt,
                  const TFormatSettings& fs = RegionalSettings());

// File times: seconds since the Unix epoch (UTC) to local date-time and back.
TDateTime UnixToLocalDateTime(std::time_t t);
std::time_t LocalDateTimeToUnix(TDateTime dt);
