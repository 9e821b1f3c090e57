#pragma once
// The `ovlog` command line: the analyser's logic without a screen.

#include <iosfwd>
#include <string>
#include <vector>

// Runs one command line; returns the exit status (0 success, 1 failure, 2 usage).
int RunOvlog(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err);
