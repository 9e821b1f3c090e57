/*
 * Derives the analyser's settings paths. The settings file is named after the executable's stem
 * plus ".ini", and DbCfg.ini sits beside it.
 */
#include "analyser/setup/AnalyserFiles.h"

#include "platform/Os.h"

std::string TAnalyserFiles::InstalledBinFolder() {
  return OV_INSTALL_BINDIR;
}

TAnalyserFiles TAnalyserFiles::ForExecutable(const std::string& exePath,
                                             const std::string& installedBinFolder) {
  TAnalyserFiles f =
      InFolder(Os::SettingsFolder(exePath, installedBinFolder, kAnalyserProgramName), exePath);
  // InFolder set ExeFolder to the settings folder, which can differ, so it is reset here to the
  // executable's own folder.
  f.ExeFolder = Os::TextOf(Os::PathOf(exePath).parent_path());
  return f;
}

TAnalyserFiles TAnalyserFiles::InFolder(const std::string& folder, const std::string& exeName) {
  TAnalyserFiles f;
  f.ExeFolder = folder;
  // Example: folder "cfg" with exeName "bin/ovlog.exe" gives "cfg/ovlog.ini".
  f.SettingsFileName = folder + "/" + Os::TextOf(Os::PathOf(exeName).stem()) + ".ini";
  f.DbCfgFileName = folder + "/DbCfg.ini";
  return f;
}
