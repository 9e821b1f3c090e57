#include "firebird/FirebirdDbSettings.h"

#include "core/KrnApp.h"
#include "core/KrnCipher.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"

namespace {

constexpr const char* kBuiltInCipherKey = "{8E3B5C71-2DA4-4F09-B6C8-71E0A95D3F24}";
constexpr const char* kBuiltInDefaultPassword = "Kestrelum";

// Writes a setting that has a built-in default only when it differs from it.
}  // namespace

void TFirebirdDbSettings::LoadFromStorage(ISettingsStorage& s) {
  Server = s.ReadString(FirebirdDbSection, "Server", "");
  User = s.ReadString(FirebirdDbSection, "User", "");
  std::string enciphered = s.ReadString(FirebirdDbSection, "PasswordEnc", "");
  DbFilename = s.ReadString(FirebirdDbSection, "DbFilename", "");
  ClientDllFn = s.ReadString(FirebirdDbSection, "ClientDllFn", "");
  CipherKey = s.ReadString(FirebirdDbSection, "CipherKey", kBuiltInCipherKey);
  // Both are set by hand in the file, never written by the program; the default password is
  // kept enciphered like every password.
  std::string defaultEnc = s.ReadString(FirebirdDbSection, "DefaultPasswordEnc", "");
  DefaultPassword = kBuiltInDefaultPassword;
  if (!defaultEnc.empty()) {
    try {
      DefaultPassword = DecryptPassword(defaultEnc, CipherKey);
    } catch (const EKrnError& e) {
      DiagnosticLine(Format("%s: %s", {FirebirdDbSection, e.what()}), 1);
    }
  }
  // The key may come from the store, so the password is deciphered last. A text that is not
  // ours (written with another key) leaves the password empty: the login then fails with the
  // server's own message, and the whole configuration still loads.
  Password.clear();
  if (!enciphered.empty()) {
    try {
      Password = DecryptPassword(enciphered, CipherKey);
    } catch (const EKrnError& e) {
      DiagnosticLine(Format("%s: %s", {FirebirdDbSection, e.what()}), 1);
    }
  }
}

void TFirebirdDbSettings::SaveToStorage(ISettingsStorage& s) {
  s.WriteString(FirebirdDbSection, "Server", Server);
  s.WriteString(FirebirdDbSection, "User", User);
  s.WriteString(FirebirdDbSection, "PasswordEnc",
                Password.empty() ? std::string() : EncryptPassword(Password, CipherKey));
  s.WriteString(FirebirdDbSection, "DbFilename", DbFilename);
  s.WriteString(FirebirdDbSection, "ClientDllFn", ClientDllFn);
}

std::string TFirebirdDbSettings::GetSummary() {
  return Format("Server %s (%s)", {Server, DbFilename});
}
