#pragma once
// Settings of an SQL Server database: server, database, login. The password is held in clear in
// memory only; the store keeps it enciphered under "PasswordEnc".

#include <cstdint>
#include <string>

#include "settings/KrnObjectSettings.h"

class TSqlServerSettings : public TObjectSettings {
 public:
  explicit TSqlServerSettings(TSettingsObjectFactory* factory);

  void LoadFromStorage(ISettingsStorage& storage) override;
  void SaveToStorage(ISettingsStorage& storage) override;
  // "server, database" when both are set, else empty.
  std::string GetSummary() override;

  std::string Section = "SQLServer";
  std::string DefaultDatabase;
  std::string InitialCatalog;
  int32_t Port = 1433;
  int32_t DefaultPort = 1433;
  std::string DefaultServer;
  // "host" or "host\instance".
  std::string DataSource;
  std::string DefaultUser;
  std::string UserName;
  std::string DefaultPassword;
  std::string Password;
  bool UseIntegratedSecurity = true;
  bool DefaultIntegratedSecurity = true;
  // The key text of the password cipher: a setting whose default is built in; written only
  // when it differs from that default, never shown.
  std::string CipherKey;
};

class TOv3MsSqlDacSettings : public TSqlServerSettings {
 public:
  explicit TOv3MsSqlDacSettings(TSettingsObjectFactory* factory);
};

// The built-in key text of the password cipher.
extern const char* const SqlServerDefaultCipherKey;
