/*
 * Checks how TOvLogFilesDataSet turns the log files of a TOvLogFilesIndex into filtered
 * TDbLogMessage records. Each test writes files into a temporary folder, activates the index on
 * it, and walks a data set with Eof, ReadInto and Next. Filters, the count cap, code pages, UTF-16
 * and line breaks are all checked through that walk. Files that cannot be read are expected to be
 * left out, with their error text reported through IV3DbIncompleteDataSet::SkippedParts.
 */
#include "logfiles/OvLogFilesDataSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnText.h"
#include "support/CodePageSamples.h"
#include "support/TempDir.h"
#include "support/TestDoubles.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include "support/RunInChild.h"
#endif

namespace {

// Builds a TDateTime from a date plus an optional time, so At(2020, 3, 1) is midnight at the start
// of 1 March 2020.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, 0);
}

class LogFilesDataSet : public ::testing::Test {
 protected:
  // Fixes the regional settings before each test so that the ISO-style time stamps written into
  // the files parse the same way on every machine.
  void SetUp() override { SetRegionalSettings(TFormatSettings::Iso()); }

  // Walks a query the way every client does and returns the messages.
  std::vector<TDbLogMessage> Query(const TDbSelectFilters* filters, int maxCount = 10000) {
    // The index is activated on the first query and then stays active, so later queries in the
    // same test reuse it and must notice files written since.
    if (!index.Active()) {
      index.SetRoot(dir.str());
      index.SetActive(true);
    }
    TIntf<IV3DbDataSet> rs =
        KrnNewIntf<IV3DbDataSet, TOvLogFilesDataSet>(filters, codes, index, maxCount);
    std::vector<TDbLogMessage> out;
    while (!rs->Eof()) {
      out.emplace_back();
      rs->ReadInto(&out.back());
      rs->Next();
    }
    // The skipped parts are kept in the fixture so that tests, and the child-process lambda, can
    // check them after the walk.
    skipped = Supports<IV3DbIncompleteDataSet>(rs)->SkippedParts();
    return out;
  }
  static std::vector<std::string> Texts(const std::vector<TDbLogMessage>& ms) {
    std::vector<std::string> t;
    for (const auto& m : ms) t.push_back(m.Text.str());
    return t;
  }

  TempDir dir;
  TFunctionCodeMap codes;
  TOvLogFilesIndex index;
  std::vector<std::string> skipped;  // what the last query left out
};

const std::string kHeader = "Log file created: 2020-02-01 08:00:00\r\n";

}  // namespace

TEST_F(LogFilesDataSet, FilesWithoutAKnownRangeAreReadAndTheirLinesFiltered) {
  // The second time stamp has no time part, so it is midnight on 1 April; the March filter (1 to
  // 31 March, both at midnight) keeps only "a".
  dir.Write("legacy.log", "TS=2020-03-01 10:00:00\tTX=a\r\nTS=2020-04-01\tTX=b\r\n");
  TDbSelectFilters none;
  EXPECT_EQ(Query(&none).size(), 2u);
  TDbSelectFilters zero;
  // Both bounds at zero are expected to act like no date filter at all, as an empty filter list or
  // a null pointer does.
  zero.AddNew<TCreatedDateTimeFilter>(0, 0);
  EXPECT_EQ(Query(&zero).size(), 2u);
  TDbSelectFilters march;
  march.AddNew<TCreatedDateTimeFilter>(At(2020, 3, 1), At(2020, 3, 31));
  EXPECT_EQ(Texts(Query(&march)), std::vector<std::string>{"a"});
  EXPECT_EQ(Query(nullptr).size(), 2u);
}

TEST_F(LogFilesDataSet, ComputerFilterActsOnWholeFilesByStation) {
  // The computer filter goes by the bracketed station in the file name, not by CN. "WS07-Front
  // desk" is left out although its line says WS07. "[ws07]" matches WS07 regardless of case
  // although its line says WS08. A file with no station in its name is kept.
  dir.Write("[WS07-Front desk] 2020-02.log", kHeader + "TS=2020-02-02\tCN=WS07\tTX=front\r\n");
  dir.Write("[ws07] 2020-02.log", kHeader + "TS=2020-02-02\tCN=WS08\tTX=ws07 file\r\n");
  dir.Write("legacy.log", kHeader + "TS=2020-02-02\tCN=other\tTX=no station\r\n");
  TDbSelectFilters f;
  f.AddNew<TComputerNameFilter>("WS07");
  auto texts = Texts(Query(&f));
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"no station", "ws07 file"}));
}

TEST_F(LogFilesDataSet, MessageFilters) {
  dir.Write("a.log", kHeader +
                         "TS=2020-02-02\tUN=Smith\tOP=ADDPAT\tID1=12:4711:901\tTX=1\r\n"
                         "TS=2020-02-02\tUN=jones\tOP=ADDPAT\tID1=0:4711\tTX=2\r\n"
                         "TS=2020-02-02\tUN=M\xC3\x9CLLER\tOP=DELPAT\tID1=12:v7:901\tTX=3\r\n"
                         "TS=2020-02-02\tUN=smith\tCN=x\tOP=APPSTART\tTX=4\r\n"
                         "2020-02-02\t6.5\tAdded patient: DentistID: 12, PatientID: 4711(y)\r\n");
  // Each case builds one filter set and lists the expected texts in file order. The "" entries are
  // the last, legacy-format line, which some filters match but whose Text comes back empty.
  struct Case {
    std::function<void(TDbSelectFilters&)> add;
    std::vector<std::string> texts;
  } cases[] = {
      {[](auto& f) { f.template AddNew<TPatientSelectFilter>(12, "4711"); }, {"1", ""}},
      {[](auto& f) { f.template AddNew<TPatientSelectFilter>(12, std::string(26, ' ') + "4711"); },
       {"1", ""}},
      {[](auto& f) { f.template AddNew<TPatientSelectFilter>(0, "4711"); }, {"2"}},
      {[](auto& f) { f.template AddNew<TPatientSelectFilter>(12, "v7"); }, {"3"}},
      // An image of any patient, or of the one the filter names; any form of the identifiers.
      {[](auto& f) { f.template AddNew<TImageSelectFilter>("", "901"); }, {"1", "3"}},
      {[](auto& f) { f.template AddNew<TImageSelectFilter>("v7", ExpandImageID("901")); }, {"3"}},
      {[](auto& f) { f.template AddNew<TImageSelectFilter>("4711", "90"); }, {}},
      {[](auto& f) {
         f.template AddNew<TPatientSelectFilter>(12, "4711");
         f.template AddNew<TImageSelectFilter>("", "901");
       },
       {"1"}},
      {[](auto& f) { f.template AddNew<TUserNameFilter>("SMITH"); }, {"1", "4"}},
      {[](auto& f) { f.template AddNew<TUserNameFilter>("m\xC3\xBCller"); }, {"3"}},
      {[](auto& f) { f.template AddNew<TLogFunctionIDFilter>(4); }, {"1", "2", ""}},
      {[](auto& f) {
         f.template AddNew<TLogFunctionIDFilter>(4);
         f.template AddNew<TUserNameFilter>("jones");
       },
       {"2"}},
  };
  for (auto& c : cases) {
    TDbSelectFilters f;
    c.add(f);
    EXPECT_EQ(Texts(Query(&f)), c.texts);
  }
}

TEST_F(LogFilesDataSet, ClientFilterIsAppliedLikeTheUserFilter) {
  dir.Write("a.log", kHeader + "TS=2020-02-02\tTX=1\r\nTS=2020-02-02\tTX=2\r\n");
  // The tagged line carries no client, so no message matches a client name.
  TDbSelectFilters f;
  f.AddNew<TClientNameFilter>("desk");
  EXPECT_TRUE(Query(&f).empty());
}

TEST_F(LogFilesDataSet, MaximumCountCapsTheResultInDeliveryOrder) {
  std::string lines;
  for (int i = 0; i < 10; ++i) lines += "TS=2020-02-02\tTX=" + std::to_string(i) + "\r\n";
  dir.Write("a.log", kHeader + lines);
  // The cap counts delivered messages in file order: 3 gives 0, 1, 2; 0 gives none; 10 equals the
  // line count and gives all.
  EXPECT_EQ(Texts(Query(nullptr, 3)), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_TRUE(Query(nullptr, 0).empty());
  EXPECT_EQ(Query(nullptr, 10).size(), 10u);
}

TEST_F(LogFilesDataSet, WindowsFilesInWindows1252WithCrLf) {
  // The user and text fields are written as single Windows-1252 bytes with CR LF breaks and must
  // come back as UTF-8.
  dir.Write("[WS07] 2020-02.log", kHeader + "TS=2020-02-02 10:00:00\tUN=M\xFCller\tTX=Zo\xEB\r\n");
  auto ms = Query(nullptr);
  ASSERT_EQ(ms.size(), 1u);
  EXPECT_EQ(ms[0].UserName, "M\xC3\xBCller");
  EXPECT_EQ(ms[0].Text, "Zo\xC3\xAB");
}

// A workstation writes in its system's code page; a reader of the same language reads it so,
// also where it looks for a user.
TEST_F(LogFilesDataSet, SystemCodePageLinesReadInIt) {
  // The sample holds the same text as system-code-page bytes and as UTF-8. The user filter must
  // match the decoded name, so the second line (user x) drops out.
  const TCodePageSample* s = SystemCodePageSample();
  ASSERT_NE(s, nullptr);
  dir.Write("[WS07] 2020-02.log", kHeader + "TS=2020-02-02 10:00:00\tUN=" + s->Bytes +
                                      "\tTX=" + s->Bytes + "\r\nTS=2020-02-02 11:00:00\tUN=x\r\n");
  TDbSelectFilters f;
  f.AddNew<TUserNameFilter>(s->Utf8);
  auto ms = Query(&f);
  ASSERT_EQ(ms.size(), 1u);
  EXPECT_EQ(ms[0].UserName, s->Utf8);
  EXPECT_EQ(ms[0].Text, s->Utf8);
}

TEST_F(LogFilesDataSet, FilesReSavedInUtf16WithOrWithoutAByteOrderMark) {
  const std::string lines = kHeader +
                            "TS=2020-02-02 10:00:00\tUN=M\xC3\xBCller\tTX=one\r\n"
                            "TS=2020-02-02 11:00:00\tTX=two \xE6\x97\xA5\r\n";
  // Five files hold the same two lines in five encodings, so ten messages are expected. ms[2] is
  // the first line of whichever file comes second.
  dir.Write("le.log", "\xFF\xFE" + Utf8ToUtf16Bytes(lines, false));
  dir.Write("be.log", "\xFE\xFF" + Utf8ToUtf16Bytes(lines, true));
  dir.Write("bom.log", "\xEF\xBB\xBF" + lines);
  // Without a mark, as some editors save "Unicode": the first line tells.
  dir.Write("nomark-be.log", Utf8ToUtf16Bytes(lines, true));
  dir.Write("nomark-le.log", Utf8ToUtf16Bytes(lines, false));
  TDbSelectFilters f;
  f.AddNew<TCreatedDateTimeFilter>(At(2020, 2, 2), At(2020, 2, 3));
  auto ms = Query(&f);
  std::vector<std::string> want;
  for (int file = 0; file < 5; ++file) want.insert(want.end(), {"one", "two \xE6\x97\xA5"});
  EXPECT_EQ(Texts(ms), want);
  ASSERT_EQ(ms.size(), 10u);
  EXPECT_EQ(ms[2].UserName, "M\xC3\xBCller");
}

TEST_F(LogFilesDataSet, LineBreaksOfEveryKind) {
  // NextLogLine accepts CR LF, lone LF and lone CR. It keeps the empty line between two CR LF
  // pairs and returns a final line without a break, giving a, b, c, d, "" and e.
  std::string buf = "a\r\nb\nc\rd\r\n\r\ne";
  std::vector<std::string> lines;
  size_t pos = 0;
  std::string_view line;
  while (NextLogLine(buf, pos, line)) lines.emplace_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
}

namespace {
// An index whose scan fails for one file.
class TFailingIndex : public TOvLogFilesIndex {
 protected:
  void ReadRange(TOvLogFileInfo& info) override {
    if (info.FileName.find("bad.log") != std::string::npos) throw EKrnError("Permission denied");
    TOvLogFilesIndex::ReadRange(info);
  }
};
}  // namespace

TEST_F(LogFilesDataSet, AFileThatCannotBeReadIsLeftOutAndNamed) {
  dir.Write("bad.log", kHeader + "TS=2020-02-02\tTX=bad\r\n");
  dir.Write("good.log", kHeader + "TS=2020-02-02\tTX=good\r\n");
  TFailingIndex failing;
  failing.SetRoot(dir.str());
  failing.SetActive(true);
  TIntf<IV3DbDataSet> rs =
      KrnNewIntf<IV3DbDataSet, TOvLogFilesDataSet>(nullptr, codes, failing, 10);
  std::vector<std::string> texts;
  for (; !rs->Eof(); rs->Next()) {
    TDbLogMessage m;
    rs->ReadInto(&m);
    texts.push_back(m.Text.str());
  }
  // The index error is not raised by the data set: the other file's message is delivered, and the
  // error text becomes the one skipped part.
  EXPECT_EQ(texts, std::vector<std::string>{"good"});
  EXPECT_EQ(Supports<IV3DbIncompleteDataSet>(rs)->SkippedParts(),
            std::vector<std::string>{"Permission denied"});
}

#ifndef _WIN32
// Linux only: another user, in a child process, whose missing rights root's would hide.
TEST_F(LogFilesDataSet, FilesTheUserMayNotReadAreLeftOutAndNamed) {
  dir.Write("[WS01] 2020-02.log", kHeader + "TS=2020-02-02\tTX=one\r\n");
  const std::string secret = dir.Write("[WS02] 2020-02.log", kHeader + "TS=2020-02-02\tTX=two\r\n");
  // 2 << 20 is 2,097,152 line breaks, so this file's one message lies past its first two MiB and
  // must still be found.
  dir.Write("[WS03] 2020-02.log", std::string(2 << 20, '\n') + "TS=2020-02-02\tTX=three\r\n");
  // The folder is readable by others but the second file only by its owner, so a different user
  // can list that file but not open it.
  ASSERT_EQ(chmod(dir.str().c_str(), 0755), 0);
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  const std::string denied = "Cannot open file \"" + secret + "\". Permission denied";
  auto asNobody = [&] {
    // When run as root, the child first drops to another group and user, returning "setuid" if
    // that fails. The report joins texts and then skipped errors, so one comparison checks both.
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return std::string("setuid");
    std::string report;
    for (const auto& m : Query(nullptr)) report += m.Text.str() + ",";
    for (const auto& s : skipped) report += "|" + s;
    return report;
  };
  // Found unreadable when the folder is scanned ...
  EXPECT_EQ(RunInChild(asNobody).report, "one,three,|" + denied);
  // ... and when a file's messages are read after a scan that could read it.
  EXPECT_EQ(Texts(Query(nullptr)), (std::vector<std::string>{"one", "two", "three"}));
  // The parent query above read all three files as the test's own user. The child, starting from
  // that scan, must still meet the error when it reads the file.
  EXPECT_EQ(RunInChild(asNobody).report, "one,three,|" + denied);
}
#endif

TEST_F(LogFilesDataSet, TheFolderIsScannedOnceWhenAQueryStarts) {
  dir.Write("a.log", kHeader + "TS=2020-02-02\tTX=a\r\n");
  dir.Write("b.log", kHeader + "TS=2020-02-02\tTX=b\r\n");
  index.SetRoot(dir.str());
  index.SetActive(true);
  // The data set is made before c.log exists and must deliver only a and b, even though c.log is
  // written before the first Eof.
  TIntf<IV3DbDataSet> rs = KrnNewIntf<IV3DbDataSet, TOvLogFilesDataSet>(nullptr, codes, index, 100);
  dir.Write("c.log", kHeader + "TS=2020-02-02\tTX=c\r\n");  // while the query reads
  std::vector<std::string> texts;
  while (!rs->Eof()) {
    TDbLogMessage m;
    rs->ReadInto(&m);
    texts.push_back(m.Text.str());
    rs->Next();
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Texts(Query(nullptr)),
            (std::vector<std::string>{"a", "b", "c"}));  // the next query sees it
}
