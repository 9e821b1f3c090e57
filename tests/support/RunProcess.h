#pragma once
// Runs a program with arguments and standard input; returns its exit status and both outputs.
// A program still running after two minutes is killed and reported with status -1.

#include <chrono>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

struct ProcessResult {
  int status = -1;
  std::string out, err;
};

inline ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input = {},
                                const std::vector<std::string>& env = {}) {
  ChildProcess p(argv, env);
  p.Write(input);
  p.CloseInput();
  ProcessResult r;
  if (p.Finish(std::chrono::minutes(2))) r.status = p.status;
  r.out = std::move(p.out);
  r.err = std::move(p.err);
  return r;
}
