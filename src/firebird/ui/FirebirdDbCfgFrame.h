#pragma once
// The editor frame of a Firebird database: server and port, database file, login, and a button
// that tests the entered settings against the server. The edits show a grey hint while empty.

#include "settings/ui/KrnObjectSettingsFrame.h"

class QLabel;
class QLineEdit;
class QToolButton;
class TFirebirdDbSettings;

inline constexpr const char* SDbPathNotLocal =
    "Path to the database must be a local path on the database computer";
inline constexpr const char* FirebirdDbFilter = "Firebird databases (*.fdb)";
inline constexpr const char* SFirebirdTested = "The database connection tested successfully.";

class TFirebirdDbCfgFrame : public TObjectSettingsFrame {
  Q_OBJECT

 public:
  explicit TFirebirdDbCfgFrame(TFrameOwner owner);

  void SettingsToControls() override;
  void ControlsToSettings() override;

  // The file-open dialog on the edit's path; a network path fails with SDbPathNotLocal and
  // leaves the edit as it was. The button shows that failure in an error box.
  void SelectDbPathBtnClick();
  // Opens a separate connection on the entered settings as the analyser would (connect and
  // version check) and says in an information box which operations on the log the login may
  // do; any failure goes to an error box instead. Runs on a thread of its own.
  void TestConnectionBtnClick();

  QLabel* ServerLabel;
  QLineEdit* ServerEdit;
  QLabel* DbPathLabel;
  QLineEdit* DbPathEdit;
  QToolButton* SelectDbPathBtn;
  QLabel* UsernameLabel;
  QLineEdit* UserNameEdit;
  QLabel* PasswordLabel;
  QLineEdit* PasswordEdit;

 private:
  TFirebirdDbSettings& FirebirdSettings() const;
};
