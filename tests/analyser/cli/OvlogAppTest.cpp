/*
 * Runs the ovlog program through Ovlog, with arguments and optional standard input, and checks its
 * status, standard output and standard error. The tests cover index, write, query, stats and
 * export. Usage mistakes end with status 2. Failures end with status 1 and their message on the
 * last line of standard error. A query leaves the configuration files as they were. Each test
 * works in its own TempDir, either on text log files it writes or on JSON messages it stores with
 * write and reads back with query.
 */
#include "support/OvlogRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "support/OvlogChecks.h"
#include "support/TempDir.h"

TEST(Ovlog, IndexListsEveryFileWithStationAndRange) {
  TempDir dir;
  dir.Write("[WS07] 2020-02.log",
            "Log file created: 2020-02-01 08:00:00\r\nTS=2020-02-01 09:00:00\tOP=APPSTART\r\n"
            "TS=2020-02-03 17:30:00\tOP=APPSTOP\r\n");
  // Written on Windows: Windows-1252 text, CR LF, a legacy line.
  dir.Write(
      "old.log",
      "Log file created: 2019-12-01\r\n2019-12-01 10:00:00\t6.5\tAdded patient: DentistID: 1, "
      "PatientID: 7 (M\xFCller)\r\n");
  // Each line holds the file name, the station taken from the bracketed name (empty for old.log),
  // then further fields and the first and last time stamps found.
  Outcome r = Ovlog({"index", "--folder", dir.str()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::vector<std::string> got;
  for (std::string l; std::getline(lines, l);) got.push_back(l);
  // Sorted, so the test does not rest on the order in which index lists the files.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{
                     "[WS07] 2020-02.log\tWS07\t1\t2020-02-01 09:00:00\t2020-02-03 17:30:00",
                     "old.log\t\t1\t2019-12-01 10:00:00\t2019-12-01 10:00:00"}));
}

TEST(Ovlog, WriteThenQueryRawReadsTheSameMessagesBack) {
  TempDir dir;
  const std::string in =
      "{\"FunctionID\":7,\"ClinicID\":12,\"PatID\":\"4711\",\"ImgID\":\"55\",\"Text\":\"Added "
      "image\","
      "\"UserName\":\"M\xC3\xBCller\",\"ComputerName\":\"WS07\",\"TimeStamp\":43864.5,\"ProcID\":"
      "4294967295,"
      "\"LogResult\":2,\"Parameters\":\"a=1\\r\\nb=2\"}\n"
      "\n"
      "{\"Text\":\"tab\\there\",\"ComputerName\":\"WS07\",\"TimeStamp\":43864.75}\n";
  // Two messages go in: the blank line between them is skipped, and the pattern names the file
  // after the message's ComputerName.
  Outcome w = Ovlog({"write", "--folder", dir.str(), "--pattern", "\\[%COMPUTERNAME%\\].log"}, in);
  ASSERT_EQ(w.status, 0) << w.err;
  EXPECT_EQ(w.out, "");
  Outcome q = Ovlog({"query", "--folder", dir.str(), "--raw", "--format", "json"});
  ASSERT_EQ(q.status, 0) << q.err;
  // --raw JSON prints every field, with missing ones as 0 or empty. PatID and ImgID come back
  // right-aligned with leading spaces. The \t in Text comes back as a space, while the \r\n in
  // Parameters is kept.
  EXPECT_EQ(
      q.out,
      "{\"LogID\":0,\"FunctionID\":7,\"ClinicID\":12,\"PatID\":\"                          4711\","
      "\"PatLink\":\"\",\"ImgID\":\"                  55\",\"ImgVNum\":0,\"Text\":\"Added image\","
      "\"Parameters\":\"a=1\\r\\nb=2\",\"LogResult\":2,\"ErrorText\":\"\",\"Version\":\"\","
      "\"Source\":0,"
      "\"UserName\":\"M\xC3\xBCller\",\"LinkUser\":\"\",\"ComputerName\":\"WS07\",\"ClientName\":"
      "\"\","
      "\"TimeStamp\":43864.5,\"ProcID\":4294967295,\"LocationName\":\"\"}\n"
      "{\"LogID\":0,\"FunctionID\":0,\"ClinicID\":0,\"PatID\":\"\",\"PatLink\":\"\",\"ImgID\":\"\","
      "\"ImgVNum\":0,\"Text\":\"tab here\",\"Parameters\":\"\",\"LogResult\":0,\"ErrorText\":\"\","
      "\"Version\":\"\",\"Source\":0,\"UserName\":\"\",\"LinkUser\":\"\",\"ComputerName\":\"WS07\","
      "\"ClientName\":\"\",\"TimeStamp\":43864.75,\"ProcID\":0,\"LocationName\":\"\"}\n");
  Outcome capped =
      Ovlog({"query", "--folder", dir.str(), "--raw", "--format", "json", "--max", "1"});
  // --max 1 caps the rows at one.
  EXPECT_EQ(std::count(capped.out.begin(), capped.out.end(), '\n'), 1);
  Outcome ranged = Ovlog(
      {"query", "--folder", dir.str(), "--raw", "--format", "json", "--from", "2020-02-03 12:00"});
  EXPECT_EQ(std::count(ranged.out.begin(), ranged.out.end(), '\n'),
            2);  // no range known: files are read
  // The later bound drops the first message and keeps the second, so once a file is read, --from
  // filters message by message.
  Outcome later = Ovlog(
      {"query", "--folder", dir.str(), "--raw", "--format", "json", "--from", "2020-02-03 13:00"});
  EXPECT_EQ(later.out.find("Added image"), std::string::npos);
  EXPECT_NE(later.out.find("tab here"), std::string::npos);
}

TEST(Ovlog, FailuresEndWithTheMessageAndUsageErrorsWithStatus2) {
  TempDir dir;
  Outcome missing = Ovlog({"query", "--folder", dir / "nope", "--raw", "--format", "json"});
  // A folder that does not exist is a failure (status 1), not a usage mistake.
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(LastLine(missing.err), "Logs path does not exist: " + (dir / "nope"));

  Outcome bad = Ovlog({"write", "--folder", dir.str()}, "{not json}\n");
  EXPECT_EQ(bad.status, 1);
  // The line number counts input lines, and the message count tells the user what was already
  // stored.
  EXPECT_EQ(LastLine(bad.err),
            "line 1: invalid JSON message: {not json}; 0 messages were stored before it");

  for (auto args :
       std::vector<std::vector<std::string>>{{},
                                             {"frobnicate"},
                                             {"index"},
                                             {"query", "--folder"},
                                             {"index", "--folder", "x", "--bogus", "1"}}) {
    // No command, an unknown command, index without a source, --folder without a value, and an
    // unknown option are each a usage error.
    EXPECT_EQ(Ovlog(args).status, 2);
  }
  // --help is not a mistake: it ends with status 0.
  EXPECT_EQ(Ovlog({"--help"}).status, 0);
}

TEST(Ovlog, StatsFollowAndImageMistakesAreNamedBeforeAnythingIsLoaded) {
  TempDir dir;
  const std::string missing = dir / "nope";  // loading would fail otherwise
  struct Case {
    std::vector<std::string> args;
    std::string first;
  } cases[] = {
      {{"stats", "--folder", missing},
       "ovlog: stats needs --by KEY[,KEY]: function, user, "
       "computer, client, day, hour, result"},
      {{"stats", "--folder", missing, "--by", "user,weekday"},
       "ovlog: unknown key: weekday (keys: function, user, computer, client, day, hour, result)"},
      {{"stats", "--folder", missing, "--by", "day,day"}, "ovlog: key given twice: day"},
      {{"stats", "--folder", missing, "--by", "day", "--sort", "lcUserName"},
       "ovlog: stats sorts by count only: --sort count[:asc|:desc]"},
      {{"stats", "--folder", missing, "--by", "day", "--columns", "lcText"},
       "ovlog: unknown option: --columns"},
      {{"query", "--folder", missing, "--follow", "--raw"},
       "ovlog: --follow prints the rows as the window shows them: not with --raw"},
      {{"query", "--folder", missing, "--image", "4711:"}, "ovlog: --image needs [PATIENT:]IMAGE"},
      // An empty patient identifier is a mistake on every kind, not a query for nothing.
      {{"query", "--folder", missing, "--patient", "1:"}, "ovlog: --patient needs CLINIC:ID"},
      {{"export", "--folder", missing, "--patient", "1:   ", "--into", missing},
       "ovlog: --patient needs CLINIC:ID"},
  };
  for (const auto& c : cases) {
    Outcome o = Ovlog(c.args);
    EXPECT_EQ(o.status, 2) << c.first;
    // Only the first line of standard error is compared; whatever follows it is not checked.
    EXPECT_EQ(o.err.substr(0, o.err.find('\n')), c.first);
  }
}

TEST(Ovlog, VerboseShowsDiagnosticLines) {
  TempDir dir;
  // An empty folder still indexes with status 0; --verbose adds diagnostic lines to standard
  // error.
  Outcome r = Ovlog({"index", "--folder", dir.str(), "--verbose"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("DbVersion: \n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Scanning log files\n"), std::string::npos) << r.err;
}

TEST(Ovlog, ExportPrintsTheNewFolderAndCellsKeepToOneLine) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "in");
  dir.Write("in/a.log",
            "Log file created: x\r\nTS=2020-02-01 09:00:00\tCN=WS07\tOP=APPSTART\ta=1\tb=2\r\n"
            "TS=2020-02-01 10:00:00\tCN=WS08\tOP=APPSTOP\r\n");
  Outcome tsv =
      Ovlog({"query", "--folder", dir / "in", "--format", "tsv", "--columns", "lcParameters"});
  // With --columns, only that column is printed under its header. The parameters of one message
  // share one cell, joined by a space, and the second message has none.
  EXPECT_EQ(tsv.out, "Parameters\na=1 b=2\n\n");  // CR LF between parameters: one blank

  // Relative paths "in" and "out" resolve inside dir, so the test can check that export prints the
  // absolute path anyway.
  std::filesystem::current_path(dir.path());
  Outcome e = Ovlog({"export", "--folder", "in", "--into", "out"});
  ASSERT_EQ(e.status, 0) << e.err;
  // Drops the newline that ends the printed path.
  std::string folder = e.out.substr(0, e.out.size() - 1);
  EXPECT_EQ(folder.rfind(dir / "out/OvLogs_", 0), 0u) << folder;  // the full path
  std::vector<std::string> files;
  for (const auto& f : std::filesystem::directory_iterator(folder))
    files.push_back(f.path().filename().string());
  std::sort(files.begin(), files.end());
  // Two files come out, one of them named after WS07.
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].rfind("[WS07] ", 0), 0u);
  Outcome back = Ovlog(
      {"query", "--folder", folder, "--format", "tsv", "--columns", "lcComputerName,lcParameters"});
  // Reading the export back gives the same cells as the source folder.
  EXPECT_EQ(back.out, "Computer\tParameters\nWS07\ta=1 b=2\nWS08\t\n");
  // Leaves dir before it is removed, so the process does not keep a working folder that no longer
  // exists.
  std::filesystem::current_path("/");
}

TEST(Ovlog, ConfigurationMistakesAreNamedBeforeAnythingIsLoaded) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string lastLine;
  };
  for (const Case& k : {
           Case{{"query", "--db-config", dir / "nope.ini", "--type", "Ov3Firebird"},
                "Database configuration file not found: " + (dir / "nope.ini")},
           Case{{"write", "--db-config", dir / "nope.ini", "--type", "Ov3Firebird"},
                "Database configuration file not found: " + (dir / "nope.ini")},
           Case{{"query", "--config", dir / "nope"},
                "Configuration folder not found: " + (dir / "nope")},
       }) {
    SCOPED_TRACE(k.args[1] + " " + k.args.back());
    Outcome r = Ovlog(k.args);
    EXPECT_EQ(r.status, 1);
    // The whole of standard error is the one message: no usage text, and nothing loaded first.
    EXPECT_EQ(r.err, k.lastLine + "\n");
  }
}

TEST(Ovlog, AQueryOnTheAnalysersFolderNeverWritesItsFiles) {
  TempDir dir;
  // No kind chosen yet, and the suite's registration at hand: only the window's first start
  // may propose the suite's database.
  std::filesystem::create_directories(dir.path() / "cfg");
  std::filesystem::create_directories(dir.path() / "suite/server/Config");
  dir.Write("suite/Orvanta.exe", "");
  dir.Write("suite/Orvanta.ini", "[DBase]\nDbServerFolder=" + (dir / "suite/server") + "\n");
  dir.Write("suite/server/Config/StorageEngine.ini", "[DBase]\nDentistDbType=Ov3DbSqlServer\n");
  const std::string mine = "[LogFiles]\nLogFilesRoot=/var/log/orvanta\n";
  dir.Write("cfg/DbCfg.ini", mine);
  setenv("ORVANTA_SUITE_PROGRAM", (dir / "suite/Orvanta.exe").c_str(), 1);
  Outcome r = Ovlog({"query", "--config", dir / "cfg"});
  unsetenv("ORVANTA_SUITE_PROGRAM");
  // A query does not take up the suite's database, so no kind is selected and it fails.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(LastLine(r.err), "No database selected");
  EXPECT_EQ(dir.Read("cfg/DbCfg.ini"), mine);
  // Neither the existing DbCfg.ini nor a new settings file is written by the query.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "cfg/orvanta-log-analyser.ini"));
}

TEST(Ovlog, WriteStopsAtABadLineWithItsNumberAndTheCountStoredBeforeIt) {
  TempDir dir;
  const std::string good = "{\"Text\":\"ok\",\"ComputerName\":\"WS07\",\"TimeStamp\":43864.5}\n";
  Outcome w = Ovlog({"write", "--folder", dir.str(), "--batch", "2"},
                    good + "\n" + good + good + "{bad\n" + good);
  EXPECT_EQ(w.status, 1);
  EXPECT_EQ(w.err, "line 5: invalid JSON message: {bad; 3 messages were stored before it\n");
  Outcome q = Ovlog({"query", "--folder", dir.str(), "--raw", "--format", "json"});
  // The stored messages are really there: three rows read back, and the message after the bad line
  // is not written.
  EXPECT_EQ(std::count(q.out.begin(), q.out.end(), '\n'), 3);
  // A batch size of 0 is refused as a usage error.
  EXPECT_EQ(Ovlog({"write", "--folder", dir.str(), "--batch", "0"}).status, 2);
}

TEST(Ovlog, AFileNamePatternWithAnUnknownVariableStopsTheWriteBeforeItsFirstMessage) {
  TempDir dir;
  // Makes sure the variable the pattern uses is not set.
  unsetenv("OVTEST_DESK");
  const std::string input = "{\"Text\":\"ok\",\"ComputerName\":\"WS07\",\"TimeStamp\":43864.5}\n";
  const std::string fault =
      "Error expanding Orvanta log filename format ([%OVTEST_DESK%] %YEAR%.log): Variable "
      "\"OVTEST_DESK\" not found";
  // On the command line: a usage error.
  Outcome w = Ovlog({"write", "--folder", dir / "logs", "--pattern", "[%OVTEST_DESK%] %YEAR%.log"},
                    input + input);
  EXPECT_EQ(w.status, 2);
  // Only the start of standard error is compared.
  EXPECT_EQ(w.err.rfind("ovlog: --pattern: " + fault + "\n", 0), 0u) << w.err;
  // In the folder's settings (FnFormat): the write fails once, naming it.
  const std::string cfg = dir.Write("DbCfg.ini", "[LogFiles]\nLogFilesRoot=" + (dir / "logs") +
                                                     "\nFnFormat=[%OVTEST_DESK%] %YEAR%.log\n");
  // The log folder exists, so only the pattern can stop the write.
  std::filesystem::create_directories(dir.path() / "logs");
  w = Ovlog({"write", "--db-config", cfg, "--type", "OvLogFiles"}, input + input);
  EXPECT_EQ(w.status, 1);
  EXPECT_EQ(w.err, fault + "\n");
  // No file was created, so the failure came before the first message was written.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "logs"));
}

TEST(Ovlog, JsonRowsWrittenDuringTheLoadAreTheRowsOfTheList) {
  TempDir dir;
  // Enough messages for rows to be handed over while the load runs; some dropped by the keep
  // rule.
  std::string text = "Log file created: 2020-02-01 08:00:00\r\n";
  // Every seventh message (i % 7 == 0) has no OP or TX, and the keep rule drops it. For i from 0
  // to 19999 that is 2858 messages per file.
  for (int i = 0; i < 20000; ++i)
    text += "TS=2020-02-01 09:00:00\tPI=" + std::to_string(i) +
            (i % 7 == 0 ? std::string("\r\n") : "\tOP=APPSTART\tTX=m" + std::to_string(i) + "\r\n");
  dir.Write("[WS01] 2020-02.log", text);
  dir.Write("[WS02] 2020-02.log", text);
  const std::vector<std::string> query = {"query", "--folder", dir.str(), "--format",
                                          "json",  "--max",    "100000"};
  Outcome during = Ovlog(query);
  std::vector<std::string> after = query;
  after.insert(after.end(), {"--filter", ""});  // rows written after the load
  Outcome plain = Ovlog(after);
  ASSERT_EQ(during.status, 0) << during.err;
  // Two files of 20000 - 2858 kept rows each give 34,284 lines.
  EXPECT_EQ(std::count(during.out.begin(), during.out.end(), '\n'), 2 * (20000 - 2858));
  // Rows handed over while the load runs match, byte for byte, the rows written once the load is
  // done.
  EXPECT_TRUE(during.out == plain.out);
}
