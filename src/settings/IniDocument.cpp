/*
 * Holds an INI file as sections of lines, each keeping its own line end, so serializing gives back
 * the bytes and edits touch only the lines they change. Parse strips the byte-order mark, turns
 * UTF-16 into UTF-8 text and splits the lines; AddLine classifies each with ParseLine and fills
 * sectionIndex_ and each section's keys map. Readers go through FirstSection and those maps, while
 * Write, EraseSection and DeleteKey change lines and keep the stored indexes valid.
 */
#include "settings/IniDocument.h"

#include <utility>

namespace {

enum class TParsed { Other, Section, Key };

// What a line says, from its decoded text: a section header with its name, a key line with
// its name and value, or neither.
TParsed ParseLine(std::string_view decoded, std::string_view& name, std::string_view& value) {
  std::string_view t = Trim(decoded);
  if (t.empty() || t[0] == ';') return TParsed::Other;
  if (t[0] == '[') {
    // The last ']' closes the name, so "[a]b]" names "a]b" and text after it is ignored; a '['
    // line without ']' is read as a key line instead, "[x=1" giving the key "[x".
    size_t close = t.rfind(']');
    if (close != std::string_view::npos) {
      name = Trim(t.substr(1, close - 1));
      return TParsed::Section;
    }
  }
  // The first '=' splits, so "a=b=c" has the name "a" and the value "b=c"; a name never holds '='.
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return TParsed::Other;
  name = Trim(t.substr(0, eq));
  if (name.empty()) return TParsed::Other;
  value = Trim(t.substr(eq + 1));
  // Only matching outer quotes are removed: 'x' gives x, while a value opened with " and closed
  // with ' stays as it is, and so does a lone quote.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return TParsed::Key;
}

// The name (and value) of a key line of the document.
struct TKeyText {
  std::string scratch;
  std::string_view name, value;
  explicit TKeyText(std::string_view text) {
    ParseLine(DecodeLogTextView(text, scratch), name, value);
  }
};

std::string Upper(std::string_view s) {
  return UpperCase(Trim(s));
}

// A line break inside a name or value would split its line: the text ends before it.
std::string_view SingleLine(std::string_view s) {
  return s.substr(0, s.find_first_of("\r\n"));
}

// Quotes a value that reading would otherwise change: blanks at either end, or a pair of
// enclosing quotes of its own.
std::string ValueText(std::string_view value) {
  // Example: " x" becomes "\" x\"" and "'a'" becomes "\"'a'\"", which ParseLine strips back to
  // 'a'; an empty value stays empty.
  bool quote = Trim(value).size() != value.size() ||
               (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front());
  if (!quote) return std::string(value);
  std::string quoted(1, '"');
  quoted.append(value).push_back('"');
  return quoted;
}

bool IsBlank(std::string_view text) {
  return Trim(text).empty();
}

}  // namespace

TIniDocument::TIniDocument(std::string newLineEnd) : newLineEnd_(std::move(newLineEnd)) {
  // Section 0 is the part before the first header; it is never removed, so sections_.back() always
  // exists.
  sections_.emplace_back();
}

TIniDocument TIniDocument::Parse(std::string_view bytes, std::string newLineEnd) {
  TIniDocument doc(std::move(newLineEnd));
  const TTextBom bom = DetectBom(bytes);
  doc.bom_ = std::string(BomBytes(bom));
  bytes.remove_prefix(BomSize(bom));
  std::string utf16Text;
  if (bom == TTextBom::Utf16LE || bom == TTextBom::Utf16BE) {
    doc.encoding_ = bom == TTextBom::Utf16LE ? TEncoding::Utf16LE : TEncoding::Utf16BE;
    utf16Text = Utf16BytesToUtf8(bytes, bom == TTextBom::Utf16BE);
    bytes = utf16Text;
  } else if (!IsValidUtf8(bytes)) {
    doc.encoding_ = TEncoding::Ansi;
  }
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      doc.AddLine(bytes.substr(pos), "");
      break;
    }
    // CR LF is one two-byte end, a lone CR or LF one byte: "a\r\nb\rc" gives a, b and c. A file
    // ending in a line end yields no empty last line.
    size_t eolSize = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1;
    doc.AddLine(bytes.substr(pos, end - pos), bytes.substr(end, eolSize));
    pos = end + eolSize;
  }
  return doc;
}

void TIniDocument::AddLine(std::string_view text, std::string_view eol) {
  if (!lineEndSeen_ && !eol.empty()) {
    newLineEnd_ = std::string(eol);
    lineEndSeen_ = true;
  }
  TLine line{std::string(text), std::string(eol)};
  std::string scratch;
  std::string_view name, value;
  TParsed parsed = ParseLine(DecodeLogTextView(text, scratch), name, value);
  if (parsed == TParsed::Section) {
    TSection& s = sections_.emplace_back();
    s.hasHeader = true;
    s.name = std::string(name);
    line.kind = TKind::Section;
    s.header = std::move(line);
    sectionIndex_[Upper(name)].push_back(static_cast<int>(sections_.size() - 1));
    return;
  }
  TSection& s = sections_.back();
  // Key lines before any header stay Other and are never found.
  if (parsed == TParsed::Key && s.hasHeader) {
    line.kind = TKind::Key;
    s.lastKey = static_cast<int>(s.lines.size());
    // emplace keeps an existing entry: "a=1", "a=2" give keys["A"] = 0 and lastKey = 1.
    s.keys.emplace(Upper(name), s.lastKey);
  }
  s.lines.push_back(std::move(line));
}

std::string TIniDocument::Serialize() const {
  std::string out;
  for (const TSection& s : sections_) {
    if (s.hasHeader) out += s.header.text + s.header.eol;
    for (const TLine& line : s.lines)
      if (!line.deleted) out += line.text + line.eol;
  }
  if (encoding_ == TEncoding::Utf16LE || encoding_ == TEncoding::Utf16BE)
    return bom_ + Utf8ToUtf16Bytes(out, encoding_ == TEncoding::Utf16BE);
  return bom_ + out;
}

const TIniDocument::TSection* TIniDocument::FirstSection(std::string_view name) const {
  auto it = sectionIndex_.find(Upper(name));
  // An entry of sectionIndex_ always holds at least one index: entries are made with one and
  // EraseSection drops a whole entry.
  return it == sectionIndex_.end() ? nullptr : &sections_[static_cast<size_t>(it->second[0])];
}

TIniDocument::TSection* TIniDocument::FirstSection(std::string_view name) {
  return const_cast<TSection*>(std::as_const(*this).FirstSection(name));
}

bool TIniDocument::Find(std::string_view section, std::string_view key, std::string& value) const {
  const TSection* s = FirstSection(section);
  if (!s) return false;
  auto it = s->keys.find(Upper(key));
  if (it == s->keys.end()) return false;
  value = std::string(TKeyText(s->lines[static_cast<size_t>(it->second)].text).value);
  return true;
}

void TIniDocument::SectionNames(std::vector<std::string>& list) const {
  list.clear();
  for (size_t i = 0; i < sections_.size(); ++i)
    if (sections_[i].hasHeader && FirstSection(sections_[i].name) == &sections_[i])
      list.push_back(sections_[i].name);
}

void TIniDocument::KeyNames(std::string_view section, std::vector<std::string>& list) const {
  KeyLines(section, list);
  for (std::string& line : list) line.resize(line.find('='));
}

void TIniDocument::KeyLines(std::string_view section, std::vector<std::string>& list) const {
  list.clear();
  const TSection* s = FirstSection(section);
  if (!s) return;
  for (size_t i = 0; i < s->lines.size(); ++i) {
    const TLine& line = s->lines[i];
    if (line.kind != TKind::Key || line.deleted) continue;
    TKeyText k(line.text);
    auto it = s->keys.find(Upper(k.name));
    // Only the line that keys points to is listed, so a repeated key gives its first line alone.
    if (it != s->keys.end() && it->second == static_cast<int>(i))
      list.push_back(std::string(k.name) + "=" + std::string(k.value));
  }
}

std::string TIniDocument::Encode(std::string_view utf8) {
  if (encoding_ != TEncoding::Ansi) return std::string(utf8);
  // The text fits when every character has a form in the code page and those bytes do not
  // happen to read as UTF-8 (lines that are valid UTF-8 are read as such).
  std::string out;
  // ASCII reads the same either way; other code-page bytes that happen to form valid UTF-8 would
  // be read back as UTF-8 and so changed.
  if (TryUtf8ToAnsi(utf8, out) && (IsAscii(out) || !IsValidUtf8(out))) return out;
  // The whole document turns to UTF-8, old lines included, so later calls return the text as is.
  ConvertToUtf8();
  return std::string(utf8);
}

void TIniDocument::ConvertToUtf8() {
  for (TSection& s : sections_) {
    s.header.text = DecodeLogText(s.header.text);
    for (TLine& line : s.lines) line.text = DecodeLogText(line.text);
  }
  encoding_ = TEncoding::Utf8;
}

TIniDocument::TLine* TIniDocument::LastLine() {
  // Deleted lines are skipped; a section with no line left gives its header.
  for (auto s = sections_.rbegin(); s != sections_.rend(); ++s) {
    for (auto line = s->lines.rbegin(); line != s->lines.rend(); ++line)
      if (!line->deleted) return &*line;
    if (s->hasHeader) return &s->header;
  }
  return nullptr;
}

void TIniDocument::InsertLine(TSection& section, int index, std::string text) {
  // The line before it, if it was the last of the file without a line end, gets one.
  TLine* before = nullptr;
  // The nearest undeleted line before index, else the section's header, else the document's last
  // line.
  for (int i = index - 1; i >= 0 && !before; --i)
    if (!section.lines[static_cast<size_t>(i)].deleted)
      before = &section.lines[static_cast<size_t>(i)];
  if (!before && section.hasHeader) before = &section.header;
  if (!before) before = LastLine();
  if (before && before->eol.empty()) before->eol = newLineEnd_;
  section.lines.insert(section.lines.begin() + index, TLine{std::move(text), newLineEnd_});
}

bool TIniDocument::Write(std::string_view section, std::string_view key, std::string_view value) {
  std::string scratch[3];
  const std::string sectionName(Trim(SingleLine(DecodeLogTextView(section, scratch[0]))));
  const std::string keyName(Trim(SingleLine(DecodeLogTextView(key, scratch[1]))));
  const std::string valueText = ValueText(SingleLine(DecodeLogTextView(value, scratch[2])));
  if (keyName.empty()) return false;
  if (TSection* found = FirstSection(sectionName)) {
    TSection& s = *found;
    auto it = s.keys.find(Upper(keyName));
    if (it != s.keys.end()) {
      TLine& line = s.lines[static_cast<size_t>(it->second)];
      std::string text = Encode(std::string(TKeyText(line.text).name) + "=" + valueText);
      // The name keeps its spelling from the file; an unchanged text returns false, so nothing is
      // saved.
      if (text == line.text) return false;
      line.text = std::move(text);
      return true;
    }
    // After the section's last key, so comments and blank lines before the next section
    // stay where they are.
    const int at = s.lastKey + 1;
    InsertLine(s, at, Encode(keyName + "=" + valueText));
    s.lines[static_cast<size_t>(at)].kind = TKind::Key;
    s.lastKey = at;
    s.keys.emplace(Upper(keyName), at);
    return true;
  }
  TLine* last = LastLine();
  // The new section goes at the end of the file after one blank line, unless the last line is
  // blank already or the document is empty.
  if (last && !IsBlank(last->text))
    InsertLine(sections_.back(), static_cast<int>(sections_.back().lines.size()), "");
  std::string header = Encode("[" + sectionName + "]");
  std::string keyLine = Encode(keyName + "=" + valueText);
  if (TLine* before = LastLine(); before && before->eol.empty()) before->eol = newLineEnd_;
  TSection& s = sections_.emplace_back();
  s.hasHeader = true;
  s.name = sectionName;
  s.header = TLine{std::move(header), newLineEnd_, TKind::Section};
  s.lines.push_back(TLine{std::move(keyLine), newLineEnd_, TKind::Key});
  s.lastKey = 0;
  s.keys.emplace(Upper(keyName), 0);
  sectionIndex_[Upper(sectionName)].push_back(static_cast<int>(sections_.size() - 1));
  return true;
}

void TIniDocument::EraseOne(TSection& s) {
  // The header up to the last key line, and the blank lines after it; a comment before the
  // next section belongs to that section.
  size_t stop = static_cast<size_t>(s.lastKey + 1);
  while (stop < s.lines.size() && (s.lines[stop].deleted || IsBlank(s.lines[stop].text))) ++stop;
  // Comments between the section's keys go too; the lines kept stay in this headerless TSection,
  // which keeps the indexes held for other sections valid.
  s.lines.erase(s.lines.begin(), s.lines.begin() + static_cast<std::ptrdiff_t>(stop));
  s.hasHeader = false;
  s.header = TLine{};
  s.keys.clear();
  s.lastKey = -1;
}

bool TIniDocument::NothingFrom(size_t section) const {
  for (size_t i = section; i < sections_.size(); ++i) {
    if (sections_[i].hasHeader) return false;
    for (const TLine& line : sections_[i].lines)
      if (!line.deleted) return false;
  }
  return true;
}

void TIniDocument::RemoveTrailingBlanks() {
  for (auto s = sections_.rbegin(); s != sections_.rend(); ++s) {
    // Drops deleted and blank lines from the end, moving to earlier sections only while a section
    // is left without lines or header.
    while (!s->lines.empty() && (s->lines.back().deleted || IsBlank(s->lines.back().text)))
      s->lines.pop_back();
    if (!s->lines.empty() || s->hasHeader) return;
  }
}

bool TIniDocument::EraseSection(std::string_view section) {
  auto it = sectionIndex_.find(Upper(section));
  if (it == sectionIndex_.end()) return false;
  const std::vector<int> copies = std::move(it->second);
  sectionIndex_.erase(it);
  for (int i : copies) EraseOne(sections_[static_cast<size_t>(i)]);
  // A section that ended the file takes the blank lines before it along, so that adding and
  // erasing a section leaves the file as it was.
  if (NothingFrom(static_cast<size_t>(copies.back()))) RemoveTrailingBlanks();
  return true;
}

bool TIniDocument::DeleteKey(std::string_view section, std::string_view key) {
  auto it = sectionIndex_.find(Upper(section));
  if (it == sectionIndex_.end()) return false;
  const std::string upperKey = Upper(key);
  bool changed = false;
  // The keys entry is dropped but lines are only flagged, so the indexes in keys and lastKey stay
  // valid.
  for (int i : it->second) {
    TSection& s = sections_[static_cast<size_t>(i)];
    s.keys.erase(upperKey);
    for (TLine& line : s.lines)
      if (line.kind == TKind::Key && !line.deleted && Upper(TKeyText(line.text).name) == upperKey) {
        line.deleted = true;
        changed = true;
      }
  }
  return changed;
}
