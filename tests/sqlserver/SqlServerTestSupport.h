#pragma once
// The TDS test server of the test program, and a fixture that makes databases of the imaging
// suite's schema on it and opens connections of the SQL Server kind.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/KrnApp.h"
#include "core/KrnInterfacedObject.h"
#include "core/KrnLangIntf.h"
#include "settings/KrnSettingsStorageIntf.h"
#include "sqlserver/Ov3MsSqlDacConnection.h"
#include "support/TdsTestServer.h"
#include "support/TempDir.h"
#include "support/TestDoubles.h"

inline constexpr const char* kSaPassword = "Adm;n}1";
// A login password with the characters that need quoting in a connection string.
inline constexpr const char* kUserPassword = "Se;cr}et pw";
inline constexpr const char* kUser = "orvanta";

// The server that the test program started (SqlServerTestEnvironment.cpp, or the program's
// own environment); null when it did not start.
TTdsTestServer* TdsServer();
void SetTdsServer(TTdsTestServer* server);
int TdsPort();

// Starts a server of its own for one test, in a folder of its own.
class TOwnTdsServer {
 public:
  explicit TOwnTdsServer(const TTdsServerOptions& options = {});
  ~TOwnTdsServer();
  TTdsTestServer& Server() { return server_; }
  int Port() const { return server_.Port(); }

 private:
  struct TFolder;
  std::unique_ptr<TFolder> folder_;
  TTdsTestServer server_;
};

enum class TSettingsLayout { slScoped, slModule, slNone };

class SqlServerDbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new database with the log schema, "Settings" in the given layout holding version
  // (none when empty), and all permissions granted to kUser unless grantAll is false.
  std::string NewDatabase(TSettingsLayout layout = TSettingsLayout::slScoped,
                          const std::string& version = "6.0", bool grantAll = true);
  // Runs statements as "sa" in the database.
  void Admin(const std::string& database, const std::string& sql);
  // The first column of the first row, as "sa".
  std::string AdminValue(const std::string& database, const std::string& sql);
  // Every column of the first row, as "sa"; empty when there is none.
  std::vector<std::string> AdminRow(const std::string& database, const std::string& sql);
  // The kind's section as DbCfg.ini would hold it for the database on the test server.
  TIntf<ISettingsStorage> Store(const std::string& database, const std::string& user = kUser,
                                const std::string& password = kUserPassword);
  // A connection of the kind made by its factory from a store, activated when asked.
  std::unique_ptr<TOv3MsSqlDacConnection> Open(const std::string& database,
                                               const std::string& user = kUser,
                                               const std::string& password = kUserPassword,
                                               bool activate = true);
  std::unique_ptr<TOv3MsSqlDacConnection> OpenFromStore(ISettingsStorage& store,
                                                        bool activate = true);
  // A DbCfg.ini in dir for the database on the test server, with more lines of its section.
  std::string DbCfg(const TempDir& dir, const std::string& database,
                    const std::string& moreLines = {}, const std::string& user = kUser,
                    const std::string& file = "DbCfg.ini");

  // The server the helpers work on: the program's, unless a test points them elsewhere.
  int port = 0;
  std::unique_ptr<TFakeLang> lang = std::make_unique<TFakeLang>();
  TSettingsObjectFactoryList list{"test"};
  TSettingsObjectFactory* factory = nullptr;
  TApplicationBaseCore core{nullptr, false};
  TRecordingLog* log = nullptr;
};
