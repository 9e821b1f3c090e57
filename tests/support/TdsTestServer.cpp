/*
 * Runs the TDS test server script as a python3 child process and stops it again. Start forks,
 * sends the child's standard output into a pipe and its error output to server.err in the data
 * folder, then waits up to 20 seconds for a first line starting "PORT " and takes the port from
 * it. Stop ends the child with SIGTERM and reaps it, but only in the process that started it.
 */
#include "support/TdsTestServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "support/TempDir.h"

namespace {

std::vector<std::string> Arguments(const std::string& script, const std::string& dataDir,
                                   const std::string& saPassword, const TTdsServerOptions& o) {
  std::vector<std::string> args = {"python3",        script,
                                   "--data",         dataDir,
                                   "--port",         std::to_string(o.Port),
                                   "--sa-password",  saPassword,
                                   "--encryption",   o.Encryption,
                                   "--collation",    o.Collation,
                                   "--browser-port", std::to_string(o.BrowserPort),
                                   "--instance",     o.Instance};
  // Every option is always passed; Silent adds a bare flag only when set.
  if (o.Silent) args.push_back("--silent");
  return args;
}

}  // namespace

void TTdsTestServer::Start(const std::string& script, const std::string& dataDir,
                           const std::string& saPassword, const TTdsServerOptions& options) {
  dataDir_ = dataDir;
  const std::vector<std::string> args = Arguments(script, dataDir, saPassword, options);
  std::vector<char*> argv;
  // argv points into the strings of args, which must stay alive until execvp; it needs the
  // trailing nullptr.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The server ends with the test process, even when that one crashes.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the test process died before prctl took effect, the child now has another parent and
    // exits instead of running on.
    if (getppid() != parent) _exit(1);
    // Its error output goes to a file in its folder, read into the report when it does not
    // start (a port in use is named there).
    int err = open((dataDir + "/server.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) dup2(err, STDERR_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execvp("python3", argv.data());
    // Status 127 when exec fails; the pipe then closes without a line and Start throws.
    _exit(127);
  }
  pid_ = pid;
  owner_ = getpid();
  // Closing the write end here lets read return 0 once the child exits.
  close(fds[1]);
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (out.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buf[256];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  // Empty output from a child that ended also lands here.
  if (out.rfind("PORT ", 0) != 0) {
    Stop();
    const std::string text = ReadWholeFile(dataDir + "/server.err");
    throw std::runtime_error("the TDS test server did not start (" + script + "): " + out + text);
  }
  // Skips the five characters of "PORT ": "PORT 50123\n" gives 50123.
  port_ = std::atoi(out.c_str() + 5);
}

void TTdsTestServer::Stop() {
  if (pid_ <= 0) return;
  // A forked copy of the test program leaves the server to the program that started it.
  if (getpid() != owner_) {
    pid_ = -1;
    return;
  }
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  port_ = 0;
}
