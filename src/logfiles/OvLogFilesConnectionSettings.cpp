/*
 * Each setting is read and written under a key named like its field, in one shared section, so
 * loading and saving stay symmetric; the summary and the connection target both come from the log
 * root alone.
 */
#include "logfiles/OvLogFilesConnectionSettings.h"

#include "core/KrnFormat.h"

namespace {
constexpr const char* kSection = "LogFiles";
}

void TOvLogFilesConnectionSettings::LoadFromStorage(ISettingsStorage& s) {
  LogFilesRoot = s.ReadString(kSection, "LogFilesRoot", "");
  CaptionLabel = s.ReadString(kSection, "CaptionLabel", "");
  FnFormat = s.ReadString(kSection, "FnFormat", "");
  // A missing value leaves rescanning on, the same as the header's initializer.
  AutoRescanFiles = s.ReadBool(kSection, "AutoRescanFiles", true);
}

void TOvLogFilesConnectionSettings::SaveToStorage(ISettingsStorage& s) {
  s.WriteString(kSection, "LogFilesRoot", LogFilesRoot);
  s.WriteString(kSection, "CaptionLabel", CaptionLabel);
  s.WriteString(kSection, "FnFormat", FnFormat);
  s.WriteBool(kSection, "AutoRescanFiles", AutoRescanFiles);
}

std::string TOvLogFilesConnectionSettings::GetSummary() {
  return Format("Log root: %s", {LogFilesRoot});
}

std::string TOvLogFilesConnectionSettings::ConnectTarget() const {
  return LogFilesRoot;
}
