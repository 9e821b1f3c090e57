// ovlog on a log folder shared the way a clinic shares it: files of other owners, names no
// workstation would choose, and exports started at once or killed half-way.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/KrnDateUtils.h"
#include "core/KrnUtils.h"
#include "support/ChildProcess.h"
#include "support/OvlogChecks.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Every log file starts with this line. Lines adds count tab-separated records after it, all with
// one time stamp and with texts m0, m1 and so on, ending in CR LF.
const std::string kHeader = "Log file created: 2020-02-01 08:00:00\r\n";

std::string Lines(const std::string& computer, int count) {
  std::ostringstream text;
  text << kHeader;
  for (int i = 0; i < count; ++i)
    text << "TS=2020-02-01 09:00:00\tCN=" << computer << "\tOP=APPSTART\tTX=m" << i << "\r\n";
  return text.str();
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  // Sorted, so comparisons do not depend on the order the directory lists its entries.
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

size_t LineCount(const std::string& text) {
  // Counts '\n' only; a last line without a newline is not counted.
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

// Run as nobody: root may read every file.
TEST(OvlogSharedFolder, AFileTheUserMayNotReadIsLeftOutNamedAndTheResultMarkedIncomplete) {
  TempDir dir;
  // The folder can be listed by nobody, while mode 0600 on the WS02 file keeps its contents to the
  // owner.
  ASSERT_EQ(chmod(dir.str().c_str(), 0755), 0);
  dir.Write("[WS01] 2020-02.log", Lines("WS01", 2));
  const std::string secret = dir.Write("[WS02] 2020-02.log", Lines("WS02", 3));
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  dir.Write("[WS03] 2020-02.log", Lines("WS03", 4));
  // The exact warning expected on standard error, naming the unreadable file.
  const std::string warning =
      "warning: Not read: Cannot open file \"" + secret + "\". Permission denied";
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{}, {"--raw"}, {"--format", "json"}}) {
    std::vector<std::string> argv = {OVLOG_BIN, "query",     "--folder",
                                     dir.str(), "--columns", "lcComputerName"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    ProcessResult r = RunProcess(AsNobody(argv));
    SCOPED_TRACE(r.err);
    EXPECT_EQ(r.status, 3);
    // WS01's 2 rows plus WS03's 4 rows give 6; the TSV output of the default run and of --raw adds
    // a header line, making 7, while JSON has none.
    EXPECT_EQ(LineCount(r.out), extra.empty() || extra[0] == "--raw" ? 7u : 6u);  // TSV: header
    EXPECT_EQ(r.out.find("WS02"), std::string::npos);
    EXPECT_NE(r.err.find(warning + "\n"), std::string::npos);
    // The summary line is only checked for the default run.
    if (extra.empty()) {
      EXPECT_NE(r.err.find("warning: Incomplete: 1 file could not be read, its messages are "
                           "missing\n"),
                std::string::npos);
    }
  }
  ProcessResult stats =
      RunProcess(AsNobody({OVLOG_BIN, "stats", "--folder", dir.str(), "--by", "computer"}));
  EXPECT_EQ(stats.status, 3);
  // Counts per computer leave WS02 out entirely: 2 for WS01, 4 for WS03.
  EXPECT_EQ(stats.out, "Computer\tCount\nWS01\t2\nWS03\t4\n");
  ProcessResult index = RunProcess(AsNobody({OVLOG_BIN, "index", "--folder", dir.str()}));
  EXPECT_EQ(index.status, 3);
  // One index line per readable file.
  EXPECT_EQ(LineCount(index.out), 2u);
  EXPECT_EQ(index.err, warning + "\n");
  // Readable again: whole, status 0.
  ASSERT_EQ(chmod(secret.c_str(), 0644), 0);
  // With all three files readable again, the run must end with status 0 and print nothing on
  // standard error.
  ProcessResult whole = RunProcess(AsNobody({OVLOG_BIN, "query", "--folder", dir.str()}));
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(whole.err, "");
}

TEST(OvlogSharedFolder, IndexRowsHoldNamesWithTabsAndLineBreaksInTheirCells) {
  TempDir dir;
  // The file name holds a tab and a newline. In the expected index each of them becomes a space,
  // in the name cell and in the computer cell. The computer cell shows "WS 07" and not the
  // records' WS07, so that cell is taken from the name.
  dir.Write("[WS\t07]\nforged\t1\t2020.log", Lines("WS07", 1));
  dir.Write("[WS08] 2020-02.log", Lines("WS08", 1));
  ProcessResult r = RunProcess({OVLOG_BIN, "index", "--folder", dir.str()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "[WS 07] forged 1 2020.log\tWS 07\t1\t2020-02-01 09:00:00\t2020-02-01 09:00:00\n"
            "[WS08] 2020-02.log\tWS08\t1\t2020-02-01 09:00:00\t2020-02-01 09:00:00\n");
}

TEST(OvlogSharedFolder, ExportsInOneSecondEachGetAFolderOfTheirOwn) {
  TempDir dir;
  fs::create_directories(dir.path() / "logs");
  fs::create_directories(dir.path() / "out");
  // 3000 records after the header, so each export file should hold 3001 lines.
  dir.Write("logs/[WS01] 2020-02.log", Lines("WS01", 3000));
  // The names of this second and the next few are taken by folders that are no exports.
  for (int s = 0; s < 4; ++s) {
    // s / 86400.0 turns s seconds into the day fraction TDateTime counts in. The four folders
    // therefore take the names for now and the next three seconds, each with a file inside.
    const std::string name =
        MakeFileNameSafe("OvLogs_" + DateTimeToStr(Now() + s / 86400.0, TFormatSettings::Iso()));
    fs::create_directories(dir.path() / "out" / name);
    dir.Write("out/" + name + "/mine.txt", "x");
  }
  const std::vector<std::string> before = Names(dir.path() / "out");
  const std::vector<std::string> argv = {OVLOG_BIN,    "export", "--folder",
                                         dir / "logs", "--into", dir / "out"};
  // Both processes are started before either is waited for, so they run at the same time.
  ChildProcess first(argv), second(argv);
  ASSERT_TRUE(first.Finish(60s));
  ASSERT_TRUE(second.Finish(60s));
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_NE(first.out, second.out);
  for (const std::string& out : {first.out, second.out}) {
    // Each export prints its folder path followed by one newline, which is cut off here.
    const fs::path folder = out.substr(0, out.size() - 1);
    EXPECT_EQ(folder.parent_path(), dir.path() / "out");
    // The new folder must not be one of those made beforehand.
    EXPECT_EQ(std::count(before.begin(), before.end(), folder.filename()), 0) << folder;
    const std::vector<std::string> files = Names(folder);
    ASSERT_EQ(files.size(), 1u) << folder;
    const std::string text = ReadWholeFile(folder / files[0]);
    EXPECT_EQ(LineCount(text), 3001u);
  }
  // The folders made beforehand still hold only their own file.
  for (const std::string& taken : before)
    EXPECT_EQ(Names(dir.path() / "out" / taken), std::vector<std::string>{"mine.txt"});
  // Exactly two new entries, one per export.
  EXPECT_EQ(Names(dir.path() / "out").size(), before.size() + 2);
}

TEST(OvlogSharedFolder, AnExportKilledHalfWayLeavesNoFolderThatLooksWhole) {
  TempDir dir;
  fs::create_directories(dir.path() / "logs");
  fs::create_directories(dir.path() / "out");
  // 100000 records with --max 1000000, so the export is still writing when the loop below finds
  // its folder.
  dir.Write("logs/[WS01] 2020-02.log", Lines("WS01", 100000));
  ChildProcess p(
      {OVLOG_BIN, "export", "--folder", dir / "logs", "--into", dir / "out", "--max", "1000000"});
  // Killed once it writes into its folder.
  fs::path partial;
  // Polls every 2 ms, for up to 60 s, until some entry in out is no longer empty.
  for (auto deadline = ChildProcess::Clock::now() + 60s;
       partial.empty() && ChildProcess::Clock::now() < deadline; usleep(2000))
    for (const auto& e : fs::directory_iterator(dir.path() / "out"))
      if (!fs::is_empty(e.path())) partial = e.path();
  ASSERT_FALSE(partial.empty()) << "the export wrote nothing";
  p.Signal(SIGKILL);
  ASSERT_TRUE(p.Finish(10s));
  // ChildProcess reports a process killed by a signal as 128 plus the signal number.
  EXPECT_EQ(p.status, 128 + SIGKILL);
  for (const std::string& name : Names(dir.path() / "out")) {
    // rfind(prefix, 0) == 0 is a prefix test: every entry left must start with ".OvLogs_" and none
    // with "OvLogs_".
    EXPECT_NE(name.rfind("OvLogs_", 0), 0u) << name;
    EXPECT_EQ(name.rfind(".OvLogs_", 0), 0u) << name;
  }
}
