#pragma once
// Forward-only result sets over an open statement of an SQL Server connection. A result set
// holds one transaction level of its connection until it is destroyed.

#include <memory>

#include "core/KrnInterfacedObject.h"
#include "logmodel/V3DbLogConnection.h"
#include "sqlserver/SqlServerDacDb.h"

class TOvSqlServerDacConnectionBase;

class TSqlServerDacDbDataSet : public TKrnInterfacedObject, public IV3DbDataSet {
 public:
  // Takes the open query; connection must outlive the result set.
  TSqlServerDacDbDataSet(bool ownsTransaction, std::unique_ptr<TSqlServerQuery> query,
                         TOvSqlServerDacConnectionBase* connection);
  // Ends the transaction level with Commit when it owns one.
  ~TSqlServerDacDbDataSet() noexcept(false) override;

  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  bool Eof() override { return Query->Eof(); }
  void ReadInto(TObject* target) override { ReadRecord(target); }
  void Next() override { Query->Next(); }
  int32_t Count() override { return -1; }

  virtual void ReadRecord(TObject* target) = 0;

  bool OwnsTransaction;
  std::unique_ptr<TSqlServerQuery> Query;
  TOvSqlServerDacConnectionBase* DbConnection;
};

// The columns of "SelectLogMessages", bound by name once.
class TOvLogDataMsSqlFields {
 public:
  // "Field '%s' not found" when the query lacks a column.
  explicit TOvLogDataMsSqlFields(const TSqlServerQuery& query);
  void Read(const TSqlServerQuery& query, TDbLogMessage& message) const;

 private:
  int logID_, functionID_, clinicID_, patientID_, imageID_, computerName_, userName_, clientName_,
      linkUser_, locationName_, version_, message_, parameters_, logSource_, procID_, errorText_,
      timeOfMessage_, logResult_;
};

class TOv3MsSqlLogMessagesDataSet : public TSqlServerDacDbDataSet {
 public:
  TOv3MsSqlLogMessagesDataSet(bool ownsTransaction, std::unique_ptr<TSqlServerQuery> query,
                              TOvSqlServerDacConnectionBase* connection);
  // Target must be a TDbLogMessage.
  void ReadRecord(TObject* target) override;

  std::unique_ptr<TOvLogDataMsSqlFields> Fields;
};
