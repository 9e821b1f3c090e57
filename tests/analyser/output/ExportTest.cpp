// Export into a new folder of log files.

#include <filesystem>
#include <fstream>

#include "WorkspaceFixture.h"
#include "core/KrnError.h"

namespace fs = std::filesystem;

TEST_P(WorkspaceModes, ExportWritesEveryLoadedMessageInTimeOrder) {
  // Two files whose messages interleave in time.
  std::string a = "Log file created: x\r\n", b = a;
  // File a takes the even seconds and b the odd ones from At(2020, 3, 1), 125 each, so in time
  // order the lines of the two files alternate.
  for (int i = 0; i < 125; ++i) {
    a += "TS=" + FormatDateTime("yyyy-mm-dd hh:nn:ss", At(2020, 3, 1) + (2 * i) / 86400.0) +
         "\tCN=WS07\tOP=APPSTART\tUN=smith\r\n";
    b += "TS=" + FormatDateTime("yyyy-mm-dd hh:nn:ss", At(2020, 3, 1) + (2 * i + 1) / 86400.0) +
         "\tCN=WS07\tOP=APPSTOP\tUN=jones\r\n";
  }
  dir.Write("logs/a.log", a);
  dir.Write("logs/b.log", b);
  SelectLogFolder(dir / "logs");
  Load();
  ws->SetFilterText("smith");
  timer.Fire();
  // Only smith's 125 rows are shown; the export must still write all 250 messages.
  ASSERT_EQ(ws->List().RowCount(), 125);
  window.status.clear();
  window.exportRoot = dir / "out";
  std::string folder = ws->Export();
  // Inline, progress comes at the start, at each hundred and at the end.
  if (GetParam() == TDbWorker::TMode::Inline) {
    EXPECT_EQ(window.status,
              (std::vector<std::string>{"Processed 0 items", "Processed 100 items",
                                        "Processed 200 items", "Processed 250 items"}));
  } else {
    // On a thread, progress comes when time has passed.
    EXPECT_EQ(window.status.front(), "Processed 0 items");
    EXPECT_EQ(window.status.back(), "Processed 250 items");
  }
  EXPECT_EQ(folder.rfind((dir.path() / "out" / "OvLogs_").string(), 0), 0u) << folder;
  EXPECT_EQ(fs::path(folder).filename().string().find_first_of(":/"), std::string::npos);
  EXPECT_EQ(window.shownFolders, std::vector<std::string>{folder});
  EXPECT_EQ(ws->Settings().LastExportDir, dir / "out");

  // Hidden rows too, one file (one computer), lines in time order.
  std::vector<fs::path> out{fs::directory_iterator(folder), fs::directory_iterator()};
  ASSERT_EQ(out.size(), 1u);
  std::ifstream in(out[0]);
  std::string line, previous;
  int lines = 0;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    ++lines;
    // The first 22 characters are "TS=" and the 19-character time, a fixed width, so comparing
    // them as text checks time order.
    EXPECT_LE(previous, line.substr(0, 22));
    previous = line.substr(0, 22);
  }
  EXPECT_EQ(lines, 250);
}

TEST_F(Workspace, ExportFailuresAndCancel) {
  SelectLogFolder(dir / "logs");
  EXPECT_EQ(ErrorOf([&] { ws->Export(); }), "No log messages loaded.");
  WriteMessages("a.log", 5, 0);
  Load();
  ws->Settings().LastExportDir = dir / "gone";
  window.cancelExport = true;
  // A cancelled dialog exports nothing, returns an empty folder name and leaves LastExportDir as
  // it was.
  EXPECT_EQ(ws->Export(), "");
  EXPECT_EQ(window.offeredStart, "");  // a root that no longer exists is not offered
  EXPECT_EQ(ws->Settings().LastExportDir, dir / "gone");
  window.cancelExport = false;
  dir.Write("afile", "x");
  // The root is a file, so no folder can be created under it.
  window.exportRoot = dir / "afile";
  std::string err = ErrorOf([&] { ws->Export(); });
  EXPECT_EQ(err.rfind("Could not create folder: " + (dir.path() / "afile" / "OvLogs_").string(), 0),
            0u)
      << err;
  EXPECT_TRUE(window.shownFolders.empty());
}
