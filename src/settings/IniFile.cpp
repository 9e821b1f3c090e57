#include "settings/IniFile.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"
#include "platform/Os.h"
#include "settings/IniDocument.h"
#include "settings/SettingsValues.h"

namespace fs = std::filesystem;

namespace {

const char* const kNewFileLineEnd = Os::TextLineEnd();

[[noreturn]] void RaiseUnableToWrite(const std::string& fileName) {
  RaiseError(Format(SUnableToWrite, {fileName}));
}

// The whole file, or false when it does not exist or cannot be read.
bool ReadFileData(const std::string& fileName, std::string& data) {
  std::error_code ec;
  if (!fs::is_regular_file(Os::PathOf(fileName), ec)) return false;
  std::ifstream in(Os::PathOf(fileName), std::ios::binary);
  if (!in) return false;
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

// A file's content as read: its document, its bytes (to put back after a failed write in
// place), and whether a file that exists could not be read, which no write may overwrite.
struct TIniFile::TLoaded {
  TIniDocument doc{kNewFileLineEnd};
  std::string bytes;
  bool refused = false;
  bool changed = false;

  explicit TLoaded(const std::string& fileName) {
    std::error_code ec;
    if (!fs::exists(fs::status(Os::PathOf(fileName), ec))) return;
    if (!ReadFileData(fileName, bytes)) {
      refused = true;
      return;
    }
    doc = TIniDocument::Parse(bytes, kNewFileLineEnd);
  }
};

namespace {

// ---- temporary files ----

std::string HostName() {
  std::string host = Os::HostName();
  for (char& c : host)
    if (c == '.' || c == '/' || c == '\\') c = '_';
  return host;
}

std::string TempPrefix(const fs::path& target) {
  std::string prefix(1, '.');
  prefix.append(Os::TextOf(target.filename())).push_back('.');
  return prefix;
}

// "." + name + "." + host + "." + process + "." + counter + ".tmp"
fs::path TempName(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  return target.parent_path() /
         (TempPrefix(target) + HostName() + "." + std::to_string(Os::ProcessId()) + "." +
          std::to_string(counter++) + ".tmp");
}

// Whether the writer that made a temporary file is gone: a process of this host that no
// longer runs, or any file older than an hour (no write takes that long).
bool IsStale(const fs::path& temp, std::string_view middle) {
  std::error_code ec;
  auto age = fs::file_time_type::clock::now() - fs::last_write_time(temp, ec);
  if (!ec && age > std::chrono::hours(1)) return true;
  // middle is host.process.counter
  size_t counterDot = middle.rfind('.');
  if (counterDot == std::string_view::npos) return false;
  size_t processDot = middle.rfind('.', counterDot - 1);
  if (processDot == std::string_view::npos || counterDot == 0) return false;
  if (middle.substr(0, processDot) != HostName()) return false;
  int pid = 0;
  if (!TryStrToInt(middle.substr(processDot + 1, counterDot - processDot - 1), pid) || pid <= 0)
    return false;
  return Os::ProcessIsGone(pid);
}

void RemoveStaleTemporaries(const fs::path& target) {
  const std::string prefix = TempPrefix(target);
  std::error_code ec;
  for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = Os::TextOf(it->path().filename());
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0)
      continue;
    std::string_view middle(name);
    middle = middle.substr(prefix.size(), middle.size() - prefix.size() - 4);
    std::error_code removeEc;
    if (IsStale(it->path(), middle)) fs::remove(it->path(), removeEc);
  }
}

// ---- writing ----

// The file that a chain of symbolic links names (a link relative to its own folder), also
// when that file does not exist yet; the path itself when it is no link.
fs::path LinkedFile(fs::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) return path;
    fs::path to = fs::read_symlink(path, ec);
    if (ec) return path;
    path = to.is_absolute() ? to : path.parent_path() / to;
  }
  return path;
}

// A folder that refuses new files but holds a file that may be written: the file is
// rewritten where it is. Not atomic: a failure puts the old text back as far as it can.
void SaveInPlace(const std::string& fileName, const fs::path& target, std::string_view data,
                 std::string_view old) {
  const std::string path = Os::TextOf(target);
  if (Os::RewriteFile(path, data) == 0) return;
  Os::RewriteFile(path, old);
  RaiseUnableToWrite(fileName);
}

// Writes the data to a new file beside the target and renames it over the target, so the
// target is either the old or the new file, never a partial one.
void Save(const std::string& fileName, std::string_view data, std::string_view old) {
  // Through symbolic links to the file they name: the links stay, that file is replaced.
  fs::path target = LinkedFile(Os::PathOf(fileName));
  std::error_code ec;
  // Renaming would replace a read-only file; refuse it as writing in place would.
  const bool exists = fs::exists(target, ec);
  if (exists && !Os::MayWrite(Os::TextOf(target))) RaiseUnableToWrite(fileName);
  RemoveStaleTemporaries(target);

  std::string temp;
  Os::TError err = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = Os::TextOf(TempName(target));
    err = Os::WriteNewFile(temp, data);
    if (!Os::IsAlreadyExists(err)) break;
  }
  if (err != 0 && exists && Os::IsAccessDenied(err))
    return SaveInPlace(fileName, target, data, old);
  if (err != 0) RaiseUnableToWrite(fileName);
  if (Os::RenameOver(temp, Os::TextOf(target)) != 0) {
    Os::RemoveFile(temp);
    RaiseUnableToWrite(fileName);
  }
}

bool FolderExists(const std::string& fileName) {
  fs::path folder = Os::PathOf(fileName).parent_path();
  std::error_code ec;
  return folder.empty() || fs::is_directory(folder, ec);
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

TIniFile::~TIniFile() = default;

const TIniDocument& TIniFile::Reading(std::unique_ptr<TLoaded>& scratch) const {
  if (updates_ > 0) {
    if (!pending_) pending_ = std::make_unique<TLoaded>(fileName_);
    return pending_->doc;
  }
  scratch = std::make_unique<TLoaded>(fileName_);
  return scratch->doc;
}

template <class Change>
void TIniFile::Changing(Change change) {
  std::unique_ptr<TLoaded> now;
  TLoaded* loaded;
  if (updates_ > 0) {
    if (!pending_) pending_ = std::make_unique<TLoaded>(fileName_);
    loaded = pending_.get();
  } else {
    now = std::make_unique<TLoaded>(fileName_);
    loaded = now.get();
  }
  // A file that exists but cannot be read is refused rather than overwritten.
  if (loaded->refused) RaiseUnableToWrite(fileName_);
  if (!change(loaded->doc)) return;
  loaded->changed = true;
  if (updates_ == 0) Save(fileName_, loaded->doc.Serialize(), loaded->bytes);
}

void TIniFile::BeginUpdate() {
  ++updates_;
}

void TIniFile::EndUpdate() {
  if (updates_ == 0 || --updates_ > 0) return;
  std::unique_ptr<TLoaded> done = std::move(pending_);
  if (done && done->changed) Save(fileName_, done->doc.Serialize(), done->bytes);
}

void TIniFile::CancelUpdate() {
  if (updates_ == 0 || --updates_ > 0) return;
  pending_.reset();
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  std::unique_ptr<TLoaded> scratch;
  std::string value;
  return Reading(scratch).Find(section, key, value) ? value : def;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  if (key.empty()) return;
  Changing([&](TIniDocument& doc) { return doc.Write(section, key, value); });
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
  const std::string text = ReadString(section, key, "");
  bool value = def;
  if (!TryBoolText(text, value))
    RaiseInvalidSettingsValue(text, section, key, fileName_, SBooleanExpected);
  return value;
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::ReadSection(const std::string& section, std::vector<std::string>& list) const {
  std::unique_ptr<TLoaded> scratch;
  Reading(scratch).KeyNames(section, list);
}

void TIniFile::ReadSections(std::vector<std::string>& list) const {
  std::unique_ptr<TLoaded> scratch;
  Reading(scratch).SectionNames(list);
}

void TIniFile::ReadSectionValues(const std::string& section, std::vector<std::string>& list) const {
  std::unique_ptr<TLoaded> scratch;
  Reading(scratch).KeyLines(section, list);
}

void TIniFile::EraseSection(const std::string& section) {
  // Even with nothing to erase, a file whose folder is missing fails like every write.
  if (!FolderExists(fileName_)) RaiseUnableToWrite(fileName_);
  Changing([&](TIniDocument& doc) { return doc.EraseSection(section); });
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  try {
    Changing([&](TIniDocument& doc) { return doc.DeleteKey(section, key); });
  } catch (const EKrnError&) {
    // A key that cannot be deleted is left as it is.
  }
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  std::unique_ptr<TLoaded> scratch;
  std::string value;
  return Reading(scratch).Find(section, key, value);
}
