#pragma once
// The `ovlog` command line: the analyser's logic without a screen.

#include <iosfwd>
#include <string>
#include <vector>

// Runs one command line; returns the exit status (0 success, 1 failure, 2 usage).
// With exitWhenDone, a successful query ends the process right after its output is flushed,
// without freeing a million loaded records one by one (the program's main sets it).
int RunOvlog(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err, bool exitWhenDone = false);
