#pragma once
// Settings of a Firebird database, section "FirebirdDb". The password is held in clear in
// memory only and stored enciphered; a clear "Password" key (written by hand) is read when no
// enciphered one is stored and removed at the next save. The cipher key text and the default
// password are settings whose defaults are built in; they are set by hand only, and never
// logged or shown.

#include <string>

#include "settings/KrnObjectSettings.h"

inline constexpr int FirebirdDefaultConnectTimeout = 15;
inline constexpr int FirebirdDefaultLockTimeout = 10;

class TFirebirdDbSettings : public TObjectSettings {
 public:
  using TObjectSettings::TObjectSettings;

  void LoadFromStorage(ISettingsStorage& storage) override;
  void SaveToStorage(ISettingsStorage& storage) override;
  // "Server %s (%s)" with Server and DbFilename, also when they are empty.
  std::string GetSummary() override;
  std::string ConnectTarget() const override;

  // Host name, optionally followed by "/" and the TCP port.
  std::string Server;
  std::string User;
  std::string Password;
  // Path of the database file as the server computer sees it.
  std::string DbFilename;
  // Client library to load; empty for the system's libfbclient.
  std::string ClientDllFn;
  // Seconds a server may take to answer a connect (key "ConnectTimeout"); below 1: the default.
  int ConnectTimeout = FirebirdDefaultConnectTimeout;
  // Seconds a write waits for a lock that another transaction holds (key "LockTimeout"); 0:
  // it does not wait; below 0: the default.
  int LockTimeout = FirebirdDefaultLockTimeout;
  // Key text of the password cipher (key "CipherKey").
  std::string CipherKey;
  // Password of the default login when no password is set (key "DefaultPassword").
  std::string DefaultPassword;

 private:
  void LoadLockTimeout(ISettingsStorage& storage);
};

inline constexpr const char* FirebirdDbSection = "FirebirdDb";
