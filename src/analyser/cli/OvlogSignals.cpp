#include "analyser/cli/OvlogSignals.h"

#include <signal.h>
#include <unistd.h>

#include <thread>

#include "analyser/cli/LineOutput.h"

namespace {

std::atomic<int> gSignal{0};

// How long the work has to come back after a signal before the program ends without it.
constexpr time_t kGraceSeconds = 1;
// How long the end waits for a write of the program's own to finish.
constexpr auto kWriteWait = std::chrono::milliseconds(200);

sigset_t OwnedSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

int OvlogSignal() {
  return gSignal.load();
}

std::string CancelText(int signal) {
  return signal == SIGTERM ? "cancelled by SIGTERM" : "cancelled by SIGINT";
}

EOvlogCancelled::EOvlogCancelled(int signal, const std::string& detail)
    : text_(CancelText(signal) + (detail.empty() ? "" : "; " + detail)), status_(128 + signal) {}

void ThrowIfCancelled(const std::string& detail) {
  if (int s = OvlogSignal()) throw EOvlogCancelled(s, detail);
}

TOvlogSignals::TOvlogSignals(TLineOutput& out, TLineOutput& err) : out_(out), err_(err) {
  sigset_t set = OwnedSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  thread_ = std::thread([this] { Watch(); });
  thread_.detach();
}

void TOvlogSignals::Watch() {
  const sigset_t set = OwnedSignals();
  int signal = 0;
  while (sigwait(&set, &signal) != 0) {
  }
  gSignal = signal;
  // The work's grace; a second signal cuts it short.
  const timespec grace{kGraceSeconds, 0};
  sigtimedwait(&set, nullptr, &grace);
  EndNow(signal);
}

void TOvlogSignals::EndNow(int signal) {
  // The work is blocked, or stuck in its own end (a reader that does not read): no wait for
  // it, and no write of its own runs after this one.
  ending_ = true;
  out_.FlushCompleteLines(kWriteWait);
  err_.FlushCompleteLines(kWriteWait);
  // A progress line on a terminal has no line end of its own.
  const std::string line =
      std::string(isatty(STDERR_FILENO) ? "\n" : "") + "error: " + CancelText(signal) + "\n";
  if (write(STDERR_FILENO, line.data(), line.size()) < 0) {
  }
  _exit(128 + signal);
}

void TOvlogSignals::Exit(int status) {
  if (ending_.exchange(true)) {
    // The signal thread is ending the program.
    for (;;) pause();
  }
  out_.Flush();
  err_.Flush();
  _exit(status);
}
