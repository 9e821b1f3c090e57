/*
 * Passes every settings call on to an INI-file object, writing floats as dot-separated text so
 * files read the same under any locale. The update hooks forward to the INI file, so TUpdate
 * brackets group its reads and writes. TIniFileStorage makes its own INI-file object from a path
 * that it may first make absolute and create. It also derives each sub-store's file from that
 * path.
 */
#include "settings/KrnIniFileStorage.h"

#include <filesystem>

#include "core/KrnError.h"
#include "core/KrnUtils.h"
#include "platform/Os.h"

TCustomIniFileStorage::TCustomIniFileStorage(TIniFile* iniFile, bool ownsIniFile)
    : ownsIniFile_(ownsIniFile), iniFile_(iniFile) {}

// Only an owned INI-file object is deleted; otherwise whoever handed it in must keep it alive for
// as long as the store is used.
TCustomIniFileStorage::~TCustomIniFileStorage() noexcept(false) {
  if (ownsIniFile_) delete iniFile_;
}

void TCustomIniFileStorage::WriteString(const std::string& section, const std::string& key,
                                        const std::string& value) {
  iniFile_->WriteString(section, key, value);
}

std::string TCustomIniFileStorage::ReadString(const std::string& section, const std::string& key,
                                              const std::string& def) {
  return iniFile_->ReadString(section, key, def);
}

void TCustomIniFileStorage::WriteInteger(const std::string& section, const std::string& key,
                                         int32_t value) {
  iniFile_->WriteInteger(section, key, value);
}

int32_t TCustomIniFileStorage::ReadInteger(const std::string& section, const std::string& key,
                                           int32_t def) {
  return iniFile_->ReadInteger(section, key, def);
}

void TCustomIniFileStorage::WriteFloat(const std::string& section, const std::string& key,
                                       double value) {
  iniFile_->WriteString(section, key, FloatToTextDot(value));
}

double TCustomIniFileStorage::ReadFloat(const std::string& section, const std::string& key,
                                        double def) {
  // The default goes in as text, so a missing key reads back def's own text and parses to it.
  std::string text = iniFile_->ReadString(section, key, FloatToTextDot(def));
  // An empty stored value falls back to def.
  if (text.empty()) return def;
  return TextToFloatLenient(text, 1.7e308);
}

void TCustomIniFileStorage::WriteBool(const std::string& section, const std::string& key,
                                      bool value) {
  iniFile_->WriteBool(section, key, value);
}

bool TCustomIniFileStorage::ReadBool(const std::string& section, const std::string& key, bool def) {
  return iniFile_->ReadBool(section, key, def);
}

void TCustomIniFileStorage::ReadSection(const std::string& section,
                                        std::vector<std::string>& list) {
  iniFile_->ReadSection(section, list);
}

void TCustomIniFileStorage::ReadSectionValues(const std::string& section,
                                              std::vector<std::string>& list) {
  iniFile_->ReadSectionValues(section, list);
}

void TCustomIniFileStorage::EraseSection(const std::string& section) {
  iniFile_->EraseSection(section);
}

bool TCustomIniFileStorage::ValueExists(const std::string& section, const std::string& key) {
  return iniFile_->ValueExists(section, key);
}

TIntf<ISettingsStorage> TCustomIniFileStorage::GetSubSettings(const std::string&) {
  // RaiseError leaves the function, so no value is returned; TIniFileStorage overrides this.
  RaiseError(SIniGetSubSettingsNotImplemented);
}

void TCustomIniFileStorage::ReadSections(std::vector<std::string>& list) {
  iniFile_->ReadSections(list);
}

void TCustomIniFileStorage::DeleteKey(const std::string& section, const std::string& key) {
  iniFile_->DeleteKey(section, key);
}

namespace {

std::string OpenName(const std::string& fileName, bool expandName, bool createIfMissing) {
  if (!expandName) return fileName;
  namespace fs = std::filesystem;
  std::error_code ec;
  // If the absolute path cannot be formed, the name is kept relative rather than failing.
  fs::path full = fs::absolute(Os::PathOf(fileName), ec);
  if (ec) full = Os::PathOf(fileName);
  // Normalising drops "." and ".." parts: "cfg/../app.ini" becomes "app.ini" under the current
  // folder.
  std::string name = Os::TextOf(full.lexically_normal());
  // Private, as every settings file this program makes; one that cannot be created here
  // fails on the first write instead.
  if (createIfMissing && !fs::exists(full, ec)) Os::WriteNewFile(name, "");
  return name;
}

}  // namespace

TIniFileStorage::TIniFileStorage(const std::string& fileName, bool expandName, bool createIfMissing)
    : TCustomIniFileStorage(new TIniFile(OpenName(fileName, expandName, createIfMissing)), true) {}

TIntf<ISettingsStorage> TIniFileStorage::GetSubSettings(const std::string& name) {
  // Each call gives a new store object; the sub-file name is used as it comes and no file is
  // created here.
  return KrnNewIntf<ISettingsStorage, TIniFileStorage>(
      SubSettingsFileName(IniFile()->FileName(), name), false, false);
}

std::string SubSettingsFileName(const std::string& fileName, const std::string& name) {
  // The extension starts at the last "." after the last folder or drive separator; both
  // separators count so that Windows paths split the same way everywhere.
  size_t dot = fileName.rfind('.');
  size_t sep = fileName.find_last_of("/\\:");
  std::string base = fileName;
  // C:\my.dir\cfg has its last dot before the last separator, so nothing is cut and Colors gives
  // C:\my.dir\cfg_Colors.ini.
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) base.resize(dot);
  return base + "_" + name + ".ini";
}

TIntf<ISettingsStorage> IniFileStore(const std::string& fileName) {
  return KrnNewIntf<ISettingsStorage, TIniFileStorage>(fileName, false, false);
}
