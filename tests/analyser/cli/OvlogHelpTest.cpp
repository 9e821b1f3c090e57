// ovlog's help per command: what it prints, and that it names exactly the options the command
// takes.

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "analyser/cli/OvlogCommandTable.h"
#include "support/OvlogRunner.h"

namespace {

std::set<std::string> OptionWords(const std::string& text) {
  // Matches "--" followed by a lowercase letter and then lowercase letters or hyphens, so
  // "--db-config" counts, while a bare "--" or an uppercase placeholder such as TYPEID does not.
  static const std::regex option("--[a-z][a-z-]*");
  std::set<std::string> words;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it)
    words.insert(it->str());
  return words;
}

std::string FirstLine(const std::string& text) {
  // Without a newline, find returns npos and substr keeps the whole text.
  return text.substr(0, text.find('\n'));
}

}  // namespace

TEST(OvlogHelp, BothFormsPrintTheCommandsUsageNamingExactlyTheOptionsItTakes) {
  for (const TOvlogCommand& c : OvlogCommands()) {
    SCOPED_TRACE(c.Name);
    const Outcome help = Ovlog({"help", c.Name});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // rfind at position 0 returning 0 means the first line starts with "usage: ovlog <command>".
    EXPECT_EQ(FirstLine(help.out).rfind("usage: ovlog " + c.Name, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("\nExit status: "), std::string::npos);
    // --help itself is named in the program's usage.
    std::set<std::string> taken;
    // --help is named in the program's usage, not the command's, so it is left out of the expected
    // set.
    for (const std::string& o : OptionsOf(c))
      if (o != "--help") taken.insert(o);
    EXPECT_EQ(OptionWords(help.out), taken);

    const Outcome dashed = Ovlog({c.Name, "--help"});
    EXPECT_EQ(dashed.status, 0);
    // "help CMD" and "CMD --help" print the same text.
    EXPECT_EQ(dashed.out, help.out);
  }
}

TEST(OvlogHelp, PartsOfTheUsageShownAsTheCommandTakesThem) {
  // For each command, which of the three section headings its usage must contain.
  struct Case {
    std::string command;
    bool sources, queryOptions, columns;
  } cases[] = {
      {"query", true, true, true},     {"export", true, true, true},
      {"stats", true, true, false},    {"write", false, false, false},
      {"config", false, false, false}, {"kinds", false, false, false},
  };
  for (const Case& c : cases) {
    const std::string text = Ovlog({"help", c.command}).out;
    EXPECT_EQ(text.find("\nSources:\n") != std::string::npos, c.sources) << c.command;
    EXPECT_EQ(text.find("\nQuery options:\n") != std::string::npos, c.queryOptions) << c.command;
    EXPECT_EQ(text.find("\nColumns:\n") != std::string::npos, c.columns) << c.command;
  }
}

TEST(OvlogHelp, ThePlainFormsPrintTheProgramsUsageAndStrayWordsAreUsageErrors) {
  const std::string usage = Ovlog({"--help"}).out;
  EXPECT_NE(usage.find("\n  help COMMAND, COMMAND --help "), std::string::npos);
  // "help" alone, "help help" and "-h" all print the program usage that --help prints, with status
  // 0.
  for (auto args : std::vector<std::vector<std::string>>{{"help"}, {"help", "help"}, {"-h"}}) {
    const Outcome r = Ovlog(args);
    EXPECT_EQ(r.status, 0) << args.back();
    EXPECT_EQ(r.out, usage) << args.back();
  }
  struct Case {
    std::vector<std::string> args;
    std::string first;
  } cases[] = {
      {{"help", "nosuch"}, "ovlog: unknown command: nosuch"},
      {{"nosuch", "--help"}, "ovlog: unknown command: nosuch"},
      {{"help", "query", "stats"}, "ovlog: unexpected argument: stats"},
  };
  // An unknown command or a stray extra word is a usage error: status 2, nothing on standard
  // output, and the reason on the first line of standard error.
  for (const Case& c : cases) {
    const Outcome r = Ovlog(c.args);
    EXPECT_EQ(r.status, 2) << c.first;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(FirstLine(r.err), c.first);
  }
}

TEST(OvlogHelp, TheWordAsAnOptionsValueIsThatValue) {
  // A filter text "--help" is searched for, not taken for a request for help.
  const Outcome r = Ovlog({"query", "--folder", "/nonexistent/logs", "--filter", "--help"});
  // Status 1 rather than 0 (help) or 2 (usage) shows that "--help" was taken as the filter value
  // and the query was run against the folder.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "");
}
