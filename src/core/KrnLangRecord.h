#pragma once
// The binary "LANG" record that holds one text family in one language, and the text sources
// in resources/lang from which the build compiles the program's records. Standard library only:
// the record compiler of the build links this unit without the rest of the core.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Little-endian, no padding: magic "LANG", version (i32), language identifier (u16), first,
// last and count (i32 each), then count texts as a u16 byte length and the bytes.
inline constexpr std::string_view LangRecordMagic = "LANG";
inline constexpr int32_t LangRecordVersion = 100;
inline constexpr std::size_t LangRecordHeaderSize = 22;

// A record whose count is texts.size(); texts[i] is text number first + i.
// A text longer than 65535 bytes raises EKrnError.
std::string BuildLangRecord(uint16_t languageID, int32_t first, int32_t last,
                            const std::vector<std::string>& texts);

// A family description: lines "name<TAB>glob", "first<TAB>1", "last<TAB>2060".
struct TLangFamilySource {
  std::string BaseName;
  int32_t First = 0;
  int32_t Last = -1;
};
TLangFamilySource ParseLangFamily(std::string_view content);

// A language source: lines "number<TAB>text", texts with the escapes \t \n \r \\. Blank lines
// and lines beginning with "#" are comments. The result has one text per number from first to
// last, empty where the source gives none. Faults raise EKrnError naming the line.
std::vector<std::string> ParseLangTexts(std::string_view content, int32_t first, int32_t last);
