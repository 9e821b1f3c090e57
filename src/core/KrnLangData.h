#pragma once
// The language records embedded at build time; the build's record compiler generates the
// definition from resources/lang.

#include <cstddef>
#include <span>

struct TEmbeddedResource {
  const char* Name;
  const unsigned char* Data;
  std::size_t Size;
};

// Sorted by name (family, then language identifier ascending).
std::span<const TEmbeddedResource> EmbeddedLangResources();
