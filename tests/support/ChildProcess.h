#pragma once
// A program run in a child process that a test talks to while it runs: input written piece
// by piece, output read as it comes, signals sent. Every wait has a bound; a child still
// running at the end is killed.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;

  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    int in[2], o[2], e[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(o, O_CLOEXEC) || pipe2(e, O_CLOEXEC))
      throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(o[1], 1);
      dup2(e[1], 2);
      for (const auto& var : env) putenv(const_cast<char*>(var.c_str()));
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    close(in[0]);
    close(o[1]);
    close(e[1]);
    in_ = in[1];
    out_ = o[0];
    err_ = e[0];
  }
  ~ChildProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, out_, err_})
      if (fd >= 0) close(fd);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  void Write(const std::string& text) {
    if (in_ >= 0 && write(in_, text.data(), text.size()) < 0) CloseInput();
  }
  void CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  // Nothing once the child was reaped: kill(-1) would reach every process of the user.
  void Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
  }

  // Waits until the child's main thread blocks signal (from /proc), so that a signal sent then
  // meets the program's own handling and not the default action of a program still starting.
  bool WaitUntilBlocked(int signal, std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      std::ifstream proc("/proc/" + std::to_string(pid_) + "/status");
      for (std::string line; std::getline(proc, line);)
        if (line.rfind("SigBlk:", 0) == 0 &&
            ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1))
          return true;
      if (Clock::now() >= deadline) return false;
      usleep(10000);
    }
  }

  // Reads until standard output holds at least bytes, or the output ends, or timeout passes.
  bool ReadOutput(size_t bytes, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (out.size() < bytes && (out_ >= 0 || err_ >= 0) && Clock::now() < deadline)
      ReadSome(deadline);
    return out.size() >= bytes;
  }

  // Waits for the exit without reading anything (a reader that does not read); false when
  // the child still runs after timeout.
  bool WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (pid_ > 0) {
      int raw = 0;
      if (waitpid(pid_, &raw, WNOHANG) == pid_) {
        pid_ = -1;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        signalled = WIFSIGNALED(raw);
      } else if (Clock::now() >= deadline) {
        return false;
      } else {
        usleep(10000);
      }
    }
    return true;
  }

  // Reads both outputs to their end and waits for the exit; false when that took longer than
  // timeout (the child is then killed).
  bool Finish(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while ((out_ >= 0 || err_ >= 0) && Clock::now() < deadline) ReadSome(deadline);
    return WaitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(deadline - Clock::now(), Clock::duration::zero())));
  }

  std::string out, err;
  int status = -1;
  // Ended by a signal's default action (a crash among them), not by its own exit.
  bool signalled = false;

 private:
  void ReadSome(Clock::time_point deadline) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (poll(fds, 2, static_cast<int>(std::max<long long>(0, left.count()))) <= 0) return;
    char buf[65536];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      int& fd = i == 0 ? out_ : err_;
      if (n <= 0) {
        close(fd);
        fd = -1;
      } else {
        (i == 0 ? out : err).append(buf, static_cast<size_t>(n));
      }
    }
  }

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
};
