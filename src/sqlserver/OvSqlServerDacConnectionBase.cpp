/*
 * Wraps one TSqlServerDacDb and counts nested transaction levels. StartTransaction opens a server
 * transaction only at depth 0, and Commit or Rollback reach the server only when the depth falls
 * back to 0. Each permission query runs inside its own level, rolls that level back on failure and
 * then rethrows.
 */
#include "sqlserver/OvSqlServerDacConnectionBase.h"

#include "core/KrnApp.h"
#include "core/KrnFormat.h"

TOvSqlServerDacConnectionBase::TOvSqlServerDacConnectionBase(
    TSettingsObjectDependencies* dependencies)
    : TOvDbConnection(dependencies), Db(KrnNew<TSqlServerDacDb>(dependencies)) {}

// Db is freed here, and its destructor disconnects, before the base destructor runs.
TOvSqlServerDacConnectionBase::~TOvSqlServerDacConnectionBase() noexcept(false) {
  Db.reset();
}

void TOvSqlServerDacConnectionBase::SettingsChanged() {
  Db->SetSettings(Settings(), false);
}

bool TOvSqlServerDacConnectionBase::IsConnected() {
  return Db->Connected();
}

void TOvSqlServerDacConnectionBase::SetActive(bool active) {
  // Asking for the state already held does nothing, so repeated calls neither reconnect nor reset
  // the depth.
  if (active == IsConnected()) return;
  if (active) {
    Db->Connect();
  } else {
    Db->Disconnect();
    // Closing ends the server transaction; the levels go with it.
    TransactionDepth = 0;
  }
}

void TOvSqlServerDacConnectionBase::RollbackAfterError() noexcept {
  try {
    Rollback();
  } catch (...) {
  }
}

void TOvSqlServerDacConnectionBase::StartTransaction(const std::string& name) {
  if (TransactionDepth > 0) {
    DiagnosticLine("Transaction already started", 1);
  } else {
    DiagnosticLine(Format("Starting transaction %s", {name}), 1);
    Db->StartTransaction();
  }
  // Example: two StartTransaction calls give depth 2 with one server transaction. The first Commit
  // leaves depth 1 and sends nothing to the server; the second reaches it.
  ++TransactionDepth;
}

void TOvSqlServerDacConnectionBase::Commit() {
  // When the depth is already 0, the call still goes to the server.
  if (TransactionDepth > 0) --TransactionDepth;
  if (TransactionDepth == 0) {
    DiagnosticLine("Comitting", 1);
    Db->Commit();
  }
}

void TOvSqlServerDacConnectionBase::Rollback() {
  if (TransactionDepth > 0) --TransactionDepth;
  if (TransactionDepth == 0) Db->Rollback();
}

void TOvSqlServerDacConnectionBase::GetPermissions(const std::string& securable,
                                                   const std::string& securableClass,
                                                   std::vector<std::string>& list) {
  list.clear();
  StartTransaction("GetPermissions");
  try {
    // The names travel as parameters (an empty one as NULL), so no quote can break the text.
    auto q = NewQuery();
    q->SQL = "select permission_name from fn_my_permissions(:Securable,:SecurableClass)";
    q->Prepare();
    if (securable.empty())
      q->SetNull("Securable", TSqlParamType::ptText);
    else
      q->SetText("Securable", securable);
    if (securableClass.empty())
      q->SetNull("SecurableClass", TSqlParamType::ptText);
    else
      q->SetText("SecurableClass", securableClass);
    q->Open();
    int field = q->FieldIndex("permission_name");
    for (; !q->Eof(); q->Next()) list.push_back(q->AsString(field));
    // The query is freed before Commit, so its statement is no longer open on the connection when
    // the level ends.
    q.reset();
    Commit();
  } catch (...) {
    RollbackAfterError();
    throw;
  }
}

void TOvSqlServerDacConnectionBase::GetMissingExecutePermissions(std::vector<std::string>& list) {
  list.clear();
  StartTransaction("GetMissingExecutePermissions");
  try {
    auto q = NewQuery();
    q->SQL =
        "SELECT HAS_PERMS_BY_NAME (QUOTENAME(SPECIFIC_SCHEMA) + '.' + QUOTENAME(SPECIFIC_NAME),"
        "'OBJECT', 'EXECUTE') AS has_permission,(SPECIFIC_SCHEMA+'.'+SPECIFIC_NAME) as objname  "
        "from information_schema.routines  where routine_type = 'PROCEDURE'";
    q->Open();
    int has = q->FieldIndex("has_permission");
    int name = q->FieldIndex("objname");
    // Any has_permission value other than 1 counts as missing. QUOTENAME lets names with brackets
    // or dots be looked up, while objname is reported without quoting.
    for (; !q->Eof(); q->Next())
      if (q->AsInteger(has) != 1) list.push_back(q->AsString(name));
    q.reset();
    Commit();
  } catch (...) {
    RollbackAfterError();
    throw;
  }
}
