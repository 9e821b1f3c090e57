// Code pages on Windows: the system's ANSI code page and its conversions.

#include <windows.h>

#include <climits>

#include "platform/Os.h"
#include "platform/win32/Wide.h"

namespace Os {

unsigned AnsiCodePage() {
  return GetACP();
}

bool DecodeCodePage(unsigned codePage, std::string_view bytes, std::string& utf8) {
  utf8.clear();
  // Sizes above INT_MAX cannot be passed as the int length the conversion calls take.
  if (bytes.size() > INT_MAX) return false;
  // Empty input gives empty output, and succeeds only when the code page is valid.
  if (bytes.empty()) return IsValidCodePage(codePage) != FALSE;
  const int size = static_cast<int>(bytes.size());
  // The first call only measures the wide length; the second fills the buffer of that size.
  const int n = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  if (n <= 0) return false;
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), n);
  utf8 = Narrow(wide);
  return true;
}

bool EncodeCodePage(unsigned codePage, std::string_view utf8, std::string& bytes) {
  bytes.clear();
  if (utf8.size() > INT_MAX) return false;
  if (utf8.empty()) return IsValidCodePage(codePage) != FALSE;
  const std::wstring wide = Wide(utf8);
  const int size = static_cast<int>(wide.size());
  BOOL lookAlike = FALSE;
  const int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0,
                                    nullptr, &lookAlike);
  // lookAlike is set when a character has no exact form in the code page and was replaced. Such
  // text fails, so no substitute byte is ever returned.
  if (n <= 0 || lookAlike) return false;
  bytes.assign(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), size, bytes.data(), n, nullptr,
                      &lookAlike);
  return !lookAlike;
}

}  // namespace Os
