#pragma once
// The platform connection of an SQL Server database: Qt SQL's ODBC driver over unixODBC and the
// FreeTDS ODBC driver, kept out of this header. TSqlServerDacDb opens and closes it and runs the
// server transaction; TSqlServerQuery is one forward-only statement on it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/KrnDateTime.h"
#include "settings/KrnObjectSettings.h"

class TSqlServerSettings;

inline constexpr const char* SqlServerOdbcDriver = "FreeTDS";

// One value of an ODBC connection string: as it is when plain, else in braces. FreeTDS ends a
// braced value at the first "};" and takes "}}" literally, so braces are not doubled for it;
// odbcBraceEscapes doubles them as the ODBC rule says, for drivers that follow it.
std::string OdbcConnectionValue(std::string_view value, bool odbcBraceEscapes = false);

// The DSN-less connection string for the settings. forDisplay puts "***" in place of the
// password, for texts that a person or a log may see.
std::string SqlServerConnectionString(const TSqlServerSettings& settings,
                                      const std::string& driver = SqlServerOdbcDriver,
                                      int queryTimeout = 0, bool forDisplay = false);

enum class TSqlParamType { ptInteger, ptText, ptDateTime };

class TSqlServerQuery {
 public:
  ~TSqlServerQuery();
  TSqlServerQuery(const TSqlServerQuery&) = delete;
  TSqlServerQuery& operator=(const TSqlServerQuery&) = delete;

  // The statement; named parameters are written ":Name".
  std::string SQL;

  void Prepare();
  void SetInteger(const std::string& name, int32_t value);
  void SetText(const std::string& name, std::string_view value);
  void SetDateTime(const std::string& name, TDateTime value);
  // NULL of the given type.
  void SetNull(const std::string& name, TSqlParamType type);

  // Runs a statement that returns rows and moves to the first one.
  void Open();
  // Runs a statement that returns no rows.
  void Execute();
  void Close();
  bool Eof() const;
  void Next();

  // The column's position; "Field '%s' not found" when the result has no such column.
  int FieldIndex(const std::string& name) const;
  bool IsNull(int field) const;
  // NULL reads as 0, empty text, false.
  int32_t AsInteger(int field) const;
  std::string AsString(int field) const;
  bool AsBoolean(int field) const;
  TDateTime AsDateTime(int field) const;

 private:
  friend class TSqlServerDacDb;
  struct TImpl;
  explicit TSqlServerQuery(std::unique_ptr<TImpl> impl);
  std::unique_ptr<TImpl> impl_;
};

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

  // Seconds until a login gives up, and until a statement is cancelled (0: never).
  int LoginTimeout = 15;
  int QueryTimeout = 0;
  // The ODBC driver: its registered name or the path of its library.
  std::string Driver = SqlServerOdbcDriver;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};
