#pragma once
// The output of ovlog: a stream buffer over a file descriptor that only ever writes whole
// lines until it is flushed at the end, so that output cut short by a signal never ends in
// half a line. To a pipe or socket it writes pieces of at most PIPE_BUF bytes, which the
// system writes at once or not at all. A second thread may write out the complete lines held
// while the program ends (FlushCompleteLines).

#include <chrono>
#include <mutex>
#include <streambuf>
#include <string>

class TLineOutput : public std::streambuf {
 public:
  // eachLine: every complete line goes out at once, and a flush writes a piece of a line too
  // (standard error, with its progress line); else lines are gathered and a flush writes the
  // whole ones.
  TLineOutput(int fd, bool eachLine);
  ~TLineOutput() override;
  TLineOutput(const TLineOutput&) = delete;
  TLineOutput& operator=(const TLineOutput&) = delete;

  // Writes everything held, a last incomplete line too.
  void Flush();
  // From another thread while the program ends: writes the complete lines held, unless the
  // owner stays in a write of its own for longer than wait (a reader that does not read), and
  // writes nothing after them.
  void FlushCompleteLines(std::chrono::milliseconds wait);

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  // Writes the first n bytes held and drops them; the mutex is held.
  void WriteHeld(size_t n);
  // The length of the complete lines held; the mutex is held.
  size_t CompleteLength() const;

  std::timed_mutex mutex_;
  std::string held_;
  int fd_;
  bool eachLine_;
  bool pipe_;
  bool closed_ = false;
};
