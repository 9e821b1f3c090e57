#pragma once
// Runs the ovlog command line in this process and keeps what it printed.

#include <sstream>
#include <string>
#include <vector>

#include "analyser/cli/OvlogApp.h"

struct Outcome {
  int status;
  std::string out, err;
};

inline Outcome Ovlog(std::vector<std::string> args, const std::string& input = {}) {
  args.insert(args.begin(), "ovlog");
  std::istringstream in(input);
  std::ostringstream out, err;
  int status = RunOvlog(args, in, out, err);
  return {status, out.str(), err.str()};
}
