/*
 * Checks the index that lists the .log files of a root folder and records, per file, the span of
 * time its messages cover. SetRoot and SetActive start it; Count and Items then list the files,
 * rescanning only after the folder changes (or once, with auto-rescan off) and opening only new or
 * changed files. ReadRange is the per-file hook that the probe subclass overrides to record opens
 * or to throw. Scan errors are gathered and raised once, while Update retries unreadable files and
 * lists them in Unreadable.
 */
#include "logfiles/OvLogFilesIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnText.h"
#include "platform/Os.h"
#include "support/OsTestPlatform.h"
#include "support/TempDir.h"

namespace {

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, 0);
}

// Counts range reads and can fail one file, to see which files a scan opens.
class TProbeIndex : public TOvLogFilesIndex {
 public:
  // Bare file names, in the order ReadRange was called; tests clear it to see what a single Count
  // or Update opened.
  std::vector<std::string> opened;
  // A file name that, when it matches exactly, makes ReadRange throw a permission error before
  // reading anything.
  std::string failing;

 protected:
  void ReadRange(TOvLogFileInfo& info) override {
    std::string name = std::filesystem::path(info.FileName).filename().string();
    opened.push_back(name);
    if (name == failing)
      throw EKrnError("Cannot open file \"" + info.FileName + "\". Permission denied");
    TOvLogFilesIndex::ReadRange(info);
  }
};

class LogFilesIndex : public ::testing::Test {
 protected:
  void SetUp() override { SetRegionalSettings(TFormatSettings::Iso()); }
  void Activate(TOvLogFilesIndex& index) {
    index.SetRoot(dir.str());
    index.SetActive(true);
  }
  // A set is used so that the checks do not depend on the listing order.
  std::set<std::string> Names(TOvLogFilesIndex& index) {
    std::set<std::string> names;
    for (int i = 0; i < index.Count(); ++i)
      names.insert(std::filesystem::path(index.Items(i)->FileName).filename().string());
    return names;
  }
  TempDir dir;
};

const std::string kHeader = "Log file created: 2020-02-01 08:00:00\r\n";

}  // namespace

TEST_F(LogFilesIndex, ListsLogFilesOnly) {
  dir.Write("a.log", "");
  dir.Write("B.LOG", "");
  dir.Write("notes.txt", "");
  // A hidden .log file and a directory named sub.log must both stay unlisted, as must the .txt
  // file; the upper-case extension is still listed.
  MakeHidden(dir.Write(".hidden.log", ""));
  std::filesystem::create_directory(dir.path() / "sub.log");
  TOvLogFilesIndex index;
  Activate(index);
  EXPECT_EQ(Names(index), (std::set<std::string>{"a.log", "B.LOG"}));
  // rfind with position 0 checks that FileName starts with the root followed by the path
  // delimiter.
  EXPECT_EQ(index.Items(0)->FileName.rfind(dir.str() + Os::PathDelimiter(), 0), 0u);
}

TEST_F(LogFilesIndex, ReadsEachFilesRange) {
  const std::string l1 = "TS=2020-02-01 09:00:00\tOP=APPSTART\r\n";
  const std::string l2 = "TS=2020-02-03 17:30:00\tOP=APPSTOP\r\n";
  // In every case here, HasRange is true exactly when both First and Last were found. nots.log has
  // no TS on the line after its header, so First stays 0. nobreak.log's only line has no break, so
  // Last stays 0. lf.log's header carries no date and still counts.
  struct Case {
    const char* name;
    std::string content;
    bool hasRange;
    TDateTime first, last;
  } cases[] = {
      {"noheader.log", l1 + l2, false, 0, At(2020, 2, 3, 17, 30)},
      {"headeronly.log", kHeader, false, 0, 0},
      {"nots.log", kHeader + "OP=APPSTART\tCN=x\r\n" + l2, false, 0, At(2020, 2, 3, 17, 30)},
      {"one.log", kHeader + l1, true, At(2020, 2, 1, 9), At(2020, 2, 1, 9)},
      {"two.log", kHeader + l1 + l2 + "\r\n\r\n", true, At(2020, 2, 1, 9), At(2020, 2, 3, 17, 30)},
      {"lf.log",
       "Log file created: x\n" + std::string("TS=2020-02-01 09:00:00\tA=1\nTS=2020-02-02\tA=2\n"),
       true, At(2020, 2, 1, 9), At(2020, 2, 2)},
      {"nobreak.log", kHeader + "TS=2020-02-01 09:00:00\tA=1", false, At(2020, 2, 1, 9), 0},
      {"legacy.log", kHeader + "2020-02-01 09:00:00\t6.5\tOrvanta exiting...\r\n", true,
       At(2020, 2, 1, 9), At(2020, 2, 1, 9)},
      {"empty.log", "", false, 0, 0},
      // Re-saved by an editor: with a byte-order mark, in UTF-8 or UTF-16.
      {"bom.log", "\xEF\xBB\xBF" + kHeader + l1, true, At(2020, 2, 1, 9), At(2020, 2, 1, 9)},
      {"utf16le.log", "\xFF\xFE" + Utf8ToUtf16Bytes(kHeader + l1 + l2, false), true,
       At(2020, 2, 1, 9), At(2020, 2, 3, 17, 30)},
      {"utf16be.log", "\xFE\xFF" + Utf8ToUtf16Bytes(kHeader + l1, true), true, At(2020, 2, 1, 9),
       At(2020, 2, 1, 9)},
      {"bomonly.log", "\xFF\xFE", false, 0, 0},
      {"utf16nomark.log", Utf8ToUtf16Bytes(kHeader + l1 + l2, false), true, At(2020, 2, 1, 9),
       At(2020, 2, 3, 17, 30)},
  };
  for (const auto& c : cases) dir.Write(c.name, c.content);
  TOvLogFilesIndex index;
  Activate(index);
  // Every .log file is listed whatever its content, including empty and mark-only files.
  ASSERT_EQ(index.Count(), static_cast<int>(std::size(cases)));
  for (const auto& c : cases) {
    const TOvLogFileInfo* info = nullptr;
    for (int i = 0; i < index.Count(); ++i)
      if (index.Items(i)->FileName == dir / c.name) info = index.Items(i);
    ASSERT_NE(info, nullptr) << c.name;
    EXPECT_EQ(info->HasRange, c.hasRange) << c.name;
    EXPECT_EQ(info->First, c.first) << c.name;
    EXPECT_EQ(info->Last, c.last) << c.name;
  }
}

TEST_F(LogFilesIndex, StationFromFileName) {
  // The station is the text inside a leading bracket pair. An empty pair, no bracket or an
  // unclosed one gives an empty station.
  EXPECT_EQ(StationOfFileName("[WS07-Front desk] 2020-02.log"), "WS07-Front desk");
  EXPECT_EQ(StationOfFileName("[] x.log"), "");
  EXPECT_EQ(StationOfFileName("x.log"), "");
  EXPECT_EQ(StationOfFileName("[open.log"), "");
}

TEST_F(LogFilesIndex, Overlaps) {
  TOvLogFileInfo f;
  f.SetRange(At(2020, 1, 1, 10), At(2020, 1, 1, 12));
  // Zero as a bound leaves that side open. Both ends are inclusive: From equal to Last, or To
  // equal to First, still overlaps. One second past Last, or To at 9:59:59 before a First of
  // 10:00, does not.
  struct Case {
    TDateTime from, to;
    bool want;
  } cases[] = {
      {0, 0, true},
      {At(2020, 1, 1, 12), 0, true},  // its last message lies exactly at From
      {At(2020, 1, 1, 12, 0, 1), 0, false},
      {0, At(2020, 1, 1, 10), true},
      {0, At(2020, 1, 1, 9), false},
      {At(2020, 1, 1, 11), At(2020, 1, 1, 11, 30), true},
      {At(2020, 1, 1, 13), At(2020, 1, 1, 14), false},
      {At(2020, 1, 1, 9), At(2020, 1, 1, 10), true},   // both bounds, To at First
      {At(2020, 1, 1, 12), At(2020, 1, 1, 13), true},  // both bounds, From at Last
      {At(2020, 1, 1, 8), At(2020, 1, 1, 9, 59, 59), false},
  };
  for (const auto& c : cases) EXPECT_EQ(f.Overlaps(c.from, c.to), c.want) << c.from << " " << c.to;
  TOvLogFileInfo unknown;
  // A default info has no range and must overlap any span, so such a file is never ruled out by
  // dates.
  EXPECT_TRUE(unknown.Overlaps(At(2020, 1, 1), At(2020, 1, 2)));
  // A file whose lines are not in time order may hold any time: its First and Last bound
  // nothing, whichever bounds a query sets.
  TOvLogFileInfo backwards;
  backwards.SetRange(At(2020, 1, 5), At(2020, 1, 1));
  EXPECT_TRUE(backwards.Overlaps(At(2020, 1, 2), At(2020, 1, 3)));
  EXPECT_TRUE(backwards.Overlaps(At(2020, 1, 4), At(2020, 1, 5)));  // To at First
  EXPECT_TRUE(backwards.Overlaps(At(2019, 12, 30), At(2019, 12, 31)));
  EXPECT_TRUE(backwards.Overlaps(At(2020, 1, 6), 0));
  EXPECT_TRUE(backwards.Overlaps(0, At(2020, 1, 1)));
}

TEST_F(LogFilesIndex, RescansOnlyAfterAChangeAndOpensOnlyNewOrChangedFiles) {
  dir.Write("a.log", kHeader + "TS=2020-02-01 09:00:00\tA=1\r\n");
  dir.Write("b.log", kHeader);
  TProbeIndex index;
  Activate(index);
  EXPECT_EQ(index.Count(), 2);
  EXPECT_EQ(index.opened.size(), 2u);
  EXPECT_EQ(index.Count(), 2);
  EXPECT_EQ(index.opened.size(), 2u);  // no change, no scan

  index.opened.clear();
  dir.Write("c.log", kHeader);
  // A new file is the only one opened, and it is added after the existing items, leaving their
  // positions unchanged.
  EXPECT_EQ(index.Count(), 3);
  EXPECT_EQ(index.opened, std::vector<std::string>{"c.log"});
  EXPECT_EQ(std::filesystem::path(index.Items(2)->FileName).filename(), "c.log");  // appended
  EXPECT_EQ(index.Count(), 3);
  EXPECT_EQ(index.opened.size(), 1u);

  // A message appended to a known file is picked up with its new range.
  index.opened.clear();
  {
    std::ofstream out(dir / "a.log", std::ios::app | std::ios::binary);
    out << "TS=2020-02-05 10:00:00\tA=2\r\n";
  }
  EXPECT_EQ(index.Count(), 3);
  // Appending to a.log makes the next Count reopen only that file and move its Last to the new
  // line.
  EXPECT_EQ(index.opened, std::vector<std::string>{"a.log"});
  for (int i = 0; i < index.Count(); ++i) {
    if (index.Items(i)->FileName == dir / "a.log") {
      EXPECT_EQ(index.Items(i)->Last, At(2020, 2, 5, 10));
    }
  }

  std::filesystem::remove(dir.path() / "b.log");
  // The deleted file drops out of the list on the next call, while a.log stays on disk.
  EXPECT_EQ(Names(index), (std::set<std::string>{"a.log", "c.log"}));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "a.log"));
}

TEST_F(LogFilesIndex, WithoutAutoRescanOnlyTheFirstCountScans) {
  dir.Write("a.log", "");
  TProbeIndex index;
  index.SetAutoRescan(false);
  Activate(index);
  EXPECT_EQ(index.Count(), 1);
  dir.Write("b.log", "");
  // With auto-rescan off, a file added after the first scan stays unseen. Deactivating clears
  // Scanned, and reactivating scans again and finds both files.
  EXPECT_EQ(index.Count(), 1);
  index.SetActive(false);
  EXPECT_FALSE(index.Scanned());
  index.SetActive(true);
  EXPECT_EQ(index.Count(), 2);
}

TEST_F(LogFilesIndex, GathersReadErrorsAndRaisesThemAfterTheScanAndAnUpdateTriesAgain) {
  dir.Write("good.log", kHeader);
  dir.Write("bad.log", kHeader);
  TProbeIndex index;
  index.failing = "bad.log";
  Activate(index);
  try {
    index.Count();
    FAIL() << "expected an error";
  } catch (const EKrnError& e) {
    // The scan reads every file first, then throws one error naming each failing file with its
    // message. The readable file stays listed and the index counts as scanned.
    EXPECT_EQ(std::string(e.what()), "Errors loading log files:\r\nbad.log: Cannot open file \"" +
                                         (dir / "bad.log") + "\". Permission denied");
  }
  EXPECT_TRUE(index.Scanned());
  EXPECT_EQ(index.Count(), 1);  // no change since: no new scan, no new error
  // A query's update tries the file again (and only it), without raising.
  index.opened.clear();
  // Update retries only the file that failed and returns the new count. While it still fails, the
  // file is listed in Unreadable instead of raising; once it reads, the count grows and Unreadable
  // empties.
  EXPECT_EQ(index.Update(), 1);
  EXPECT_EQ(index.opened, std::vector<std::string>{"bad.log"});
  ASSERT_EQ(index.Unreadable().size(), 1u);
  EXPECT_EQ(index.Unreadable()[0].Name, "bad.log");
  index.failing.clear();
  EXPECT_EQ(index.Update(), 2);
  EXPECT_TRUE(index.Unreadable().empty());
}

TEST_F(LogFilesIndex, ActivationFailuresAndDeletion) {
  TOvLogFilesIndex index;
  try {
    index.SetActive(true);
    FAIL();
  } catch (const EKrnError& e) {
    EXPECT_STREQ(e.what(), "Log root is empty");
  }
  index.SetRoot(dir / "missing");
  try {
    index.SetActive(true);
    FAIL();
  } catch (const EKrnError& e) {
    EXPECT_EQ(std::string(e.what()), "Log root does not exist: " + (dir / "missing"));
  }
  // A failed activation, with an empty root or a missing folder, leaves the index inactive.
  // DeleteLogFile then removes the file both from disk and from the list.
  EXPECT_FALSE(index.Active());
  dir.Write("a.log", "");
  Activate(index);
  ASSERT_EQ(index.Count(), 1);
  index.DeleteLogFile(0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.log"));
  EXPECT_EQ(index.Count(), 0);
}

// Where file names ignore case (Windows), the second write goes to the first file.
TEST_F(LogFilesIndex, NamesThatDifferOnlyInCaseAreTwoFilesWhereTheSystemSaysSo) {
  dir.Write("[WS07] 2020-02.log", kHeader + "TS=2020-02-01 09:00:00\tA=1\r\n");
  dir.Write("[ws07] 2020-02.log", kHeader + "TS=2020-02-02 09:00:00\tA=1\r\n");
  TProbeIndex index;
  Activate(index);
  const std::set<std::string> names =
      kFileNamesIgnoreCase ? std::set<std::string>{"[WS07] 2020-02.log"}
                           : std::set<std::string>{"[WS07] 2020-02.log", "[ws07] 2020-02.log"};
  EXPECT_EQ(Names(index), names);
  index.opened.clear();
  dir.Write("other.txt", "x");  // a change, but no log file changed
  // A non-log file counts as a folder change, yet Count must open no log file because none
  // changed.
  EXPECT_EQ(index.Count(), static_cast<int>(names.size()));
  EXPECT_TRUE(index.opened.empty());
}

TEST_F(LogFilesIndex, AFolderDeletedAndMadeAgainIsWatchedAgain) {
  std::string folder = dir / "logs";
  std::filesystem::create_directory(folder);
  dir.Write("logs/a.log", kHeader);
  TOvLogFilesIndex index;
  index.SetRoot(folder);
  index.SetActive(true);
  EXPECT_EQ(index.Count(), 1);
  std::filesystem::remove_all(folder);
  // After the root is removed, Count lists nothing. The recreated folder must be watched again so
  // that a log written into it shows up, while the folder empty of logs still lists none.
  EXPECT_EQ(index.Count(), 0);  // a folder that has gone lists nothing
  std::filesystem::create_directory(folder);
  EXPECT_EQ(index.Count(), 0);
  dir.Write("logs/b.log", kHeader);
  EXPECT_EQ(index.Count(), 1);
}
