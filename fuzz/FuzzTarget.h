#pragma once
// The entry point of a fuzz target: libFuzzer calls it with each input it tries; the replay
// program of the test suite calls it with each file of the target's seed corpus.
// A target aborts (through Check) when an input breaks a property; a crash is a finding too.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Stops the run when a property does not hold, saying which and why.
inline void Check(bool holds, const char* property, const std::string& detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n%s\n", property, detail.c_str());
  std::abort();
}
