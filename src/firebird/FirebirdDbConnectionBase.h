#pragma once
// Base of the Firebird database kind: owns the connection component, applies the settings to
// it and counts nested transaction levels, of which only the outermost reaches the server.

#include <cstdint>
#include <memory>
#include <string>

#include "logmodel/OvDbConnection.h"

class TFirebirdDbComponent;
class TFirebirdDbSettings;

class TFirebirdDbConnectionBase : public TOvDbConnection {
 public:
  explicit TFirebirdDbConnectionBase(TSettingsObjectDependencies* dependencies);
  // Destroys the component, which closes an open connection.
  ~TFirebirdDbConnectionBase() noexcept(false) override;

  // Creates the component on first need and copies server, database file, user, password and
  // client library into it; they are used at the next connect.
  void SettingsChanged() override;
  bool IsConnected() override;
  void SetActive(bool active) override;
  bool InTransaction() override { return TransactionDepth > 0; }
  // A read-write level; the name is not used.
  void StartTransaction(const std::string& name = {}) override;
  // A level for reads: read-only and read committed when it is the outermost.
  void StartReadTransaction();
  void Commit() override;
  void Rollback() override;

  // The component, created on first need (internal header firebird/FirebirdDbComponent.h).
  TFirebirdDbComponent& Connection();
  // The attached record, or null.
  TFirebirdDbSettings* FbSettings() const;

  int32_t TransactionDepth = 0;

 private:
  std::unique_ptr<TFirebirdDbComponent> connection_;
};
