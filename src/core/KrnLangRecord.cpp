/*
 * Writes LANG records and reads the text sources they are built from. ForEachEntry cuts a source
 * into lines, drops a trailing CR, skips blank and "#" lines and splits each remaining line at its
 * first tab. ParseLangFamily and ParseLangTexts read the resulting pairs, and BuildLangRecord
 * writes a family's texts low byte first. A fault on a given line raises EKrnError prefixed with
 * "line N: ".
 */
#include "core/KrnLangRecord.h"

#include <charconv>

#include "core/KrnError.h"

namespace {

void PutU16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void PutI32(std::string& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  // Least significant byte first, so the version 100 is written as 64 00 00 00.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((u >> shift) & 0xFF));
}

[[noreturn]] void LineError(int line, const std::string& message) {
  throw EKrnError("line " + std::to_string(line) + ": " + message);
}

bool ParseInt(std::string_view text, int32_t& value) {
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, value);
  // The whole text must be a number: empty text, "12a", a leading "+" or a value outside int32 all
  // fail.
  return !text.empty() && r.ec == std::errc() && r.ptr == end;
}

std::string Unescape(std::string_view text, int line) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    // A backslash as the last character has nothing to escape and is refused.
    if (++i == text.size()) LineError(line, "text ends with a lone backslash");
    switch (text[i]) {
      case 't':
        out.push_back('\t');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case '\\':
        out.push_back('\\');
        break;
      default:
        LineError(line, std::string("unknown escape \\") + text[i]);
    }
  }
  return out;
}

// Calls f(lineNumber, key, value) for every line that is neither blank nor a comment; the key
// is the part before the first tab.
template <class F>
void ForEachEntry(std::string_view content, F f) {
  int line = 0;
  while (!content.empty()) {
    ++line;
    std::size_t eol = content.find('\n');
    std::string_view text = content.substr(0, eol);
    content = eol == std::string_view::npos ? std::string_view() : content.substr(eol + 1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    // Only a "#" in the first column makes a comment; a line of spaces isn't blank and fails for
    // lack of a tab.
    if (text.empty() || text.front() == '#') continue;
    std::size_t tab = text.find('\t');
    if (tab == std::string_view::npos) LineError(line, "expected a tab after the key");
    f(line, text.substr(0, tab), text.substr(tab + 1));
  }
}

}  // namespace

std::string BuildLangRecord(uint16_t languageID, int32_t first, int32_t last,
                            const std::vector<std::string>& texts) {
  // The exact size is known up front: the header plus two length bytes and the bytes of each text.
  // For example, the texts "Yes" and "No" give 22 + 5 + 4 = 31.
  std::size_t size = LangRecordHeaderSize;
  for (const auto& t : texts) size += 2 + t.size();
  std::string out;
  out.reserve(size);
  out.append(LangRecordMagic);
  PutI32(out, LangRecordVersion);
  PutU16(out, languageID);
  PutI32(out, first);
  PutI32(out, last);
  // The count is the number of texts, not last - first + 1.
  PutI32(out, static_cast<int32_t>(texts.size()));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string& t = texts[i];
    if (t.size() > 0xFFFF)
      throw EKrnError("text " + std::to_string(first + static_cast<int64_t>(i)) +
                      " is longer than 65535 bytes");
    PutU16(out, static_cast<uint16_t>(t.size()));
    out.append(t);
  }
  return out;
}

TLangFamilySource ParseLangFamily(std::string_view content) {
  TLangFamilySource family;
  bool haveFirst = false, haveLast = false;
  ForEachEntry(content, [&](int line, std::string_view key, std::string_view value) {
    if (key == "name") {
      family.BaseName = value;
    } else if (key == "first" || key == "last") {
      int32_t v;
      if (!ParseInt(value, v)) LineError(line, "not a number: " + std::string(value));
      (key == "first" ? family.First : family.Last) = v;
      (key == "first" ? haveFirst : haveLast) = true;
    } else {
      LineError(line, "unknown key " + std::string(key));
    }
  });
  // A missing first or last, or a last below first, is caught after all lines are read, so this
  // message carries no line number.
  if (family.BaseName.empty() || !haveFirst || !haveLast || family.Last < family.First)
    throw EKrnError("a family needs a name and a range first <= last");
  return family;
}

std::vector<std::string> ParseLangTexts(std::string_view content, int32_t first, int32_t last) {
  // One slot per number from first to last, so 1..2060 gives 2060 slots. The caller must pass
  // first <= last, as ParseLangFamily ensures.
  std::vector<std::string> texts(static_cast<std::size_t>(last - first + 1));
  std::vector<bool> given(texts.size());
  ForEachEntry(content, [&](int line, std::string_view key, std::string_view value) {
    int32_t number;
    if (!ParseInt(key, number)) LineError(line, "not a text number: " + std::string(key));
    if (number < first || number > last)
      LineError(line, "text number " + std::to_string(number) + " outside the family's range " +
                          std::to_string(first) + ".." + std::to_string(last));
    auto i = static_cast<std::size_t>(number - first);
    // given tells a repeated number apart from one whose text is empty.
    if (given[i]) LineError(line, "text number " + std::to_string(number) + " given twice");
    given[i] = true;
    texts[i] = Unescape(value, line);
  });
  return texts;
}
