/*
 * Connects the settings record to one TFirebirdDbComponent and turns nested transaction levels
 * into one server transaction. SettingsChanged copies the record's fields into the component,
 * which uses them at its next Connect. StartTransaction and StartReadTransaction start a server
 * transaction only at depth 0. Commit and Rollback end it only when the depth falls back to 0.
 */
#include "firebird/FirebirdDbConnectionBase.h"

#include "core/KrnError.h"
#include "firebird/FirebirdDbComponent.h"
#include "firebird/FirebirdDbSettings.h"

TFirebirdDbConnectionBase::TFirebirdDbConnectionBase(TSettingsObjectDependencies* dependencies)
    : TOvDbConnection(dependencies) {}

TFirebirdDbConnectionBase::~TFirebirdDbConnectionBase() noexcept(false) = default;

TFirebirdDbComponent& TFirebirdDbConnectionBase::Connection() {
  if (!connection_) connection_ = std::make_unique<TFirebirdDbComponent>();
  return *connection_;
}

TFirebirdDbSettings* TFirebirdDbConnectionBase::FbSettings() const {
  return CheckedCast<TFirebirdDbSettings>(Settings());
}

void TFirebirdDbConnectionBase::SettingsChanged() {
  TFirebirdDbComponent& c = Connection();
  TFirebirdDbSettings* s = FbSettings();
  // Without an attached record, the component keeps its previous values.
  if (!s) return;
  c.Server = s->Server;
  c.Database = s->DbFilename;
  c.Username = s->User;
  c.Password = s->Password;
  c.ClientLibrary = s->ClientDllFn;
  c.ConnectTimeout = s->ConnectTimeout;
  c.LockTimeout = s->LockTimeout;
}

bool TFirebirdDbConnectionBase::IsConnected() {
  return connection_ && connection_->Connected();
}

void TFirebirdDbConnectionBase::SetActive(bool active) {
  if (active == IsConnected()) return;
  if (active) {
    Connection().Connect();
  } else {
    // Closing rolls the server transaction back, so no level stays open.
    connection_->Disconnect();
    TransactionDepth = 0;
  }
}

void TFirebirdDbConnectionBase::StartTransaction(const std::string& /*name*/) {
  // Only the outermost level reaches the server, so its kind wins. Example: StartTransaction then
  // StartReadTransaction gives depth 2 in a single read-write transaction.
  if (TransactionDepth == 0) Connection().StartTransaction(false);
  ++TransactionDepth;
}

void TFirebirdDbConnectionBase::StartReadTransaction() {
  if (TransactionDepth == 0) Connection().StartTransaction(true);
  ++TransactionDepth;
}

void TFirebirdDbConnectionBase::Commit() {
  // At depth 0, Commit still asks the component to commit, which does nothing without a
  // transaction. Example: at depth 2, Commit only lowers the depth to 1.
  if (TransactionDepth > 0) --TransactionDepth;
  if (TransactionDepth == 0) Connection().Commit();
}

void TFirebirdDbConnectionBase::Rollback() {
  if (TransactionDepth > 0) --TransactionDepth;
  if (TransactionDepth == 0) Connection().Rollback();
}
