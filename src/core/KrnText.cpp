/*
 * Text helpers for names, log lines and text files. Case rules and comparisons touch only ASCII
 * letters, and UTF-8 is checked byte by byte through DecodeUtf8. Text is converted between UTF-8,
 * UTF-16 and Windows-1252 here with kCp1252High; other code pages go to Os. Text that is not valid
 * UTF-8 is taken as ANSI: Utf8ToUtf16, DecodeLogTextView and FoldCase send it through AnsiToUtf8
 * first. AnsiCodePage works out the fallback code page once, and the BOM and TTextForm functions
 * pick how a file's bytes are read.
 */
#include "core/KrnText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "platform/Os.h"

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

int CompareText(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // The upper-cased bytes are compared as unsigned, so bytes 0x80 and above sort after ASCII and
    // are matched exactly.
    auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
    auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // When the shared part is equal, the shorter text comes first: "ab" sorts before "abc".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

bool StartsText(std::string_view prefix, std::string_view s) {
  // The prefix is compared with the start of s of the same length; an empty prefix always matches.
  return s.size() >= prefix.size() && CompareText(prefix, s.substr(0, prefix.size())) == 0;
}

int CompareStr(std::string_view a, std::string_view b) {
  int r = a.compare(b);  // char_traits<char> compares as unsigned char
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

std::string_view TrimLeft(std::string_view s) {
  // Codes 0..32 count as blank, which takes in space, tab, CR, LF and the other control bytes. The
  // unsigned cast keeps bytes 0x80 and above.
  size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= 32) ++i;
  return s.substr(i);
}

std::string_view TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= 32) --n;
  return s.substr(0, n);
}

std::string_view Trim(std::string_view s) {
  return TrimRight(TrimLeft(s));
}

bool IsAscii(std::string_view s) {
  // Eight bytes at a time: a line of a log file is mostly ASCII.
  const char* p = s.data();
  size_t n = s.size();
  uint64_t acc = 0;
  // Every byte is OR-ed into acc; a byte with its high bit set leaves an 0x80 bit in the mask,
  // whatever the byte order. memcpy reads eight bytes with no alignment needed.
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    acc |= w;
    p += 8;
    n -= 8;
  }
  while (n--) acc |= static_cast<unsigned char>(*p++);
  return (acc & 0x8080808080808080ull) == 0;
}

bool IsValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    uint32_t cp;
    const size_t len = DecodeUtf8(
        std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p)), cp);
    // DecodeUtf8 returns 0 for a stray, overlong, surrogate or cut sequence, and any one of these
    // makes the whole text invalid.
    if (len == 0) return false;
    p += len;
  }
  return true;
}

namespace {

// Code points of Windows-1252 bytes 0x80..0x9F; the five undefined ones map to themselves.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

// Nothing here checks the range; for example U+20AC gives E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Win1252ToUtf8(std::string_view s) {
  std::string out;
  // Room for a quarter more, since each high byte grows to two or three bytes.
  out.reserve(s.size() + s.size() / 4);
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    // Bytes 0x80..0x9F are looked up in the table, and 0xA0..0xFF equal their code points, so 0xE9
    // becomes U+00E9, that is C3 A9.
    if (c < 0x80)
      out += ch;
    else if (c < 0xA0)
      AppendUtf8(out, kCp1252High[c - 0x80]);
    else
      AppendUtf8(out, c);
  }
  return out;
}

unsigned AnsiCodePage() {
  static const unsigned codePage = [] {
    constexpr unsigned kUtf8 = 65001;
    const unsigned system = Os::AnsiCodePage();
    std::string probe;
    // The probe asks whether Os can decode in the system code page at all. If it cannot, or the
    // system is already UTF-8 (65001), 1252 is used.
    return system == kUtf8 || !Os::DecodeCodePage(system, "A", probe) ? 1252u : system;
  }();
  return codePage;
}

std::string AnsiToUtf8(std::string_view s, unsigned codePage) {
  std::string out;
  // 1252 and pure ASCII are decoded here without calling Os. When Os::DecodeCodePage returns
  // false, the text also falls back to 1252.
  if (codePage == 1252 || IsAscii(s) || !Os::DecodeCodePage(codePage, s, out))
    return Win1252ToUtf8(s);
  return out;
}

bool TryUtf8ToAnsi(std::string_view s, std::string& out, unsigned codePage) {
  if (codePage == 1252 || IsAscii(s)) return TryUtf8ToWin1252(s, out);
  // Only valid UTF-8 is passed on to Os for encoding.
  return IsValidUtf8(s) && Os::EncodeCodePage(codePage, s, out);
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::string decoded;
  if (!IsValidUtf8(text)) {
    // From here, text views decoded, which lives until the function returns.
    decoded = AnsiToUtf8(text);
    text = decoded;
  }
  std::u16string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    // The text is valid UTF-8 here (decoded above otherwise).
    uint32_t cp = 0;
    // The text is valid here, so DecodeUtf8 never returns 0 and the walk always moves on.
    p += DecodeUtf8(
        std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p)), cp);
    // Code points above the BMP become a surrogate pair: U+1F600 gives 0xF600, then D83D and DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;
    }
    AppendUtf8(out, u);
  }
  return out;
}

bool TryUtf8ToWin1252(std::string_view s, std::string& out) {
  out.clear();
  if (IsAscii(s)) {
    out.assign(s);
    return true;
  }
  if (!IsValidUtf8(s)) return false;
  out.reserve(s.size());
  for (char16_t u : Utf8ToUtf16(s)) {
    // Code points below 0x80 and from 0xA0 to 0xFF keep their value as a byte. For the others, the
    // place found in the table gives the byte 0x80 + index, so U+20AC becomes 0x80.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      out += static_cast<char>(u);
      continue;
    }
    const uint16_t* hit = std::find(std::begin(kCp1252High), std::end(kCp1252High), u);
    if (hit == std::end(kCp1252High)) return false;
    out += static_cast<char>(0x80 + (hit - kCp1252High));
  }
  return true;
}

namespace {

constexpr std::string_view kBomUtf8 = "\xEF\xBB\xBF";
constexpr std::string_view kBomUtf16LE = "\xFF\xFE";
constexpr std::string_view kBomUtf16BE = "\xFE\xFF";

}  // namespace

TTextBom DetectBom(std::string_view data) {
  // substr on shorter data just gives fewer bytes, so short input falls through to None.
  if (data.substr(0, 3) == kBomUtf8) return TTextBom::Utf8;
  if (data.substr(0, 2) == kBomUtf16LE) return TTextBom::Utf16LE;
  if (data.substr(0, 2) == kBomUtf16BE) return TTextBom::Utf16BE;
  return TTextBom::None;
}

namespace {

// Whether the first line of head is UTF-16 of the given byte order: at least two code units,
// each with a NUL high byte and a non-NUL low byte, up to a line break or the end of head.
bool FirstLineIsUtf16(std::string_view head, bool bigEndian) {
  // The unit holding the line break is not counted, so 'A', CR in UTF-16 counts 1 and fails.
  size_t units = 0;
  for (size_t i = 0; i + 1 < head.size(); i += 2, ++units) {
    const char low = head[i + (bigEndian ? 1 : 0)], high = head[i + (bigEndian ? 0 : 1)];
    if (high != '\0' || low == '\0') return false;
    if (low == '\r' || low == '\n') break;
  }
  return units >= 2;
}

}  // namespace

TTextForm DetectTextForm(std::string_view head) {
  TTextForm form;
  form.Encoding = DetectBom(head);
  // The mark's length: 3 for UTF-8 and 2 for UTF-16. UTF-16 found without a mark keeps Skip at 0.
  form.Skip = BomSize(form.Encoding);
  if (form.Encoding != TTextBom::None) return form;
  // The two tests cannot both pass, because each wants the NUL in the other byte of the pair.
  if (FirstLineIsUtf16(head, false))
    form.Encoding = TTextBom::Utf16LE;
  else if (FirstLineIsUtf16(head, true))
    form.Encoding = TTextBom::Utf16BE;
  return form;
}

std::string_view BomBytes(TTextBom bom) {
  switch (bom) {
    case TTextBom::Utf8:
      return kBomUtf8;
    case TTextBom::Utf16LE:
      return kBomUtf16LE;
    case TTextBom::Utf16BE:
      return kBomUtf16BE;
    default:
      return {};
  }
}

size_t BomSize(TTextBom bom) {
  return BomBytes(bom).size();
}

std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian) {
  // Halving the byte count drops an odd last byte.
  std::u16string units(bytes.size() / 2, u'\0');
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < units.size(); ++i) {
    unsigned hi = p[2 * i + (bigEndian ? 0 : 1)], lo = p[2 * i + (bigEndian ? 1 : 0)];
    units[i] = static_cast<char16_t>(hi << 8 | lo);
  }
  return Utf16ToUtf8(units);
}

std::string Utf8ToUtf16Bytes(std::string_view text, bool bigEndian) {
  std::u16string units = Utf8ToUtf16(text);
  std::string out(units.size() * 2, '\0');
  for (size_t i = 0; i < units.size(); ++i) {
    out[2 * i + (bigEndian ? 0 : 1)] = static_cast<char>(units[i] >> 8);
    out[2 * i + (bigEndian ? 1 : 0)] = static_cast<char>(units[i] & 0xFF);
  }
  return out;
}

std::string_view DecodeLogTextView(std::string_view s, std::string& scratch) {
  // Valid text comes back as a view of s itself. Otherwise the view points into scratch, so it
  // lives only as long as scratch is unchanged.
  if (IsAscii(s) || IsValidUtf8(s)) return s;
  scratch = AnsiToUtf8(s);
  return scratch;
}

std::string DecodeLogText(std::string_view s) {
  std::string scratch;
  return std::string(DecodeLogTextView(s, scratch));
}

std::string FoldCase(std::string_view s) {
  // ASCII is lowered here, valid UTF-8 is folded by Os, and any other text is first decoded from
  // the ANSI code page.
  if (IsAscii(s)) return LowerCase(s);
  if (IsValidUtf8(s)) return Os::FoldCase(s);
  return Os::FoldCase(AnsiToUtf8(s));
}

bool ContainsFolded(std::string_view s, std::string_view needleFolded) {
  if (needleFolded.empty()) return true;
  if (IsAscii(s)) {
    // Fast path: an ASCII haystack can only match an ASCII needle.
    if (s.size() < needleFolded.size()) return false;
    size_t last = s.size() - needleFolded.size();
    char first = needleFolded[0];
    // A plain scan that lowers each haystack byte and compares it with the needle as it stands:
    // "Error" holds "err" at 0.
    for (size_t i = 0; i <= last; ++i) {
      if (AsciiLower(s[i]) != first) continue;
      size_t j = 1;
      while (j < needleFolded.size() && AsciiLower(s[i + j]) == needleFolded[j]) ++j;
      if (j == needleFolded.size()) return true;
    }
    return false;
  }
  // A non-ASCII haystack is folded in full and then searched byte by byte.
  return FoldCase(s).find(needleFolded) != std::string::npos;
}
