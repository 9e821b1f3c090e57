#include "logfiles/OvLogFileAppend.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"
#include "logfiles/OvLogFileFormat.h"

namespace {

// An errno-like code of our own: the name is a pipe, a device or a socket.
constexpr int kNotRegular = -1;

std::string ReasonOf(int err) {
  return err == kNotRegular ? SNotRegularFile : FileErrorText(err);
}

class TFd {
 public:
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd() {
    if (fd_ >= 0) close(fd_);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int get() const { return fd_; }
  // Closes now; the errno of a failing close, else 0.
  int Close() {
    int r = close(fd_);
    fd_ = -1;
    return r == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Writes all of data; written counts the bytes that made it. Returns 0 or an errno value.
int WriteAll(int fd, std::string_view data, size_t& written) {
  written = 0;
  while (written < data.size()) {
    ssize_t n = write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    written += static_cast<size_t>(n);
  }
  return 0;
}

// Opens without blocking on a pipe that has no reader (or a device), then refuses anything
// that is not a regular file.
int OpenRegular(const std::string& path, int flags, int& fd) {
  fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENXIO ? kNotRegular : errno;
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  return S_ISREG(st.st_mode) ? 0 : kNotRegular;
}

// Holds the file's lock while one line is appended, so that the look at the file's end sees
// no other writer of this program half-way through its line (the file system extends a
// file page by page). Other programs do not lock: for them the lock changes nothing. Waits
// at most a second; an unlockable file is written without.
class TAppendLock {
 public:
  explicit TAppendLock(int fd) : fd_(fd) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return;
      if (std::chrono::steady_clock::now() >= deadline) return;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    locked_ = true;
  }
  ~TAppendLock() {
    if (locked_) flock(fd_, LOCK_UN);
  }
  TAppendLock(const TAppendLock&) = delete;
  TAppendLock& operator=(const TAppendLock&) = delete;

 private:
  int fd_;
  bool locked_ = false;
};

// How the file's text is written, from its first bytes, and whether its last line is ended.
struct TFileEnd {
  TTextBom bom = TTextBom::None;
  bool atLineStart = true;
};

TFileEnd ReadFileEnd(int fd) {
  TFileEnd end;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size == 0) return end;
  char head[3] = {};
  ssize_t n = pread(fd, head, sizeof head, 0);
  if (n > 0) end.bom = DetectBom(std::string_view(head, static_cast<size_t>(n)));
  char tail[2] = {};
  const off_t size = st.st_size;
  const off_t from = size >= 2 ? size - 2 : 0;
  n = pread(fd, tail, static_cast<size_t>(size - from), from);
  if (n <= 0) return end;
  const bool utf16 = end.bom == TTextBom::Utf16LE || end.bom == TTextBom::Utf16BE;
  if (utf16 && n == 2) {
    const char c =
        end.bom == TTextBom::Utf16LE ? (tail[1] == 0 ? tail[0] : 0) : (tail[0] == 0 ? tail[1] : 0);
    end.atLineStart = c == '\n' || c == '\r' || static_cast<size_t>(size) == BomSize(end.bom);
  } else if (!utf16) {
    const char c = tail[n - 1];
    end.atLineStart = c == '\n' || c == '\r' || static_cast<size_t>(size) == BomSize(end.bom);
  }
  return end;
}

std::string Encoded(std::string_view text, TTextBom bom) {
  if (bom == TTextBom::Utf16LE || bom == TTextBom::Utf16BE)
    return Utf8ToUtf16Bytes(text, bom == TTextBom::Utf16BE);
  return std::string(text);
}

// Takes back the bytes that a failed append wrote, unless another writer appended since.
void TakeBack(int fd, size_t written) {
  off_t end = lseek(fd, 0, SEEK_CUR);
  struct stat st;
  if (written == 0 || end < 0 || fstat(fd, &st) != 0 || st.st_size != end) return;
  if (ftruncate(fd, end - static_cast<off_t>(written)) != 0) {
    // Nothing more can be done: the next append still starts a fresh line.
  }
}

// One append-mode write, so concurrent writers never interleave inside a line.
int AppendLine(const std::string& path, std::string_view line) {
  int raw;
  int err = OpenRegular(path, O_RDWR | O_APPEND, raw);
  if (err == EACCES) {
    // A file we may write but not read: no look at its end.
    if (raw >= 0) close(raw);
    err = OpenRegular(path, O_WRONLY | O_APPEND, raw);
  }
  TFd fd(raw);
  if (err != 0) return err;
  {
    TAppendLock lock(fd.get());
    const TFileEnd end = ReadFileEnd(fd.get());
    std::string data = end.atLineStart ? std::string() : std::string("\r\n");
    data += line;
    data = Encoded(data, end.bom);
    size_t written;
    err = WriteAll(fd.get(), data, written);
    if (err != 0) TakeBack(fd.get(), written);
  }
  const int closeErr = fd.Close();
  return err != 0 ? err : closeErr;
}

int WriteNewFile(int fd, std::string_view data) {
  size_t written;
  int err = WriteAll(fd, data, written);
  if (close(fd) != 0 && err == 0) err = errno;
  return err;
}

// A new file appears whole, with its header line and the first message: it is written under
// a temporary name and linked into place, so no other writer's line can come before the
// header and a failed write leaves no file. EEXIST: another writer made the file first.
int CreateWithHeader(const std::string& path, std::string_view line) {
  std::string first = LogHeaderLine(Now()) + "\r\n";
  first += line;
  std::string temp = path + ".new-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return errno;
  fchmod(fd, 0644);
  int err = WriteNewFile(fd, first);
  if (err == 0 && link(temp.c_str(), path.c_str()) != 0) err = errno;
  unlink(temp.c_str());
  if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP) return err;
  // A file system without hard links: create exclusively and write the two lines at once.
  fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  err = WriteNewFile(fd, first);
  if (err != 0) unlink(path.c_str());
  return err;
}

}  // namespace

std::string AppendToLogFile(const std::string& path, std::string_view line) {
  struct stat st;
  int err;
  if (stat(path.c_str(), &st) != 0) {
    err = CreateWithHeader(path, line);
    if (err == EEXIST) err = AppendLine(path, line);
  } else if (S_ISDIR(st.st_mode)) {
    err = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    err = kNotRegular;
  } else {
    err = AppendLine(path, line);
  }
  return err == 0 ? std::string() : ReasonOf(err);
}

int OpenLogFileForReading(const std::string& path) {
  int fd;
  int err = OpenRegular(path, O_RDONLY, fd);
  if (err == 0) return fd;
  if (fd >= 0) close(fd);
  RaiseError(Format("Cannot open file \"%s\". %s",
                    {path, err == kNotRegular ? SNotRegularFile : std::strerror(err)}));
}
