// Files and folders on Linux.

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <thread>

#include "platform/Os.h"

namespace Os {

namespace {

TError LastError() {
  return errno;
}

// Writes all of data at the current position; written counts the bytes that made it.
TError WriteAll(int fd, std::string_view data, size_t& written) {
  written = 0;
  while (written < data.size()) {
    ssize_t n = write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    written += static_cast<size_t>(n);
  }
  return 0;
}

TError WriteAllAt(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LastError();
    if (n == 0) return EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// Writes data to the new file fd, through to the disk, and closes it.
TError WriteAndClose(int fd, std::string_view data, bool sync) {
  size_t written;
  TError err = WriteAll(fd, data, written);
  if (err == 0 && sync && fsync(fd) != 0) err = LastError();
  if (close(fd) != 0 && err == 0) err = LastError();
  return err;
}

void SyncFolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

int FdOf(intptr_t handle) {
  return static_cast<int>(handle);
}

}  // namespace

TPathKind KindOf(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return TPathKind::Missing;
  if (S_ISREG(st.st_mode)) return TPathKind::Regular;
  return S_ISDIR(st.st_mode) ? TPathKind::Folder : TPathKind::Other;
}

bool MayWrite(const std::string& path) {
  return access(path.c_str(), W_OK) == 0;
}

TError RemoveFile(const std::string& path) {
  return unlink(path.c_str()) == 0 ? 0 : LastError();
}

std::vector<TFolderEntry> ListFiles(const std::string& folder) {
  std::vector<TFolderEntry> out;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return out;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.' || e->d_name[0] == '\0') continue;
    struct stat st;
    if (fstatat(dirfd(dir), e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    out.push_back({e->d_name, static_cast<int64_t>(st.st_size),
                   static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
  }
  closedir(dir);
  return out;
}

TError WriteNewFile(const std::string& path, std::string_view data) {
  // The owner's alone before its first byte: settings files hold passwords.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return LastError();
  TError err = WriteAndClose(fd, data, true);
  if (err != 0) unlink(path.c_str());
  return err;
}

TError RenameOver(const std::string& from, const std::string& to) {
  // The new file keeps the permissions of the one it replaces.
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(to, ec);
  if (!ec && std::filesystem::exists(st)) std::filesystem::permissions(from, st.permissions(), ec);
  if (rename(from.c_str(), to.c_str()) != 0) return LastError();
  SyncFolderOf(to);
  return 0;
}

TError RewriteFile(const std::string& path, std::string_view data) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return LastError();
  TError err = WriteAllAt(fd, data);
  if (err == 0 && ftruncate(fd, static_cast<off_t>(data.size())) != 0) err = LastError();
  if (err == 0 && fsync(fd) != 0) err = LastError();
  if (close(fd) != 0 && err == 0) err = LastError();
  return err;
}

// Written under a temporary name and linked into place, so that a failed write leaves no
// file and the name, once there, has all of data.
TError PublishNewFile(const std::string& path, std::string_view data) {
  std::string temp = path + ".new-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return LastError();
  fchmod(fd, 0644);
  TError err = WriteAndClose(fd, data, false);
  if (err == 0 && link(temp.c_str(), path.c_str()) != 0) err = LastError();
  unlink(temp.c_str());
  if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP) return err;
  // A file system without hard links: create exclusively and write it all at once.
  fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return LastError();
  err = WriteAndClose(fd, data, false);
  if (err != 0) unlink(path.c_str());
  return err;
}

bool IsPublishTempName(std::string_view name) {
  // mkstemp's suffix: six letters or digits.
  constexpr std::string_view kMarker = ".new-";
  constexpr size_t kSuffix = 6;
  if (name.size() <= kMarker.size() + kSuffix) return false;
  const size_t at = name.size() - kSuffix - kMarker.size();
  if (name.substr(at, kMarker.size()) != kMarker) return false;
  for (char c : name.substr(at + kMarker.size()))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

TError RenameNew(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return LastError();
  // A file system without the no-replace rename: the new name is taken exclusively first (a
  // folder moves over its own empty reservation, a file gets a second link).
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return LastError();
  if (S_ISDIR(st.st_mode)) {
    if (mkdir(to.c_str(), 0700) != 0) return LastError();
    if (rename(from.c_str(), to.c_str()) == 0) return 0;
    const TError err = LastError();
    rmdir(to.c_str());
    return err;
  }
  if (link(from.c_str(), to.c_str()) != 0) return LastError();
  unlink(from.c_str());
  return 0;
}

// ---------------------------------------------------------------- TFile

TFile::~TFile() {
  Close();
}

TError TFile::Open(const std::string& path, TMode mode) {
  Close();
  const int access = mode == TMode::Read         ? O_RDONLY
                     : mode == TMode::ReadAppend ? O_RDWR | O_APPEND
                                                 : O_WRONLY | O_APPEND;
  // Without blocking on a pipe that has no reader (or a device); then anything that is not a
  // regular file is refused. Appends follow no link.
  const int noFollow = mode == TMode::Read ? 0 : O_NOFOLLOW;
  int fd = open(path.c_str(), access | noFollow | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const TError err = LastError();
    struct stat st;
    if (err == ELOOP && noFollow && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      return kSymbolicLink;
    return err == ENXIO ? kNotRegularFile : err;
  }
  handle_ = fd;
  path_ = path;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    TError err = LastError();
    Close();
    return err;
  }
  if (S_ISREG(st.st_mode)) return 0;
  Close();
  return kNotRegularFile;
}

TError TFile::Close() {
  if (handle_ == kClosed) return 0;
  UnlockForAppend();
  int r = close(FdOf(handle_));
  handle_ = kClosed;
  return r == 0 ? 0 : LastError();
}

TError TFile::Size(int64_t& size) const {
  struct stat st;
  if (fstat(FdOf(handle_), &st) != 0) return LastError();
  size = static_cast<int64_t>(st.st_size);
  return 0;
}

TError TFile::Identity(uint64_t& id) const {
  struct stat st;
  if (fstat(FdOf(handle_), &st) != 0) return LastError();
  id = static_cast<uint64_t>(st.st_ino);
  return 0;
}

TError TFile::ReadAt(int64_t offset, char* into, size_t count, size_t& done) const {
  done = 0;
  while (done < count) {
    ssize_t n = pread(FdOf(handle_), into + done, count - done,
                      static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LastError();
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// Each write of an O_APPEND file lands at the end as one piece.
TError TFile::Append(std::string_view data, size_t& written) {
  return WriteAll(FdOf(handle_), data, written);
}

void TFile::TakeBack(size_t written) {
  off_t end = lseek(FdOf(handle_), 0, SEEK_CUR);
  struct stat st;
  if (written == 0 || end < 0 || fstat(FdOf(handle_), &st) != 0 || st.st_size != end) return;
  if (ftruncate(FdOf(handle_), end - static_cast<off_t>(written)) != 0) {
    // Nothing more can be done: the next append still starts a fresh line.
  }
}

// flock: advisory, so other programs that do not lock are never held up.
bool TFile::LockForAppend(std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (flock(FdOf(handle_), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  locked_ = true;
  return true;
}

void TFile::UnlockForAppend() {
  if (locked_) flock(FdOf(handle_), LOCK_UN);
  locked_ = false;
}

}  // namespace Os
