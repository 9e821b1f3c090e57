/*
 * Runs a private Firebird server for the test executable. A forked child execs a bash script that
 * lays out a fresh temporary folder and serves on a loopback port the kernel picked. SetUp calls
 * Start up to three times. Start waits until the port accepts connections, then runs the script
 * again to create two databases with the same schema and different character sets. Stop ends the
 * server (SIGTERM, then SIGKILL) and deletes the folder. Instance() returns the shared server
 * recorded in a file-level pointer, so a shared server must be constructed before it is called.
 */
#include "FirebirdTestServer.h"
#include "support/TempDir.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Set only by a shared server's constructor; Instance() dereferences it unchecked.
FirebirdTestServer* instance = nullptr;

// A port that was free a moment ago: the kernel's choice for port 0.
int FreeLoopbackPort() {
  // Binding to port 0 lets the kernel choose the port. The socket is closed before returning, so
  // the port may be taken again. Any failure returns 0.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// A connect on loopback succeeds only once something listens on the port.
bool Accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// Runs argv to its end with its output in logFile; the exit status, or -1.
int Run(const std::vector<std::string>& args, const std::string& logFile) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    FILE* out = freopen(logFile.c_str(), "w", stdout);
    // Standard error goes to the same log file as standard output, but only if the redirect
    // worked.
    if (out) dup2(fileno(stdout), STDERR_FILENO);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv failed; _exit skips the parent's atexit handlers and stdio flushes
    // inherited by the child.
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal yields -1, like a failed fork or wait.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

FirebirdTestServer::FirebirdTestServer(std::string orvantaPassword, bool shared)
    : orvantaPassword_(std::move(orvantaPassword)) {
  // A private server leaves the shared pointer untouched.
  if (shared) instance = this;
}

void FirebirdTestServer::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  // Reaping the child and clearing pid_ means a later Stop neither signals nor waits on it again.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

FirebirdTestServer& FirebirdTestServer::Instance() {
  return *instance;
}

std::string FirebirdTestServer::Server() const {
  return "127.0.0.1/" + std::to_string(port_);
}

void FirebirdTestServer::SetUp() {
  std::string error;
  // Another process may take the chosen port before the server binds it: try a few.
  for (int attempt = 0; attempt < 3; ++attempt)
    if ((started_ = Start(error))) return;
  // Not fatal here, so that every test runs and fails on its own (FirebirdTest::SetUp).
  ADD_FAILURE() << "The Firebird test server did not start: " << error;
}

bool FirebirdTestServer::Start(std::string& error) {
  // Clears the process and folder left by an earlier attempt.
  Stop();
  std::string tmpl = (std::filesystem::temp_directory_path() / "ovfb-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer.
  if (!mkdtemp(tmpl.data())) {
    error = "mkdtemp failed";
    return false;
  }
  dir_ = tmpl;
  dbFile_ = dir_ + "/data/test.fdb";
  legacyDbFile_ = dir_ + "/data/legacy.fdb";
  port_ = FreeLoopbackPort();
  std::string script = OV_FIREBIRD_SERVER_SCRIPT;
  pid_ = fork();
  if (pid_ < 0) {
    error = "fork failed";
    return false;
  }
  if (pid_ == 0) {
    // The script lays out the folder, then becomes the server.
    setpgid(0, 0);
    std::string out = dir_ + "/start.out";
    if (freopen(out.c_str(), "w", stdout)) dup2(fileno(stdout), STDERR_FILENO);
    execl("/bin/bash", "bash", script.c_str(), "run", dir_.c_str(), std::to_string(port_).c_str(),
          orvantaPassword_.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    int status = 0;
    // WNOHANG polls without blocking. A child that exits before listening means start-up failed,
    // and its two output files explain why.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error = "the server exited: " + ReadWholeFile(dir_ + "/start.out") +
              ReadWholeFile(dir_ + "/server.out");
      return false;
    }
    // Polls every 50 ms for up to 20 seconds.
    if (Accepts(port_)) break;
    if (std::chrono::steady_clock::now() > deadline) {
      error = "the server did not listen on port " + std::to_string(port_) +
              " (see /var/log/firebird/firebird3.0.log)";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::string log = dir_ + "/createdb.out";
  // Two databases share one schema: the test database in UTF8 and the legacy one in NONE. Both log
  // to the same file, which is rewritten on each run.
  for (const auto& [file, charset] : {std::pair{dbFile_, "UTF8"}, {legacyDbFile_, "NONE"}}) {
    if (Run({"/bin/bash", script, "createdb", dir_, std::to_string(port_), file, OV_FIREBIRD_SCHEMA,
             charset},
            log) != 0) {
      error = "creating the test database " + file + " failed: " + ReadWholeFile(log);
      return false;
    }
  }
  return true;
}

void FirebirdTestServer::TearDown() {
  Stop();
}

void FirebirdTestServer::Stop() {
  started_ = false;
  if (pid_ > 0) {
    // A clean shutdown takes about two seconds but now and then hangs; the data is thrown
    // away anyway.
    kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int status = 0;
    // waitpid returns 0 while the child still runs. A reaped pid or an error ends the wait.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
  }
  if (!dir_.empty()) {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing during teardown.
    std::filesystem::remove_all(dir_, ec);
    dir_.clear();
  }
}
