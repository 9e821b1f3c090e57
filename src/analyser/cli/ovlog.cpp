// ovlog: the analyser's command line.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "analyser/cli/OvlogApp.h"
#include "analyser/cli/OvlogOutput.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv, argv + argc);
  // What reaches a terminal cannot drive it: control characters in texts are shown escaped.
  std::streambuf* const out = std::cout.rdbuf();
  std::streambuf* const err = std::cerr.rdbuf();
  TTerminalSafeBuf safeOut(out), safeErr(err);
  if (isatty(STDOUT_FILENO) == 1) std::cout.rdbuf(&safeOut);
  if (isatty(STDERR_FILENO) == 1) std::cerr.rdbuf(&safeErr);
  const int status = RunOvlog(args, std::cin, std::cout, std::cerr, true);
  std::cout.flush();
  std::cerr.flush();
  std::cout.rdbuf(out);
  std::cerr.rdbuf(err);
  return status;
}
