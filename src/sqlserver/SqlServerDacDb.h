#pragma once
// The platform connection of an SQL Server database: the FreeTDS ODBC driver through
// unixODBC. TSqlServerDacDb opens and closes it and runs the server transaction; statements
// on it are TSqlServerQuery.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "settings/KrnObjectSettings.h"
#include "sqlserver/SqlServerQuery.h"

class TOdbcStatement;
class TSqlServerSettings;

inline constexpr const char* SqlServerOdbcDriver = "FreeTDS";
inline constexpr const char* SqlServerTdsVersion = "7.4";
// Starts the message of every failure to open the database.
inline constexpr const char* SSqlServerConnectError = "Error connecting to SQL server DB: ";

// One value of an ODBC connection string: as it is when plain, else in braces. FreeTDS ends a
// braced value at the first "};" and takes "}}" literally, so braces are not doubled for it;
// odbcBraceEscapes doubles them as the ODBC rule says, for drivers that follow it.
std::string OdbcConnectionValue(std::string_view value, bool odbcBraceEscapes = false);

// Where a connection goes: the host, the instance (empty for the default instance) and the
// TCP port, always set.
struct TSqlServerTarget {
  std::string Host;
  std::string Instance;
  int Port = 1433;
  // Whether the port came from the SQL Server Browser.
  bool PortLookedUp = false;
  // "host,port", as messages name the server.
  std::string Label() const;
};

// Host and instance of the settings' DataSource, and the port: the Port setting, except for a
// named instance whose port is left at the default, which the SQL Server Browser is asked for.
TSqlServerTarget ResolveSqlServerTarget(const TSqlServerSettings& settings);

// Raises with a clear message when a setting cannot be used (encryption mode, port, time limits,
// the CA file's name).
void CheckSqlServerSettings(const TSqlServerSettings& settings);
// Fails, naming the file, when a certificate check is asked for with a CA file that is missing.
// Checked at connect, not when settings are stored: the file may come to this computer later.
void CheckCAFile(const TSqlServerSettings& settings);
// Warns that Encryption=off leaves the certificate unchecked although TrustServerCertificate=0.
void WarnUncheckedCertificate(const TSqlServerSettings& settings);

// The DSN-less connection string for the settings and the resolved target. The port and the TDS
// version are always given, so the system's freetds.conf plays no part. serverName replaces
// the address by a section of a FreeTDS configuration file (for certificate checks). forDisplay
// puts "***" in place of the password, for texts that a person or a log may see.
std::string SqlServerConnectionString(const TSqlServerSettings& settings,
                                      const TSqlServerTarget& target,
                                      const std::string& driver = SqlServerOdbcDriver,
                                      bool forDisplay = false, const std::string& serverName = {});

class TSqlServerDacDb : public TObjectSettingsObject {
 public:
  explicit TSqlServerDacDb(TSettingsObjectDependencies* dependencies);
  ~TSqlServerDacDb() noexcept(false) override;

  // Checks the settings and opens the connection; nothing when it is open already.
  void Connect();
  void Disconnect();
  bool Connected() const;
  // Opens the connection as it was set up when it is closed, then starts the server transaction.
  void StartTransaction();
  void Commit();
  void Rollback();
  // A new forward-only statement on the connection; the caller destroys it before the
  // connection.
  std::unique_ptr<TSqlServerQuery> NewQuery();
  // A statement kept while the connection stays open, prepared at its first use: repeated
  // executions reuse the server's prepared statement. fresh tells whether it was just made.
  TOdbcStatement& KeptStatement(const std::string& sql, bool& fresh);
  // Runs driver calls; when the server does not answer in time, the error names it.
  void Guarded(const std::function<void()>& call);

  // The ODBC driver: its registered name or the path of its library.
  std::string Driver = SqlServerOdbcDriver;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};
