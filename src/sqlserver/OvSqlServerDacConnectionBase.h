#pragma once
// Base of the SQL Server connections: owns the platform connection and counts transaction
// levels, of which only the outermost reaches the server.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logmodel/OvDbConnection.h"
#include "sqlserver/SqlServerDacDb.h"

class TOvSqlServerDacConnectionBase : public TOvDbConnection {
 public:
  explicit TOvSqlServerDacConnectionBase(TSettingsObjectDependencies* dependencies);
  ~TOvSqlServerDacConnectionBase() noexcept(false) override;

  // Hands the connection's own record to Db, without ownership.
  void SettingsChanged() override;
  bool IsConnected() override;
  void SetActive(bool active) override;
  bool InTransaction() override { return TransactionDepth > 0; }
  void StartTransaction(const std::string& name = {}) override;
  void Commit() override;
  void Rollback() override;
  // Rollback on the way out of a failure: its own failure must not hide the first error.
  void RollbackAfterError() noexcept;

  std::unique_ptr<TSqlServerQuery> NewQuery() { return Db->NewQuery(); }
  // The permissions the login holds on the securable (empty: the database itself).
  void GetPermissions(const std::string& securable, const std::string& securableClass,
                      std::vector<std::string>& list);
  // Schema-qualified names of the stored procedures the login may not execute.
  void GetMissingExecutePermissions(std::vector<std::string>& list);

  int32_t TransactionDepth = 0;
  std::unique_ptr<TSqlServerDacDb> Db;
};
