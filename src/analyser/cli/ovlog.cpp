// ovlog: the analyser's command line.
#include <unistd.h>

#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "analyser/cli/LineOutput.h"
#include "analyser/cli/OvlogApp.h"
#include "analyser/cli/OvlogOutput.h"
#include "analyser/cli/OvlogSignals.h"
#include "logmodel/DbClientName.h"

int main(int argc, char** argv) {
  TLineOutput outBuffer(1, false);
  TLineOutput errBuffer(2, true);
  // First of all: no library may start a thread or take a signal before this.
  TOvlogSignals signals(outBuffer, errBuffer);
  std::ios::sync_with_stdio(false);
  // What reaches a terminal cannot drive it: control characters in texts are shown escaped.
  TTerminalSafeBuf safeOut(&outBuffer), safeErr(&errBuffer);
  std::ostream out(isatty(STDOUT_FILENO) == 1 ? static_cast<std::streambuf*>(&safeOut)
                                              : &outBuffer);
  std::ostream err(isatty(STDERR_FILENO) == 1 ? static_cast<std::streambuf*>(&safeErr)
                                              : &errBuffer);
  // Database servers list the command line's sessions under a name of their own.
  SetDbClientName("Orvanta Log Analyser (ovlog)");
  std::vector<std::string> args(argv, argv + argc);
  const auto exitNow = [&](int code) {
    out.flush();
    err.flush();
    signals.Exit(code);
  };
  exitNow(RunOvlog(args, std::cin, out, err, exitNow));
}
