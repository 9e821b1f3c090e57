#pragma once
// Settings of an SQL Server database: server, database, login, encryption and time limits. The
// password is held in clear in memory only; the store keeps it enciphered under "PasswordEnc".
// A clear "Password" key (written by hand) wins over the enciphered one and is removed at the
// next save.

#include <cstdint>
#include <string>

#include "settings/KrnObjectSettings.h"

class TSqlServerSettings : public TObjectSettings {
 public:
  explicit TSqlServerSettings(TSettingsObjectFactory* factory);

  void LoadFromStorage(ISettingsStorage& storage) override;
  // UseIntegratedSecurity is written when the section held it or it differs from what the
  // rule gives without it (on unless a user name is set).
  void SaveToStorage(ISettingsStorage& storage) override;
  // Encryption mode, port, time limits and CA file, as a connect checks them.
  void CheckValues() const override;
  // "server, database" when both are set, else empty.
  std::string GetSummary() override;
  std::string ConnectTarget() const override;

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
  // "off" (never), "request" (when the server offers it) or "require".
  std::string Encryption = "request";
  // Accept the server's certificate unchecked (a stock server has a self-signed one); when
  // false it must be signed by CAFile, or by the system's trusted authorities when that is
  // empty, and name the server.
  bool TrustServerCertificate = true;
  std::string CAFile;
  // Seconds until a login gives up, and until a server that stops answering during a
  // statement is given up (0: wait as long as it takes).
  int32_t LoginTimeout = 15;
  int32_t QueryTimeout = 60;
  // The key text of the password cipher: a setting whose default is built in; written only
  // when it differs from that default, never shown.
  std::string CipherKey;

  // The section said whether to use Windows Authentication (else the rule below gave it).
  bool IntegratedSecurityStored() const { return integratedSecurityStored_; }

 private:
  // UseIntegratedSecurity when the section does not say: on unless a login is named.
  bool DefaultIntegratedSecurityFor(const std::string& userName) const;
  bool integratedSecurityStored_ = false;
};

class TOv3MsSqlDacSettings : public TSqlServerSettings {
 public:
  explicit TOv3MsSqlDacSettings(TSettingsObjectFactory* factory);
};

inline constexpr const char* SqlServerEncryptionModes[] = {"off", "request", "require"};

// The built-in key text of the password cipher.
extern const char* const SqlServerDefaultCipherKey;
