#pragma once
// Where the analyser keeps its two settings files: its own and DbCfg.ini.

#include <string>

// The window program's file name; its settings file is named after it.
inline constexpr const char* kAnalyserProgramName = "orvanta-log-analyser";

struct TAnalyserFiles {
  std::string ExeFolder;
  std::string SettingsFileName;
  std::string DbCfgFileName;
  // In Os::SettingsFolder: next to the executable on Windows; on Linux there too when that
  // folder is writable and is not the folder the program is installed into
  // (installedBinFolder, such as /usr/bin, shared by every user), else in the user's
  // configuration folder ($XDG_CONFIG_HOME or ~/.config, sub-folder "orvanta-log-analyser").
  static TAnalyserFiles ForExecutable(const std::string& exePath,
                                      const std::string& installedBinFolder = InstalledBinFolder());
  // The folder the install step puts the programs into.
  static std::string InstalledBinFolder();
  // Both files in folder (ovlog --config).
  static TAnalyserFiles InFolder(const std::string& folder, const std::string& exeName);
};
