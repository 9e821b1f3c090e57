#pragma once
// The TDS test server for the whole test program, and a fixture that makes a database of the
// imaging suite's schema on it and opens connections of the SQL Server kind.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/KrnApp.h"
#include "core/KrnInterfacedObject.h"
#include "core/KrnLangIntf.h"
#include "sqlserver/Ov3MsSqlDacConnection.h"
#include "support/TestDoubles.h"

inline constexpr const char* kSaPassword = "Adm;n}1";
// A login password with the characters that need quoting in a connection string.
inline constexpr const char* kUserPassword = "Se;cr}et pw";
inline constexpr const char* kUser = "orvanta";

// The port of the server that the test program started.
int TdsPort();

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
  // A connection of the kind made by its factory from a store, activated when asked.
  std::unique_ptr<TOv3MsSqlDacConnection> Open(const std::string& database,
                                               const std::string& user = kUser,
                                               const std::string& password = kUserPassword,
                                               bool activate = true);

  std::unique_ptr<TFakeLang> lang = std::make_unique<TFakeLang>();
  TSettingsObjectFactoryList list{"test"};
  TSettingsObjectFactory* factory = nullptr;
  TApplicationBaseCore core{nullptr, false};
  TRecordingLog* log = nullptr;
};
