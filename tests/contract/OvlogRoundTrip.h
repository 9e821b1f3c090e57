#pragma once
// What ovlog does alike with every kind: write, query, the history of a patient and an image,
// and export through the workspace, on a store that ovlog's arguments name.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/OvlogChecks.h"
#include "support/OvlogRunner.h"
#include "support/TempDir.h"

struct TOvlogKind {
  // The Patient column shows the patient link (written as "L-" and the identifier).
  bool UsesPatientLink = false;
  // A second patient of clinic 1: one whose identifier holds a ":" where the kind can hold it.
  std::string OtherPatient = "4711:901";
};

// The arguments of an ovlog command on a source: the command, the source, the rest.
inline std::vector<std::string> OnSource(const std::string& command,
                                         const std::vector<std::string>& source,
                                         std::vector<std::string> args = {}) {
  args.insert(args.begin(), source.begin(), source.end());
  args.insert(args.begin(), command);
  return args;
}

// Writes four messages, queries them back (all, then filtered), a patient's and an image's
// history, exports them into a folder below exportRoot and reads the folder back.
inline void CheckOvlogRoundTrip(const std::vector<std::string>& source,
                                const std::string& exportRoot, const TOvlogKind& kind = {}) {
  const std::string& other = kind.OtherPatient;
  const auto patient = [&](const std::string& id) { return kind.UsesPatientLink ? "L-" + id : id; };
  Outcome w = Ovlog(
      OnSource("write", source),
      "{\"FunctionID\":23,\"ClinicID\":1,\"PatID\":\"                          4711\","
      "\"PatLink\":\"L-4711\",\"UserName\":\"smith\",\"ComputerName\":\"WS07\","
      "\"TimeStamp\":43864.5,\"LogResult\":2}\n"
      "{\"FunctionID\":7,\"ClinicID\":1,\"PatID\":\"4711\",\"PatLink\":\"L-4711\",\"ImgID\":"
      "\"55\",\"Text\":\"Zo\xC3\xAB \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\","
      "\"UserName\":\"jones\",\"ComputerName\":\"WS07\",\"TimeStamp\":43864.25}\n"
      "{\"FunctionID\":24,\"ClinicID\":1,\"PatID\":\"4711\",\"PatLink\":\"L-4711\","
      "\"UserName\":\"smith\",\"ComputerName\":\"WS07\",\"TimeStamp\":43864.75,\"LogResult\":1}\n"
      "{\"FunctionID\":6,\"ClinicID\":1,\"PatID\":\"" +
          other + "\",\"PatLink\":\"L-" + other +
          "\",\"UserName\":\"lee\",\"ComputerName\":\"WS07\",\"TimeStamp\":43864.875}\n");
  ASSERT_EQ(w.status, 0) << w.err;

  // In time order: a folder delivers file by file.
  Outcome q = Ovlog(OnSource("query", source,
                             {"--format", "tsv", "--sort", "lcTimeStamp", "--columns",
                              "lcTimeStamp,lcFunctionID,lcPatID,lcImgID,lcText,lcUserName,"
                              "lcLogResult"}));
  ASSERT_EQ(q.status, 0) << q.err;
  EXPECT_EQ(q.out,
            "Time\tAction\tPatient\tImage\tText\tUser\tResult\n"
            "2020-02-03 06:00:00\tAdded image\t" +
                patient("4711") +
                "\t55\tZo\xC3\xAB \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\tjones\t\n"
                "2020-02-03 12:00:00\tOpened patient\t" +
                patient("4711") +
                "\t\t\tsmith\ttrue\n"
                "2020-02-03 18:00:00\tClosed patient\t" +
                patient("4711") +
                "\t\t\tsmith\tfalse\n"
                "2020-02-03 21:00:00\tDeleted patient\t" +
                patient(other) + "\t\t\tlee\t\n");
  Outcome filtered = Ovlog(OnSource("query", source,
                                    {"--format", "tsv", "--columns", "lcFunctionID", "--user",
                                     "smith", "--to", "2020-02-03 18:00"}));
  EXPECT_EQ(filtered.out, "Action\nOpened patient\n");
  // Who did what to an image, and to a patient, in time order.
  const std::vector<std::string> users = {"--format", "tsv", "--columns", "lcUserName"};
  auto history = [&](const char* option, const std::string& subject,
                     const std::vector<std::string>& from) {
    std::vector<std::string> args = from;
    args.insert(args.end(), users.begin(), users.end());
    args.insert(args.end(), {option, subject});
    return Ovlog(args).out;
  };
  EXPECT_EQ(history("--image", "4711:55", OnSource("query", source)), "User\njones\n");
  EXPECT_EQ(history("--patient", "1:4711", OnSource("query", source)),
            "User\njones\nsmith\nsmith\n");
  EXPECT_EQ(history("--patient", "1:" + other, OnSource("query", source)), "User\nlee\n");

  Outcome e = Ovlog(OnSource("export", source, {"--into", exportRoot}));
  ASSERT_EQ(e.status, 0) << e.err;
  const std::string folder = e.out.substr(0, e.out.find('\n'));
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  Outcome back = Ovlog({"query", "--folder", folder, "--format", "tsv", "--sort", "lcTimeStamp",
                        "--columns", "lcTimeStamp,lcFunctionID,lcPatID"});
  EXPECT_EQ(back.out,
            "Time\tAction\tPatient\n2020-02-03 06:00:00\tAdded image\t4711\n"
            "2020-02-03 12:00:00\tOpened patient\t4711\n"
            "2020-02-03 18:00:00\tClosed patient\t4711\n"
            "2020-02-03 21:00:00\tDeleted patient\t" +
                other + "\n");
  EXPECT_EQ(history("--patient", "1:" + other, {"query", "--folder", folder}), "User\nlee\n");
}
