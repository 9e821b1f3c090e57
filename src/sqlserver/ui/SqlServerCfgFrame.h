#pragma once
// The editor frame of an SQL Server database: server and port, database, authentication mode
// and login, encryption and the check of the server's certificate. Laid out by Qt layouts, so
// it follows the desktop's font and longer captions.

#include "settings/ui/KrnObjectSettingsFrame.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
class TSqlServerSettings;

class TSqlServerCfgFrame : public TObjectSettingsFrame {
  Q_OBJECT

 public:
  // loginUnderSwitch places the authentication switch in the edit column and indents the
  // login under it.
  explicit TSqlServerCfgFrame(TFrameOwner owner, bool loginUnderSwitch = false);

  void SettingsToControls() override;
  void ControlsToSettings() override;

  // User name and password are enabled exactly when integrated security is off; their texts
  // stay and are saved all the same.
  void UpdateLoginControls();
  void UseIntegratedSecurityCkClick();
  // The CA file is asked for only when the server's certificate is checked.
  void UpdateCertificateControls();
  void TrustServerCertificateCkClick();
  // Picks the CA file with the desktop's file-open dialog.
  void CAFileBtnClick();

  QLabel* ServerLabel;
  QLineEdit* ServerEdit;
  QLabel* PortLabel;
  QSpinBox* PortEdit;
  QLabel* DatabaseLabel;
  QLineEdit* DatabaseEdit;
  QCheckBox* UseIntegratedSecurityCk;
  QLabel* UsernameLabel;
  QLineEdit* UserNameEdit;
  QLabel* PasswordLabel;
  QLineEdit* PasswordEdit;
  QLabel* EncryptionLabel;
  QComboBox* EncryptionCombo;
  QCheckBox* TrustServerCertificateCk;
  QLabel* CAFileLabel;
  QLineEdit* CAFileEdit;
  QToolButton* CAFileBtn;

 protected:
  TSqlServerSettings& SqlServerSettings() const;
  // The frame's grid: labels in column 0, edits in column 1. Derived frames add rows below.
  QGridLayout* Grid;
};
