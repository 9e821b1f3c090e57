/*
 * Checks Format, which fills printf-like patterns from a braced list of mixed arguments. The cases
 * cover widths, precisions, uppercase hexadecimal, 32-bit unsigned output, argument indexes such
 * as %1:s and "%%". They also cover the EKrnError raised for mismatched or missing arguments, and
 * '*' widths and precisions taken from the list.
 */
#include "core/KrnFormat.h"

#include <gtest/gtest.h>

#include "core/KrnError.h"

TEST(Format, FillsDelphiStylePatterns) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {Format("Loaded %d items", {300}), "Loaded 300 items"},
      {Format("%s%4.4x", {"GLOB", 9}), "GLOB0009"},
      {Format("%4.4x", {0x413}), "0413"},
      {Format("%x", {255}), "FF"},
      {Format("[%s] %d-%0.2d.log", {"WS07", 2020, 2}), "[WS07] 2020-02.log"},
      {Format("%u", {4294967295u}), "4294967295"},
      {Format("%u", {-1}), "4294967295"},
      {Format("%d", {-1}), "-1"},
      {Format("%0.3d", {-7}), "-007"},
      {Format("%5d|%-5d|", {42, 42}), "   42|42   |"},
      {Format("%.2s", {"abcdef"}), "ab"},
      {Format("100%%", {}), "100%"},
      {Format("%1:s %0:s", {"a", "b"}), "b a"},
      {Format("%.2f", {3.14159}), "3.14"},
      {Format("?%s[%d]", {"", 1}), "?[1]"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, MismatchedOrMissingArgumentsRaise) {
  // %d given a string, %s given a number, a second %s with no argument and a lone % all raise.
  EXPECT_THROW(Format("%d", {"text"}), EKrnError);
  EXPECT_THROW(Format("%s", {5}), EKrnError);
  EXPECT_THROW(Format("%s %s", {"one"}), EKrnError);
  EXPECT_THROW(Format("%", {1}), EKrnError);
}

TEST(Format, StarWidthTakesItsArgumentOnce) {
  // The '*' takes one argument as the width and the next as the value, so 5 pads 42 to "   42".
  EXPECT_EQ(Format("%*d|", {5, 42}), "   42|");
  EXPECT_EQ(Format("%-*d|", {4, 7}), "7   |");
  EXPECT_EQ(Format("%.*f", {1, 2.25}), "2.2");
}
