#pragma once
// Starts and stops the TDS test server (tds_server.py). Its default is as demanding as a real
// server: encryption required (with a certificate made by openssl), the Windows-1252
// collation, NOT NULL enforced. The friendlier modes are options a test asks for.

#include <string>

struct TTdsServerOptions {
  // 0: a free port.
  int Port = 0;
  // "required", "supported" (login only, a stock server) or "none" (no certificate).
  std::string Encryption = "required";
  // "cp1252" or "utf8".
  std::string Collation = "cp1252";
  // When set, the SQL Server Browser answers for Instance on this UDP port of loopback.
  int BrowserPort = 0;
  std::string Instance = "SQLEXPRESS";
  // Accepts connections and never answers.
  bool Silent = false;
};

class TTdsTestServer {
 public:
  TTdsTestServer() = default;
  TTdsTestServer(const TTdsTestServer&) = delete;
  TTdsTestServer& operator=(const TTdsTestServer&) = delete;
  ~TTdsTestServer() { Stop(); }

  // Runs the script with its data in dataDir and waits until it reports its port; throws
  // std::runtime_error with the reason when it does not start (a port taken included).
  void Start(const std::string& script, const std::string& dataDir, const std::string& saPassword,
             const TTdsServerOptions& options = {});
  void Stop();
  int Port() const { return port_; }
  // The CA that signed the server's certificate, and one that did not.
  std::string CaFile() const { return dataDir_ + "/tls/ca.pem"; }
  std::string OtherCaFile() const { return dataDir_ + "/tls/other-ca.pem"; }

 private:
  int pid_ = -1;
  int owner_ = -1;
  int port_ = 0;
  std::string dataDir_;
};
