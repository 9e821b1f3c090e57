#include "sqlserver/SqlServerSettings.h"

#include "core/KrnApp.h"
#include "core/KrnCipher.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "sqlserver/SqlServerDacDb.h"

const char* const SqlServerDefaultCipherKey = "{5B0E7C3A-91D4-4F2B-A86E-3D17C94F0B62}";

TSqlServerSettings::TSqlServerSettings(TSettingsObjectFactory* factory) : TObjectSettings(factory) {
  Section = "SQLServer";
  DefaultPort = 1433;
  DefaultIntegratedSecurity = true;
}

void TSqlServerSettings::LoadFromStorage(ISettingsStorage& s) {
  // The key comes first: the enciphered password needs it.
  CipherKey = s.ReadString(Section, "CipherKey", SqlServerDefaultCipherKey);
  InitialCatalog = s.ReadString(Section, "InitialCatalog", DefaultDatabase);
  Port = s.ReadInteger(Section, "Port", DefaultPort);
  DataSource = s.ReadString(Section, "DataSource", DefaultServer);
  UserName = s.ReadString(Section, "UserName", DefaultUser);
  // A clear password is one written by hand after the last save (every save removes it): it
  // wins over the enciphered one.
  const std::string clear = s.ReadString(Section, "Password", "");
  if (!clear.empty()) GuardPasswordMemory();
  const std::string enciphered = s.ReadString(Section, "PasswordEnc", "");
  Password = !clear.empty() || enciphered.empty()
                 ? clear
                 : DecryptPasswordOrWarn(enciphered, CipherKey, Section, "password", {},
                                         "the password stays empty until it is set again");
  if (Password.empty()) Password = DefaultPassword;
  // A section that names a login but says nothing of Windows authentication means the login.
  integratedSecurityStored_ = !s.ReadString(Section, "UseIntegratedSecurity", "").empty();
  UseIntegratedSecurity =
      s.ReadBool(Section, "UseIntegratedSecurity", DefaultIntegratedSecurityFor(UserName));
  Encryption = s.ReadString(Section, "Encryption", "request");
  TrustServerCertificate = s.ReadBool(Section, "TrustServerCertificate", true);
  CAFile = s.ReadString(Section, "CAFile", "");
  LoginTimeout = s.ReadInteger(Section, "LoginTimeout", 15);
  QueryTimeout = s.ReadInteger(Section, "QueryTimeout", 60);
}

void TSqlServerSettings::SaveToStorage(ISettingsStorage& s) {
  s.WriteString(Section, "InitialCatalog", InitialCatalog);
  s.WriteInteger(Section, "Port", Port);
  s.WriteString(Section, "DataSource", DataSource);
  s.WriteString(Section, "UserName", UserName);
  s.DeleteKey(Section, "Password");
  s.WriteString(Section, "PasswordEnc", EncryptPassword(Password, CipherKey));
  // Left to the rule while it gives the value, so that a login set later (ovlog config in
  // steps) still switches to it.
  if (integratedSecurityStored_ || UseIntegratedSecurity != DefaultIntegratedSecurityFor(UserName))
    s.WriteBool(Section, "UseIntegratedSecurity", UseIntegratedSecurity);
  else
    s.DeleteKey(Section, "UseIntegratedSecurity");
  s.WriteString(Section, "Encryption", Encryption);
  s.WriteBool(Section, "TrustServerCertificate", TrustServerCertificate);
  s.WriteString(Section, "CAFile", CAFile);
  s.WriteInteger(Section, "LoginTimeout", LoginTimeout);
  s.WriteInteger(Section, "QueryTimeout", QueryTimeout);
}

bool TSqlServerSettings::DefaultIntegratedSecurityFor(const std::string& userName) const {
  return DefaultIntegratedSecurity && userName.empty();
}

void TSqlServerSettings::CheckValues() const {
  CheckSqlServerSettings(*this);
}

std::string TSqlServerSettings::GetSummary() {
  if (DataSource.empty() || InitialCatalog.empty()) return {};
  return Format("%s, %s", {DataSource, InitialCatalog});
}

TOv3MsSqlDacSettings::TOv3MsSqlDacSettings(TSettingsObjectFactory* factory)
    : TSqlServerSettings(factory) {
  Section = "SqlServerDac";
}

std::string TSqlServerSettings::ConnectTarget() const {
  // An instance is found through the SQL Server Browser, not a port; a port may be given.
  if (DataSource.find_first_of("\\,") != std::string::npos) return DataSource;
  return DataSource + "," + std::to_string(Port);
}
