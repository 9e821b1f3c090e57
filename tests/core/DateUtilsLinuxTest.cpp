// Linux only: the regional forms and the time zone come from the environment (LC_ALL, TZ).

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "core/DateParts.h"
#include "core/KrnDateUtils.h"

namespace {

// Sets an environment variable for one scope and puts the old value back.
class TEnvVar {
 public:
  // Copies the old value before overwriting it, because the pointer getenv returns may not stay
  // valid after setenv changes the same variable.
  TEnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  // Puts the saved value back or, if the variable was unset before, removes it again, so later
  // tests see the environment as it was.
  ~TEnvVar() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DateUtils, CLocaleGivesIso) {
  const TFormatSettings iso = TFormatSettings::Iso();
  EXPECT_EQ(iso.ShortDateFormat, "yyyy-mm-dd");
  EXPECT_EQ(iso.ShortTimeFormat, "hh:nn");
  EXPECT_EQ(iso.LongTimeFormat, "hh:nn:ss");
  EXPECT_EQ(iso.DateSeparator, '-');
  EXPECT_EQ(iso.TimeSeparator, ':');
  // C, POSIX, C.UTF-8 and a made-up locale name all produce the same ISO forms as
  // TFormatSettings::Iso().
  for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8"}) {
    TEnvVar all("LC_ALL", name);
    TFormatSettings fs = TFormatSettings::FromSystemLocale();
    EXPECT_EQ(fs.ShortDateFormat, iso.ShortDateFormat) << name;
    EXPECT_EQ(fs.LongTimeFormat, iso.LongTimeFormat) << name;
    EXPECT_EQ(fs.ShortTimeFormat, iso.ShortTimeFormat) << name;
    EXPECT_EQ(fs.DateSeparator, '-') << name;
  }
}

TEST(DateUtils, UnixTimesFollowTheTimeZone) {
  {
    TEnvVar tz("TZ", "UTC0");
    // tzset makes the C library read TZ again; without it, conversions would keep using the zone
    // read earlier.
    tzset();
    EXPECT_EQ(UnixToLocalDateTime(0), 25569);
    EXPECT_EQ(Decode(UnixToLocalDateTime(365 * 86400 + 3661)), (TParts{1971, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(LocalDateTimeToUnix(EncodeDate(1971, 1, 1) + EncodeTime(1, 1, 1, 0)),
              365 * 86400 + 3661);
  }
  {
    // POSIX rule: one hour east of UTC, with summer time from the last Sunday of March to the last
    // Sunday of October at 03:00. 1710000000 is 2024-03-09 16:00 UTC, so it reads as 17:00 at +1.
    // 1720000000 is 09:46:40 UTC on 3 July, so it reads as 11:46:40 at +2.
    TEnvVar tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    EXPECT_EQ(Decode(UnixToLocalDateTime(1710000000)), (TParts{2024, 3, 9, 17, 0, 0, 0}));
    EXPECT_EQ(Decode(UnixToLocalDateTime(1720000000)), (TParts{2024, 7, 3, 11, 46, 40, 0}));
    EXPECT_EQ(LocalDateTimeToUnix(Encode({2024, 7, 3, 11, 46, 40, 0})), 1720000000);
    EXPECT_EQ(LocalDateTimeToUnix(Encode({2024, 3, 9, 17, 0, 0, 0})), 1710000000);
  }
  // Both TEnvVar scopes have already restored TZ here, so this call returns the process to its
  // original zone.
  tzset();
}

}  // namespace
