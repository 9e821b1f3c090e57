/*
 * Reads and writes of the memory stream share one position, and a read at or past the end yields 0
 * bytes.
 */
#include "settings/KrnStream.h"

#include <algorithm>
#include <cstring>

size_t TKrnMemoryStream::Read(void* buffer, size_t count) {
  if (position_ >= data_.size()) return 0;
  size_t n = std::min(count, data_.size() - position_);
  std::memcpy(buffer, data_.data() + position_, n);
  position_ += n;
  return n;
}

void TKrnMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return;
  // A position past the end leaves zero bytes in the gap.
  if (position_ + count > data_.size()) data_.resize(position_ + count);
  std::memcpy(data_.data() + position_, buffer, count);
  position_ += count;
}
