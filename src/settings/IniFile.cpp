#include "settings/IniFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#define OV_POSIX_FILES 1
#endif

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr const char* kNewFileLineEnd = "\r\n";
#else
constexpr const char* kNewFileLineEnd = "\n";
#endif
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

enum class TLineKind { Other, Section, Key };

struct TLine {
  std::string text;  // as in the file, without the line end
  std::string eol;   // "\r\n", "\n", or "" for a last line without a line end
  TLineKind kind = TLineKind::Other;
  std::string name;   // section or key name, decoded and trimmed
  std::string value;  // key value, decoded, trimmed and without enclosing quotes
};

// One file's lines for the length of one operation.
struct TIniContent {
  std::string bom;
  std::vector<TLine> lines;
  std::string lineEnd = kNewFileLineEnd;  // for lines this object adds
};

void Classify(TLine& line) {
  std::string decoded = DecodeLogText(line.text);
  std::string_view t = Trim(decoded);
  if (t.empty() || t[0] == ';') return;
  if (t[0] == '[') {
    size_t close = t.rfind(']');
    if (close != std::string_view::npos) {
      line.kind = TLineKind::Section;
      line.name = std::string(Trim(t.substr(1, close - 1)));
      return;
    }
  }
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return;
  std::string_view name = Trim(t.substr(0, eq));
  if (name.empty()) return;
  std::string_view value = Trim(t.substr(eq + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  line.kind = TLineKind::Key;
  line.name = std::string(name);
  line.value = std::string(value);
}

TIniContent Parse(std::string_view data) {
  TIniContent content;
  if (data.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    content.bom = std::string(kUtf8Bom);
    data.remove_prefix(kUtf8Bom.size());
  }
  bool lineEndSeen = false;
  while (!data.empty()) {
    TLine line;
    size_t nl = data.find('\n');
    std::string_view text = data.substr(0, nl);
    if (nl != std::string_view::npos) {
      bool crlf = !text.empty() && text.back() == '\r';
      if (crlf) text.remove_suffix(1);
      line.eol = crlf ? "\r\n" : "\n";
      if (!lineEndSeen) content.lineEnd = line.eol;
      lineEndSeen = true;
      data.remove_prefix(nl + 1);
    } else {
      data = {};
    }
    line.text = std::string(text);
    Classify(line);
    content.lines.push_back(std::move(line));
  }
  return content;
}

std::string Serialize(const TIniContent& content) {
  std::string out = content.bom;
  for (const TLine& line : content.lines) {
    out += line.text;
    out += line.eol;
  }
  return out;
}

// The whole file, or false when it does not exist or cannot be read.
bool ReadFileData(const std::string& fileName, std::string& data) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::path(fileName), ec)) return false;
  std::ifstream in(fs::path(fileName), std::ios::binary);
  if (!in) return false;
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

[[noreturn]] void RaiseUnableToWrite(const std::string& fileName) {
  RaiseError(Format(SUnableToWrite, {fileName}));
}

// The file's content before a write; an absent file is empty. A file that exists but
// cannot be read or written is refused rather than overwritten.
TIniContent LoadForWrite(const std::string& fileName) {
  std::error_code ec;
  fs::file_status st = fs::status(fs::path(fileName), ec);
  if (!fs::exists(st)) return TIniContent{};
  std::string data;
  if (!fs::is_regular_file(st) || !ReadFileData(fileName, data)) RaiseUnableToWrite(fileName);
  return Parse(data);
}

// Writes the content to a new file beside the target and renames it over the target, so
// the target is either the old or the new file, never a partial one.
void Save(const std::string& fileName, const TIniContent& content) {
  static std::atomic<unsigned> counter{0};
  fs::path target(fileName);
  std::error_code ec;
  if (fs::is_symlink(target, ec)) {
    fs::path real = fs::canonical(target, ec);
    if (!ec) target = real;
  }
  // Renaming would replace a read-only file; refuse it as writing in place would.
  fs::file_status st = fs::status(target, ec);
#ifdef OV_POSIX_FILES
  if (fs::exists(st) && access(target.c_str(), W_OK) != 0) RaiseUnableToWrite(fileName);
#else
  if (fs::exists(st) && (st.permissions() & fs::perms::owner_write) == fs::perms::none)
    RaiseUnableToWrite(fileName);
#endif
  fs::path folder = target.parent_path();
  std::string data = Serialize(content);

  fs::path temp;
  std::FILE* f = nullptr;
  for (int attempt = 0; attempt < 100 && f == nullptr; ++attempt) {
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    temp = folder / ("." + target.filename().string() + "." + std::to_string(stamp % 1000000) +
                     "-" + std::to_string(counter++) + ".tmp");
    errno = 0;
    f = std::fopen(temp.string().c_str(), "wbx");
    if (f == nullptr && errno != EEXIST) break;
  }
  if (f == nullptr) RaiseUnableToWrite(fileName);

  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  ok = std::fflush(f) == 0 && ok;
#ifdef OV_POSIX_FILES
  ok = ok && fsync(fileno(f)) == 0;
#endif
  ok = std::fclose(f) == 0 && ok;
  if (ok) {
    if (fs::exists(st)) fs::permissions(temp, st.permissions(), ec);
    fs::rename(temp, target, ec);
    ok = !ec;
  }
  if (!ok) {
    fs::remove(temp, ec);
    RaiseUnableToWrite(fileName);
  }
}

// Index of the first header of the section, or -1.
// Names are compared as reading sees them: without blanks at either end.
int FindSection(const TIniContent& content, std::string_view section, int from = 0) {
  section = Trim(section);
  for (int i = from; i < static_cast<int>(content.lines.size()); ++i) {
    const TLine& line = content.lines[i];
    if (line.kind == TLineKind::Section && SameText(line.name, section)) return i;
  }
  return -1;
}

// One past the last line of the section whose header is at index header.
int SectionEnd(const TIniContent& content, int header) {
  int i = header + 1;
  while (i < static_cast<int>(content.lines.size()) && content.lines[i].kind != TLineKind::Section)
    ++i;
  return i;
}

int FindKey(const TIniContent& content, int header, std::string_view key) {
  if (header < 0) return -1;
  key = Trim(key);
  int end = SectionEnd(content, header);
  for (int i = header + 1; i < end; ++i) {
    const TLine& line = content.lines[i];
    if (line.kind == TLineKind::Key && SameText(line.name, key)) return i;
  }
  return -1;
}

TIniContent Load(const std::string& fileName) {
  std::string data;
  if (!ReadFileData(fileName, data)) return TIniContent{};
  return Parse(data);
}

// A line break inside a name or value would split its line; the text ends before it.
std::string SingleLine(std::string_view s) {
  return std::string(s.substr(0, s.find_first_of("\r\n")));
}

// Quotes a value that reading would otherwise change: blanks at either end, or a pair of
// enclosing quotes of its own.
std::string ValueText(std::string_view value) {
  bool quote = Trim(value).size() != value.size() ||
               (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front());
  return quote ? "\"" + std::string(value) + "\"" : std::string(value);
}

TLine NewLine(std::string text, const TIniContent& content) {
  TLine line;
  line.text = std::move(text);
  line.eol = content.lineEnd;
  return line;
}

// Inserts a line at index, giving a last line without a line end one first.
void InsertLine(TIniContent& content, int index, TLine line) {
  if (index > 0 && content.lines[index - 1].eol.empty())
    content.lines[index - 1].eol = content.lineEnd;
  content.lines.insert(content.lines.begin() + index, std::move(line));
}

bool IsBlank(const TLine& line) {
  return Trim(line.text).empty();
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  TIniContent content = Load(fileName_);
  int k = FindKey(content, FindSection(content, section), key);
  return k < 0 ? def : content.lines[k].value;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  if (key.empty()) return;
  TIniContent content = LoadForWrite(fileName_);
  std::string sectionName(Trim(SingleLine(section)));
  std::string keyName(Trim(SingleLine(key)));
  std::string valueText = ValueText(SingleLine(value));
  int header = FindSection(content, sectionName);
  if (header >= 0) {
    int k = FindKey(content, header, keyName);
    if (k >= 0) {
      std::string text = content.lines[k].name + "=" + valueText;
      if (text == content.lines[k].text) return;
      content.lines[k].text = std::move(text);
    } else {
      // After the section's last key, so comments and blank lines before the next
      // section stay where they are.
      int end = SectionEnd(content, header);
      int last = header;
      for (int i = header + 1; i < end; ++i)
        if (content.lines[i].kind == TLineKind::Key) last = i;
      InsertLine(content, last + 1, NewLine(keyName + "=" + valueText, content));
    }
  } else {
    int n = static_cast<int>(content.lines.size());
    if (n > 0 && !IsBlank(content.lines[n - 1])) InsertLine(content, n++, NewLine("", content));
    InsertLine(content, n, NewLine("[" + sectionName + "]", content));
    InsertLine(content, n + 1, NewLine(keyName + "=" + valueText, content));
  }
  Save(fileName_, content);
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                              int32_t def) const {
  int value = 0;
  return TryStrToInt(ReadString(section, key, ""), value) ? value : def;
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::ReadSection(const std::string& section, std::vector<std::string>& list) const {
  list.clear();
  TIniContent content = Load(fileName_);
  int header = FindSection(content, section);
  if (header < 0) return;
  int end = SectionEnd(content, header);
  for (int i = header + 1; i < end; ++i) {
    const TLine& line = content.lines[i];
    if (line.kind == TLineKind::Key && FindKey(content, header, line.name) == i)
      list.push_back(line.name);
  }
}

void TIniFile::ReadSections(std::vector<std::string>& list) const {
  list.clear();
  TIniContent content = Load(fileName_);
  for (int i = 0; i < static_cast<int>(content.lines.size()); ++i) {
    const TLine& line = content.lines[i];
    if (line.kind == TLineKind::Section && FindSection(content, line.name) == i)
      list.push_back(line.name);
  }
}

void TIniFile::ReadSectionValues(const std::string& section, std::vector<std::string>& list) const {
  list.clear();
  TIniContent content = Load(fileName_);
  int header = FindSection(content, section);
  if (header < 0) return;
  int end = SectionEnd(content, header);
  for (int i = header + 1; i < end; ++i) {
    const TLine& line = content.lines[i];
    if (line.kind == TLineKind::Key && FindKey(content, header, line.name) == i)
      list.push_back(line.name + "=" + line.value);
  }
}

void TIniFile::EraseSection(const std::string& section) {
  std::error_code ec;
  if (!fs::exists(fs::path(fileName_), ec)) return;
  TIniContent content = LoadForWrite(fileName_);
  bool changed = false;
  for (int header = FindSection(content, section); header >= 0;
       header = FindSection(content, section, header)) {
    // The header up to the last key line, and the blank lines after it; a comment before
    // the next section belongs to that section.
    int end = SectionEnd(content, header);
    int last = header;
    for (int i = header + 1; i < end; ++i)
      if (content.lines[i].kind == TLineKind::Key) last = i;
    int stop = last + 1;
    while (stop < end && IsBlank(content.lines[stop])) ++stop;
    int start = header;
    if (stop == static_cast<int>(content.lines.size()))
      while (start > 0 && IsBlank(content.lines[start - 1])) --start;
    content.lines.erase(content.lines.begin() + start, content.lines.begin() + stop);
    header = start;
    changed = true;
  }
  if (changed) Save(fileName_, content);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  std::error_code ec;
  if (!fs::exists(fs::path(fileName_), ec)) return;
  try {
    TIniContent content = LoadForWrite(fileName_);
    int header = FindSection(content, section);
    bool changed = false;
    for (int k = FindKey(content, header, key); k >= 0; k = FindKey(content, header, key)) {
      content.lines.erase(content.lines.begin() + k);
      changed = true;
    }
    if (changed) Save(fileName_, content);
  } catch (const EKrnError&) {
    // A key that cannot be deleted is left as it is.
  }
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  TIniContent content = Load(fileName_);
  return FindKey(content, FindSection(content, section), key) >= 0;
}
