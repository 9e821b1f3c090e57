// The timeline's buckets and stacks, the time presets, and saving the shown rows.

#include "analyser/investigate/Timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "analyser/investigate/TimePresets.h"
#include "analyser/output/ShownRowsExport.h"
#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "support/TempDir.h"
#include "support/TestDoubles.h"

namespace fs = std::filesystem;

namespace {

// One second as the day fraction TDateTime counts in.
constexpr double kSecond = 1.0 / 86400;

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, 0);
}

// Owns the messages and collects their pointers in rows, the form BuildTimeline takes.
struct Messages {
  std::vector<std::unique_ptr<TDbLogMessage>> owned;
  std::vector<TDbLogMessage*> rows;
  TDbLogMessage& Add(TDateTime t, const char* computer = "WS01",
                     uint8_t result = TDbLogMessage::lrNone) {
    owned.push_back(std::make_unique<TDbLogMessage>());
    TDbLogMessage& m = *owned.back();
    m.TimeStamp = t;
    m.ComputerName = computer;
    m.LogResult = result;
    rows.push_back(&m);
    return m;
  }
};

}  // namespace

TEST(Timeline, TheBucketIsTheSmallestReadableStepThatFits) {
  struct Case {
    double spanSeconds;
    int maxBuckets;
    double stepSeconds;
  };
  // Spans measured from a whole hour, so the first bucket starts there.
  for (const Case& c :
       {Case{50, 100, 1}, Case{120, 100, 5}, Case{3 * 3600, 100, 300}, Case{3 * 3600, 10, 1800},
        Case{20 * 86400, 100, 6 * 3600}, Case{400 * 86400, 100, 7 * 86400},
        Case{40.0 * 365 * 86400, 10, 5 * 365 * 86400}}) {
    SCOPED_TRACE(c.spanSeconds);
    Messages ms;
    const TDateTime start = At(2020, 3, 1, 10);
    ms.Add(start);
    ms.Add(start + c.spanSeconds * kSecond);
    TTimeline t = BuildTimeline(ms.rows, TTimelineStack::Result, c.maxBuckets);
    // Step is in days; dividing by kSecond gives seconds.
    EXPECT_NEAR(t.Step() / kSecond, c.stepSeconds, 1e-3);
    EXPECT_LE(t.Buckets, c.maxBuckets);
    EXPECT_LE(t.Start(), start);
    EXPECT_GT(t.End(), start + c.spanSeconds * kSecond);
    // Both messages fall into buckets, so the two totals add up to 2.
    EXPECT_EQ(t.Total(t.BucketAt(start)) + t.Total(t.BucketAt(start + c.spanSeconds * kSecond)), 2);
  }
  // No messages give no buckets.
  EXPECT_EQ(BuildTimeline({}, TTimelineStack::Result, 100).Buckets, 0);
}

TEST(Timeline, StacksByResultAndByTheBusiestComputers) {
  Messages ms;
  const TDateTime t0 = At(2020, 3, 1, 10);
  ms.Add(t0, "WS01", TDbLogMessage::lrFalse);
  ms.Add(t0 + kSecond, "WS02", TDbLogMessage::lrTrue);
  ms.Add(t0 + 2 * kSecond, "WS02", TDbLogMessage::lrTrue);
  ms.Add(t0 + 59 * kSecond, "WS03");
  ms.Add(t0 + 59 * kSecond, "WS04");
  ms.Add(t0 + 59 * kSecond, "");
  ms.Add(t0 + 59 * kSecond, "WS02");
  // 60 s over 6 buckets: 10 s each.
  TTimeline byResult = BuildTimeline(ms.rows, TTimelineStack::Result, 6);
  ASSERT_EQ(byResult.Buckets, 6);
  // Count(bucket, series) indexes this order: failed, succeeded, no result.
  EXPECT_EQ(byResult.Series, (std::vector<std::string>{"failed", "succeeded", "no result"}));
  EXPECT_EQ(byResult.Count(0, 0), 1);
  EXPECT_EQ(byResult.Count(0, 1), 2);
  // Bucket 5, from 50 s to 60 s, holds the four messages at 59 s, none with a result.
  EXPECT_EQ(byResult.Count(5, 2), 4);
  EXPECT_EQ(byResult.MaxTotal, 4);
  EXPECT_NEAR(byResult.BucketSpan(5).From, t0 + 50 * kSecond, 1e-9);

  // Three stacks: the two busiest computers (ties by name) and the rest together.
  TTimeline byComputer = BuildTimeline(ms.rows, TTimelineStack::Computer, 6, 3);
  EXPECT_EQ(byComputer.Series,
            (std::vector<std::string>{"WS02", "(no computer)", "other computers"}));
  // Bucket 0 holds WS02's messages at 1 s and 2 s, and WS01's at 0 s among the others.
  EXPECT_EQ(byComputer.Count(0, 0), 2);
  EXPECT_EQ(byComputer.Count(0, 2), 1);
  EXPECT_EQ(byComputer.Count(5, 0), 1);
  EXPECT_EQ(byComputer.Count(5, 1), 1);
  // In bucket 5 the others are WS03 and WS04.
  EXPECT_EQ(byComputer.Count(5, 2), 2);
  // When every computer fits, none is "other".
  EXPECT_EQ(BuildTimeline(ms.rows, TTimelineStack::Computer, 6, 5).Series.size(), 5u);
}

TEST(TimePresets, RangesAsSeenAtAMomentAndReadBackFromTheEdits) {
  SetRegionalSettings(TFormatSettings::Iso());
  const TDateTime now = At(2026, 3, 15, 14, 30, 5);
  struct Case {
    TTimePreset preset;
    const char* caption;
    TDateTime from, to;
  };
  for (const Case& c :
       {Case{TTimePreset::LastHour, "Last hour", At(2026, 3, 15, 13, 30, 5), 0},
        Case{TTimePreset::Last24Hours, "Last 24 hours", At(2026, 3, 14, 14, 30, 5), 0},
        Case{TTimePreset::Last7Days, "Last 7 days", At(2026, 3, 8, 14, 30, 5), 0},
        Case{TTimePreset::Last30Days, "Last 30 days", At(2026, 2, 13, 14, 30, 5), 0},
        Case{TTimePreset::ThisMonth, "This month", At(2026, 3, 1), 0},
        Case{TTimePreset::PreviousMonth, "Previous month", At(2026, 2, 1), At(2026, 3, 1)}}) {
    SCOPED_TRACE(c.caption);
    EXPECT_STREQ(TimePresetCaption(c.preset), c.caption);
    const TTimeRange r = TimePresetRange(c.preset, now);
    // What the edits get in the regional form reads back to the same moment.
    TDateTime read = 0;
    // From is formatted with the regional settings and parsed back, so it must come back within
    // half a second.
    ASSERT_TRUE(TryStrToDateTime(DateTimeToStr(r.From), read, RegionalSettings()));
    EXPECT_NEAR(read, c.from, 0.5 * kSecond);
    EXPECT_NEAR(r.To, c.to, 0.5 * kSecond);
  }
  // January's previous month is December of the year before.
  EXPECT_EQ(TimePresetRange(TTimePreset::PreviousMonth, At(2026, 1, 10)).From, At(2025, 12, 1));
  // The day after 28 February 2026 is 1 March, as 2026 is no leap year.
  EXPECT_EQ(StartOfNextDay(At(2026, 2, 28, 23, 59, 59)), At(2026, 3, 1));
}

TEST(ShownRowsExport, CsvOfTheShownColumnsInViewOrderAndJsonLinesOfEveryField) {
  SetRegionalSettings(TFormatSettings::Iso());
  TempDir dir;
  Messages ms;
  TDbLogMessage& a = ms.Add(At(2020, 2, 1, 9), "WS01");
  // A cell starting with '=' is written to CSV quoted, with a leading apostrophe and its inner
  // quotes doubled.
  a.UserName = "=HYPERLINK(\"x\")";
  a.Text = "one, two";
  TDbLogMessage& b = ms.Add(At(2020, 2, 1, 10), "WS02");
  b.UserName = "smith";
  TLogMessageList list;
  list.AddColumn(lcTimeStamp, "Time", 80);
  list.AddColumn(lcUserName, "User", 80);
  list.AddColumn(lcComputerName, "Computer", 80);
  // Puts Computer first, then Time, then User.
  list.SetColumnOrder({2, 0, 1});
  // Rows are added b first and come out in list order, not time order.
  list.AddRow(&b);
  list.AddRow(&a);
  const fs::path csv = dir.path() / "rows.csv";
  EXPECT_EQ(SaveShownRows(list, TLogRowsForm::Csv, csv.string()), 2);
  EXPECT_EQ(ReadWholeFile(csv),
            "Computer,Time,User\r\n"
            "WS02,2020-02-01 10:00:00,smith\r\n"
            "WS01,2020-02-01 09:00:00,\"'=HYPERLINK(\"\"x\"\")\"\r\n");
  const fs::path jsonl = dir.path() / "rows.jsonl";
  // JSON Lines holds every field, including Text, which no column shows.
  EXPECT_EQ(SaveShownRows(list, TLogRowsForm::JsonLines, jsonl.string()), 2);
  const std::string json = ReadWholeFile(jsonl);
  EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 2);
  EXPECT_NE(json.find("\"one, two\""), std::string::npos) << json;
  EXPECT_LT(json.find("smith"), json.find("HYPERLINK"));
}

TEST(ShownRowsExport, AFailedSaveNamesTheFileAndLeavesTheOldOneAsItWas) {
  TempDir dir;
  Messages ms;
  ms.Add(At(2020, 2, 1, 9));
  TLogMessageList list;
  list.AddColumn(lcComputerName, "Computer", 80);
  list.AddRow(ms.rows[0]);
  const fs::path missing = dir.path() / "no-such-folder" / "rows.csv";
  // The error names the file and the system's reason.
  EXPECT_EQ(ErrorOf([&] { SaveShownRows(list, TLogRowsForm::Csv, missing.string()); }),
            "Could not save the rows to " + missing.string() + ": No such file or directory");
  // The target is a folder: renaming over it fails, the folder stays, nothing is left beside.
  fs::create_directories(dir.path() / "taken.csv" / "inside");
  const fs::path taken = dir.path() / "taken.csv";
  EXPECT_NE(ErrorOf([&] {
              SaveShownRows(list, TLogRowsForm::Csv, taken.string());
            }).find("Could not save the rows to " + taken.string() + ": "),
            std::string::npos);
  EXPECT_TRUE(fs::is_directory(taken / "inside"));
  // No temporary file is left beside the target.
  EXPECT_FALSE(fs::exists(dir.path() / "taken.csv.part"));
}
