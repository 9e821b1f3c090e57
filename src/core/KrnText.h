#pragma once
// Text helpers: ASCII case rules for names and keys, UTF-8 checks, Windows-1252 decoding
// of lines written by Windows workstations, and Unicode case folding for the text filter.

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
// Appends one code point in UTF-8.
void AppendUtf8(std::string& out, uint32_t codePoint);
std::string Win1252ToUtf8(std::string_view s);
// A line read from a log file: kept when it is valid UTF-8, decoded from Windows-1252 otherwise.
std::string DecodeLogText(std::string_view s);
// The same without copying valid text: s itself, or its decoding held in scratch.
std::string_view DecodeLogTextView(std::string_view s, std::string& scratch);

// Unicode case folding (full folding, NFC); invalid UTF-8 is folded as Windows-1252.
std::string FoldCase(std::string_view s);
// Whether needleFolded (already folded by FoldCase) occurs in s ignoring case.
bool ContainsFolded(std::string_view s, std::string_view needleFolded);
