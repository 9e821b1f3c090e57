#pragma once
// A private Firebird 3 server for one test executable: a free loopback port, its own root,
// configuration, security database (SYSDBA and the default login ORVANTA) and a test database
// with the log schema. Registered as a gtest global environment; when the server cannot
// start, the set-up reports it and every test fails.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>

class FirebirdTestServer : public ::testing::Environment {
 public:
  // orvantaPassword: the password that the user ORVANTA gets. The shared server is the one
  // Instance() returns; a test may run a private one of its own (SetUp and TearDown by hand).
  explicit FirebirdTestServer(std::string orvantaPassword, bool shared = true);
  void SetUp() override;
  void TearDown() override;

  // The one instance of the run.
  static FirebirdTestServer& Instance();

  // False when the set-up could not start the server.
  bool Started() const { return started_; }
  int Port() const { return port_; }
  // "127.0.0.1/PORT", the form of the Server setting.
  std::string Server() const;
  // Path of the test database file.
  const std::string& DbFile() const { return dbFile_; }
  // The same schema in a database whose texts are of character set NONE, as old suite
  // versions made them.
  const std::string& LegacyDbFile() const { return legacyDbFile_; }
  const std::string& Dir() const { return dir_; }

  // Ends the server as a crash would: SIGKILL, no shutdown.
  void Kill();

  static constexpr const char* AdminUser = "SYSDBA";
  static constexpr const char* AdminPassword = "masterkey";
  // A login that may read the log and nothing more; its password is ORVANTA's.
  static constexpr const char* ViewerUser = "VIEWER";
  const std::string& OrvantaPassword() const { return orvantaPassword_; }

 private:
  bool Start(std::string& error);
  void Stop();

  std::string orvantaPassword_;
  std::string dir_;
  std::string dbFile_;
  std::string legacyDbFile_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool started_ = false;
};
