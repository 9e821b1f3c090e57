#pragma once
// Byte streams for stores that write themselves out (TMemStorage); the UTF-16 text form those
// streams carry comes with core/KrnText.h (Utf8ToUtf16, Utf16ToUtf8).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/KrnText.h"

// Reads and writes a number of bytes at the current position.
class TKrnStream {
 public:
  TKrnStream() = default;
  TKrnStream(const TKrnStream&) = delete;
  TKrnStream& operator=(const TKrnStream&) = delete;
  virtual ~TKrnStream() = default;

  // Reads up to count bytes; returns how many were read (fewer at the end of the stream).
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes count bytes; raises EKrnError when they cannot be written.
  virtual void Write(const void* buffer, size_t count) = 0;
};

// A stream over a growing byte buffer in memory.
class TKrnMemoryStream : public TKrnStream {
 public:
  TKrnMemoryStream() = default;
  explicit TKrnMemoryStream(std::vector<uint8_t> data) : data_(std::move(data)) {}

  size_t Read(void* buffer, size_t count) override;
  // Overwrites from the position on and grows the buffer as needed.
  void Write(const void* buffer, size_t count) override;

  const std::vector<uint8_t>& Data() const { return data_; }
  size_t Size() const { return data_.size(); }
  size_t Position() const { return position_; }
  void SetPosition(size_t position) { position_ = position; }

 private:
  std::vector<uint8_t> data_;
  size_t position_ = 0;
};
