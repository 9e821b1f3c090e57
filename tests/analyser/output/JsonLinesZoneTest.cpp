// The readable time of a saved row carries the offset of the computer's zone at that time.
// Linux only: the zone is set through TZ.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "analyser/output/JsonLines.h"
#include "core/KrnDateUtils.h"

namespace {

// Sets the process's zone for a scope and restores the one before.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  std::optional<std::string> old_;
};

TDateTime At(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
  return ComposeDateTime(EncodeDate(y, mo, d), EncodeTime(h, mi, s, ms));
}

}  // namespace

TEST(JsonLinesZone, TheOffsetIsTheZonesAtThatTime) {
  struct Case {
    const char* zone;
    TDateTime time;
    const char* iso;
  } cases[] = {
      {"Europe/Berlin", At(2026, 11, 11, 20, 18, 3, 250), "2026-11-11T20:18:03.250+01:00"},
      {"Europe/Berlin", At(2026, 7, 1, 9, 0), "2026-07-01T09:00:00.000+02:00"},
      // Skipped when the clocks went forward: no such wall clock, so no offset is claimed.
      {"Europe/Berlin", At(2026, 3, 29, 2, 30), "2026-03-29T02:30:00.000"},
      {"America/St_Johns", At(2026, 1, 15, 8, 0), "2026-01-15T08:00:00.000-03:30"},
      {"Asia/Kolkata", At(2026, 1, 15, 8, 0), "2026-01-15T08:00:00.000+05:30"},
      {"UTC", At(2026, 1, 15, 23, 59, 59, 999), "2026-01-15T23:59:59.999+00:00"},
      {"UTC", At(1899, 12, 29, 6, 0), "1899-12-29T06:00:00.000+00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    ZoneScope zone(c.zone);
    EXPECT_EQ(IsoTimeWithOffset(c.time), c.iso);
  }
}
