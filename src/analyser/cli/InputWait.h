#pragma once
// Waiting for input with a bound, so that `ovlog write` can commit what it holds while its
// producer pauses. POSIX poll on standard input; other streams (a test's string stream) never
// keep anyone waiting.

#include <iosfwd>

// True when in has a line (or its end) to read, or when in cannot be waited on; false when
// nothing arrived within timeoutMs.
bool InputWaiting(std::istream& in, int timeoutMs);
