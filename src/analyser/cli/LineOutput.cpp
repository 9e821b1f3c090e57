#include "analyser/cli/LineOutput.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr size_t kGatherSize = 1 << 16;

bool IsPipe(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

// Writes all of data; a failed write drops the rest (the reader is gone).
void WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    data += w;
    n -= static_cast<size_t>(w);
  }
}

}  // namespace

TLineOutput::TLineOutput(int fd, bool eachLine) : fd_(fd), eachLine_(eachLine), pipe_(IsPipe(fd)) {}

TLineOutput::~TLineOutput() {
  Flush();
}

size_t TLineOutput::CompleteLength() const {
  size_t last = held_.rfind('\n');
  return last == std::string::npos ? 0 : last + 1;
}

void TLineOutput::WriteHeld(size_t n) {
  if (closed_) return;
  size_t pos = 0;
  while (pos < n) {
    size_t piece = n - pos;
    if (pipe_ && piece > PIPE_BUF) {
      // Whole lines of at most PIPE_BUF bytes; a longer line goes alone.
      size_t end = held_.rfind('\n', pos + PIPE_BUF - 1);
      if (end == std::string::npos || end < pos) end = held_.find('\n', pos);
      piece = (end == std::string::npos || end >= n ? n : end + 1) - pos;
    }
    WriteAll(fd_, held_.data() + pos, piece);
    pos += piece;
  }
  held_.erase(0, n);
}

std::streamsize TLineOutput::xsputn(const char* s, std::streamsize n) {
  std::lock_guard<std::timed_mutex> lock(mutex_);
  held_.append(s, static_cast<size_t>(n));
  if (eachLine_ || held_.size() >= kGatherSize) WriteHeld(CompleteLength());
  return n;
}

TLineOutput::int_type TLineOutput::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  char ch = traits_type::to_char_type(c);
  xsputn(&ch, 1);
  return c;
}

int TLineOutput::sync() {
  // A stream's flush: on standard error all of it (a progress line ends in a carriage
  // return), elsewhere only whole lines, the last piece of a line waiting for its end.
  std::lock_guard<std::timed_mutex> lock(mutex_);
  WriteHeld(eachLine_ ? held_.size() : CompleteLength());
  return 0;
}

void TLineOutput::Flush() {
  std::lock_guard<std::timed_mutex> lock(mutex_);
  WriteHeld(held_.size());
}

void TLineOutput::FlushCompleteLines(std::chrono::milliseconds wait) {
  std::unique_lock<std::timed_mutex> lock(mutex_, wait);
  if (!lock.owns_lock()) return;
  WriteHeld(CompleteLength());
  // The program ends now: nothing of the owner's may follow.
  closed_ = true;
}
