// The bash completion of ovlog against the command table: each command is offered with the
// options it takes, and nothing else.

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "analyser/cli/OvlogCommandTable.h"
#include "support/RunProcess.h"

namespace {

// The words the completion offers for a command line whose last word is being typed, as bash
// asks it, with the ovlog of this build.
std::set<std::string> Offered(const std::vector<std::string>& words) {
  std::vector<std::string> argv = {
      "/bin/bash",
      "-c",
      "source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(( $# - 1 )); _ovlog; "
      "printf '%s\\n' \"${COMPREPLY[@]}\"",
      "bash",
      OVCOMPLETION_SCRIPT,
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
