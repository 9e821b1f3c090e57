// The result set read in pieces on worker threads against a plain reading of whole files, one
// after another: the same messages in the same order, the maximum count choosing the earliest
// messages, a file that cannot be read left out, and a reader that stops early.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnText.h"
#include "logfiles/OvLogFilesDataSet.h"
#include "platform/Os.h"
#include "support/OsTestPlatform.h"
#include "support/TempDir.h"
#include "support/TestDoubles.h"

namespace {

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, 0);
}

const char* kBreaks[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\r\n\r\n"};

// One computer's month: interleaved in time with the others, a few lines out of order, legacy
// lines, Windows-1252 and UTF-8 names, lines long enough to run over the cuts between pieces,
// and every kind of line break.
std::string ComputerFile(int computer, int lines, std::mt19937& rnd) {
  static const char* users[] = {"smith",         "SMITH",       "jones", "M\xFCller",
                                "m\xC3\xBCller", "\xC5\xBFmith" /* long s: folds to "smith" */};
  std::string text = "Log file created: 2020-02-01 08:00:00\r\n";
  TDateTime t = At(2020, 2, 1, 8) + computer / 86400.0;
  for (int i = 0; i < lines; ++i) {
    t += (rnd() % 400) / 86400.0;
    // Equal times across computers and lines earlier than the one before.
    TDateTime stamp = rnd() % 20 == 0 ? t - (rnd() % 3600) / 86400.0 : t;
    stamp = std::floor(stamp * 8640.0) / 8640.0;
    const std::string ts = FormatLogDateTime(stamp);
    std::string line;
    switch (rnd() % 12) {
      case 0:
        line = ts + "\t6.5\tAdded patient: DentistID: 3, PatientID: " + std::to_string(i) + " (x)";
        break;
      case 1:
        line = "  ";  // no items
        break;
      default:
        line = "TS=" + ts + "\tCN=WS0" + std::to_string(computer) + "\tUN=" + users[rnd() % 6] +
               "\tPI=7\tOP=OPENPAT\tID1=2:" + std::to_string(i) +
               "\tTX=" + std::string(rnd() % 300, 'x') + std::to_string(i);
    }
    text += line + kBreaks[rnd() % 6];
  }
  return text;
}

class LogFilesPipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRegionalSettings(TFormatSettings::Iso());
    std::mt19937 rnd(42);
    // The first file alone is cut into several pieces.
    dir.Write("[WS01] 2020-02.log", ComputerFile(1, 16000, rnd));
    dir.Write("[WS02] 2020-02.log", ComputerFile(2, 3000, rnd));
    dir.Write("[WS03] 2020-02.log", ComputerFile(3, 3000, rnd));
    std::string utf16 = ComputerFile(4, 200, rnd);
    dir.Write("[WS04] 2020-02.log", "\xFF\xFE" + Utf8ToUtf16Bytes(DecodeLogText(utf16), false));
    dir.Write("[WS05] 2020-02.log", "\xEF\xBB\xBF" + ComputerFile(5, 200, rnd));
    index.SetRoot(dir.str());
    index.SetActive(true);
  }

  std::vector<TDbLogMessage> Query(const TDbSelectFilters* filters, int maxCount) {
    TIntf<IV3DbDataSet> rs =
        KrnNewIntf<IV3DbDataSet, TOvLogFilesDataSet>(filters, codes, index, maxCount);
    std::vector<TDbLogMessage> out;
    while (!rs->Eof()) {
      rs->ReadInto(&out.emplace_back());
      rs->Next();
    }
    return out;
  }

  // Every file read whole and parsed line by line on this thread, filtered as the result set
  // filters (time range and user).
  std::vector<TDbLogMessage> Plain(TDateTime from, TDateTime to, const std::string& user) {
    std::vector<TDbLogMessage> out;
    for (int f = 0; f < index.Count(); ++f) {
      const TOvLogFileInfo& info = *index.Items(f);
      if ((from != 0 || to != 0) && !info.Overlaps(from, to)) continue;
      PlainFile(info.FileName, from, to, user, out);
    }
    return out;
  }
  void PlainFile(const std::string& name, TDateTime from, TDateTime to, const std::string& user,
                 std::vector<TDbLogMessage>& out) {
    TOvLogLineReader reader(codes);
    std::string buffer;
    const std::string_view text = ReadLogChunk(name, 0, 1, buffer);
    size_t pos = 0;
    std::string_view line;
    TDbLogMessage m;
    while (NextLogLine(text, pos, line)) {
      if (!reader.ReadLine(line, m)) continue;
      if (from != 0 && m.TimeStamp < from) continue;
      if (to != 0 && m.TimeStamp >= to) continue;
      if (!user.empty() && FoldCase(m.UserName) != FoldCase(user)) continue;
      out.emplace_back().Assign(m);
    }
  }

  // The count messages with the smallest times (equal times: the earlier), in their order.
  static std::vector<TDbLogMessage> Earliest(const std::vector<TDbLogMessage>& all, size_t count) {
    std::vector<size_t> order(all.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return all[a].TimeStamp < all[b].TimeStamp; });
    order.resize(std::min(count, order.size()));
    std::sort(order.begin(), order.end());
    std::vector<TDbLogMessage> out;
    for (size_t i : order) out.emplace_back().Assign(all[i]);
    return out;
  }

  TempDir dir;
  TFunctionCodeMap codes;
  TOvLogFilesIndex index;
};

}  // namespace

TEST(LogFileChunks, PiecesHoldTheLinesOfTheWholeFile) {
  TempDir dir;
  const std::string text = "Log file created: 2020\r\nab\r\n\r\ncd\nef\rgh\r\r\nij\n\nkl\r\n" +
                           std::string(40, 'm') + "\r\nno";
  for (const std::string& bytes : {text, "\xEF\xBB\xBF" + text, text + "\r\n"}) {
    const std::string file = dir.Write("a.log", bytes);
    std::vector<std::string> whole, pieced;
    std::string buffer;
    std::string_view line, all = ReadLogChunk(file, 0, 1, buffer);
    for (size_t pos = 0; NextLogLine(all, pos, line);)
      if (!line.empty()) whole.emplace_back(line);
    for (int64_t size = 1; size <= 12; ++size) {
      pieced.clear();
      const int parts = LogChunkCount(static_cast<int64_t>(bytes.size()), size);
      for (int p = 0; p < parts; ++p) {
        std::string_view piece = ReadLogChunk(file, p, parts, buffer, size);
        for (size_t pos = 0; NextLogLine(piece, pos, line);)
          if (!line.empty()) pieced.emplace_back(line);
      }
      EXPECT_EQ(pieced, whole) << "pieces of " << size << " bytes";
    }
  }
}

TEST_F(LogFilesPipeline, SameMessagesInTheSameOrderAsAPlainRead) {
  struct Case {
    TDateTime from, to;
    std::string user;
  } cases[] = {{0, 0, ""},
               {At(2020, 2, 3), At(2020, 2, 10), ""},
               {0, 0, "smith"},
               {0, 0, "M\xC3\x9CLLER"},
               {At(2020, 2, 5), 0, "Smith"}};
  for (const Case& c : cases) {
    TDbSelectFilters f;
    if (c.from != 0 || c.to != 0) f.AddNew<TCreatedDateTimeFilter>(c.from, c.to);
    if (!c.user.empty()) f.AddNew<TUserNameFilter>(c.user);
    const std::vector<TDbLogMessage> expected = Plain(c.from, c.to, c.user);
    ASSERT_GT(expected.size(), 100u);
    EXPECT_TRUE(Query(&f, 100000000) == expected) << c.user << " " << c.from;
  }
}

TEST_F(LogFilesPipeline, TheMaximumCountKeepsTheEarliestMessagesInDeliveryOrder) {
  const std::vector<TDbLogMessage> all = Plain(0, 0, "");
  TDbSelectFilters smith;
  smith.AddNew<TUserNameFilter>("smith");
  const std::vector<TDbLogMessage> smiths = Plain(0, 0, "smith");
  for (size_t count : {size_t{1}, size_t{7}, size_t{1000}, all.size() - 1, all.size() + 3}) {
    EXPECT_TRUE(Query(nullptr, static_cast<int>(count)) == Earliest(all, count)) << count;
    EXPECT_TRUE(Query(&smith, static_cast<int>(count)) == Earliest(smiths, count)) << count;
  }
  EXPECT_TRUE(Query(nullptr, 0).empty());
}

namespace {
// An index whose entry for WS02 names a file that is not there (as when it went after the
// scan).
class TGoneFileIndex : public TOvLogFilesIndex {
 protected:
  void ReadRange(TOvLogFileInfo& info) override {
    TOvLogFilesIndex::ReadRange(info);
    if (info.FileName.find("[WS02]") != std::string::npos) info.FileName += ".gone";
  }
};
}  // namespace

TEST_F(LogFilesPipeline, AFileThatCannotBeReadIsLeftOutAndNamed) {
  TGoneFileIndex gone;
  gone.SetRoot(dir.str());
  gone.SetActive(true);
  std::vector<TDbLogMessage> others;
  for (int f : {1, 3, 4, 5})
    PlainFile(dir / ("[WS0" + std::to_string(f) + "] 2020-02.log"), 0, 0, "", others);
  const std::string expected = "Cannot open file \"" + dir / "[WS02] 2020-02.log.gone" + "\". " +
                               Os::ErrorText(kErrFileNotFound);
  for (int count : {100000000, 500}) {
    std::vector<TDbLogMessage> got;
    TIntf<IV3DbDataSet> rs =
        KrnNewIntf<IV3DbDataSet, TOvLogFilesDataSet>(nullptr, codes, gone, count);
    while (!rs->Eof()) {
      rs->ReadInto(&got.emplace_back());
      rs->Next();
    }
    // The other files' messages (capped: the earliest of them), and the file named once.
    EXPECT_TRUE(got == Earliest(others, static_cast<size_t>(count))) << count;
    EXPECT_EQ(Supports<IV3DbIncompleteDataSet>(rs)->SkippedParts(),
              std::vector<std::string>{expected});
  }
}

TEST_F(LogFilesPipeline, AReaderThatStopsEarlyEndsTheWorkersAtOnce) {
  for (int round = 0; round < 20; ++round) {
    const auto start = std::chrono::steady_clock::now();
    {
      TIntf<IV3DbDataSet> rs =
          KrnNewIntf<IV3DbDataSet, TOvLogFilesDataSet>(nullptr, codes, index, 100000000);
      TDbLogMessage m;
      for (int i = 0; i < round && !rs->Eof(); ++i) {
        rs->ReadInto(&m);
        rs->Next();
      }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  EXPECT_EQ(Query(nullptr, 100000000).size(), Plain(0, 0, "").size());
}
