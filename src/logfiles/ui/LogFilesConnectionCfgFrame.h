#pragma once
// The editor frame of a log-files-folder database: the folder and the auto-rescan flag.

#include "settings/ui/KrnObjectSettingsFrame.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TOvLogFilesConnectionSettings;

class TLogFilesConnectionCfgFrame : public TObjectSettingsFrame {
  Q_OBJECT

 public:
  explicit TLogFilesConnectionCfgFrame(TFrameOwner owner);

  void SettingsToControls() override;
  void ControlsToSettings() override;

  QLabel* LogsFolderLabel;
  QLineEdit* LogsFolderEdit;
  QToolButton* SelectDbPathBtn;
  QCheckBox* AutoRescanFilesCk;

  // The folder-browse dialog: "Select logs directory", starting at the edit's folder.
  void SelectDbPathBtnClick();

 private:
  TOvLogFilesConnectionSettings& LogFilesSettings() const;
};
