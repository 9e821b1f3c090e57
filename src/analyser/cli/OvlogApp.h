#pragma once
// The `ovlog` command line: the analyser's logic without a screen.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

// Runs one command line; returns the exit status (0 success, 1 failure, 2 usage, 128 plus the
// signal's number when a signal cancelled the work). With exitNow, a successful query ends the
// process through it right after its output, without freeing a million loaded records one by
// one (the program's main sets it).
int RunOvlog(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err, const std::function<void(int)>& exitNow = {});
