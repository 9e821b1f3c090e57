// ovlog: the analyser's command line.
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "analyser/cli/LineOutput.h"
#include "analyser/cli/OvlogApp.h"
#include "analyser/cli/OvlogSignals.h"

int main(int argc, char** argv) {
  TLineOutput outBuffer(1, false);
  TLineOutput errBuffer(2, true);
  // First of all: no library may start a thread or take a signal before this.
  TOvlogSignals signals(outBuffer, errBuffer);
  std::ios::sync_with_stdio(false);
  std::ostream out(&outBuffer);
  std::ostream err(&errBuffer);
  std::vector<std::string> args(argv, argv + argc);
  const int status =
      RunOvlog(args, std::cin, out, err, [&signals](int code) { signals.Exit(code); });
  signals.Exit(status);
}
