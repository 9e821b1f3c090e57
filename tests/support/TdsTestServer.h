#pragma once
// Starts and stops the TDS test server (tds_server.py) on a free loopback port.

#include <string>

class TTdsTestServer {
 public:
  TTdsTestServer() = default;
  TTdsTestServer(const TTdsTestServer&) = delete;
  TTdsTestServer& operator=(const TTdsTestServer&) = delete;
  ~TTdsTestServer() { Stop(); }

  // Runs the script with its data in dataDir and waits until it reports its port; throws
  // std::runtime_error with the reason when it does not start.
  void Start(const std::string& script, const std::string& dataDir, const std::string& saPassword);
  void Stop();
  int Port() const { return port_; }

 private:
  int pid_ = -1;
  int port_ = 0;
};
