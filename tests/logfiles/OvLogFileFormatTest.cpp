/*
 * Tests the log-file line format: a TDbLogMessage is written as one TAB-separated line of
 * TAG=value items and read back by TOvLogLineReader. The same file covers line classification,
 * legacy lines, date texts and file-name patterns. The fixture sets ISO regional settings and
 * redirects message dialogs into `reports`, so a test can check that no dialog was raised. Read
 * and Write wrap the reader and the writer so that tests compare lines and messages directly. The
 * identifier, forging, random and memory cases check that no value can break a line or pass itself
 * off as another field.
 */
#include "logfiles/OvLogFileFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <vector>

#include "core/KrnApp.h"
#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "support/LogLineRoundTrip.h"
#include "support/OsTestPlatform.h"
#ifndef _WIN32
#include <sys/resource.h>

#include "support/RunInChild.h"
#endif

namespace {

class LogFileFormat : public ::testing::Test {
 protected:
  // ISO settings fix the date and time separators that written lines and parsed date texts depend
  // on. The hook collects each dialog text instead of showing it.
  void SetUp() override {
    SetRegionalSettings(TFormatSettings::Iso());
    SetMessageDialogHook(
        [this](const std::string& t, TMsgDlgType, uint32_t, int) { reports.push_back(t); });
  }
  // The hook's lambda captures this fixture, so it is cleared before the fixture goes away.
  void TearDown() override { SetMessageDialogHook(nullptr); }

  // Each call uses a fresh reader over the fixture's code map. A line the reader rejects fails the
  // test, but the partly filled message is still returned.
  TDbLogMessage Read(const std::string& line) {
    TDbLogMessage m;
    TOvLogLineReader reader(codes);
    EXPECT_TRUE(reader.ReadLine(line, m)) << line;
    return m;
  }
  // `work` is scratch space that WriteMessageLine takes. It is fresh on each call, so nothing
  // carries over from one write to the next.
  std::string Write(const TDbLogMessage& m) {
    std::vector<std::string> work;
    return WriteMessageLine(m, work);
  }

  // The default map is handed to every reader. The tests expect it to turn OP names such as
  // APPSTART into function 20 and DELPAT into 6.
  TFunctionCodeMap codes;
  std::vector<std::string> reports;
};

// Date plus time of day, in whole seconds; At(2020, 2, 3) is midnight.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, 0);
}

// Fills every field a line carries. The parameters mix CR LF and bare LF separators, an empty
// value and an item without "="; only "a=1" and "b=x=y" survive writing.
TDbLogMessage Sample() {
  TDbLogMessage m;
  m.TimeStamp = At(2020, 2, 3, 14, 5, 9);
  m.Version = "7.2.1";
  m.ComputerName = "WS07";
  m.UserName = "smith";
  m.LinkUser = "lu";
  m.ProcID = 4242;
  m.FunctionID = 7;
  m.Source = -3;
  m.ClinicID = 12;
  m.PatID = ExpandPatientID("4711");
  m.ImgID = ExpandImageID("55");
  m.Text = "Added image";
  m.LogResult = TDbLogMessage::lrTrue;
  m.ErrorText = "none";
  m.Parameters = "a=1\r\nb=x=y\nempty=\r\nnoequals";
  return m;
}

}  // namespace

TEST_F(LogFileFormat, WritesTagsInOrderLeavingOutEmptyValues) {
  // Fields come in a fixed order (TS VS CN UN LN PI OP SRC ID1 TX ST ET), then the parameters. ID1
  // joins clinic, patient and image with ":", lrTrue is written ST=1, and function 7 is written by
  // its name.
  EXPECT_EQ(
      Write(Sample()),
      "TS=2020-02-03 14:05:09\tVS=7.2.1\tCN=WS07\tUN=smith\tLN=lu\tPI=4242\tOP=ADDIMG\tSRC=-3\t"
      "ID1=12:4711:55\tTX=Added image\tST=1\tET=none\ta=1\tb=x=y");
  TDbLogMessage empty;
  // Even an empty message writes PI, OP and SRC. Function 0 has no name, so it becomes "Unknown
  // 0".
  EXPECT_EQ(Write(empty), "PI=0\tOP=Unknown 0\tSRC=0");
  // The largest unsigned 32-bit process ID is written in full, and lrFalse is written ST=0.
  empty.ProcID = 4294967295u;
  empty.FunctionID = 17;
  empty.LogResult = TDbLogMessage::lrFalse;
  EXPECT_EQ(Write(empty), "PI=4294967295\tOP=SELECTROLE\tSRC=0\tST=0");
}

TEST_F(LogFileFormat, IdentifierItemFormsReadBackAsWritten) {
  // Identifiers the item carries as they stand are written so; the others escaped, so that no
  // identifier reads back as another patient or image.
  struct Case {
    int clinic;
    const char* pat;
    const char* img;
    const char* item;  // nullptr: no ID1
  } cases[] = {{12, "4711", "", "ID1=12:4711"},
               {0, "v  3", "v 9", "ID1=0:v3:v9"},
               {7, "", "", "ID1=7"},  // a clinic without a patient keeps its clinic
               {0, "", "", nullptr},
               {0, "", "55", "ID1=0::55"},  // an image without a patient keeps its image
               {3, "4711:901", "", "ID1=3:4711%3A901\t"},
               {3, "4711:901", "902", "ID1=3:4711%3A901:902\t"},
               {3, ":", "", "ID1=3:%3A\t"},
               {3, "4711", "9:01", "ID1=3:4711:9:01\t"},  // the reader keeps the image's ":"
               {3, "a\tb\r\nc", "d\te", "ID1=3:a%09b%0D%0Ac:d%09e\t"},
               {3, "50%", "100%25", "ID1=3:50%:100%2525\t"},
               {3, "x%3Ay", "", "ID1=3:x%253Ay\t"},
               {3, "%%0A%", "", "ID1=3:%%250A%\t"},
               {-1, "O'Neil=1", "\"", "ID1=-1:O'Neil=1:\"\t"}};
  // Each case writes only the identifiers and a Text. A trailing "\t" in an expected item proves
  // the item ends right there. For example, patient "4711:901" becomes "4711%3A901", so that 901
  // is not read back as an image. "%" stays as it is unless it would look like an escape: "100%25"
  // becomes "100%2525".
  for (const auto& c : cases) {
    TDbLogMessage m;
    m.ClinicID = c.clinic;
    m.PatID = c.pat;
    m.ImgID = c.img;
    m.Text = "after";
    std::string line = Write(m);
    // A null item means clinic, patient and image are all empty, and then no ID1 item is written
    // at all.
    if (c.item)
      EXPECT_NE(line.find(c.item), std::string::npos) << line;
    else
      EXPECT_EQ(line.find("ID1"), std::string::npos) << line;
    TDbLogMessage back = Read(line);
    EXPECT_EQ(back.ClinicID, c.clinic) << line;
    // Both sides are compared in compact form, the form the line carries. "v  3" is written as
    // "v3".
    EXPECT_EQ(CompactID(back.PatID), CompactID(c.pat)) << line;
    EXPECT_EQ(CompactID(back.ImgID), CompactID(c.img)) << line;
    // TX still reads back after ID1, so no escaped identifier swallowed the next item.
    EXPECT_EQ(back.Text, "after") << line;
  }
}

TEST_F(LogFileFormat, ValuesCannotBreakTheLineOrForgeFields) {
  TDbLogMessage m;
  // A TAB inside a value would start a new item. Reading back proves the text cannot add a UN
  // field.
  m.Text = "x\tUN=admin";
  m.ErrorText = "line1\r\nline2";
  m.Parameters = "na\tme=va\tlue";
  std::string line = Write(m);
  EXPECT_EQ(line.find('\r'), std::string::npos);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  TDbLogMessage back = Read(line);
  // Each TAB becomes one space and CR LF becomes two spaces. The same holds for parameter names
  // and values.
  EXPECT_EQ(back.Text, "x UN=admin");
  EXPECT_TRUE(back.UserName.empty());
  EXPECT_EQ(back.ErrorText, "line1  line2");
  EXPECT_EQ(back.Parameters, "na me=va lue");
}

TEST_F(LogFileFormat, WrittenMessagesReadBackUnchanged) {
  std::vector<TDbLogMessage> messages;
  messages.push_back(Sample());
  TDbLogMessage quotes;
  quotes.TimeStamp = At(2021, 12, 31);
  quotes.UserName = "O'Neil";
  quotes.Text = "\"quoted\" and 'single";
  quotes.ComputerName = "Zo\xC3\xAB-\xE6\x97\xA5";
  quotes.FunctionID = 22;
  quotes.Parameters = "tab=1";
  messages.push_back(quotes);
  TDbLogMessage unknown;
  unknown.FunctionID = 5;
  unknown.ProcID = 3000000000u;
  messages.push_back(unknown);
  // Function 22 and the unknown function 5 (written "Unknown 5") must read back as the same IDs.
  // So must a process ID above the signed 32-bit range.
  for (const auto& m : messages) {
    TDbLogMessage back = Read(Write(m));
    TDbLogMessage expected;
    expected.Assign(m);
    // Only Sample's parameters lose items on writing: the empty value and the item without "=".
    if (expected.Parameters == "a=1\r\nb=x=y\nempty=\r\nnoequals")
      expected.Parameters = "a=1\r\nb=x=y";
    EXPECT_EQ(back, expected) << Write(m);
  }
}

TEST_F(LogFileFormat, WhatAUserTypesCannotHideOrForgeAuditFields) {
  TDbLogMessage m;
  m.TimeStamp = At(2021, 5, 6, 7, 8, 9);
  // The apostrophes in the user name and in the text must not join the items between them into one
  // quoted run.
  m.UserName = "'t Hart";  // an apostrophe opens a quoted run...
  m.FunctionID = 6;
  m.ClinicID = 3;
  m.PatID = ExpandPatientID("4711");
  m.Text = "Deleted patient 't Hart's file";  // ...and this one would close it
  // These parameters are named like fields in other cases. Because the real OP, TS and ID1 items
  // come first, and the first item of a tag wins, these stay parameters.
  m.Parameters = "tx=forged\r\nOP=ADDPAT\r\n TS=2001-01-01\r\nid1=9:1\r\nReason=it's";
  TDbLogMessage back = Read(Write(m));
  EXPECT_EQ(back.UserName, "'t Hart");
  EXPECT_EQ(back.FunctionID, 6);
  EXPECT_EQ(back.ClinicID, 3);
  EXPECT_EQ(back.PatID, ExpandPatientID("4711"));
  EXPECT_EQ(back.Text, "Deleted patient 't Hart's file");
  EXPECT_EQ(back.TimeStamp, At(2021, 5, 6, 7, 8, 9));
  // The space before "TS" is gone on reading, and the text after "it" keeps its apostrophe.
  EXPECT_EQ(back.Parameters, "tx=forged\r\nOP=ADDPAT\r\nTS=2001-01-01\r\nid1=9:1\r\nReason=it's");

  // A parameter named like a field the message leaves empty: the field is written empty.
  TDbLogMessage bare;
  bare.Parameters = "Tx=forged\r\nst=1\r\nts=2001-01-01";
  // When the message leaves a field empty, an empty item for it (TS=, TX=, ST=) is written ahead
  // of the parameters. This keeps "Tx=forged" from becoming the text.
  std::string line = Write(bare);
  EXPECT_EQ(line, "TS=\tPI=0\tOP=Unknown 0\tSRC=0\tTX=\tST=\tTx=forged\tst=1\tts=2001-01-01");
  back = Read(line);
  EXPECT_TRUE(back.Text.empty());
  // An empty ST reads as result 0, and an empty TS reads as time 0.
  EXPECT_EQ(back.LogResult, 0);
  EXPECT_EQ(back.TimeStamp, 0);
  EXPECT_EQ(back.Parameters, "Tx=forged\r\nst=1\r\nts=2001-01-01");
}

TEST_F(LogFileFormat, OneFieldInWindows1252DoesNotChangeTheOthers) {
  TDbLogMessage m;
  m.UserName = "M\xC3\xBCller";  // UTF-8
  m.Text = "Gr\xFC\xDF";         // Windows-1252 bytes
  // Each field is decoded on its own. The non-UTF-8 text is converted to UTF-8 on reading, while
  // the user name that already is UTF-8 keeps its bytes.
  TDbLogMessage back = Read(Write(m));
  EXPECT_EQ(back.UserName, "M\xC3\xBCller");
  EXPECT_EQ(back.Text, "Gr\xC3\xBC\xC3\x9F");
}

TEST_F(LogFileFormat, RandomMessagesReadBackAsDocumented) {
  // The fixed seed keeps the run repeatable.
  std::mt19937 random(13);
  TOvLogLineReader reader(codes);
  std::vector<uint8_t> bytes(512);
  int failures = 0;
  // Up to 20000 rounds each turn 512 random bytes into a message. The loop stops after five
  // failures, which bounds the output.
  for (int i = 0; i < 20000 && failures < 5; ++i) {
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    TByteSource source(bytes.data(), bytes.size());
    // RoundTripFailure returns a non-empty text when reading back differs from the documented
    // result.
    std::string failure = RoundTripFailure(MessageFromBytes(source), reader);
    if (!failure.empty()) {
      ++failures;
      ADD_FAILURE() << failure;
    }
  }
}

TEST_F(LogFileFormat, ExistingLinesReadAsBeforeUnlessAValueWouldSwallowTags) {
  struct Case {
    const char* line;
    const char* user;
    const char* text;
    const char* parameters;
  } cases[] = {
      // An unclosed quote opening a value: the items after it are still read.
      {"UN='t Hart\tTX=x", "'t Hart", "x", ""},
      // A run closed within its item, or spanning TABs that no tagged item follows.
      {"UN='a\tb'\tTX=x", "'a\tb'", "x", ""},
      {"UN=\"Smith, J\"\tTX=x", "\"Smith, J\"", "x", ""},
      // A run that would swallow tagged items ends before them.
      {"UN='t Hart\tOP=DELPAT\tTX=it's gone", "'t Hart", "it's gone", ""},
      {"UN=\"a\tb\tp=1\"\tTX=x", "\"a\tb", "x", "p=1\""},
  };
  // A quoted run may span TABs, but it ends before any item that has a tag. In the last case,
  // "p=1\"" is cut off from the user name and becomes a parameter.
  for (const auto& c : cases) {
    TDbLogMessage m = Read(c.line);
    EXPECT_EQ(m.UserName, c.user) << c.line;
    EXPECT_EQ(m.Text, c.text) << c.line;
    EXPECT_EQ(m.Parameters, c.parameters) << c.line;
  }
  // The OP item after the cut-off run is still read: DELPAT gives function 6.
  EXPECT_EQ(Read("UN='t Hart\tOP=DELPAT\tTX=it's gone").FunctionID, 6);
}

// An address-space limit (RLIMIT_AS) in a child process: Linux only, and not in the sanitizer
// build, whose address sanitizer reserves address space beyond any limit; the other builds
// do not have the case at all rather than skip it.
#if !defined(__SANITIZE_ADDRESS__) && !defined(_WIN32)
TEST_F(LogFileFormat, ALineOfManyShortItemsTakesASmallMultipleOfItsLength) {
  // 16 MB of two-byte items: with no memory per item the reader stays within a few times the
  // line's length (the parameters it collects are one and a half times the line).
  const size_t n = (8 << 20) - 2;
  // n two-byte "\ta" items after "x=1" make a line of 3 + 2n bytes, about 16 MB.
  std::string items = "x=1";
  items.reserve(3 + 2 * n);
  for (size_t i = 0; i < n; ++i) items += "\ta";
  // The child reads its current VmSize in kB and caps its address space at that size plus six
  // times the line's length. A reader that spent memory per item would fail under that cap.
  ChildResult r = RunInChild([&] {
    std::ifstream status("/proc/self/status");
    std::string word;
    long vmKb = 0;
    while (status >> word)
      if (word == "VmSize:") status >> vmKb;
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max =
        static_cast<rlim_t>(vmKb) * 1024 + static_cast<rlim_t>(items.size()) * 6;
    setrlimit(RLIMIT_AS, &limit);
    TDbLogMessage m;
    TOvLogLineReader reader(codes);
    reader.ReadLine(items, m);
    // The parameter size is the child's report; items without "=" are kept as parameters here.
    return std::to_string(m.Parameters.size());
  });
  EXPECT_EQ(r.report, std::to_string(3 + 3 * n)) << r.status;  // "x=1", then CR LF "a" each
}
#endif

// Tags match in any case, and the first item of each tag wins. "Tx=hello" fills the text because
// no TX came before it.
TEST_F(LogFileFormat, ReadsTagsIgnoringCaseAndCollectsUnknownTagsAsParameters) {
  // The first item of a tag counts; a later one cannot override it and is a parameter.
  TDbLogMessage m =
      Read("ts=2020-03-01\tcn=A\tCN=B\tx=1\top=appstart\tTx=hello\ty=2\tpi=abc\tsrc=$10");
  EXPECT_EQ(m.TimeStamp, At(2020, 3, 1));
  EXPECT_EQ(m.ComputerName, "A");
  EXPECT_EQ(m.FunctionID, 20);
  EXPECT_EQ(m.Text, "hello");
  EXPECT_EQ(m.Parameters, "CN=B\r\nx=1\r\ny=2");
  // "abc" is not a number, so the process ID stays 0. "$10" is read as hexadecimal, giving 16.
  EXPECT_EQ(m.ProcID, 0u);
  EXPECT_EQ(m.Source, 16);
}

TEST_F(LogFileFormat, FieldValueTable) {
  struct Case {
    const char* line;
    int function;
    int clinic;
    const char* pat;
    const char* img;
    int result;
  } cases[] = {
      {"OP=ROLESELECTED", 17, 0, "", "", 0},
      {"OP=SELECTROLE", 17, 0, "", "", 0},
      {"OP=ROLEIDOVERRIDE", 22, 0, "", "", 0},
      {"OP=ROLEOVERRIDE", 22, 0, "", "", 0},
      {"OP=Unknown 5", 5, 0, "", "", 0},
      {"OP=NOSUCH", 0, 0, "", "", 0},
      {"ST=1", 0, 0, "", "", 2},
      {"ST=0", 0, 0, "", "", 1},
      {"ST=yes", 0, 0, "", "", 0},
      {"ID1=7", 0, 7, "", "", 0},
      {"ID1=7:123", 0, 7, "123", "", 0},
      {"ID1=7:123:55", 0, 7, "123", "55", 0},
      {"ID1=7::55", 0, 7, "", "55", 0},
      {"ID1=x:1", 0, 0, "1", "", 0},
  };
  // Both OP names of roles 17 and 22 are accepted. An unknown name gives 0, and "Unknown N" gives
  // back N. ST=1 reads as 2, ST=0 as 1, and anything else as 0. A clinic that is not a number
  // reads as 0 but the patient after it is still kept.
  for (const auto& c : cases) {
    TDbLogMessage m = Read(c.line);
    EXPECT_EQ(m.FunctionID, c.function) << c.line;
    EXPECT_EQ(m.ClinicID, c.clinic) << c.line;
    EXPECT_EQ(m.PatID, *c.pat ? ExpandPatientID(c.pat) : "") << c.line;
    EXPECT_EQ(m.ImgID, *c.img ? ExpandImageID(c.img) : "") << c.line;
    EXPECT_EQ(m.LogResult, c.result) << c.line;
  }
  // Process IDs must fit in unsigned 32 bits. One more than the maximum, or a negative value,
  // gives 0.
  EXPECT_EQ(Read("PI=4294967295").ProcID, 4294967295u);
  EXPECT_EQ(Read("PI=4294967296").ProcID, 0u);
  EXPECT_EQ(Read("PI=-1").ProcID, 0u);
}

TEST_F(LogFileFormat, SplittingItemsWithQuotes) {
  std::vector<std::string_view> items;
  // Leading spaces and empty items are dropped. A quote at the start of a value or of an item
  // opens a run across TABs, but an apostrophe inside a value does not. An unclosed quote in the
  // last item just ends with the line.
  SplitLogLineItems("  a=1\t\tb='x\ty'\tc=O'Neil\td=2\t'q\tr'\te=\"open", items);
  std::vector<std::string_view> want = {"a=1", "b='x\ty'", "c=O'Neil", "d=2", "'q\tr'", "e=\"open"};
  EXPECT_EQ(items, want);
  // The apostrophe in the middle of "it's" does not join the two items.
  SplitLogLineItems("TX=it's\tUN=bob", items);
  EXPECT_EQ(items.size(), 2u);
}

TEST_F(LogFileFormat, ClassifiesLines) {
  struct Case {
    const char* line;
    TLogLineKind kind;
  } cases[] = {{"", TLogLineKind::Skipped},
               {"   \t ", TLogLineKind::Skipped},
               {"LOG FILE CREATED: 2020-01-01", TLogLineKind::Header},
               {"TS=2020-01-01\tOP=APPSTART", TLogLineKind::Tagged},
               {"2020-01-01\t7.1\tOrvanta exiting...", TLogLineKind::Legacy},
               {"2020-01-01\t7.1", TLogLineKind::Skipped}};
  // Header lines match in any case. A legacy line needs a date, a version and a text; the
  // two-field line is skipped.
  for (const auto& c : cases) EXPECT_EQ(ClassifyLogLine(c.line), c.kind) << c.line;
}

TEST_F(LogFileFormat, LegacyLines) {
  // The text's prefix chooses the function (patient 4, photo 7, exiting 21, X-ray 8), ignoring
  // case. DentistID, PatientID and PhotoID fill clinic, patient and image.
  TDbLogMessage m =
      Read("2020-02-03 10:00:00\t6.5\tAdded patient: DentistID: 12, PatientID: 4711 (x)\tignored");
  EXPECT_EQ(m.TimeStamp, At(2020, 2, 3, 10));
  EXPECT_EQ(m.Version, "6.5");
  EXPECT_EQ(m.FunctionID, 4);
  EXPECT_EQ(m.ClinicID, 12);
  // The ID is taken up to "(", trailing space included. The text is left empty, and the fourth
  // field is ignored.
  EXPECT_EQ(m.PatID, ExpandPatientID("4711 "));
  EXPECT_TRUE(m.Text.empty());

  m = Read("2020-02-03\t6.5\tAdded Photo: DentistID: 3, PatientID: 88, PhotoID: 901 (y)");
  EXPECT_EQ(m.FunctionID, 7);
  EXPECT_EQ(m.ClinicID, 3);
  EXPECT_EQ(m.PatID, ExpandPatientID("88"));
  EXPECT_EQ(m.ImgID, ExpandImageID("901 "));

  EXPECT_EQ(Read("2020-02-03\t6.5\torvanta EXITING...").FunctionID, 21);
  EXPECT_EQ(Read("2020-02-03\t6.5\tXray acquired: whatever").FunctionID, 8);
  m = Read("2020-02-03\t6.5\tSomething else: DentistID: 1");
  EXPECT_EQ(m.FunctionID, 0);
  EXPECT_EQ(m.ClinicID, 0);
  EXPECT_EQ(m.Version, "6.5");
  // A clinic that is not a number gives 0, and the patient is still read.
  m = Read("2020-02-03\t6.5\tDeleted patient: DentistID: q1, PatientID: 5 (a)");
  EXPECT_EQ(m.ClinicID, 0);
  EXPECT_EQ(m.PatID, ExpandPatientID("5 "));
}

TEST_F(LogFileFormat, LogDateTimeTexts) {
  // Time 0 gives an empty text, and midnight gives the date alone. Even one second after midnight
  // adds the time.
  EXPECT_EQ(FormatLogDateTime(0), "");
  EXPECT_EQ(FormatLogDateTime(At(2020, 2, 3)), "2020-02-03");
  EXPECT_EQ(FormatLogDateTime(At(2020, 2, 3, 0, 0, 1)), "2020-02-03 00:00:01");
  TFormatSettings dotted = TFormatSettings::Iso();
  // Formatting and parsing both take the time separator from the regional settings. The settings
  // are put back to ISO afterwards.
  dotted.TimeSeparator = '.';
  SetRegionalSettings(dotted);
  EXPECT_EQ(FormatLogDateTime(At(2020, 2, 3, 14, 5, 9)), "2020-02-03 14.05.09");
  TDateTime t = 0;
  EXPECT_TRUE(ParseLogDateTime("2020-02-03 14.05.09", t));
  EXPECT_EQ(t, At(2020, 2, 3, 14, 5, 9));
  SetRegionalSettings(TFormatSettings::Iso());

  struct Case {
    const char* text;
    TDateTime want;
  } cases[] = {
      {"2020-02-03 14:05:09", At(2020, 2, 3, 14, 5, 9)},
      {"03-02-2020", At(2020, 2, 3)},            // day-month-year first
      {"02/03/2020 10:00", At(2020, 2, 3, 10)},  // then month/day/year
      {"13/02/2020", At(2020, 2, 13)},           // no month 13: day/month/year
      {"02-13-2020", At(2020, 2, 13)},           // last: month-day-year
      {"14:05:09", EncodeTime(14, 5, 9, 0)},     // a time alone
  };
  // The orders are tried in turn. "13/02/2020" has no month 13, so it falls to day/month/year.
  for (const auto& c : cases) {
    TDateTime v = 0;
    EXPECT_TRUE(ParseLogDateTime(c.text, v)) << c.text;
    EXPECT_NEAR(v, c.want, 1e-9) << c.text;
  }
  // A failed parse leaves the output as it was. 30 February is rejected, not rolled over.
  TDateTime keep = 123.5;
  EXPECT_FALSE(ParseLogDateTime("not a date", keep));
  EXPECT_FALSE(ParseLogDateTime("2020-02-30", keep));
  EXPECT_EQ(keep, 123.5);
}

TEST_F(LogFileFormat, FileNamePatterns) {
  TDbLogMessage m;
  m.ComputerName = "WS07";
  m.UserName = "smith";
  TDateTime feb = At(2020, 2, 14);
  // The default pattern gives "[computer] year-month.log", and a caption joins the computer after
  // a "-".
  EXPECT_EQ(ExpandFileNameFormat(DefaultFileNameFormat, m, "", feb), "[WS07] 2020-02.log");
  EXPECT_EQ(ExpandFileNameFormat(DefaultFileNameFormat, m, "Front desk", feb),
            "[WS07-Front desk] 2020-02.log");
  // Variable names match in any case, and "\\%" yields a literal "%".
  EXPECT_EQ(ExpandFileNameFormat("%username%_%Day%.%Year%\\%", m, "", feb), "smith_14.2020%");
  // The bracketed block holds no variable and drops out of the name.
  EXPECT_EQ(ExpandFileNameFormat("[abc]x", m, "", feb), "x");
  SetTestEnv("OVTEST_UNSET", nullptr);
  SetTestEnv("OVTEST_SET", "val");
  // Names that are not message fields come from the environment. An unset one is an error even
  // inside an optional block.
  EXPECT_EQ(ExpandFileNameFormat("%OVTEST_SET%", m, "", feb), "val");
  struct Bad {
    const char* pattern;
    const char* message;
  } bad[] = {{"[%OVTEST_UNSET%]x", "Variable \"OVTEST_UNSET\" not found"},
             {"a[b[c]]", "Unexpected optional block start '[' (position: 4)"},
             {"a]", "Unexpected optional block end ']' (position: 2)"}};
  // Nested or unmatched brackets fail, and the error gives the 1-based position of the bracket.
  for (const auto& b : bad) {
    try {
      ExpandFileNameFormat(b.pattern, m, "", feb);
      ADD_FAILURE() << b.pattern;
    } catch (const EKrnError& e) {
      EXPECT_STREQ(e.what(), b.message);
    }
  }
}

TEST_F(LogFileFormat, FileNameOfAMessageAndItsFallback) {
  TDbLogMessage m;
  m.ComputerName = "WS:07";
  m.TimeStamp = At(2019, 11, 5, 8);
  TDateTime today = At(2020, 2, 14);
  // ":" becomes "_". The default pattern is dated by `today`, not by the message.
  EXPECT_EQ(LogFileNameOf(DefaultFileNameFormat, m, "", today), "[WS_07] 2020-02.log");
  // An empty expansion takes the fallback, dated by the message.
  m.ComputerName = "../../etc/x";
  // The message has no user name, so the expansion is empty. The name then falls back to the
  // default form, dated by the message's 2019-11, with "/" made "_".
  EXPECT_EQ(LogFileNameOf("[%USERNAME%]", m, "", today), "[.._.._etc_x] 2019-11.log");
  // Never a hidden file (the index does not read those), never a control character.
  m.ComputerName = ".ws08";
  // A leading "." would hide the file, so it becomes "_".
  EXPECT_EQ(LogFileNameOf("%COMPUTERNAME%.log", m, "", today), "_ws08.log");
  m.ComputerName = std::string("..W\0S\x1B", 6);
  // NUL and other control characters become "_". Both leading dots go in a bare name, but inside
  // brackets the dots stay.
  EXPECT_EQ(LogFileNameOf("%COMPUTERNAME%.log", m, "", today), "__W_S_.log");
  EXPECT_EQ(LogFileNameOf("[%USERNAME%]", m, "", today), "[..W_S_] 2019-11.log");
  // None of these names raised a dialog.
  EXPECT_TRUE(reports.empty());
}

TEST_F(LogFileFormat, APatternThatCannotBeExpandedFailsNamingItsFault) {
  SetTestEnv("OVTEST_UNSET", nullptr);
  SetTestEnv("OVTEST_SET", "desk");
  TDbLogMessage m;
  m.ComputerName = "WS07";
  const TDateTime today = At(2020, 2, 14);
  EXPECT_NO_THROW(CheckFileNameFormat(DefaultFileNameFormat));
  EXPECT_NO_THROW(CheckFileNameFormat("[%OVTEST_SET%] %COMPUTERNAME%.log"));
  const struct {
    const char* pattern;
    const char* message;
  } bad[] = {{"[%OVTEST_UNSET%] %YEAR%.log",
              "Error expanding Orvanta log filename format ([%OVTEST_UNSET%] %YEAR%.log): "
              "Variable \"OVTEST_UNSET\" not found"},
             {"a]",
              "Error expanding Orvanta log filename format (a]): Unexpected optional "
              "block end ']' (position: 2)"}};
  for (const auto& b : bad) {
    SCOPED_TRACE(b.pattern);
    // The check and the naming of a message must fail alike. The error wraps the pattern and names
    // the underlying fault.
    for (const auto& expand : std::initializer_list<std::function<void()>>{
             [&] { CheckFileNameFormat(b.pattern); },
             [&] { LogFileNameOf(b.pattern, m, "", today); }}) {
      try {
        expand();
        ADD_FAILURE() << "no error";
      } catch (const EKrnError& e) {
        EXPECT_STREQ(e.what(), b.message);
      }
    }
  }
  EXPECT_TRUE(reports.empty());
}
