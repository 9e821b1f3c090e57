#pragma once
// Text helpers: ASCII case rules for names and keys, UTF-8 checks, decoding of lines that
// Windows workstations wrote in their code page, and Unicode case folding for the text filter.

#include <cstdint>
#include <string>
#include <string_view>

inline char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
inline char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Ordinal comparison ignoring ASCII letter case: <0, 0, >0.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view s);
// Byte-wise comparison as unsigned 8-bit values, a prefix first.
int CompareStr(std::string_view a, std::string_view b);

// Removes characters with codes 0..32 from both ends (or one end).
std::string_view Trim(std::string_view s);
std::string_view TrimLeft(std::string_view s);
std::string_view TrimRight(std::string_view s);

bool IsAscii(std::string_view s);
bool IsValidUtf8(std::string_view s);

// Length of the UTF-8 sequence that a lead byte starts (1 for ASCII and for bytes that start
// none, so that a walk over broken text moves on).
inline size_t Utf8LeadLength(unsigned char c) {
  return (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
}
// Length of the well-formed UTF-8 sequence at the start of s, with its code point in cp; 0
// when s starts with none (a stray, overlong, surrogate or cut sequence) or is empty.
inline size_t DecodeUtf8(std::string_view s, uint32_t& cp) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  const size_t len = Utf8LeadLength(c);
  if (len == 1 || len > s.size()) return 0;
  cp = len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
  for (size_t i = 1; i < len; ++i) {
    const auto d = static_cast<unsigned char>(s[i]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3Fu);
  }
  constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}
// Appends one code point in UTF-8.
void AppendUtf8(std::string& out, uint32_t codePoint);
std::string Win1252ToUtf8(std::string_view s);
// UTF-8 to Windows-1252; false (out unspecified) when a character has no Windows-1252 form or
// the text is not valid UTF-8.
bool TryUtf8ToWin1252(std::string_view s, std::string& out);

// The code page of text that is not UTF-8: the system's ANSI code page (Os::AnsiCodePage), or
// 1252 where that is UTF-8 or unknown to the system (such text then most likely came from a
// Western workstation).
unsigned AnsiCodePage();
// Text of codePage to UTF-8; 1252 (also where the system lacks codePage) decoded here.
std::string AnsiToUtf8(std::string_view s, unsigned codePage = AnsiCodePage());
// UTF-8 to codePage; false (out unspecified) when a character has no form there or the text
// is not valid UTF-8.
bool TryUtf8ToAnsi(std::string_view s, std::string& out, unsigned codePage = AnsiCodePage());

// UTF-8 to UTF-16 code units; text that is not valid UTF-8 is taken in the ANSI code page.
std::u16string Utf8ToUtf16(std::string_view text);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// The byte-order mark at the start of a text file, if any.
enum class TTextBom { None, Utf8, Utf16LE, Utf16BE };
TTextBom DetectBom(std::string_view data);
size_t BomSize(TTextBom bom);
// The bytes of the mark.
std::string_view BomBytes(TTextBom bom);
// How the bytes of a text file are read, from its first bytes (up to kTextFormHeadBytes): by
// its byte-order mark, or, without one, as UTF-16 when every other byte of the first line is a
// NUL (an editor that saved the file as "Unicode" without a mark). Skip: the mark's bytes.
struct TTextForm {
  TTextBom Encoding = TTextBom::None;
  size_t Skip = 0;
  bool Utf16() const { return Encoding == TTextBom::Utf16LE || Encoding == TTextBom::Utf16BE; }
  bool BigEndian() const { return Encoding == TTextBom::Utf16BE; }
};
inline constexpr size_t kTextFormHeadBytes = 256;
TTextForm DetectTextForm(std::string_view head);
// UTF-16 bytes (without their mark; an odd last byte is dropped) to UTF-8, and back.
std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian);
std::string Utf8ToUtf16Bytes(std::string_view text, bool bigEndian);

// A line read from a log file: kept when it is valid UTF-8, decoded from the ANSI code page
// otherwise.
std::string DecodeLogText(std::string_view s);
// The same without copying valid text: s itself, or its decoding held in scratch.
std::string_view DecodeLogTextView(std::string_view s, std::string& scratch);

// Unicode case folding (full folding, NFC); invalid UTF-8 is taken in the ANSI code page.
std::string FoldCase(std::string_view s);
// Whether needleFolded (already folded by FoldCase) occurs in s ignoring case.
bool ContainsFolded(std::string_view s, std::string_view needleFolded);
