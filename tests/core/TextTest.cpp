#include "core/KrnText.h"

#include <gtest/gtest.h>

#include "support/CodePageSamples.h"
#include "support/OsTestPlatform.h"

TEST(Text, AsciiCaseRules) {
  EXPECT_EQ(CompareText("abc", "ABD"), -1);
  EXPECT_EQ(CompareText("ABC", "abc"), 0);
  EXPECT_EQ(CompareText("ab", "abc"), -1);
  EXPECT_TRUE(SameText("Log file created: ", "LOG FILE CREATED: "));
  EXPECT_TRUE(StartsText("ts=", "TS=2020-01-01"));
  EXPECT_FALSE(StartsText("ts=", "T"));
  // Byte comparison is unsigned: a high byte sorts after ASCII.
  EXPECT_LT(CompareStr("z", "\xC3\xA9"), 0);
  EXPECT_LT(CompareStr("", "a"), 0);
  EXPECT_EQ(Trim("\t  x y \r\n"), "x y");
}

TEST(Text, Utf8ValidityAndWindows1252Decoding) {
  EXPECT_TRUE(IsValidUtf8("plain"));
  EXPECT_TRUE(IsValidUtf8("Zo\xC3\xAB \xE6\x97\xA5\xF0\x9F\x98\x80"));
  EXPECT_FALSE(IsValidUtf8("Zo\xEB"));        // 1252 e-diaeresis
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));      // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // surrogate
  EXPECT_FALSE(IsValidUtf8("\xE6\x97"));      // truncated
  EXPECT_EQ(Win1252ToUtf8("Zo\xEB \x80 \x9F"), "Zo\xC3\xAB \xE2\x82\xAC \xC5\xB8");
  EXPECT_EQ(DecodeLogText("M\xFCller"), "M\xC3\xBCller");
  EXPECT_EQ(DecodeLogText("M\xC3\xBCller"), "M\xC3\xBCller");
}

TEST(Text, UnicodeCaseInsensitiveSearch) {
  EXPECT_EQ(FoldCase("SMITH"), "smith");
  EXPECT_TRUE(ContainsFolded("Smith", FoldCase("smith")));
  EXPECT_TRUE(
      ContainsFolded("M\xC3\x9C"
                     "LLER",
                     FoldCase("m\xC3\xBCller")));
  EXPECT_EQ(ContainsFolded("Stra\xC3\x9F"
                           "e",
                           FoldCase("STRASSE")),
            kFullCaseFolding);
  EXPECT_TRUE(ContainsFolded("WS07", ""));
  EXPECT_FALSE(ContainsFolded("Smyth", FoldCase("smith")));
  EXPECT_FALSE(ContainsFolded("ab", FoldCase("abc")));
}

TEST(Text, Windows1252EncodingWhereTheTextFits) {
  std::string out;
  EXPECT_TRUE(TryUtf8ToWin1252("Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xC5\xB8 plain", out));
  EXPECT_EQ(out, "Gr\xFC\xDF \x80 \x9F plain");
  EXPECT_EQ(Win1252ToUtf8(out), "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xC5\xB8 plain");
  EXPECT_FALSE(TryUtf8ToWin1252("\xE6\x97\xA5", out));  // no such character
  EXPECT_FALSE(TryUtf8ToWin1252("Zo\xEB", out));        // not UTF-8
}

// The same on every system: 1252 by the table of its own, the other code pages by the system.
TEST(Text, TextInTheCodePagesOfWindowsWorkstations) {
  for (const TCodePageSample& s : CodePageSamples()) {
    SCOPED_TRACE(s.CodePage);
    EXPECT_EQ(AnsiToUtf8(s.Bytes, s.CodePage), s.Utf8);
    std::string bytes;
    EXPECT_TRUE(TryUtf8ToAnsi(s.Utf8, bytes, s.CodePage));
    EXPECT_EQ(bytes, s.Bytes);
    // A character the code page lacks is refused, never written as a look-alike ("a").
    EXPECT_FALSE(TryUtf8ToAnsi("\xC4\x81", bytes, s.CodePage));
    EXPECT_FALSE(TryUtf8ToAnsi(s.Bytes, bytes, s.CodePage));  // not UTF-8
    // A byte that stands for no character, a lead byte without its second byte: still text.
    EXPECT_TRUE(IsValidUtf8(AnsiToUtf8("a\x98\x81\x90 \x93", s.CodePage)));
  }
  // A code page the system does not know reads as Windows-1252.
  EXPECT_EQ(AnsiToUtf8("Zo\xEB", 12345), "Zo\xC3\xAB");
}

// Text that is not UTF-8 (log lines, settings files, Firebird texts in NONE) is read in the
// code page of the system's language.
TEST(Text, SystemCodePageReadsTextThatIsNotUtf8) {
  const TCodePageSample* s = SystemCodePageSample();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(DecodeLogText(s->Bytes), s->Utf8);
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(s->Bytes)), s->Utf8);
  EXPECT_EQ(FoldCase(s->Bytes), FoldCase(s->Utf8));
  std::string bytes;
  EXPECT_TRUE(TryUtf8ToAnsi(s->Utf8, bytes));
  EXPECT_EQ(bytes, s->Bytes);
}

TEST(Text, Utf16AndByteOrderMarks) {
  const std::string text = "A\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";  // 1, 2, 3 and 4 bytes
  EXPECT_EQ(Utf8ToUtf16Bytes(text, false), std::string("A\0\xE9\0\xE5\x65=\xD8\0\xDE", 10));
  EXPECT_EQ(Utf8ToUtf16Bytes(text, true), std::string("\0A\0\xE9\x65\xE5\xD8=\xDE\0", 10));
  for (bool big : {false, true})
    EXPECT_EQ(Utf16BytesToUtf8(Utf8ToUtf16Bytes(text, big), big), text);
  // An unpaired surrogate becomes U+FFFD; an odd last byte is dropped.
  EXPECT_EQ(Utf16BytesToUtf8(std::string("\x00\xD8x", 3), false), "\xEF\xBF\xBD");
  struct Case {
    std::string data;
    TTextBom bom;
  } cases[] = {{"\xEF\xBB\xBFx", TTextBom::Utf8},
               {"\xFF\xFEx", TTextBom::Utf16LE},
               {"\xFE\xFFx", TTextBom::Utf16BE},
               {"\xEF\xBB", TTextBom::None},
               {"", TTextBom::None}};
  for (const auto& c : cases) {
    EXPECT_EQ(DetectBom(c.data), c.bom) << c.data;
    EXPECT_EQ(BomBytes(c.bom), c.data.substr(0, BomSize(c.bom)));
  }
}

TEST(Text, TextFormsWithAndWithoutAByteOrderMark) {
  using namespace std::string_literals;
  struct Case {
    std::string head;
    TTextBom encoding;
    size_t skip;
  } cases[] = {
      {"\xFF\xFELo"s, TTextBom::Utf16LE, 2},
      {"\xEF\xBB\xBFLog"s, TTextBom::Utf8, 3},
      // Without a mark: a NUL in every other byte of the first line, up to its break.
      {"L\0o\0g\0\r\0\n\0\xE9\x65"s, TTextBom::Utf16LE, 0},
      {"\0L\0o\0g\0\n\x65\xE9"s, TTextBom::Utf16BE, 0},
      {"L\0o\0g"s, TTextBom::Utf16LE, 0},  // the head ends inside the first line
      {"Log\0"s, TTextBom::None, 0},
      {"L\0\xE9\x65g\0"s, TTextBom::None, 0},  // a line that is not plain English letters
      {"L\0\r\0"s, TTextBom::None, 0},         // one character is too little to tell
      {"\0\0\0\0"s, TTextBom::None, 0},
      {"Log file created: 2020\r\n"s, TTextBom::None, 0},
      {""s, TTextBom::None, 0},
  };
  for (const auto& c : cases) {
    const TTextForm form = DetectTextForm(c.head);
    EXPECT_EQ(form.Encoding, c.encoding) << testing::PrintToString(c.head);
    EXPECT_EQ(form.Skip, c.skip) << testing::PrintToString(c.head);
  }
}
