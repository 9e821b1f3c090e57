// ovlog: the analyser's command line.
#include <iostream>
#include <string>
#include <vector>

#include "analyser/cli/OvlogApp.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv, argv + argc);
  return RunOvlog(args, std::cin, std::cout, std::cerr, true);
}
