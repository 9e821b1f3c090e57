#pragma once
// Settings stores over INI files: TCustomIniFileStorage over an INI-file object handed to
// it, TIniFileStorage over a file named by its path. Neither keeps a copy of the file.

#include <string>
#include <vector>

#include "settings/IniFile.h"
#include "settings/KrnBaseSettingsStorage.h"

inline constexpr const char* SIniGetSubSettingsNotImplemented =
    "TCustomIniFileStorage.GetSubSettings is not implemented";

class TCustomIniFileStorage : public TBaseSettingsStorage {
 public:
  // iniFile must not be null; it is destroyed with the store when ownsIniFile is true.
  TCustomIniFileStorage(TIniFile* iniFile, bool ownsIniFile);
  ~TCustomIniFileStorage() noexcept(false) override;

  void WriteString(const std::string& section, const std::string& key,
                   const std::string& value) override;
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) override;
  void WriteInteger(const std::string& section, const std::string& key, int32_t value) override;
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) override;
  // General number text with "." whatever the locale.
  void WriteFloat(const std::string& section, const std::string& key, double value) override;
  // An empty text gives def; "," is read as "."; any other text that is no number is
  // reported as "Invalid number:" and gives 1.7e308.
  double ReadFloat(const std::string& section, const std::string& key, double def) override;
  void WriteBool(const std::string& section, const std::string& key, bool value) override;
  bool ReadBool(const std::string& section, const std::string& key, bool def) override;
  void ReadSection(const std::string& section, std::vector<std::string>& list) override;
  void ReadSectionValues(const std::string& section, std::vector<std::string>& list) override;
  void EraseSection(const std::string& section) override;
  bool ValueExists(const std::string& section, const std::string& key) override;
  // Raises "TCustomIniFileStorage.GetSubSettings is not implemented".
  TIntf<ISettingsStorage> GetSubSettings(const std::string& name) override;
  void ReadSections(std::vector<std::string>& list) override;
  void DeleteKey(const std::string& section, const std::string& key) override;

  bool OwnsIniFile() const { return ownsIniFile_; }
  TIniFile* IniFile() const { return iniFile_; }

 protected:
  void BeginUpdate() override { iniFile_->BeginUpdate(); }
  void EndUpdate() override { iniFile_->EndUpdate(); }
  void CancelUpdate() override { iniFile_->CancelUpdate(); }

 private:
  bool ownsIniFile_;
  TIniFile* iniFile_;
};

class TIniFileStorage : public TCustomIniFileStorage {
 public:
  // With expandName the name is made absolute against the current folder first, and with
  // createIfMissing as well an absent file is then created empty. Without expandName the
  // name is used as it is and nothing is created.
  TIniFileStorage(const std::string& fileName, bool expandName, bool createIfMissing);

  // A fresh store on "<own file name without extension>_<name>.ini".
  TIntf<ISettingsStorage> GetSubSettings(const std::string& name) override;
};

// A store on an existing INI file as it is named (a missing file reads empty; the first write
// makes it).
TIntf<ISettingsStorage> IniFileStore(const std::string& fileName);

// The file name of the sub-store name of an INI file: C:\Data\DbCfg.ini and Colors give
// C:\Data\DbCfg_Colors.ini.
std::string SubSettingsFileName(const std::string& fileName, const std::string& name);
