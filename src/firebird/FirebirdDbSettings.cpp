/*
 * Loads and saves the Firebird connection settings in the FirebirdDbSection section of a settings
 * store. Passwords are kept enciphered with CipherKey, and a clear Password written by hand takes
 * precedence over the enciphered one. Out-of-range timeouts fall back to their defaults.
 */
#include "firebird/FirebirdDbSettings.h"

#include "core/KrnApp.h"
#include "core/KrnCipher.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"

namespace {

constexpr const char* kBuiltInCipherKey = "{8E3B5C71-2DA4-4F09-B6C8-71E0A95D3F24}";
constexpr const char* kBuiltInDefaultPassword = "Kestrelum";

}  // namespace

void TFirebirdDbSettings::LoadFromStorage(ISettingsStorage& s) {
  Server = s.ReadString(FirebirdDbSection, "Server", "");
  User = s.ReadString(FirebirdDbSection, "User", "");
  const std::string enciphered = s.ReadString(FirebirdDbSection, "PasswordEnc", "");
  // A clear password is one written by hand, later than any enciphered one: it wins.
  const std::string clear = s.ReadString(FirebirdDbSection, "Password", "");
  if (!clear.empty()) GuardPasswordMemory();
  DbFilename = s.ReadString(FirebirdDbSection, "DbFilename", "");
  ClientDllFn = s.ReadString(FirebirdDbSection, "ClientDllFn", "");
  ConnectTimeout =
      s.ReadInteger(FirebirdDbSection, "ConnectTimeout", FirebirdDefaultConnectTimeout);
  // A value of 0 or below falls back to the default, since a connect needs at least one second.
  if (ConnectTimeout < 1) ConnectTimeout = FirebirdDefaultConnectTimeout;
  LoadLockTimeout(s);
  // CipherKey and DefaultPasswordEnc are only read here; SaveToStorage writes neither of them
  // back.
  CipherKey = s.ReadString(FirebirdDbSection, "CipherKey", kBuiltInCipherKey);
  // The default password is kept enciphered like every password.
  const std::string defaultEnc = s.ReadString(FirebirdDbSection, "DefaultPasswordEnc", "");
  DefaultPassword =
      defaultEnc.empty()
          ? std::string(kBuiltInDefaultPassword)
          : DecryptPasswordOrWarn(defaultEnc, CipherKey, FirebirdDbSection, "default password",
                                  kBuiltInDefaultPassword, "the built-in one is used");
  // The key may come from the store, so the password is deciphered last.
  Password = !clear.empty() || enciphered.empty()
                 ? clear
                 : DecryptPasswordOrWarn(enciphered, CipherKey, FirebirdDbSection, "password", {},
                                         "the default login is used until it is set again");
}

void TFirebirdDbSettings::SaveToStorage(ISettingsStorage& s) {
  s.WriteString(FirebirdDbSection, "Server", Server);
  s.WriteString(FirebirdDbSection, "User", User);
  // The clear key is removed so that on the next load it cannot win over the enciphered value
  // written below. An empty password is written as an empty PasswordEnc.
  s.DeleteKey(FirebirdDbSection, "Password");
  s.WriteString(FirebirdDbSection, "PasswordEnc",
                Password.empty() ? std::string() : EncryptPassword(Password, CipherKey));
  s.WriteString(FirebirdDbSection, "DbFilename", DbFilename);
  s.WriteString(FirebirdDbSection, "ClientDllFn", ClientDllFn);
  s.WriteInteger(FirebirdDbSection, "ConnectTimeout", ConnectTimeout);
  s.WriteInteger(FirebirdDbSection, "LockTimeout", LockTimeout);
}

void TFirebirdDbSettings::LoadLockTimeout(ISettingsStorage& s) {
  LockTimeout = s.ReadInteger(FirebirdDbSection, "LockTimeout", FirebirdDefaultLockTimeout);
  // 0 is kept, meaning writes do not wait; only negative values fall back to the default.
  if (LockTimeout < 0) LockTimeout = FirebirdDefaultLockTimeout;
}

std::string TFirebirdDbSettings::GetSummary() {
  return Format("Server %s (%s)", {Server, DbFilename});
}

std::string TFirebirdDbSettings::ConnectTarget() const {
  // When no server is set, the connection is a local attachment to the file.
  return Server.empty() ? DbFilename : Server;
}
