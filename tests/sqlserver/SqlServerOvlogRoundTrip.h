/*
 * Drives the ovlog runner through one sequence in which each call returns an Outcome with status,
 * out and err. Every command against the database gets the same source arguments spliced in after
 * its verb, so write, query and export all reach one database. The order matters: the queries only
 * find what the write stored, and the last two queries read the folder path that export printed,
 * without any database arguments.
 */
#pragma once
// ovlog's write, query and export through the workspace against an SQL Server database named
// by a DbCfg.ini-style file: what the tests of the kind under the analyser check.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/OvlogRunner.h"

// Writes three messages, queries them back (all, then filtered), exports them into a folder
// below exportRoot and reads the folder back.
inline void CheckOvlogRoundTrip(const std::string& dbCfg, const std::string& exportRoot) {
  // Names the database through the config file and fixes the settings kind, so no default kind is
  // guessed.
  const std::vector<std::string> source = {"--db-config", dbCfg, "--type", "Ov3DbSqlServer"};
  // Takes the list by value and inserts after the verb, e.g. {"query","--format"} becomes
  // {"query","--db-config",dbCfg,"--type","Ov3DbSqlServer","--format"}.
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.begin() + 1, source.begin(), source.end());
    return args;
  };
  // Four JSON lines on stdin, written out of time order. The first PatID is space-padded, yet the
  // queries below show and match it as 4711. TimeStamp fractions are parts of a day: .25 gives
  // 06:00, .5 gives 12:00, .75 gives 18:00, .875 gives 21:00.
  Outcome w = Ovlog(
      with({"write"}),
      "{\"FunctionID\":23,\"ClinicID\":1,\"PatID\":\"                          4711\","
      "\"UserName\":\"smith\",\"ComputerName\":\"WS07\",\"TimeStamp\":43864.5,\"LogResult\":2}\n"
      "{\"FunctionID\":7,\"ClinicID\":1,\"PatID\":\"4711\",\"ImgID\":\"55\",\"Text\":"
      "\"Zo\xC3\xAB \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\","
      "\"UserName\":\"jones\",\"ComputerName\":\"WS07\",\"TimeStamp\":43864.25}\n"
      "{\"FunctionID\":24,\"ClinicID\":1,\"PatID\":\"4711\",\"UserName\":\"smith\","
      "\"ComputerName\":\"WS07\",\"TimeStamp\":43864.75,\"LogResult\":1}\n"
      // Another patient, whose identifier holds a ":".
      "{\"FunctionID\":6,\"ClinicID\":1,\"PatID\":\"4711:901\",\"UserName\":\"lee\","
      "\"ComputerName\":\"WS07\",\"TimeStamp\":43864.875}\n");
  // Every later step reads what this write stored.
  ASSERT_EQ(w.status, 0) << w.err;

  // Header cells are display names and rows come back sorted by time. LogResult 2 shows as true, 1
  // as false, and a missing one as empty.
  Outcome q = Ovlog(with({"query", "--format", "tsv", "--columns",
                          "lcTimeStamp,lcFunctionID,lcPatID,lcImgID,lcText,"
                          "lcUserName,lcLogResult"}));
  ASSERT_EQ(q.status, 0) << q.err;
  EXPECT_EQ(
      q.out,
      "Time\tAction\tPatient\tImage\tText\tUser\tResult\n"
      "2020-02-03 06:00:00\tAdded image\t4711\t55\tZo\xC3\xAB \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"
      "\tjones\t\n"
      "2020-02-03 12:00:00\tOpened patient\t4711\t\t\tsmith\ttrue\n"
      "2020-02-03 18:00:00\tClosed patient\t4711\t\t\tsmith\tfalse\n"
      "2020-02-03 21:00:00\tDeleted patient\t4711:901\t\t\tlee\t\n");

  // Smith has rows at 12:00 and 18:00, but only 12:00 comes back, so the --to bound leaves out a
  // row at exactly that time.
  Outcome filtered = Ovlog(with({"query", "--format", "tsv", "--columns", "lcFunctionID", "--user",
                                 "smith", "--to", "2020-02-03 18:00"}));
  EXPECT_EQ(filtered.out, "Action\nOpened patient\n");
  // Who did what to an image, and to a patient, in time order.
  Outcome image = Ovlog(with(
      {"query", "--format", "tsv", "--columns", "lcFunctionID,lcUserName", "--image", "4711:55"}));
  EXPECT_EQ(image.out, "Action\tUser\nAdded image\tjones\n");
  // --patient takes clinic:patient; the three rows of 4711 come back, but not 4711:901 despite the
  // shared prefix.
  Outcome patient =
      Ovlog(with({"query", "--format", "tsv", "--columns", "lcUserName", "--patient", "1:4711"}));
  EXPECT_EQ(patient.out, "User\njones\nsmith\nsmith\n");
  // The patient identifier itself holds a colon, so only the first field is the clinic; the same
  // arguments are reused against the export folder.
  const std::vector<std::string> colon = {"--format",   "tsv",       "--columns",
                                          "lcUserName", "--patient", "1:4711:901"};
  std::vector<std::string> colonQuery = with({"query"});
  colonQuery.insert(colonQuery.end(), colon.begin(), colon.end());
  EXPECT_EQ(Ovlog(colonQuery).out, "User\nlee\n");

  Outcome e = Ovlog(with({"export", "--into", exportRoot}));
  ASSERT_EQ(e.status, 0) << e.err;
  // Export prints the folder on its first line; without a newline, npos makes substr take the
  // whole output.
  std::string folder = e.out.substr(0, e.out.find('\n'));
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  // Reads the exported folder, not the database, and expects the same four rows in the same order.
  Outcome back = Ovlog({"query", "--folder", folder, "--format", "tsv", "--columns",
                        "lcTimeStamp,lcFunctionID,lcPatID"});
  EXPECT_EQ(back.out,
            "Time\tAction\tPatient\n2020-02-03 06:00:00\tAdded image\t4711\n"
            "2020-02-03 12:00:00\tOpened patient\t4711\n2020-02-03 18:00:00\tClosed patient\t4711\n"
            "2020-02-03 21:00:00\tDeleted patient\t4711:901\n");
  std::vector<std::string> colonBack = {"query", "--folder", folder};
  colonBack.insert(colonBack.end(), colon.begin(), colon.end());
  EXPECT_EQ(Ovlog(colonBack).out, "User\nlee\n");
}
