#pragma once
// UTF-8 and the UTF-16 of the Windows API.

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/Os.h"

namespace Os {

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);
inline TError LastError() {
  return static_cast<TError>(GetLastError());
}

// Closes a handle when it goes.
class THandle {
 public:
  explicit THandle(HANDLE h) : h_(h) {}
  ~THandle() {
    if (Valid()) CloseHandle(h_);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  HANDLE get() const { return h_; }
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }

 private:
  HANDLE h_;
};

}  // namespace Os
