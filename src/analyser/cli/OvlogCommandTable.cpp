/*
 * Builds ovlog's command table once and answers the questions the usage, the option check and the
 * dispatch ask of it. OvlogCommandNamed finds a row by name. OptionsOf gives a command's full
 * option list: the query options when its row has Query set, then its own options, its own flags,
 * and the flags every command takes. OvlogFlags gathers, once each, every option in the table that
 * takes no value.
 */
#include "analyser/cli/OvlogCommandTable.h"

#include <algorithm>

#include "analyser/cli/OvlogCommands.h"
#include "analyser/cli/OvlogSession.h"

namespace {

// Taken by every command, so OptionsOf appends them to each list and OvlogFlags puts them first.
const std::vector<std::string> kEveryCommandFlags = {"--verbose", "--regional", "--help"};

// Each row's fields, in order: name, synopsis lines, summary lines, Query, options with a value,
// flags, handler. Config's second synopsis line begins with blanks rather than the name, so the
// usage shows it as a continuation.
std::vector<TOvlogCommand> MakeCommands() {
  return {
      {"query",
       {"query SOURCE [options] [--follow]"},
       {"load messages and print them; with --follow (a log",
        "folder) then the messages appended to it, until Ctrl+C"},
       true,
       {"--columns"},
       {"--raw", "--follow", "--newest"},
       CmdQuery},
      {"stats",
       {"stats SOURCE [options] --by KEY[,KEY]"},
       {"load as query does and count the messages per value of",
        "the keys: function, user, computer, client, day, hour,",
        "result; --sort count[:asc|:desc] orders by the counts"},
       true,
       {"--by"},
       {"--newest"},
       CmdStats},
      {"export",
       {"export SOURCE [options] --into ROOT"},
       {"load, then write the messages into a new OvLogs_ folder"},
       true,
       {"--columns", "--into"},
       {"--raw", "--newest"},
       CmdExport},
      {"write",
       {"write --folder PATH [--caption TEXT] [--pattern PATTERN] [--batch N]",
        "write --db-config FILE --type TYPEID [--batch N]"},
       {"insert JSON Lines messages from standard input, N per", "transaction (default 1000)"},
       false,
       {"--folder", "--caption", "--pattern", "--db-config", "--type", "--batch"},
       {},
       CmdWrite},
      {"config",
       {"config (--db-config FILE --type TYPEID | --config DIR [--type TYPEID])",
        "       [--set KEY=VALUE]... [--password-stdin]"},
       {"set keys of a database kind's section; the password",
        "is read from the first line of standard input and",
        "stored enciphered; prints the kind's summary"},
       false,
       {"--db-config", "--config", "--type", "--set"},
       {"--password-stdin"},
       CmdConfig},
      {"index",
       {"index --folder PATH"},
       {"print the folder index of a log folder"},
       false,
       {"--folder"},
       {},
       CmdIndex},
      {"kinds",
       {"kinds [--keys TYPEID]"},
       {"list the registered database kinds; with --keys the keys",
        "of that kind that the config command may set"},
       false,
       {"--keys"},
       {},
       CmdKinds},
  };
}

}  // namespace

const std::vector<TOvlogCommand>& OvlogCommands() {
  // A function-local static: the table is built on the first call only, and the language makes
  // that first build happen once even when several threads call at the same time.
  static const std::vector<TOvlogCommand> commands = MakeCommands();
  return commands;
}

// A linear search of seven rows, matched exactly and case-sensitively.
const TOvlogCommand& OvlogCommandNamed(const std::string& name) {
  for (const TOvlogCommand& c : OvlogCommands())
    if (c.Name == name) return c;
  throw TUsageError("unknown command: " + name);
}

std::vector<std::string> OptionsOf(const TOvlogCommand& command) {
  // Duplicates are not removed. For stats, the list is the query options, then --by, --newest,
  // --verbose, --regional and --help.
  std::vector<std::string> names = command.Query ? QueryOptionNames() : std::vector<std::string>();
  names.insert(names.end(), command.Options.begin(), command.Options.end());
  names.insert(names.end(), command.Flags.begin(), command.Flags.end());
  names.insert(names.end(), kEveryCommandFlags.begin(), kEveryCommandFlags.end());
  return names;
}

std::vector<std::string> OvlogFlags() {
  // Starting from the common flags keeps them first. A flag that several rows share, such as
  // --newest, is added only once, so the result is --verbose, --regional, --help, --raw, --follow,
  // --newest, --password-stdin.
  std::vector<std::string> flags = kEveryCommandFlags;
  for (const TOvlogCommand& c : OvlogCommands())
    for (const std::string& f : c.Flags)
      if (std::find(flags.begin(), flags.end(), f) == flags.end()) flags.push_back(f);
  return flags;
}
