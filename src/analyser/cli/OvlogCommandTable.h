#pragma once
// ovlog's commands, each once: its name, its lines of the usage text, the options it takes
// and its handler. The usage, the check of a command's name and options, and the dispatch
// all read this table; adding a command is a handler and a row.

#include <string>
#include <vector>

struct TOvlogCall;

struct TOvlogCommand {
  std::string Name;
  // Its synopsis lines as the usage shows them after the indent; a line that does not begin
  // with the name continues the one before.
  std::vector<std::string> Synopsis;
  // What it does, in the usage's lines.
  std::vector<std::string> Summary;
  // Takes a source and the query options (QueryOptionNames).
  bool Query = false;
  // Its further options that take a value, and those that take none.
  std::vector<std::string> Options, Flags;
  int (*Run)(const TOvlogCall&) = nullptr;
};

// Every command, in the usage's order.
const std::vector<TOvlogCommand>& OvlogCommands();

// The command of that name; a usage error (TUsageError) naming any other word.
const TOvlogCommand& OvlogCommandNamed(const std::string& name);

// Every option the command takes, those that every command takes (--verbose, --regional,
// --help) included.
std::vector<std::string> OptionsOf(const TOvlogCommand& command);

// The options of all commands that take no value.
std::vector<std::string> OvlogFlags();
