/*
 * Tests TOvLogFilesConnection, the log kind that stores messages as lines in files of one folder.
 * It covers settings, activation, file naming, deleting old files, concurrent writers, failed
 * appends, refused pipes and links, leftover temporary files and UTF-16 files. The fixture
 * registers the log-files kind with a fake language dependency. Open builds a connection from
 * settings in memory storage and activates it unless told not to. Messages and Texts run
 * SelectMessages and read each row with ReadInto, so a test sees what a query gives in delivery
 * order.
 */
#include "logfiles/OvLogFilesConnection.h"

#include <gtest/gtest.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "core/KrnApp.h"
#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "logfiles/OvLogFileAppend.h"
#include "logfiles/OvLogFilesConnectionSettings.h"
#include "settings/KrnClasses.h"
#include "support/OsTestPlatform.h"
#include "support/TempDir.h"
#include "support/TestDoubles.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/RunInChild.h"
#endif

namespace {

// Whole hours only; minutes and seconds are zero.
TDateTime At(int y, int mo, int d, int h = 0) {
  return EncodeDate(y, mo, d) + EncodeTime(h, 0, 0, 0);
}

class LogFilesConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    // ISO settings fix the date texts in written lines. The kind is registered after the language
    // dependency is in the list.
    SetRegionalSettings(TFormatSettings::Iso());
    list.AddDependency("TKrnLangIntf", lang.get(), false);
    factory = RegisterLogFilesKind(list);
  }

  // A connection on folder with the given pattern and caption.
  std::unique_ptr<TOvLogFilesConnection> Open(const std::string& folder,
                                              const std::string& pattern = {},
                                              const std::string& caption = {},
                                              bool activate = true) {
    TIntf<ISettingsStorage> store(KrnNew<TMemStorage>());
    store->WriteString("LogFiles", "LogFilesRoot", folder);
    store->WriteString("LogFiles", "FnFormat", pattern);
    store->WriteString("LogFiles", "CaptionLabel", caption);
    // The factory builds from the storage's "LogFiles" keys. CheckedCast gives the concrete type,
    // so tests can reach CurrentFile and Index.
    std::unique_ptr<TOvLogFilesConnection> c(
        CheckedCast<TOvLogFilesConnection>(factory->CreateObjectFromStorage(*store).release()));
    // `activate` = false lets a test see activation errors itself.
    if (activate) c->Activate(true);
    return c;
  }
  // count messages of writer tag, numbered and padded, into folder's "shared.log".
  void WriteNumbered(const std::string& folder, const char* tag, int count) {
    // Each writer has its own connection to "shared.log".
    auto c = Open(folder, "shared.log");
    for (int i = 0; i < count; ++i) {
      TDbLogMessage m = Msg("WS", At(2020, 1, 1, 1), tag);
      // Every line carries its index N and a 200-character pad. The lines are long enough that an
      // interleaved or torn write would show up in ExpectWholeLinesOfTwoWriters.
      m.Parameters = "N=" + std::to_string(i) + "\r\nPad=" + std::string(200, 'x');
      c->InsertMessage(m);
    }
  }
  static TDbLogMessage Msg(const char* computer, TDateTime t, const char* text) {
    TDbLogMessage m;
    m.ComputerName = computer;
    m.TimeStamp = t;
    m.Text = text;
    // Function 20 is written as OP=APPSTART.
    m.FunctionID = 20;
    return m;
  }

  // The messages of a query without filters, as "computer/text" in delivery order.
  static std::vector<std::string> Messages(TOvLogFilesConnection& c) {
    std::vector<std::string> out;
    // The rows are capped at 100; every test here stays below that.
    TIntf<IV3DbDataSet> rs = c.SelectMessages(nullptr, 100);
    for (; !rs->Eof(); rs->Next()) {
      TDbLogMessage m;
      rs->ReadInto(&m);
      out.push_back(m.ComputerName.str() + "/" + m.Text.str());
    }
    return out;
  }
  // The texts of the messages that a query with filters gives, in delivery order.
  static std::vector<std::string> Texts(TOvLogFilesConnection& c, const TDbSelectFilters& filters) {
    std::vector<std::string> texts;
    TIntf<IV3DbDataSet> rs = c.SelectMessages(&filters, 100);
    for (; !rs->Eof(); rs->Next()) {
      TDbLogMessage m;
      rs->ReadInto(&m);
      texts.push_back(m.Text.str());
    }
    return texts;
  }
  std::string WriteError(const std::string& file) const {
    // The fixed start of a write error. The system's reason follows it.
    return "Unexpected error: unable to write to log file:\r\n" + (dir / file) + "\r\n\r\n";
  }

  // `lang` is declared first, so it is destroyed last, after the list that holds a pointer to it.
  std::unique_ptr<TFakeLang> lang = std::make_unique<TFakeLang>();
  TSettingsObjectFactoryList list{"test"};
  TSettingsObjectFactory* factory = nullptr;
  TempDir dir;
};

}  // namespace

TEST_F(LogFilesConnection, SettingsRecordSectionKeysAndSummary) {
  // The defaults are an empty root, rescanning on, and a summary with an empty root.
  auto s = factory->CreateSettings();
  auto* rec = dynamic_cast<TOvLogFilesConnectionSettings*>(s.get());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->LogFilesRoot, "");
  EXPECT_TRUE(rec->AutoRescanFiles);
  EXPECT_EQ(rec->GetSummary(), "Log root: ");
  rec->LogFilesRoot = "/data/logs";
  rec->FnFormat = "[%COMPUTERNAME%] %YEAR%.log";
  rec->CaptionLabel = "Front";
  rec->AutoRescanFiles = false;
  TIntf<ISettingsStorage> store(KrnNew<TMemStorage>());
  rec->SaveToStorage(*store);
  // A false flag is stored as "0".
  EXPECT_EQ(store->ReadString("LogFiles", "AutoRescanFiles", ""), "0");
  auto back = factory->CreateSettings();
  back->LoadFromStorage(*store);
  auto* b = dynamic_cast<TOvLogFilesConnectionSettings*>(back.get());
  EXPECT_EQ(b->LogFilesRoot, "/data/logs");
  EXPECT_EQ(b->FnFormat, "[%COMPUTERNAME%] %YEAR%.log");
  EXPECT_EQ(b->CaptionLabel, "Front");
  EXPECT_FALSE(b->AutoRescanFiles);
  EXPECT_EQ(b->GetSummary(), "Log root: /data/logs");
}

TEST_F(LogFilesConnection, ActivationAndInactiveFailures) {
  auto none = Open("", {}, {}, false);
  // An empty path and a missing folder fail activation with distinct texts.
  EXPECT_EQ(ErrorOf([&] { none->Activate(true); }), "Logs path is not set");
  auto missing = Open(dir / "missing", {}, {}, false);
  EXPECT_EQ(ErrorOf([&] { missing->Activate(true); }),
            "Logs path does not exist: " + (dir / "missing"));
  EXPECT_FALSE(missing->IsConnected());
  // While inactive, insert, select and delete all fail with the same text.
  EXPECT_EQ(ErrorOf([&] { missing->InsertMessage(TDbLogMessage()); }),
            "Log files connection is not active");
  EXPECT_EQ(ErrorOf([&] { missing->SelectMessages(nullptr, 10); }),
            "Log files connection is not active");
  EXPECT_EQ(ErrorOf([&] { missing->DeleteMessages(0, 0); }), "Log files connection is not active");
  auto ok = Open(dir.str());
  EXPECT_TRUE(ok->IsConnected());
  EXPECT_FALSE(ok->UsesPatientLink());
  EXPECT_TRUE(ok->GetInterface<IV3DbLogConnection>());
}

TEST_F(LogFilesConnection, InsertCreatesOneFilePerComputerWithAHeader) {
  auto c = Open(dir.str(), "\\[%COMPUTERNAME%\\] test.log");
  c->InsertMessage(Msg("WS07", At(2020, 2, 3, 10), "one"));
  c->InsertMessage(Msg("WS08", At(2020, 2, 3, 11), "two"));
  c->InsertMessage(Msg("WS07", At(2020, 2, 3, 12), "three"));
  // Each computer gets a file of its own, and each file starts with its header line.
  std::string ws07 = dir.Read("[WS07] test.log");
  EXPECT_EQ(ws07.rfind("Log file created: ", 0), 0u);
  // Three line ends: the header and WS07's two messages, the first and third.
  EXPECT_EQ(std::count(ws07.begin(), ws07.end(), '\n'), 3);
  EXPECT_NE(
      ws07.find("\r\nTS=2020-02-03 12:00:00\tCN=WS07\tPI=0\tOP=APPSTART\tSRC=0\tTX=three\r\n"),
      std::string::npos);
  EXPECT_EQ(dir.Read("[WS08] test.log").rfind("Log file created: ", 0), 0u);
  // CurrentFile is the file of the last insert.
  EXPECT_EQ(c->CurrentFile(), dir / "[WS07] test.log");
}

TEST_F(LogFilesConnection, APatternWithAnUnknownVariableWritesNothingAndStillReads) {
  SetTestEnv("OVTEST_UNSET", nullptr);
  dir.Write("[WS01] 2020-02.log",
            "Log file created: 2020-02-01\r\nTS=2020-02-01 10:00:00\tCN=WS01"
            "\tPI=1\tOP=APPSTART\tSRC=0\tTX=old\r\n");
  // An unset variable makes the pattern fail. The existing file stays readable.
  auto c = Open(dir.str(), "%OVTEST_UNSET% %COMPUTERNAME%.log");
  const std::string expected =
      "Error expanding Orvanta log filename format (%OVTEST_UNSET% %COMPUTERNAME%.log): "
      "Variable \"OVTEST_UNSET\" not found";
  EXPECT_EQ(ErrorOf([&] { c->CheckFileNameFormat(); }), expected);
  for (const char* text : {"one", "two"})
    EXPECT_EQ(ErrorOf([&] { c->InsertMessage(Msg("WS07", At(2020, 2, 3), text)); }), expected);
  // Neither failed insert created a file; only the file written before the connection remains.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  EXPECT_EQ(Messages(*c), std::vector<std::string>{"WS01/old"});
  // Once the variable is set, the same connection writes under the name it gives.
  SetTestEnv("OVTEST_UNSET", "desk");
  // The pattern is expanded again on each insert, so setting the variable is enough.
  c->InsertMessage(Msg("WS07", At(2020, 2, 3), "three"));
  SetTestEnv("OVTEST_UNSET", nullptr);
  EXPECT_TRUE(std::filesystem::exists(dir / "desk WS07.log"));
}

TEST_F(LogFilesConnection, CaptionIsMadeFileNameSafe) {
  // The caption's "/" is made "_" in the name.
  auto c = Open(dir.str(), {}, "Front/desk");
  c->InsertMessage(Msg("WS07", At(2020, 2, 3), "x"));
  int y, m, d;
  // The default pattern is dated by the current month, not by the message's 2020-02.
  DecodeDate(Now(), y, m, d);
  EXPECT_TRUE(std::filesystem::exists(dir / Format("[WS07-Front_desk] %d-%0.2d.log", {y, m})));
}

#ifndef _WIN32
// Linux only: Windows deletes a watched folder only once its watch is closed.
TEST_F(LogFilesConnection, FolderDeletedAfterActivation) {
  std::string folder = dir / "logs";
  std::filesystem::create_directory(folder);
  auto c = Open(folder, "\\[%COMPUTERNAME%\\].log");
  c->InsertMessage(Msg("A", At(2020, 1, 1), "1"));
  // The folder is gone, but the connection still holds it as its folder.
  std::filesystem::remove_all(folder);
  // Same file as before: the folder is not checked again and the write fails.
  std::string err = ErrorOf([&] { c->InsertMessage(Msg("A", At(2020, 1, 1), "2")); });
  // The file name is unchanged, so the write goes straight to the missing file and fails.
  EXPECT_EQ(err, "Unexpected error: unable to write to log file:\r\n" + folder +
                     "/[A].log\r\n\r\nFile was not found.");
  // Another file: the folder is made again.
  c->InsertMessage(Msg("B", At(2020, 1, 1), "3"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/[B].log"));
}
#endif

TEST_F(LogFilesConnection, WriteErrorNamesTheFileAndTheSystemText) {
  auto c = Open(dir.str(), "\\[%COMPUTERNAME%\\].log");
  // A folder with the file's name makes the open fail. The system's reason ends the message.
  std::filesystem::create_directory(dir.path() / "[D].log");
  EXPECT_EQ(ErrorOf([&] { c->InsertMessage(Msg("D", At(2020, 1, 1), "x")); }),
            "Unexpected error: unable to write to log file:\r\n" + (dir / "[D].log") +
                "\r\n\r\nFile access denied.");
}

TEST_F(LogFilesConnection, DeleteMessagesRemovesWholeFilesEndingBeforeStart) {
  dir.Write("jan.log", "Log file created: x\r\nTS=2020-01-05\tTX=a\r\nTS=2020-01-31\tTX=b\r\n");
  dir.Write("feb.log", "Log file created: x\r\nTS=2020-02-01\tTX=c\r\nTS=2020-02-20\tTX=d\r\n");
  dir.Write("nolast.log", "Log file created: x\r\n");
  auto c = Open(dir.str());
  // jan.log's last message is 31 January, before 10 February, so the file goes. feb.log ends 20
  // February and stays. nolast.log has no message, hence no end date, and stays. The index keeps 2
  // files.
  c->DeleteMessages(At(2020, 2, 10), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "jan.log"));
  EXPECT_TRUE(std::filesystem::exists(dir / "feb.log"));
  EXPECT_TRUE(std::filesystem::exists(dir / "nolast.log"));
  EXPECT_EQ(c->Index().Count(), 2);
}

// One header first, then every line of both writers whole and once.
void ExpectWholeLinesOfTwoWriters(const std::string& all, int perWriter) {
  EXPECT_EQ(all.rfind("Log file created: ", 0), 0u);  // no writer's line before the header
  size_t pos = 0, headers = 0, lines = 0;
  std::set<std::string> seen;
  while (pos < all.size()) {
    size_t end = all.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    std::string line = all.substr(pos, end - pos);
    pos = end + 2;
    if (line.rfind("Log file created: ", 0) == 0) {
      ++headers;
      continue;
    }
    ++lines;
    ASSERT_EQ(line.rfind("TS=2020-01-01 01:00:00\tCN=WS\t", 0), 0u) << line;
    ASSERT_NE(line.find("\tPad=" + std::string(200, 'x')), std::string::npos) << line;
    size_t tx = line.find("TX=") + 3;
    size_t n = line.find("\tN=") + 3;
    seen.insert(line.substr(tx, line.find('\t', tx) - tx) + "/" +
                line.substr(n, line.find('\t', n) - n));
  }
  EXPECT_EQ(headers, 1u);
  EXPECT_EQ(lines, 2u * static_cast<size_t>(perWriter));
  EXPECT_EQ(seen.size(), 2u * static_cast<size_t>(perWriter));
}

// Two connections of one program on two threads, each opening the file for every line.
TEST_F(LogFilesConnection, ConcurrentWritersOnThreadsNeverTearOrLoseALine) {
  constexpr int kPerWriter = 500;
  // Both threads write at once through separate connections.
  std::thread other([&] { WriteNumbered(dir.str(), "other", kPerWriter); });
  WriteNumbered(dir.str(), "main", kPerWriter);
  other.join();
  ExpectWholeLinesOfTwoWriters(dir.Read("shared.log"), kPerWriter);
}

#ifndef _WIN32
// Linux only: a second writer process (fork).
TEST_F(LogFilesConnection, ConcurrentWritersNeverTearOrLoseALine) {
  constexpr int kPerWriter = 2000;
  auto writer = [&](const char* tag) { WriteNumbered(dir.str(), tag, kPerWriter); };
  // A second process shares no locks or state with this one inside the program. Only the file is
  // shared.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      writer("child");
    } catch (...) {
      // _exit skips atexit handlers and static destructors, so the child cannot run the test
      // framework's teardown.
      _exit(1);
    }
    _exit(0);
  }
  writer("parent");
  int status = 0;
  waitpid(child, &status, 0);
  // The child must have written all its lines without an exception.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  ExpectWholeLinesOfTwoWriters(dir.Read("shared.log"), kPerWriter);
}
#endif

#ifndef _WIN32
// Linux only: a full disk as a file-size limit (RLIMIT_FSIZE) in a child process.
TEST_F(LogFilesConnection, AFailedAppendLeavesTheFileWholeAndTheNextAppendReadsBack) {
  auto c = Open(dir.str(), "\\[%COMPUTERNAME%\\].log");
  c->InsertMessage(Msg("A", At(2020, 1, 1, 1), "first"));
  const std::string before = dir.Read("[A].log");
  // A full disk, as a file-size limit just above the file's size.
  ChildResult r = RunInChild([&] {
    // With SIGXFSZ ignored, exceeding the limit makes the write fail with an error instead of
    // ending the child.
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit is 20 bytes above the file's size. A line with 500 characters of text cannot fit.
    rlimit limit{before.size() + 20, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    c->InsertMessage(Msg("A", At(2020, 1, 1, 2), std::string(500, 'x').c_str()));
    return std::string("written");
  });
  EXPECT_EQ(r.report,
            "exception: " + WriteError("[A].log") + "Error writing file. Disk is probably full");
  // The failed append left no partial line behind.
  EXPECT_EQ(dir.Read("[A].log"), before);
  c->InsertMessage(Msg("A", At(2020, 1, 1, 3), "after"));
  // The next append lands on a whole file, and both messages read back.
  EXPECT_EQ(Messages(*c), (std::vector<std::string>{"A/first", "A/after"}));
}
#endif

TEST_F(LogFilesConnection, AppendsAfterALineThatAnotherWriterLeftUnendedStartAFreshLine) {
  // The last line has no CR LF, as a writer that stopped midway would leave it.
  dir.Write("[A].log", "Log file created: 2020-01-01\r\nTS=2020-01-01 01:00:00\tCN=A\tTX=torn");
  auto c = Open(dir.str(), "\\[%COMPUTERNAME%\\].log");
  TDbLogMessage m = Msg("A", At(2020, 1, 1, 2), "next");
  c->InsertMessage(m);
  TIntf<IV3DbDataSet> rs = c->SelectMessages(nullptr, 100);
  std::vector<TDbLogMessage> back;
  for (; !rs->Eof(); rs->Next()) rs->ReadInto(&back.emplace_back());
  // "next" begins a line of its own instead of joining "torn". Both are read.
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].Text, "torn");
  EXPECT_EQ(back[1].Text, "next");
  EXPECT_EQ(back[1].TimeStamp, At(2020, 1, 1, 2));
}

#ifndef _WIN32
// Linux only: a named pipe in the log folder (mkfifo).
TEST_F(LogFilesConnection, PipesAndDevicesNamedLikeALogFileAreRefused) {
  ASSERT_EQ(mkfifo((dir / "[P].log").c_str(), 0644), 0);
  auto c = Open(dir.str(), "\\[%COMPUTERNAME%\\].log");
  // Nobody reads the pipe: opening it to write would wait for ever.
  ChildResult r = RunInChild(
      [&] {
        c->InsertMessage(Msg("P", At(2020, 1, 1), "x"));
        return std::string("written");
      },
      20);
  EXPECT_TRUE(r.finished) << "the write waited on the pipe";
  // The writer refuses anything that is not a regular file.
  EXPECT_EQ(r.report, "exception: " + WriteError("[P].log") + "Not a regular file.");
  // A reader on the pipe makes no difference.
  int reader = open((dir / "[P].log").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(ErrorOf([&] { c->InsertMessage(Msg("P", At(2020, 1, 1), "x")); }),
            WriteError("[P].log") + "Not a regular file.");
  close(reader);
  // Queries skip the pipe, so nothing is read.
  EXPECT_EQ(Messages(*c), std::vector<std::string>{});
}
#endif

TEST_F(LogFilesConnection, MessagesLandInFilesThatQueriesRead) {
  auto c = Open(dir.str(), "%COMPUTERNAME%.log");
  // A leading dot and a NUL are made "_" in the file names. Queries still read those files, and
  // the messages keep their original computer names.
  c->InsertMessage(Msg(".ws08", At(2020, 1, 1), "hidden?"));
  TDbLogMessage nul = Msg("", At(2020, 1, 1), "nul");
  nul.ComputerName = std::string("W\0X", 3);
  c->InsertMessage(nul);
  EXPECT_TRUE(std::filesystem::exists(dir / "W_X.log"));
  EXPECT_TRUE(std::filesystem::exists(dir / "_ws08.log"));
  std::vector<std::string> got = Messages(*c);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{".ws08/hidden?", std::string("W\0X/nul", 7)}));
}

TEST_F(LogFilesConnection, ComputerQueriesFindTheFilesTheWriterNamed) {
  auto c = Open(dir.str());
  // These names become file stations by sanitizing. "WS/01" and "WS_01" share the file "[WS_01]",
  // and "WS02] [WS03" makes a file whose name starts "[WS02] [WS03]".
  for (const char* computer : {"WS/01", "WS_01", "WS02] [WS03", "WS02",
                               "WS\x01"
                               "04"})
    c->InsertMessage(Msg(computer, At(2020, 1, 1), computer));
  struct Case {
    const char* computer;
    std::vector<std::string> texts;
  } cases[] = {
      // In "[WS_01] ..." and "[WS02] [WS03] ...": the messages name their computer.
      {"WS/01", {"WS/01"}},
      {"ws/01", {"WS/01"}},
      {"WS02] [WS03", {"WS02] [WS03"}},
      {"WS\x01"
       "04",
       {"WS\x01"
        "04"}},
      // A file whose station is the computer is read whole, as ever.
      {"WS_01", {"WS/01", "WS_01"}},
      {"WS02", {"WS02", "WS02] [WS03"}},
      {"WS03", {}},
  };
  // A filter matches messages by their own computer name, in any case. A file whose station is the
  // filtered name is read whole, so "WS_01" finds both messages of its file. No file or message is
  // named WS03.
  for (const auto& cs : cases) {
    TDbSelectFilters f;
    f.AddNew<TComputerNameFilter>(cs.computer);
    std::vector<std::string> texts = Texts(*c, f);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, cs.texts) << cs.computer;
  }
}

TEST_F(LogFilesConnection, PatientAndImageQueriesFindIdentifiersWithColons) {
  auto c = Open(dir.str());
  TDbLogMessage deleted = Msg("WS", At(2020, 1, 1), "deleted");
  deleted.FunctionID = 6;
  deleted.ClinicID = 3;
  // The patient ID contains ":", which is written escaped in ID1.
  deleted.PatID = ExpandPatientID("4711:901");
  c->InsertMessage(deleted);
  TDbLogMessage image = Msg("WS", At(2020, 1, 1), "image");
  image.ClinicID = 3;
  image.PatID = ExpandPatientID("4711");
  image.ImgID = ExpandImageID("901");
  c->InsertMessage(image);
  struct Case {
    std::function<void(TDbSelectFilters&)> add;
    std::vector<std::string> texts;
  } cases[] = {
      {[](auto& f) { f.template AddNew<TPatientSelectFilter>(3, "4711:901"); }, {"deleted"}},
      {[](auto& f) { f.template AddNew<TPatientSelectFilter>(3, "4711"); }, {"image"}},
      {[](auto& f) { f.template AddNew<TImageSelectFilter>("", "901"); }, {"image"}},
  };
  // "4711:901" finds only the deleted patient, not patient 4711 with image 901. Plain "4711" finds
  // only the image.
  for (auto& cs : cases) {
    TDbSelectFilters f;
    cs.add(f);
    EXPECT_EQ(Texts(*c, f), cs.texts);
  }
}

#ifndef _WIN32
// Linux only: symbolic links (Windows links need a privilege) and mkstemp's names.
TEST_F(LogFilesConnection, TheWriterFollowsNoSymbolicLinksAndReadersDo) {
  // Links named like log files: to a file elsewhere, to a missing file, to themselves.
  TempDir elsewhere;
  const std::string target = elsewhere.Write("passwd", "precious\n");
  // Three links: to a file elsewhere, to a missing target, and to itself.
  std::filesystem::create_symlink(target, dir.path() / "[A].log");
  std::filesystem::create_symlink(elsewhere / "created", dir.path() / "[B].log");
  std::filesystem::create_symlink("[C].log", dir.path() / "[C].log");
  auto c = Open(dir.str(), "\\[%COMPUTERNAME%\\].log");
  for (const std::string computer : {"A", "B", "C"})
    EXPECT_EQ(ErrorOf([&] { c->InsertMessage(Msg(computer.c_str(), At(2020, 1, 1), "x")); }),
              WriteError("[" + computer + "].log") + SSymbolicLink);
  // The writer refused all three. The target's content is unchanged, and no file was created
  // through the dangling link.
  EXPECT_EQ(elsewhere.Read("passwd"), "precious\n");
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "created"));
  // No temporary file left either: the three links alone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
  // Reading follows a link to a log file kept elsewhere.
  elsewhere.Write("real.log", "Log file created: 2020-01-01\r\nTS=2020-01-01\tCN=R\tTX=read\r\n");
  // Reading follows a link, unlike writing.
  std::filesystem::create_symlink(elsewhere / "real.log", dir.path() / "[R].log");
  EXPECT_EQ(Messages(*c), (std::vector<std::string>{"R/read"}));
}

TEST_F(LogFilesConnection, AWriterRemovesTheTemporaryFilesThatKilledWritersLeft) {
  // Made as the creation of a log file makes them; a writer killed before it published its
  // file left the first, another one still at work has the second.
  auto temporary = [&](const std::string& name, std::chrono::minutes age) {
    // Named as the creation of a log file names its temporaries: the log file's name, ".new-",
    // then mkstemp's six characters.
    std::string path = dir / (name + ".new-XXXXXX");
    const int fd = mkstemp(path.data());
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, "Log file created: x\r\nTX=never published\r\n", 42), 42);
    close(fd);
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age);
    return std::filesystem::path(path).filename().string();
  };
  // Six minutes old: old enough to be removed.
  const std::string stale = temporary("[WS07] 2020-01.log", std::chrono::minutes(6));
  // One minute old: possibly still in use by a writer, so it is kept.
  const std::string fresh = temporary("[WS08] 2020-01.log", std::chrono::minutes(1));
  // Not a log file's name, so it is kept at any age.
  const std::string notOurs = temporary("notes.txt", std::chrono::minutes(60));
  // Its suffix is not mkstemp's, so it is kept although old.
  dir.Write("[WS09] 2020-01.log.new-1", "not mkstemp's");
  std::filesystem::last_write_time(
      dir / "[WS09] 2020-01.log.new-1",
      std::filesystem::file_time_type::clock::now() - std::chrono::minutes(60));
  auto c = Open(dir.str(), "\\[%COMPUTERNAME%\\].log");
  c->InsertMessage(Msg("WS10", At(2020, 1, 1), "x"));
  std::vector<std::string> names;
  for (const auto& e : Os::ListFiles(dir.str())) names.push_back(e.Name);
  std::sort(names.begin(), names.end());
  // Of the four, only the stale log temporary is gone, and WS10's new file is added.
  EXPECT_EQ(names,
            (std::vector<std::string>{fresh, "[WS09] 2020-01.log.new-1", "[WS10].log", notOurs}));
}
#endif

TEST_F(LogFilesConnection, AFileReSavedAsUtf16GetsItsLinesInUtf16) {
  const std::string lines =
      "Log file created: 2020-01-01\r\nTS=2020-01-01 01:00:00\tCN=U\tTX=old\r\n";
  // Each file has a byte-order mark in one round and no mark in the other.
  for (const std::string mark : {"\xFF\xFE", ""}) {
    SCOPED_TRACE(mark.size());
    dir.Write("[U].log", mark + Utf8ToUtf16Bytes(lines, false));
    auto c = Open(dir.str(), "\\[%COMPUTERNAME%\\].log");
    c->InsertMessage(Msg("U", At(2020, 1, 1, 2), "new \xC3\xA9"));
    const std::string file = dir.Read("[U].log");
    // The mark, when present, stays at the front.
    EXPECT_EQ(file.substr(0, mark.size()), mark);
    // The new line is appended in UTF-16 like the old ones. The non-ASCII text survives.
    EXPECT_EQ(
        Utf16BytesToUtf8(std::string_view(file).substr(mark.size()), false),
        lines + "TS=2020-01-01 02:00:00\tCN=U\tPI=0\tOP=APPSTART\tSRC=0\tTX=new \xC3\xA9\r\n");
    // Queries decode both lines of the UTF-16 file.
    EXPECT_EQ(Messages(*c), (std::vector<std::string>{"U/old", "U/new \xC3\xA9"}));
  }
}
