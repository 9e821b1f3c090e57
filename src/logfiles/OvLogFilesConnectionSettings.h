/*
 * Overrides the base settings' storage, summary and connection hooks, and inherits its
 * constructors unchanged.
 */
#pragma once
// Settings of a log-files-folder database, section "LogFiles".

#include <string>

#include "settings/KrnObjectSettings.h"

class TOvLogFilesConnectionSettings : public TObjectSettings {
 public:
  using TObjectSettings::TObjectSettings;

  void LoadFromStorage(ISettingsStorage& storage) override;
  void SaveToStorage(ISettingsStorage& storage) override;
  std::string GetSummary() override;
  std::string ConnectTarget() const override;

  // The summary and the connection target are both built from this path alone.
  std::string LogFilesRoot;
  std::string CaptionLabel;
  std::string FnFormat;
  bool AutoRescanFiles = true;
};
