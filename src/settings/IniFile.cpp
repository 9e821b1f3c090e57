#include "settings/IniFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#define OV_POSIX_FILES 1
#endif

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"
#include "settings/IniDocument.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr const char* kNewFileLineEnd = "\r\n";
#else
constexpr const char* kNewFileLineEnd = "\n";
#endif

[[noreturn]] void RaiseUnableToWrite(const std::string& fileName) {
  RaiseError(Format(SUnableToWrite, {fileName}));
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
    if (!fs::exists(fs::status(fs::path(fileName), ec))) return;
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
#ifdef OV_POSIX_FILES
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return "host";
  std::string host(buf);
#else
  std::string host = "host";
#endif
  for (char& c : host)
    if (c == '.' || c == '/' || c == '\\') c = '_';
  return host;
}

long ProcessId() {
#ifdef OV_POSIX_FILES
  return static_cast<long>(getpid());
#else
  return 0;
#endif
}

std::string TempPrefix(const fs::path& target) {
  std::string prefix(1, '.');
  prefix.append(target.filename().string()).push_back('.');
  return prefix;
}

// "." + name + "." + host + "." + process + "." + counter + ".tmp"
fs::path TempName(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  return target.parent_path() /
         (TempPrefix(target) + HostName() + "." + std::to_string(ProcessId()) + "." +
          std::to_string(counter++) + ".tmp");
}

// Whether the writer that made a temporary file is gone: a process of this host that no
// longer runs, or any file older than an hour (no write takes that long).
bool IsStale(const fs::path& temp, std::string_view middle) {
  std::error_code ec;
  auto age = fs::file_time_type::clock::now() - fs::last_write_time(temp, ec);
  if (!ec && age > std::chrono::hours(1)) return true;
#ifdef OV_POSIX_FILES
  // middle is host.process.counter
  size_t counterDot = middle.rfind('.');
  if (counterDot == std::string_view::npos) return false;
  size_t processDot = middle.rfind('.', counterDot - 1);
  if (processDot == std::string_view::npos || counterDot == 0) return false;
  if (middle.substr(0, processDot) != HostName()) return false;
  int pid = 0;
  if (!TryStrToInt(middle.substr(processDot + 1, counterDot - processDot - 1), pid) || pid <= 0)
    return false;
  return kill(pid, 0) != 0 && errno == ESRCH;
#else
  return false;
#endif
}

void RemoveStaleTemporaries(const fs::path& target) {
  const std::string prefix = TempPrefix(target);
  std::error_code ec;
  for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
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

#ifdef OV_POSIX_FILES
bool WriteAllAt(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool Rewrite(int fd, std::string_view data) {
  return WriteAllAt(fd, data) && ftruncate(fd, static_cast<off_t>(data.size())) == 0 &&
         fsync(fd) == 0;
}

// A folder that refuses new files but holds a file that may be written: the file is
// rewritten where it is. Not atomic: a failure puts the old text back as far as it can.
void SaveInPlace(const std::string& fileName, const fs::path& target, std::string_view data,
                 std::string_view old) {
  int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) RaiseUnableToWrite(fileName);
  bool ok = Rewrite(fd, data);
  if (!ok) Rewrite(fd, old);
  ok = close(fd) == 0 && ok;
  if (!ok) RaiseUnableToWrite(fileName);
}

void SyncFolder(const fs::path& folder) {
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}
#endif

// Writes the data to a new file beside the target and renames it over the target, so the
// target is either the old or the new file, never a partial one.
void Save(const std::string& fileName, std::string_view data, std::string_view old) {
  fs::path target(fileName);
  std::error_code ec;
  if (fs::is_symlink(target, ec)) {
    fs::path real = fs::canonical(target, ec);
    if (!ec) target = real;
  }
  // Renaming would replace a read-only file; refuse it as writing in place would.
  fs::file_status st = fs::status(target, ec);
  const bool exists = fs::exists(st);
#ifdef OV_POSIX_FILES
  if (exists && access(target.c_str(), W_OK) != 0) RaiseUnableToWrite(fileName);
#else
  if (exists && (st.permissions() & fs::perms::owner_write) == fs::perms::none)
    RaiseUnableToWrite(fileName);
#endif
  RemoveStaleTemporaries(target);

  fs::path temp;
  std::FILE* f = nullptr;
  int err = 0;
  for (int attempt = 0; attempt < 100 && f == nullptr; ++attempt) {
    temp = TempName(target);
    errno = 0;
    f = std::fopen(temp.string().c_str(), "wbx");
    err = errno;
    if (f == nullptr && err != EEXIST) break;
  }
#ifdef OV_POSIX_FILES
  if (f == nullptr && exists && (err == EACCES || err == EPERM))
    return SaveInPlace(fileName, target, data, old);
#else
  (void)old;
#endif
  if (f == nullptr) RaiseUnableToWrite(fileName);

  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  ok = std::fflush(f) == 0 && ok;
#ifdef OV_POSIX_FILES
  ok = ok && fsync(fileno(f)) == 0;
#endif
  ok = std::fclose(f) == 0 && ok;
  if (ok) {
    if (exists) fs::permissions(temp, st.permissions(), ec);
    fs::rename(temp, target, ec);
    ok = !ec;
  }
  if (!ok) {
    fs::remove(temp, ec);
    RaiseUnableToWrite(fileName);
  }
#ifdef OV_POSIX_FILES
  SyncFolder(target.parent_path());
#endif
}

bool FolderExists(const std::string& fileName) {
  fs::path folder = fs::path(fileName).parent_path();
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
  return ReadInteger(section, key, def ? 1 : 0) != 0;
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
