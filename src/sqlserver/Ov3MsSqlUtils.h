#pragma once
// Schema questions about an SQL Server database, asked for one call and then destroyed.

#include <string>

class TSqlServerDacDb;

class TOv3MsSqlUtils {
 public:
  explicit TOv3MsSqlUtils(TSqlServerDacDb& connection) : connection_(connection) {}

  // The stored schema version ("CurrentVersion" of "Settings", either layout), or empty.
  void ReadVersion(std::string& version);
  bool ColumnExists(const std::string& table, const std::string& column);
  bool TableExists(const std::string& table);

 private:
  TSqlServerDacDb& connection_;
};
