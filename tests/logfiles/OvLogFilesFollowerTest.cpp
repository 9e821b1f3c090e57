#include "logfiles/OvLogFilesFollower.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnText.h"
#include "logfiles/OvLogFileAppend.h"
#include "support/TempDir.h"

namespace {

const std::string kHeader = "Log file created: 2020-02-01 08:00:00\r\n";

std::string Line(const std::string& text, const std::string& more = {}) {
  return "TS=2020-02-01 09:00:00\tCN=WS07\tOP=APPSTART\t" + more + "TX=" + text + "\r\n";
}

class LogFilesFollower : public ::testing::Test {
 protected:
  void SetUp() override { SetRegionalSettings(TFormatSettings::Iso()); }

  void Start(bool autoRescan = true) {
    index.SetRoot(dir.str());
    index.SetAutoRescan(autoRescan);
    index.SetActive(true);
    follower = std::make_unique<TOvLogFilesFollower>(index, &filters);
    follower->Start();
  }
  std::vector<std::string> Read() {
    std::vector<std::string> texts;
    const int n =
        follower->ReadAppended([&](const TDbLogMessage& m) { texts.push_back(m.Text.str()); });
    EXPECT_EQ(n, static_cast<int>(texts.size()));
    return texts;
  }
  void Append(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary | std::ios::app) << bytes;
  }
  using V = std::vector<std::string>;

  TempDir dir;
  TOvLogFilesIndex index;
  TDbSelectFilters filters;
  std::unique_ptr<TOvLogFilesFollower> follower;
};

}  // namespace

TEST_F(LogFilesFollower, OnlyCompleteLinesAppendedSinceTheLastReadAndNewFilesWhole) {
  // The last line is still being written when following starts.
  dir.Write("[WS07] 2020-02.log", kHeader + Line("old") + "TS=2020-02-01 09:00:00\tTX=hal");
  Start();
  EXPECT_EQ(Read(), V{});
  Append("[WS07] 2020-02.log", "f\r\n" + Line("a") + "TS=2020-02-01 09:00:00\tTX=b");
  EXPECT_EQ(Read(), (V{"half", "a"}));
  EXPECT_EQ(Read(), V{});  // "b" waits for its line break
  Append("[WS07] 2020-02.log", "\r");
  EXPECT_EQ(Read(), (V{"b"}));
  // The LF of that CR LF comes later: an empty line, no message.
  Append("[WS07] 2020-02.log", "\n" + Line("c"));
  dir.Write("[WS08] 2020-02.log", kHeader + Line("new file"));
  EXPECT_EQ(Read(), (V{"c", "new file"}));
  EXPECT_EQ(Read(), V{});
}

TEST_F(LogFilesFollower, SelectsAsAQueryDoes) {
  filters.AddNew<TUserNameFilter>("smith");
  filters.AddNew<TComputerNameFilter>("WS07");
  filters.AddNew<TCreatedDateTimeFilter>(0, EncodeDate(2020, 3, 1));
  dir.Write("[WS07] 2020-02.log", kHeader);
  Start();
  Append("[WS07] 2020-02.log", Line("smith", "UN=SMITH\t") + Line("jones", "UN=jones\t") +
                                   "TS=2020-03-01\tUN=smith\tTX=too late\r\n");
  // Another station's file is not read at all.
  dir.Write("[WS08] 2020-02.log", kHeader + Line("other station", "UN=smith\t"));
  EXPECT_EQ(Read(), (V{"smith"}));
}

TEST_F(LogFilesFollower, AReplacedOrShortenedFileIsReadFromItsStart) {
  dir.Write("[WS07] 2020-02.log", kHeader + Line("old 1") + Line("old 2"));
  dir.Write("[WS08] 2020-02.log", kHeader + Line("kept"));
  Start();
  // Written anew under the same name (a new, longer file), and cut shorter in place.
  const std::string tmp =
      dir.Write("x.tmp", kHeader + Line("new 1") + Line("new 2") + Line("new 3"));
  std::filesystem::rename(tmp, dir / "[WS07] 2020-02.log");
  dir.Write("[WS08] 2020-02.log", kHeader);
  EXPECT_EQ(Read(), (V{"new 1", "new 2", "new 3"}));
  Append("[WS08] 2020-02.log", Line("after the cut"));
  EXPECT_EQ(Read(), (V{"after the cut"}));
  // A deleted file is forgotten; one of that name later is new.
  std::filesystem::remove(dir / "[WS08] 2020-02.log");
  EXPECT_EQ(Read(), V{});
  dir.Write("[WS08] 2020-02.log", kHeader + Line("back"));
  EXPECT_EQ(Read(), (V{"back"}));
}

TEST_F(LogFilesFollower, FilesInUtf16GetTheirAppendedLinesDecoded) {
  for (int kind = 0; kind < 3; ++kind) {
    const bool bigEndian = kind == 1;
    const std::string name = kind == 0 ? "le.log" : kind == 1 ? "be.log" : "nomark.log";
    SCOPED_TRACE(name);
    const std::string mark = kind == 0 ? "\xFF\xFE" : kind == 1 ? "\xFE\xFF" : "";
    dir.Write(name, mark + Utf8ToUtf16Bytes(kHeader + Line("old"), bigEndian));
    index.SetActive(false);
    Start();
    // The way this program appends to such a file, then a line cut inside a code unit.
    ASSERT_EQ(AppendToLogFile(dir / name, Line("M\xC3\xBCller")), "");
    const std::string next = Utf8ToUtf16Bytes(Line("next"), bigEndian);
    Append(name, next.substr(0, 7));
    EXPECT_EQ(Read(), (V{"M\xC3\xBCller"}));
    Append(name, next.substr(7));
    EXPECT_EQ(Read(), (V{"next"}));
  }
}

TEST_F(LogFilesFollower, AFolderWithoutAutoRescanIsListedAtEveryRead) {
  // As on a network folder, whose writes by other computers the watcher does not see.
  dir.Write("[WS07] 2020-02.log", kHeader);
  Start(false);
  Append("[WS07] 2020-02.log", Line("a"));
  dir.Write("[WS08] 2020-02.log", kHeader + Line("b"));
  EXPECT_EQ(Read(), (V{"a", "b"}));
}

namespace {
// Cannot read one file's range while the flag is set, as when the user may not read it.
class TDeniedIndex : public TOvLogFilesIndex {
 public:
  std::string denied;

 protected:
  void ReadRange(TOvLogFileInfo& info) override {
    if (!denied.empty() && info.FileName.find(denied) != std::string::npos)
      throw EKrnError("Cannot open file \"" + info.FileName + "\". Permission denied");
    TOvLogFilesIndex::ReadRange(info);
  }
};
}  // namespace

TEST_F(LogFilesFollower, AFileThatCannotBeReadIsPassedOverNamedAndFollowedOnceItCan) {
  dir.Write("[WS07] 2020-02.log", kHeader + Line("old"));
  dir.Write("[WS08] 2020-02.log", kHeader + Line("old secret"));
  TDeniedIndex denied;
  denied.denied = "[WS08]";
  denied.SetRoot(dir.str());
  denied.SetActive(true);
  TOvLogFilesFollower f(denied, &filters);
  f.Start();
  Append("[WS07] 2020-02.log", Line("a"));
  Append("[WS08] 2020-02.log", Line("written while denied"));
  V texts;
  auto read = [&] {
    texts.clear();
    f.ReadAppended([&](const TDbLogMessage& m) { texts.push_back(m.Text.str()); });
    return texts;
  };
  EXPECT_EQ(read(), V{"a"});
  EXPECT_EQ(f.Problems(),
            V{"Cannot open file \"" + dir / "[WS08] 2020-02.log" + "\". Permission denied"});
  denied.denied.clear();
  EXPECT_EQ(read(), V{"written while denied"});
  EXPECT_TRUE(f.Problems().empty());
}
