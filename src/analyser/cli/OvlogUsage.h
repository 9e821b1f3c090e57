#pragma once
// ovlog's help texts, made from the command table.

#include <string>

struct TOvlogCommand;

// The usage of the whole program: every command, the sources, the query options, the exit
// status and the column names.
std::string OvlogUsage();

// One command's usage with the parts of the program's usage that concern it: the sources
// and the query options it takes (for others, the options every command takes), the exit
// status, the column names where it takes them. Names every option the command takes.
std::string OvlogCommandUsage(const TOvlogCommand& command);
