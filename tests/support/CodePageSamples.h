#pragma once
// Names as Windows workstations of several countries write them in their code page, for the
// tests of text that is not UTF-8. The Windows tests run under Wine in a Western, a Polish and
// a Japanese locale; OV_EXPECT_ANSI_CODE_PAGE names the code page the run must get.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/KrnText.h"
#include "support/OsTestPlatform.h"

struct TCodePageSample {
  unsigned CodePage;
  std::string Bytes;  // in the code page
  std::string Utf8;
};

inline const std::vector<TCodePageSample>& CodePageSamples() {
  static const std::vector<TCodePageSample> samples = {
      {1252, "Zo\xEB M\xFCller \x80", "Zoë Müller €"},
      {1250,
       "\xA3\xF3"
       "d\x9F Za\xBF\xF3\xB3\xE6",
       "Łódź Zażółć"},
      {1251, "\xCC\xEE\xF1\xEA\xE2\xE0 \xC6\xF3\xEA", "Москва Жук"},
      // Shift-JIS: a second byte may be an ASCII character ("{" here).
      {932, "\x93\xFA\x96{ \x8E\x95\x89\xC8", "日本 歯科"},
  };
  return samples;
}

// The sample of the code page this run reads text that is not UTF-8 in; null (and a failure)
// when the run's code page is not the expected one or has no sample.
inline const TCodePageSample* SystemCodePageSample() {
  const char* expected = std::getenv("OV_EXPECT_ANSI_CODE_PAGE");
  if (expected != nullptr && *expected != '\0') {
    EXPECT_EQ(AnsiCodePage(), static_cast<unsigned>(std::atoi(expected)));
  } else if (kFixedAnsiCodePage != 0) {
    EXPECT_EQ(AnsiCodePage(), kFixedAnsiCodePage);
  }
  for (const TCodePageSample& s : CodePageSamples())
    if (s.CodePage == AnsiCodePage()) return &s;
  ADD_FAILURE() << "No sample text for code page " << AnsiCodePage();
  return nullptr;
}
