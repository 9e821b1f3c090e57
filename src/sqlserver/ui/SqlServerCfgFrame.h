#pragma once
// The editor frame of an SQL Server database: server, database, authentication mode and login.

#include "settings/ui/KrnObjectSettingsFrame.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class TSqlServerSettings;

class TSqlServerCfgFrame : public TObjectSettingsFrame {
  Q_OBJECT

 public:
  explicit TSqlServerCfgFrame(TFrameOwner owner);

  void SettingsToControls() override;
  void ControlsToSettings() override;

  // User name and password are enabled exactly when integrated security is off; their texts
  // stay and are saved all the same.
  void UpdateLoginControls();
  void UseIntegratedSecurityCkClick();

  QLabel* ServerLabel;
  QLineEdit* ServerEdit;
  QLabel* DatabaseLabel;
  QLineEdit* DatabaseEdit;
  QCheckBox* UseIntegratedSecurityCk;
  QLabel* UsernameLabel;
  QLineEdit* UserNameEdit;
  QLabel* PasswordLabel;
  QLineEdit* PasswordEdit;

 protected:
  TSqlServerSettings& SqlServerSettings() const;
};
