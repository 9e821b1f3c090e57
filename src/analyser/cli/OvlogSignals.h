#pragma once
// ovlog owns SIGINT and SIGTERM. Both are blocked in every thread (so that no library's own
// handler runs: the Firebird client's would shut the client down under the running program)
// and taken by one thread of ours. A signal asks the work to cancel; the work notices it
// between records and ends with the "error: " line and status 130 (SIGINT) or 143 (SIGTERM).
// When the work does not come back within a second (a library call blocked in a connect or
// a statement), the signal thread ends the program itself: the complete lines of output so
// far, the "error: " line, the same status, and no teardown of the libraries.

#include <atomic>
#include <exception>
#include <string>
#include <thread>

class TLineOutput;

// The signal received, 0 while none was.
int OvlogSignal();

// The work stopped because of a signal; what() is the text after "error: ".
class EOvlogCancelled : public std::exception {
 public:
  explicit EOvlogCancelled(int signal, const std::string& detail = {});
  const char* what() const noexcept override { return text_.c_str(); }
  // 128 plus the signal's number.
  int Status() const { return status_; }

 private:
  std::string text_;
  int status_;
};

// Raises EOvlogCancelled when a signal was received.
void ThrowIfCancelled(const std::string& detail = {});

// "cancelled by SIGINT" and the like.
std::string CancelText(int signal);

class TOvlogSignals {
 public:
  // Blocks both signals in the calling thread, and so in every thread it starts later, and
  // starts the thread that takes them. Construct it first in main, before any library can
  // start a thread or install a handler.
  TOvlogSignals(TLineOutput& out, TLineOutput& err);
  TOvlogSignals(const TOvlogSignals&) = delete;
  TOvlogSignals& operator=(const TOvlogSignals&) = delete;

  // Ends the program with status once the output is written, without the libraries'
  // teardown; when a signal is already ending it, that end wins.
  [[noreturn]] void Exit(int status);

 private:
  void Watch();
  [[noreturn]] void EndNow(int signal);

  TLineOutput& out_;
  TLineOutput& err_;
  std::atomic<bool> ending_{false};
  std::thread thread_;
};
