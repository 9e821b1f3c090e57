#include "analyser/cli/InputWait.h"

#include <poll.h>
#include <unistd.h>

#include <iostream>

bool InputWaiting(std::istream& in, int timeoutMs) {
  if (&in != &std::cin || in.rdbuf()->in_avail() > 0) return true;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  const int n = poll(&p, 1, timeoutMs);
  // An error of poll is the reader's to meet.
  return n != 0;
}
