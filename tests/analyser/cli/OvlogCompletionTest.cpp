// The bash completion of ovlog against the command table: each command is offered with the
// options it takes, and nothing else.

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "analyser/cli/OvlogCommandTable.h"
#include "support/RunProcess.h"

namespace {

// The words the completion offers for a command line whose last word is being typed, as bash
// asks it, with the ovlog of this build: words as bash split the line (at ":" too), line the
// line as typed up to the cursor (without the program), empty when the test gives none.
std::set<std::string> Offered(const std::vector<std::string>& words, const std::string& line = "") {
  std::vector<std::string> argv = {
      "/bin/bash",
      "-c",
      "source \"$1\"; COMP_LINE=$2; COMP_POINT=${#2}; shift 2; COMP_WORDS=(\"$@\"); "
      "COMP_CWORD=$(( $# - 1 )); _ovlog; printf '%s\\n' \"${COMPREPLY[@]}\"",
      "bash",
      OVCOMPLETION_SCRIPT,
      line.empty() ? std::string() : std::string(OVLOG_BIN) + " " + line,
      OVLOG_BIN};
  argv.insert(argv.end(), words.begin(), words.end());
  const ProcessResult r = RunProcess(argv);
  EXPECT_EQ(r.status, 0) << r.err;
  std::set<std::string> offered;
  std::istringstream lines(r.out);
  for (std::string w; std::getline(lines, w);)
    if (!w.empty()) offered.insert(w);
  return offered;
}

std::set<std::string> CommandNames() {
  std::set<std::string> names = {"help"};
  for (const TOvlogCommand& c : OvlogCommands()) names.insert(c.Name);
  return names;
}

}  // namespace

TEST(OvlogCompletion, OffersEachCommandTheOptionsItsRowGivesIt) {
  for (const TOvlogCommand& c : OvlogCommands()) {
    const std::vector<std::string> options = OptionsOf(c);
    EXPECT_EQ(Offered({c.Name, "--"}), std::set<std::string>(options.begin(), options.end()))
        << c.Name;
  }
}

TEST(OvlogCompletion, OffersTheCommandsFirstAndAfterHelp) {
  std::set<std::string> first = CommandNames();
  first.insert({"--help", "--version"});
  EXPECT_EQ(Offered({""}), first);
  EXPECT_EQ(Offered({"help", ""}), CommandNames());
  EXPECT_EQ(Offered({"help", "query", ""}), std::set<std::string>());
  // stats sorts by its counts only.
  EXPECT_EQ(Offered({"stats", "--sort", ""}), std::set<std::string>{"count"});
}

TEST(OvlogCompletion, SortValuesTakeTheirDirectionAndSetOffersTheKindsKeys) {
  using S = std::set<std::string>;
  const struct {
    std::vector<std::string> words;
    std::string line;
    S offered;
  } cases[] = {
      {{"query", "--sort", "lcTimeS"}, "query --sort lcTimeS", S{"lcTimeStamp"}},
      // Bash splits the word at ":": only what follows it comes back.
      {{"query", "--sort", "lcTimeStamp", ":"}, "query --sort lcTimeStamp:", S{"asc", "desc"}},
      {{"query", "--sort", "lcTimeStamp", ":", "d"}, "query --sort lcTimeStamp:d", S{"desc"}},
      {{"stats", "--sort", "count", ":"}, "stats --sort count:", S{"asc", "desc"}},
      {{"config", "--type", "OvLogFiles", "--set", ""},
       "config --type OvLogFiles --set ",
       S{"AutoRescanFiles=", "CaptionLabel=", "FnFormat=", "LogFilesRoot="}},
      // No kind given: every kind's keys; never a password.
      {{"config", "--set", "Log"}, "config --set Log", S{"LoginTimeout=", "LogFilesRoot="}},
      {{"config", "--set", "Pass"}, "config --set Pass", S{}},
      {{"kinds", "--keys", "Ov3F"}, "kinds --keys Ov3F", S{"Ov3Firebird"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Offered(c.words, c.line), c.offered) << c.line;
}
