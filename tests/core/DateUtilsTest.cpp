/*
 * Checks a date-time library built on a serial day count. The integral part is days since
 * 1899-12-30 and the fraction is the time of day; for earlier dates the time is subtracted. The
 * tests run from encoding and decoding, through month arithmetic and formatting patterns, to
 * parsing text under a TFormatSettings value and translating strftime and Windows picture forms
 * into those settings. Most parsing tests build their settings with WithDate, and a few depend on
 * the running clock through Date and Now.
 */
#include "core/KrnDateUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "core/DateParts.h"
#include "core/KrnError.h"

namespace {

// Takes the year from Date(), so tests that use it follow the clock rather than a fixed year.
int ThisYear() {
  int y, m, d;
  DecodeDate(Date(), y, m, d);
  return y;
}

// Starts from the ISO settings and replaces only the separator and the short date form. The parser
// takes the day, month and year order from the form's letters and the separator from
// DateSeparator, so "d/m/y" with '-' reads "05-03-2024".
TFormatSettings WithDate(char sep, const char* order) {
  TFormatSettings fs = TFormatSettings::Iso();
  fs.DateSeparator = sep;
  fs.ShortDateFormat = order;
  return fs;
}

}  // namespace

// ---------------------------------------------------------------- encoding

TEST(DateUtils, KnownSerials) {
  // Serial 0 is 1899-12-30, so 1900-01-01 is 2. 1900-03-01 is 2 + 31 + 28 = 61, because 1900 has
  // no 29 February.
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1899, 12, 29), -1);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
  EXPECT_EQ(EncodeDate(1900, 3, 1), 61);
  EXPECT_EQ(EncodeDate(1970, 1, 1), 25569);
  EXPECT_EQ(EncodeDate(2000, 2, 29), 36585);
  EXPECT_EQ(EncodeDate(2024, 2, 29), 45351);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
  EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
  // Six hours is a quarter of a day. 23:59:59.999 is 86399999 of the 86400000 milliseconds in a
  // day.
  EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  EXPECT_DOUBLE_EQ(EncodeTime(23, 59, 59, 999), 86399999.0 / 86400000.0);
  // Before 1899 the time is subtracted: 1899-12-29 06:00 is -1.25.
  EXPECT_DOUBLE_EQ(ComposeDateTime(-1, 0.25), -1.25);
  // Days are numbered from 1 for Sunday to 7 for Saturday; serial 0 fell on a Saturday.
  EXPECT_EQ(DayOfWeek(0), 7);                       // Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3);  // Tuesday
  // Only the integral part -1 counts, so -1.25 is 1899-12-29, a Friday.
  EXPECT_EQ(DayOfWeek(-1.25), 6);                   // Friday
  EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);     // Monday
}

TEST(DateUtils, EncodeDecodeRoundTrips) {
  // Rows cover both ends of the range (years 1 and 9999), leap days, 28 February 1900, dates on
  // both sides of serial 0, and the last milliseconds of a day.
  const TParts table[] = {
      {1, 1, 1, 0, 0, 0, 0},           {9999, 12, 31, 23, 59, 59, 999}, {2024, 2, 29, 12, 0, 0, 1},
      {2000, 2, 29, 0, 0, 0, 0},       {1900, 2, 28, 23, 59, 59, 0},    {1899, 12, 30, 0, 0, 0, 0},
      {1899, 12, 29, 6, 30, 0, 500},   {1600, 2, 29, 18, 1, 2, 3},      {1970, 1, 1, 0, 0, 0, 1},
      {2023, 12, 31, 23, 59, 59, 998}, {2038, 1, 19, 3, 14, 7, 0},
  };
  for (const TParts& p : table) {
    SCOPED_TRACE(testing::Message() << p);
    TDateTime dt = Encode(p);
    EXPECT_EQ(Decode(dt), p);
    // The date's serial stays the integral part, also for negative values.
    EXPECT_EQ(std::trunc(dt), EncodeDate(p.y, p.m, p.d));
  }
}

TEST(DateUtils, InvalidEncodings) {
  // dt starts at 7 so the check after the loops can show that no failed TryEncode call wrote to
  // it.
  TDateTime dt = 7;
  // Each row breaks one rule: a 29 February outside a leap year, year 0 or 10000, month 0 or 13,
  // or day 0 or past the month's end.
  const int badDates[][3] = {{2023, 2, 29}, {1900, 2, 29}, {0, 1, 1},     {10000, 1, 1},
                             {2024, 13, 1}, {2024, 0, 1},  {2024, 4, 31}, {2024, 1, 0}};
  for (const auto& b : badDates) EXPECT_FALSE(TryEncodeDate(b[0], b[1], b[2], dt)) << b[0];
  // Hours must lie in 0..23, minutes and seconds in 0..59, and milliseconds in 0..999; negative
  // values fail as well.
  const int badTimes[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000},
                             {-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 0, -1}};
  for (const auto& b : badTimes) EXPECT_FALSE(TryEncodeTime(b[0], b[1], b[2], b[3], dt));
  EXPECT_EQ(dt, 7);
  // The throwing forms raise EKrnError, with one fixed message for dates and another for times.
  try {
    EncodeDate(2023, 2, 29);
    FAIL() << "no error";
  } catch (const EKrnError& e) {
    EXPECT_STREQ(e.what(), "Invalid argument to date encode");
  }
  try {
    EncodeTime(25, 0, 0, 0);
    FAIL() << "no error";
  } catch (const EKrnError& e) {
    EXPECT_STREQ(e.what(), "Invalid argument to time encode");
  }
}

TEST(DateUtils, DecodeRoundsToTheMillisecond) {
  // One millisecond as a fraction of a day, used to offset values by parts of a millisecond.
  const double ms = 1.0 / 86400000.0;
  TDateTime day = EncodeDate(2024, 1, 1);
  // An extra 0.6 ms rounds up to the next millisecond; 0.4 ms rounds down to the millisecond
  // already there.
  EXPECT_EQ(Decode(day + EncodeTime(12, 0, 0, 0) + 0.6 * ms), (TParts{2024, 1, 1, 12, 0, 0, 1}));
  EXPECT_EQ(Decode(day + EncodeTime(12, 0, 0, 7) + 0.4 * ms), (TParts{2024, 1, 1, 12, 0, 0, 7}));
  // Less than half a millisecond before midnight is the next day.
  EXPECT_EQ(Decode(day + 1 - 0.4 * ms), (TParts{2024, 1, 2, 0, 0, 0, 0}));
  // 0.6 ms before midnight rounds down to 23:59:59.999 instead of the next day.
  EXPECT_EQ(Decode(day + 1 - 0.6 * ms), (TParts{2024, 1, 1, 23, 59, 59, 999}));
  // Negative values: integral part the date, absolute fraction the time.
  EXPECT_EQ(Decode(-1.25), (TParts{1899, 12, 29, 6, 0, 0, 0}));
  // -0.5 truncates to 0, so the date is 1899-12-30 and the half day reads as 12:00.
  EXPECT_EQ(Decode(-0.5), (TParts{1899, 12, 30, 12, 0, 0, 0}));
  EXPECT_EQ(Decode(0), (TParts{1899, 12, 30, 0, 0, 0, 0}));
}

TEST(DateUtils, LeapYearsAndMonthLengths) {
  // Every fourth year is a leap year except centuries not divisible by 400: 2000 is, 1900 is not.
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  // 2100 is a century year not divisible by 400, so its February has 28 days.
  EXPECT_EQ(DaysInMonth(2100, 2), 28);
  EXPECT_EQ(DaysInMonth(2023, 4), 30);
  EXPECT_EQ(DaysInMonth(2023, 12), 31);
}

TEST(DateUtils, IncMonth) {
  struct {
    // Start date, months to add, and the expected date.
    int y, m, d, months, ey, em, ed;
  } table[] = {
      {2024, 3, 31, -1, 2024, 2, 29},   {2023, 3, 31, -1, 2023, 2, 28},
      {2024, 1, 31, 1, 2024, 2, 29},    {2023, 11, 15, 13, 2024, 12, 15},
      {2024, 1, 15, -13, 2022, 12, 15}, {2024, 2, 29, 12, 2025, 2, 28},
      {2024, 5, 31, -12, 2023, 5, 31},  {2024, 12, 31, 0, 2024, 12, 31},
      {2024, 1, 31, -25, 2021, 12, 31}, {2024, 10, 31, 1, 2024, 11, 30},
  };
  // The day is clamped to the target month's length. 31 March minus one month is 29 February in
  // 2024 but 28 February in 2023. 2024-01-31 minus 25 months is 2021-12-31, which keeps its day.
  for (const auto& c : table) {
    SCOPED_TRACE(testing::Message() << c.y << '-' << c.m << '-' << c.d << " + " << c.months);
    // A fixed time of 10:30:15.250 shows that the time of day survives the month step unchanged.
    TParts from{c.y, c.m, c.d, 10, 30, 15, 250};
    EXPECT_EQ(Decode(IncMonth(Encode(from), c.months)),
              (TParts{c.ey, c.em, c.ed, 10, 30, 15, 250}));
  }
  // Across 1899-12-30 the time of day stays the time of day.
  EXPECT_EQ(Decode(IncMonth(-1.25, 1)), (TParts{1900, 1, 29, 6, 0, 0, 0}));
  // The reverse step goes from 1900-01-29 06:00 (serial 30.25) to 1899-12-29 06:00. That is serial
  // -1.25, not -0.75, because the time flips to being subtracted.
  EXPECT_EQ(Decode(IncMonth(EncodeDate(1900, 1, 29) + 0.25, -1)),
            (TParts{1899, 12, 29, 6, 0, 0, 0}));
  // Steps past year 9999 or before year 1 raise EKrnError.
  EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EKrnError);
  EXPECT_THROW(IncMonth(EncodeDate(1, 1, 1), -1), EKrnError);
}

// ---------------------------------------------------------------- formatting

class FormatDateTimeTest : public ::testing::Test {
 protected:
  // The separators '.' and '_' differ from any literal in the patterns, so the output shows where
  // '/' and ':' were replaced by DateSeparator and TimeSeparator.
  FormatDateTimeTest() {
    fs.ShortDateFormat = "dd/mm/yyyy";
    fs.ShortTimeFormat = "hh:nn";
    fs.LongTimeFormat = "hh:nn:ss";
    fs.DateSeparator = '.';
    fs.TimeSeparator = '_';
  }
  // Formats with the fixture's settings instead of the regional ones.
  std::string Fmt(std::string_view f, TDateTime dt) { return FormatDateTime(f, dt, fs); }
  // Starts from ISO, so any field the constructor leaves alone keeps its ISO value.
  TFormatSettings fs = TFormatSettings::Iso();
  // Tuesday 5 March 2024, 14:07:09.045
  TDateTime when = Encode({2024, 3, 5, 14, 7, 9, 45});
};

TEST_F(FormatDateTimeTest, EveryLetter) {
  // y and yy give two year digits, three or four give all four. One or two m give the month
  // number, three or four its abbreviated or full name. Five d give the short date form and six a
  // long form. t and tt give the short and long time forms. c and the empty pattern give the short
  // date plus the long time. Letters match in either case.
  const std::pair<const char*, const char*> table[] = {
      {"yyyy", "2024"},
      {"yyy", "2024"},
      {"yy", "24"},
      {"y", "24"},
      {"m", "3"},
      {"mm", "03"},
      {"mmm", "Mar"},
      {"mmmm", "March"},
      {"MMMM", "March"},
      {"d", "5"},
      {"dd", "05"},
      {"ddd", "Tue"},
      {"dddd", "Tuesday"},
      {"ddddd", "05.03.2024"},
      {"dddddd", "Tuesday, 5 March 2024"},
      {"h", "14"},
      {"hh", "14"},
      {"n", "7"},
      {"nn", "07"},
      {"s", "9"},
      {"ss", "09"},
      {"z", "45"},
      {"zzz", "045"},
      {"t", "14_07"},
      {"tt", "14_07_09"},
      {"c", "05.03.2024 14_07_09"},
      {"", "05.03.2024 14_07_09"},
      {"aaa", "Tue"},
      {"aaaa", "Tuesday"},
      {"yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 14_07_09.045"},
      {"YYYY/MM/DD", "2024.03.05"},
      // m after h is minutes, elsewhere months.
      {"hh:mm", "14_07"},
      {"h m", "14 7"},
      {"mm/dd hh", "03.05 14"},
      {"hh dd mm", "14 05 03"},
      // Quoted literals, unknown letters.
      {"'yyyy' yyyy", "yyyy 2024"},
      {"\"hh:nn\" hh", "hh:nn 14"},
      {"'it''s' d", "its 5"},
      {"'open", "open"},
      {"dd 'x' mm", "05 x 03"},
      {"[dd] #x", "[05] #x"},
  };
  // The pattern is printed on failure, so the failing row can be identified.
  for (const auto& [f, expected] : table) EXPECT_EQ(Fmt(f, when), expected) << '"' << f << '"';
}

// The AM/PM texts are set to distinct words, so output from "ampm" can be told apart from the
// literal am/pm forms.
TEST_F(FormatDateTimeTest, TwelveHourForms) {
  fs.TimeAMString = "vorm.";
  fs.TimePMString = "nachm.";
  struct {
    int hour;
    const char* f;
    const char* expected;
  } table[] = {
      {0, "h:nn am/pm", "12_07 am"},
      {1, "h:nn am/pm", "1_07 am"},
      {11, "h AM/PM", "11 AM"},
      {12, "h AM/PM", "12 PM"},
      {13, "hh am/pm", "01 pm"},
      {23, "h a/p", "11 p"},
      {9, "h A/P", "9 A"},
      {14, "hh:nn ampm", "02_07 nachm."},
      {2, "hh ampm", "02 vorm."},
      {14, "ampm h", "nachm. 2"},
      {14, "hh 'am/pm'", "14 am/pm"},
      {14, "hh:nn", "14_07"},
      // The am/pm after a second hour field does not make the first one 12-hour.
      {14, "hh hh am/pm", "14 02 pm"},
  };
  // An am/pm marker turns the nearest preceding hour field into 12-hour form: hour 0 becomes 12
  // am, and 13 becomes 1, or 01 for hh. "am/pm", "AM/PM", "a/p" and "A/P" write in the pattern's
  // own case, while "ampm" writes TimeAMString or TimePMString. A quoted 'am/pm' is plain text and
  // leaves the hour at 14.
  for (const auto& c : table) {
    EXPECT_EQ(Fmt(c.f, Encode({2024, 3, 5, c.hour, 7, 0, 0})), c.expected)
        << c.hour << " \"" << c.f << '"';
  }
}

TEST_F(FormatDateTimeTest, DefaultFormLeavesMidnightOut) {
  // A value with no time of day prints only the short date form.
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5), fs), "05.03.2024");
  // Hours, minutes and seconds decide; milliseconds alone show no time.
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5) + EncodeTime(0, 0, 0, 500), fs), "05.03.2024");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5) + EncodeTime(0, 0, 1, 0), fs),
            "05.03.2024 00_00_01");
  EXPECT_EQ(DateTimeToStr(when, fs), "05.03.2024 14_07_09");
  // Serial 0 prints as 30.12.1899 with no time.
  EXPECT_EQ(DateTimeToStr(0, fs), "30.12.1899");
  // For the negative serial -1.25 the time comes from the absolute fraction, giving 06:00 on
  // 1899-12-29.
  EXPECT_EQ(Fmt("yyyy-mm-dd hh:nn", -1.25), "1899-12-29 06_00");
  // A separator of 0 writes nothing.
  fs.DateSeparator = '\0';
  // Each '/' in the pattern is replaced by the date separator, which here writes nothing at all.
  EXPECT_EQ(Fmt("yyyy/mm/dd", when), "20240305");
}

TEST_F(FormatDateTimeTest, RegionalSettingsAreTheDefault) {
  // The regional settings are global, so they are saved here and restored at the end. Using EXPECT
  // rather than ASSERT lets that restore run even when a check fails.
  TFormatSettings saved = RegionalSettings();
  SetRegionalSettings(fs);
  // Without a settings argument, DateTimeToStr, FormatDateTime and TryStrToDateTime all use the
  // settings just installed, so the '.' and '_' separators appear and are accepted.
  EXPECT_EQ(DateTimeToStr(when), "05.03.2024 14_07_09");
  EXPECT_EQ(FormatDateTime("t", when), "14_07");
  TDateTime parsed = 0;
  EXPECT_TRUE(TryStrToDateTime("05.03.2024 14_07_09", parsed));
  EXPECT_EQ(Decode(parsed), (TParts{2024, 3, 5, 14, 7, 9, 0}));
  SetRegionalSettings(saved);
}

// ---------------------------------------------------------------- parsing

TEST(DateUtils, GetDateOrder) {
  // The order follows which of d, m and y come first. Case and repeated letters do not matter, and
  // quoted text such as 'day' is skipped.
  EXPECT_EQ(GetDateOrder("dd/mm/yyyy"), TDateOrder::doDMY);
  EXPECT_EQ(GetDateOrder("d/m/y"), TDateOrder::doDMY);
  EXPECT_EQ(GetDateOrder("m/d/yyyy"), TDateOrder::doMDY);
  EXPECT_EQ(GetDateOrder("MM/DD/YY"), TDateOrder::doMDY);
  EXPECT_EQ(GetDateOrder("yyyy-mm-dd"), TDateOrder::doYMD);
  EXPECT_EQ(GetDateOrder("Y/M/D"), TDateOrder::doYMD);
  EXPECT_EQ(GetDateOrder("'day' yyyy.mm.dd"), TDateOrder::doYMD);
  // With no date letters at all, the result is month-day-year.
  EXPECT_EQ(GetDateOrder(""), TDateOrder::doMDY);
  EXPECT_EQ(GetDateOrder("hh:nn"), TDateOrder::doMDY);
}

TEST(DateUtils, ParseSuccesses) {
  struct {
    char sep;
    const char* order;
    const char* text;
    TParts expected;
  } table[] = {
      {'-', "d/m/y", "05-03-2024", {2024, 3, 5, 0, 0, 0, 0}},
      {'/', "m/d/y", "03/05/2024", {2024, 3, 5, 0, 0, 0, 0}},
      {'-', "y/m/d", "2024-03-05 14:07:09", {2024, 3, 5, 14, 7, 9, 0}},
      {'/', "d/m/y", "5/3/2024 14:07", {2024, 3, 5, 14, 7, 0, 0}},
      {'-', "m/d/y", "3-5-2024 2:07 PM", {2024, 3, 5, 14, 7, 0, 0}},
      {'/', "y/m/d", "2024/3/5 14:07:09.045", {2024, 3, 5, 14, 7, 9, 45}},
      {'/', "m/d/y", "12/31/9999 23:59:59.999", {9999, 12, 31, 23, 59, 59, 999}},
      {'-', "d/m/y", "1-1-0001", {1, 1, 1, 0, 0, 0, 0}},
      {'-', "d/m/y", "29-02-2024 0:00", {2024, 2, 29, 0, 0, 0, 0}},
      {'.', "dd/mm/yyyy", "05.03.2024 14:07", {2024, 3, 5, 14, 7, 0, 0}},
      // Fractions of a second: the first three digits, "." or ",".
      {'-', "y/m/d", "2024-03-05 14:07:09,5", {2024, 3, 5, 14, 7, 9, 500}},
      {'-', "y/m/d", "2024-03-05 14:07:09.123456", {2024, 3, 5, 14, 7, 9, 123}},
      {'-', "y/m/d", "2024-03-05 14:07:09.07", {2024, 3, 5, 14, 7, 9, 70}},
      // Blanks at both ends and around separators; a separator may end the date.
      {'-', "y/m/d", "  2024-03-05   14:07  ", {2024, 3, 5, 14, 7, 0, 0}},
      {'-', "d/m/y", "5 - 3 - 2024", {2024, 3, 5, 0, 0, 0, 0}},
      {'.', "d/m/y", "5.3.2024. 14:07", {2024, 3, 5, 14, 7, 0, 0}},
      {'-', "y/m/d", "2024-03-05-", {2024, 3, 5, 0, 0, 0, 0}},
      // AM/PM: the settings' texts, "AM"/"PM", "A"/"P", any case, after or before the time.
      {'-', "y/m/d", "2024-03-05 12:00 AM", {2024, 3, 5, 0, 0, 0, 0}},
      {'-', "y/m/d", "2024-03-05 12:30 pm", {2024, 3, 5, 12, 30, 0, 0}},
      {'-', "y/m/d", "2024-03-05 1:00a", {2024, 3, 5, 1, 0, 0, 0}},
      {'-', "y/m/d", "2024-03-05 11:59:30 P", {2024, 3, 5, 23, 59, 30, 0}},
      {'-', "y/m/d", "2024-03-05 11:59:30.250 PM", {2024, 3, 5, 23, 59, 30, 250}},
      {'-', "y/m/d", "2024-03-05 PM 2:07", {2024, 3, 5, 14, 7, 0, 0}},
      {'-', "y/m/d", "2024-03-05 2:07 nachm.", {2024, 3, 5, 14, 7, 0, 0}},
      {'-', "y/m/d", "2024-03-05 vorm. 2:07", {2024, 3, 5, 2, 7, 0, 0}},
      // Years of three and four digits are taken as they stand.
      {'-', "d/m/y", "5-3-024", {24, 3, 5, 0, 0, 0, 0}},
      {'-', "d/m/y", "5-3-0024", {24, 3, 5, 0, 0, 0, 0}},
      // Before 1899-12-30.
      {'-', "y/m/d", "1899-12-29 06:00", {1899, 12, 29, 6, 0, 0, 0}},
  };
  for (const auto& c : table) {
    // Each failure trace names the row's separator, order and text.
    SCOPED_TRACE(testing::Message() << c.sep << ' ' << c.order << " \"" << c.text << '"');
    TFormatSettings fs = WithDate(c.sep, c.order);
    // Custom AM/PM texts, which the parser accepts alongside "AM"/"PM" and "A"/"P" in the rows
    // that use vorm. and nachm.
    fs.TimeAMString = "vorm.";
    fs.TimePMString = "nachm.";
    TDateTime dt = 0;
    ASSERT_TRUE(TryStrToDateTime(c.text, dt, fs));
    EXPECT_EQ(Decode(dt), c.expected);
  }
  TDateTime dt = 0;
  // The parsed value uses the same negative form as Encode: -1 for the date, minus 0.25 for the
  // time.
  ASSERT_TRUE(TryStrToDateTime("1899-12-29 06:00", dt, WithDate('-', "y/m/d")));
  EXPECT_DOUBLE_EQ(dt, -1.25);
}

TEST(DateUtils, ParseTwoNumberDatesInTheCurrentYear) {
  const int year = ThisYear();
  TDateTime dt = 0;
  // With only two numbers the year is the current one. In d/m/y order "05-03" is 5 March; in m/d/y
  // order "05/03" is 3 May.
  ASSERT_TRUE(TryStrToDateTime("05-03", dt, WithDate('-', "d/m/y")));
  EXPECT_EQ(Decode(dt), (TParts{year, 3, 5, 0, 0, 0, 0}));
  ASSERT_TRUE(TryStrToDateTime("05/03 14:07", dt, WithDate('/', "m/d/y")));
  EXPECT_EQ(Decode(dt), (TParts{year, 5, 3, 14, 7, 0, 0}));
  // Year first: the two numbers are month and day.
  ASSERT_TRUE(TryStrToDate("05-03", dt, WithDate('-', "y/m/d")));
  EXPECT_EQ(Decode(dt), (TParts{year, 5, 3, 0, 0, 0, 0}));
}

TEST(DateUtils, TwoDigitYearsAndTheCenturyWindow) {
  // The arguments are the two digits, the current year and the window. The result lands between
  // window years before the current year and 99 - window years after it: with 2025 and 50 that
  // span is 1975..2074, so 75 gives 1975 and 74 gives 2074.
  EXPECT_EQ(ExpandTwoDigitYear(24, 2025, 50), 2024);
  EXPECT_EQ(ExpandTwoDigitYear(75, 2025, 50), 1975);
  EXPECT_EQ(ExpandTwoDigitYear(74, 2025, 50), 2074);
  EXPECT_EQ(ExpandTwoDigitYear(99, 2025, 50), 1999);
  EXPECT_EQ(ExpandTwoDigitYear(0, 2000, 50), 2000);
  // A window of 0 keeps the current century: 99 becomes 2099 and 5 becomes 2005.
  EXPECT_EQ(ExpandTwoDigitYear(99, 2025, 0), 2099);
  EXPECT_EQ(ExpandTwoDigitYear(5, 2025, 0), 2005);

  // Through the parser, relative to the running year: the default window spans the fifty
  // years before it and the forty-nine after it.
  const int year = ThisYear();
  auto parsedYear = [](int twoDigits, int window) {
    TFormatSettings fs = WithDate('/', "d/m/y");
    fs.TwoDigitYearCenturyWindow = window;
    TDateTime dt = 0;
    // Writes the value with a leading zero below 10, so for example 7 is still given as the two
    // digits "07".
    std::string text = "1/2/" + std::to_string(twoDigits / 10) + std::to_string(twoDigits % 10);
    EXPECT_TRUE(TryStrToDate(text, dt, fs)) << text;
    return Decode(dt).y;
  };
  // year + 49 is the last year the default window reaches. year + 50 wraps to the century before
  // (year - 50), and year + 60 likewise becomes year - 40.
  EXPECT_EQ(parsedYear((year + 1) % 100, 50), year + 1);
  EXPECT_EQ(parsedYear((year - 1) % 100, 50), year - 1);
  EXPECT_EQ(parsedYear((year + 49) % 100, 50), year + 49);
  EXPECT_EQ(parsedYear((year + 50) % 100, 50), year - 50);
  EXPECT_EQ(parsedYear((year + 60) % 100, 50), year - 40);
  // With window 0, 7 becomes year 7 of the running century: year / 100 * 100 + 7.
  EXPECT_EQ(parsedYear(7, 0), year / 100 * 100 + 7);
}

TEST(DateUtils, ParseTimeAlone) {
  const TFormatSettings fs = WithDate('-', "y/m/d");
  // dt starts at 5. A text holding only a time replaces the whole value with the time fraction,
  // dropping that date.
  TDateTime dt = 5;
  ASSERT_TRUE(TryStrToDateTime("14:07", dt, fs));
  EXPECT_DOUBLE_EQ(dt, EncodeTime(14, 7, 0, 0));
  // Blanks around the time are allowed, and pm adds twelve hours: 9:05 pm becomes 21:05.
  ASSERT_TRUE(TryStrToDateTime(" 9:05:01.5 pm ", dt, fs));
  EXPECT_DOUBLE_EQ(dt, EncodeTime(21, 5, 1, 500));
  ASSERT_TRUE(TryStrToTime("23:59:59.999", dt, fs));
  EXPECT_DOUBLE_EQ(dt, EncodeTime(23, 59, 59, 999));
  TFormatSettings dots = fs;
  // The time separator comes from the settings, so with '.' the text "14.07.09" reads as a time.
  dots.TimeSeparator = '.';
  ASSERT_TRUE(TryStrToTime("14.07.09", dt, dots));
  EXPECT_DOUBLE_EQ(dt, EncodeTime(14, 7, 9, 0));
  ASSERT_TRUE(TryStrToDate("2024-03-05", dt, fs));
  EXPECT_DOUBLE_EQ(dt, EncodeDate(2024, 3, 5));
}

TEST(DateUtils, ParseFailuresLeaveTheValue) {
  const char* bad[] = {
      "",
      "   ",
      "garbage",
      "2024-02-30",
      "2023-02-29",
      "2024-13-01",
      "2024-00-10",
      "10000-01-01",
      "2024-03-05 25:00",
      "2024-03-05 24:00",
      "2024-03-05 14:60",
      "2024-03-05 14:07:60",
      "2024-03-05 14",  // hours alone are no time
      "2024-03-05 14:",
      "2024-03-05 14:07:",
      "2024-03-05 14:07 x",  // trailing text
      "2024-03-05 14:07:09.",
      "2024-03-05 14:07:09. 5",
      "2024-03-05x",
      "2024-03-05 0:30 AM",  // 12-hour times run from 1 to 12
      "2024-03-05 13:00 PM",
      "2024-03-05 PM 2:07 PM",
      "2024--03",
      "-2024-03-05",
      "2024-03",  // year first: month 2024
      "14:07 later",
      "1.5",
      "2024/03/05",  // another separator
      "2024-03-05T14:07",
  };
  // Every text is read with '-' and year-month-day order. The list includes impossible dates,
  // hours of 24 or more, incomplete times, trailing text, a 12-hour hour of 0 or 13, a second
  // AM/PM marker, another separator, and a 'T' between date and time.
  const TFormatSettings fs = WithDate('-', "y/m/d");
  for (const char* text : bad) {
    // A distinct starting value shows that each failed parse leaves the output untouched.
    TDateTime dt = 123.5;
    EXPECT_FALSE(TryStrToDateTime(text, dt, fs)) << '"' << text << '"';
    EXPECT_EQ(dt, 123.5) << '"' << text << '"';
  }
  TDateTime dt = 123.5;
  // 31 February also fails in day-month-year order.
  EXPECT_FALSE(TryStrToDateTime("31/02/2024", dt, WithDate('/', "d/m/y")));
  // In day-month-year order 13-05-2024 is a valid 13 May. This success writes dt, so dt is reset
  // before the next checks.
  EXPECT_TRUE(TryStrToDateTime("13-05-2024", dt, WithDate('-', "d/m/y")));
  dt = 123.5;
  // In month-day-year order the same text asks for month 13 and fails.
  EXPECT_FALSE(TryStrToDateTime("13-05-2024", dt, WithDate('-', "m/d/y")));
  // TryStrToDate refuses a trailing time, and TryStrToTime refuses a date whether it comes before
  // or after the time.
  EXPECT_FALSE(TryStrToDate("2024-03-05 14:07", dt, fs));
  EXPECT_FALSE(TryStrToTime("2024-03-05", dt, fs));
  EXPECT_FALSE(TryStrToTime("14:07 2024-03-05", dt, fs));
  // dt still holds the value set before the four failing calls.
  EXPECT_EQ(dt, 123.5);
}

TEST(DateUtils, FormattedTextReadsBack) {
  // Month/day/year order with a 12-hour time and AM/PM, as a langinfo source gives them.
  TFormatSettings fs = FormatSettingsFromLangInfo("%m/%d/%Y", "%I:%M:%S %p", "AM", "PM");
  for (TDateTime dt : {Encode({2024, 3, 5, 14, 7, 9, 0}), Encode({2024, 12, 31, 0, 0, 1, 0}),
                       Encode({1999, 1, 1, 12, 59, 0, 0}), EncodeDate(2024, 2, 29)}) {
    // Three settings are tried: the 12-hour form, ISO, and day.month.year with %T. For each, the
    // text DateTimeToStr writes must parse back to the same parts, including the date-only 29
    // February and 00:00:01.
    for (const TFormatSettings& s :
         {fs, TFormatSettings::Iso(), FormatSettingsFromLangInfo("%d.%m.%Y", "%T", "", "")}) {
      std::string text = DateTimeToStr(dt, s);
      TDateTime back = 0;
      EXPECT_TRUE(TryStrToDateTime(text, back, s)) << text;
      EXPECT_EQ(Decode(back), Decode(dt)) << text;
    }
  }
  EXPECT_EQ(DateTimeToStr(Encode({2024, 3, 5, 14, 7, 9, 0}), fs), "03/05/2024 02:07:09 PM");
}

// ---------------------------------------------------------------- locale translation

TEST(DateUtils, WindowsPicturesReadAsStrftimeForms) {
  // Single M, d and h become the unpadded %-m, %-d and %-I, and HH stays the padded %H. tt becomes
  // %p. The letter g is dropped but its blank is kept. Quoted text is copied, and a literal % is
  // doubled.
  const std::pair<const char*, const char*> table[] = {
      {"dd.MM.yyyy", "%d.%m.%Y"},
      {"M/d/yyyy", "%-m/%-d/%Y"},
      {"h:mm:ss tt", "%-I:%M:%S %p"},
      {"HH:mm:ss", "%H:%M:%S"},
      {"dddd, d MMMM yy", "%A, %-d %B %y"},
      {"ddd d MMM yyyy g", "%a %-d %b %Y "},
      {"d 'de' MMMM '100%'", "%-d de %B 100%%"},
  };
  for (const auto& [picture, form] : table)
    EXPECT_EQ(StrftimeOfWindowsPicture(picture), form) << picture;
  // Chains both translations. dd.MM.yyyy gives dd.mm.yyyy. H:mm:ss becomes %-H:%M:%S, which reads
  // back as h:nn:ss, and the short time drops the seconds.
  const TFormatSettings fs = FormatSettingsFromLangInfo(
      StrftimeOfWindowsPicture("dd.MM.yyyy"), StrftimeOfWindowsPicture("H:mm:ss"), "", "");
  EXPECT_EQ(fs.ShortDateFormat, "dd.mm.yyyy");
  EXPECT_EQ(fs.LongTimeFormat, "h:nn:ss");
  EXPECT_EQ(fs.ShortTimeFormat, "h:nn");
}

TEST(DateUtils, FormatSettingsFromLangInfo) {
  struct {
    const char *dFmt, *tFmt;
    const char *shortDate, *longTime, *shortTime;
    char dateSep, timeSep;
  } table[] = {
      {"%m/%d/%Y", "%I:%M:%S %p", "mm/dd/yyyy", "hh:nn:ss ampm", "hh:nn ampm", '/', ':'},
      {"%d.%m.%Y", "%H:%M:%S", "dd.mm.yyyy", "hh:nn:ss", "hh:nn", '.', ':'},
      {"%Y-%m-%d", "%T", "yyyy-mm-dd", "hh:nn:ss", "hh:nn", '-', ':'},
      {"%d/%m/%y", "%T", "dd/mm/yy", "hh:nn:ss", "hh:nn", '/', ':'},
      {"%D", "%R", "mm/dd/yy", "hh:nn", "hh:nn", '/', ':'},
      {"%F", "%r", "yyyy-mm-dd", "hh:nn:ss ampm", "hh:nn ampm", '-', ':'},
      {"%-d.%-m.%Y", "%H.%M.%S", "d.m.yyyy", "hh.nn.ss", "hh.nn", '.', '.'},
      {"%e/%m/%Y", "%k:%M:%S", "d/mm/yyyy", "h:nn:ss", "h:nn", '/', ':'},
      {"%Y. %m. %d.", "%p %I:%M:%S", "yyyy. mm. dd.", "ampm hh:nn:ss", "ampm hh:nn", '.', ':'},
      {"%Od/%Om/%EY", "%OH:%OM:%OS %Z", "dd/mm/yyyy", "hh:nn:ss", "hh:nn", '/', ':'},
      // Letters are quoted; a "/" that is not the date separator too.
      {"%d de %m de %Y", "%Hh%M", "dd 'de' mm 'de' yyyy", "hh'h'nn", "hh'h'nn", '-', ':'},
      {"%d-%m/%Y", "%H:%M", "dd-mm'/'yyyy", "hh:nn", "hh:nn", '-', ':'},
      {"%d.%m.%Y", "%H:%M:%S %Z", "dd.mm.yyyy", "hh:nn:ss", "hh:nn", '.', ':'},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(testing::Message() << c.dFmt << " | " << c.tFmt);
    TFormatSettings fs = FormatSettingsFromLangInfo(c.dFmt, c.tFmt, "", "");
    EXPECT_EQ(fs.ShortDateFormat, c.shortDate);
    EXPECT_EQ(fs.LongTimeFormat, c.longTime);
    EXPECT_EQ(fs.ShortTimeFormat, c.shortTime);
    EXPECT_EQ(fs.DateSeparator, c.dateSep);
    EXPECT_EQ(fs.TimeSeparator, c.timeSep);
  }
  // Empty AM and PM texts fall back to "AM" and "PM".
  TFormatSettings de = FormatSettingsFromLangInfo("%d.%m.%Y", "%T", "", "");
  EXPECT_EQ(de.TimeAMString, "AM");
  EXPECT_EQ(de.TimePMString, "PM");
  EXPECT_EQ(GetDateOrder(de.ShortDateFormat), TDateOrder::doDMY);
  // With %p before the time, the AM/PM text is written before the time too, and the same text
  // parses back to the identical value.
  TFormatSettings ko = FormatSettingsFromLangInfo("%Y-%m-%d", "%p %I:%M:%S", "오전", "오후");
  EXPECT_EQ(ko.TimePMString, "오후");
  const TDateTime dt = Encode({2024, 3, 5, 14, 7, 9, 0});
  EXPECT_EQ(DateTimeToStr(dt, ko), "2024-03-05 오후 02:07:09");
  TDateTime back = 0;
  ASSERT_TRUE(TryStrToDateTime("2024-03-05 오후 02:07:09", back, ko));
  EXPECT_EQ(back, dt);
  // An explicit pattern ignores the settings' date form.
  EXPECT_EQ(
      FormatDateTime("dd.mm.yyyy", dt, FormatSettingsFromLangInfo("%d de %m de %Y", "%T", "", "")),
      "05.03.2024");
  // Literal words from the langinfo forms are written as they stand.
  EXPECT_EQ(DateTimeToStr(dt, FormatSettingsFromLangInfo("%d de %m de %Y", "%Hh%M", "", "")),
            "05 de 03 de 2024 14h07");
}

// ---------------------------------------------------------------- clock and file times

TEST(DateUtils, NowIsTheLocalClock) {
  // Both bounds from the clock that Now reads: time() is a coarser clock that can lag it by
  // a millisecond after a second boundary.
  using std::chrono::system_clock;
  // Truncates a clock reading to whole seconds, the resolution of time_t.
  auto seconds = [](system_clock::time_point t) {
    return system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(t));
  };
  // before is the start of the second read before Now; after is the end of the second read after
  // it. Now must fall between the two.
  TDateTime before = UnixToLocalDateTime(seconds(system_clock::now()));
  TDateTime now = Now();
  TDateTime after = UnixToLocalDateTime(seconds(system_clock::now())) + 1.0 / 86400;
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
  TDateTime today = Date();
  // Date carries no time part.
  EXPECT_EQ(today, std::trunc(today));
  // The difference stays within one day, even if midnight passes between the two calls.
  EXPECT_LE(Now() - today, 1.0);
}
