/*
 * Tests the core helpers for number text, error texts, file names and integer parsing. The fixture
 * installs a message dialog hook that appends each reported text to reports, so a test can check
 * which bad input was shown to the user and in what words. TearDown clears the hook, because the
 * lambda captures this and would otherwise write into a fixture that no longer exists. The locale
 * test changes the process-wide LC_NUMERIC and restores it before any further check.
 */
#include "core/KrnUtils.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <vector>

#include "core/KrnApp.h"
#include "core/KrnError.h"
#include "platform/Os.h"
#include "support/OsTestPlatform.h"

namespace {
class UtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the text is kept; the dialog type, buttons and the last argument are ignored.
    SetMessageDialogHook(
        [this](const std::string& t, TMsgDlgType, uint32_t, int) { reports.push_back(t); });
  }
  void TearDown() override { SetMessageDialogHook(nullptr); }
  std::vector<std::string> reports;
};
}  // namespace

TEST_F(UtilsTest, FloatTexts) {
  EXPECT_EQ(FloatToTextDot(3.5), "3.5");
  EXPECT_EQ(FloatToTextDot(-0.25), "-0.25");
  EXPECT_EQ(FloatToTextDot(1e20), "1E20");
  EXPECT_EQ(FloatToTextDot(1.7e308), "1.7E308");
  EXPECT_EQ(FloatToTextDot(1e-5), "1E-5");
  EXPECT_EQ(FloatToTextDot(0.1), "0.1");
  EXPECT_DOUBLE_EQ(TextToFloatDot("3.5", 0), 3.5);
  EXPECT_TRUE(reports.empty());
  // With the dot parser a comma is no decimal separator, so the default 7 comes back and exactly
  // one report is made, the text after a CRLF.
  EXPECT_DOUBLE_EQ(TextToFloatDot("3,5", 7), 7);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "Invalid number:\r\n3,5");
  // The lenient parser takes the comma as the separator, giving 3.5.
  EXPECT_DOUBLE_EQ(TextToFloatLenient("3,5", 0), 3.5);
  EXPECT_DOUBLE_EQ(TextToFloatDot(" -1.5E3 ", 0), -1500);
  EXPECT_DOUBLE_EQ(TextToFloatDot("1,000.5", 9), 9);
}

TEST_F(UtilsTest, ErrorCodeTexts) {
  EXPECT_EQ(ErrorCodeText(5), "File access denied.");
  EXPECT_EQ(ErrorCodeText(14), "Not enough memory.");
  EXPECT_EQ(ErrorCodeText(112), "Error writing file. Disk is probably full");
  EXPECT_EQ(ErrorCodeText(42), "Unknown code: 42.");
  // System error numbers: the file-system texts where they exist, else the system's words.
  EXPECT_EQ(FileErrorText(kErrDiskFull), "Error writing file. Disk is probably full");
  EXPECT_EQ(FileErrorText(kErrAccessDenied), "File access denied.");
  EXPECT_FALSE(Os::ErrorText(kErrNameTooLong).empty());
  // With no file-system text for the code, the system's words are used with a period appended.
  EXPECT_EQ(FileErrorText(kErrNameTooLong), Os::ErrorText(kErrNameTooLong) + ".");
}

TEST_F(UtilsTest, AnErrorMessageWithANulByteIsShownWhole) {
  // The explicit length 24 keeps the embedded NUL; what() shows it as <NUL> so a C-string reader
  // sees the whole message.
  EXPECT_STREQ(EKrnError(std::string("Variable \"A\0B\" not found", 24)).what(),
               "Variable \"A<NUL>B\" not found");
  EXPECT_STREQ(EKrnError("plain").what(), "plain");
}

TEST_F(UtilsTest, FileNameSafeAndNetworkPaths) {
  EXPECT_EQ(MakeFileNameSafe("a:b/c"), "a_b_c");
  EXPECT_EQ(MakeFileNameSafe("*<>?\\|\"x"), "______\"x");
  EXPECT_TRUE(IsNetworkPath("\\\\server\\share\\db.fdb"));
  EXPECT_FALSE(IsNetworkPath("C:\\data"));
  EXPECT_FALSE(IsNetworkPath("x"));
  EXPECT_FALSE(IsNetworkPath("relative/path"));
}

TEST_F(UtilsTest, WindowsIntegerText) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"12", true, 12},         {"  -7", true, -7},       {"0x1F", true, 31},
      {"$ff", true, 255},       {"X10", true, 16},        {"12abc", false, 0},
      {"", false, 0},           {"2147483648", false, 0}, {"-2147483648", true, -2147483647 - 1},
      {"0xFFFFFFFF", true, -1}, {"1 ", false, 0}};
  // Leading blanks are accepted but a trailing one is not. 0xFFFFFFFF wraps to -1, while decimal
  // 2147483648 is out of range and fails.
  for (const auto& c : cases) {
    int v = 0;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST_F(UtilsTest, NumbersIgnoreTheProcessLocaleAndNegativeHexDoesNotOverflow) {
  // The window's toolkit switches the process to the user's locale; "." must stay.
  const char* previous = setlocale(LC_NUMERIC, nullptr);
  std::string saved = previous ? previous : "C";
  // If neither locale is installed, the locale checks are skipped and only the later checks run.
  if (setlocale(LC_NUMERIC, "de_DE.UTF-8") || setlocale(LC_NUMERIC, "nl_NL.UTF-8")) {
    EXPECT_EQ(FloatToTextDot(3.5), "3.5");
    EXPECT_DOUBLE_EQ(TextToFloatDot("3.5", 0), 3.5);
  }
  setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_DOUBLE_EQ(TextToFloatDot("3.5x", 9), 9);  // the whole text must be the number
  int v = 0;
  // The minus applies to hex 0x80000000, giving INT_MIN (-2147483648) without overflowing.
  EXPECT_TRUE(TryStrToInt("-$80000000", v));
  EXPECT_EQ(v, -2147483647 - 1);
}
