// ovlog config.

#include <filesystem>
#include <istream>
#include <map>
#include <ostream>

#include "analyser/cli/OvlogCommands.h"
#include "analyser/cli/OvlogSession.h"
#include "core/KrnError.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"
#include "platform/Os.h"
#include "settings/KrnClasses.h"
#include "settings/KrnIniFileStorage.h"
#include "settings/KrnMemStorage.h"
#include "settings/SettingsBaseline.h"
#include "settings/SettingsValues.h"

namespace fs = std::filesystem;

namespace {

enum class TValueType { Text, Integer, Boolean };

// A key of a kind: its section, its own spelling, how the record reads it, and whether the
// record's save writes (or deletes) it.
struct TKeyInfo {
  std::string Section, Key;
  TValueType Type = TValueType::Text;
  bool Saved = false;
};

// A memory store that notes the keys read and written through it, with their sections and
// types: what a settings record reads and writes tells which keys it has, whatever its kind.
class TKeyRecordingStore : public TMemStorage {
 public:
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) override {
    Note(section, key, TValueType::Text, false);
    return TMemStorage::ReadString(section, key, def);
  }
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) override {
    const int32_t value = TMemStorage::ReadInteger(section, key, def);
    Note(section, key, TValueType::Integer, false);
    return value;
  }
  bool ReadBool(const std::string& section, const std::string& key, bool def) override {
    const bool value = TMemStorage::ReadBool(section, key, def);
    Note(section, key, TValueType::Boolean, false);
    return value;
  }
  void WriteString(const std::string& section, const std::string& key,
                   const std::string& value) override {
    Note(section, key, TValueType::Text, true);
    TMemStorage::WriteString(section, key, value);
  }
  void WriteInteger(const std::string& section, const std::string& key, int32_t value) override {
    Note(section, key, TValueType::Integer, true);
    TMemStorage::WriteString(section, key, std::to_string(value));
  }
  void WriteBool(const std::string& section, const std::string& key, bool value) override {
    Note(section, key, TValueType::Boolean, true);
    TMemStorage::WriteString(section, key, value ? "1" : "0");
  }
  void DeleteKey(const std::string& section, const std::string& key) override {
    Note(section, key, TValueType::Text, true);
    TMemStorage::DeleteKey(section, key);
  }

  // Upper-case key: what is known of it.
  std::map<std::string, TKeyInfo> Keys;

 private:
  // A typed note wins over the text one (typed reads go through ReadString).
  void Note(const std::string& section, const std::string& key, TValueType type, bool saved) {
    TKeyInfo& k = Keys[UpperCase(key)];
    if (k.Key.empty()) k = {section, key, type, saved};
    if (type != TValueType::Text) k.Type = type;
    k.Saved = k.Saved || saved;
  }
};

bool IsPasswordKey(const std::string& key) {
  return UpperCase(key).find("PASSWORD") != std::string::npos;
}

// The keys that --set may change: those the record saves, passwords left out.
std::vector<std::string> SettableKeys(const TKeyRecordingStore& keys) {
  std::vector<std::string> settable;
  for (const auto& [upper, k] : keys.Keys)
    if (k.Saved && !IsPasswordKey(upper)) settable.push_back(k.Key);
  return settable;
}

std::string KeyList(const TKeyRecordingStore& keys) {
  std::string list;
  for (const std::string& key : SettableKeys(keys)) list += (list.empty() ? "" : ", ") + key;
  return list;
}

struct TSetting {
  std::string Section, Key, Value;
};

// Refuses a value that the kind would not read as given, before anything is written.
void CheckValue(const TKeyInfo& k, const std::string& value) {
  if (value.find_first_of("\r\n") != std::string::npos)
    RaiseError("The value of " + SettingsValuePlace(k.Section, k.Key, "") +
               " holds a line break, which a settings file cannot keep");
  int number = 0;
  bool flag = false;
  if (k.Type == TValueType::Integer && !TryStrToInt(value, number))
    RaiseInvalidSettingsValue(value, k.Section, k.Key, "", SWholeNumberExpected);
  if (k.Type == TValueType::Boolean && (Trim(value).empty() || !TryBoolText(value, flag)))
    RaiseInvalidSettingsValue(value, k.Section, k.Key, "", SBooleanExpected);
}

// The --set options, each checked against the keys the record saves and their types.
std::vector<TSetting> Settings(const TArgs& a, const TKeyRecordingStore& keys) {
  std::vector<TSetting> settings;
  for (const std::string& s : a.GetAll("--set")) {
    const size_t eq = s.find('=');
    if (eq == std::string::npos || eq == 0) throw TUsageError("--set needs KEY=VALUE: " + s);
    const std::string key(Trim(s.substr(0, eq)));
    if (IsPasswordKey(key))
      throw TUsageError("passwords are not given on the command line: use --password-stdin");
    auto it = keys.Keys.find(UpperCase(key));
    if (it == keys.Keys.end() || !it->second.Saved)
      RaiseError("Unknown key " + key + "; the keys of this kind are: " + KeyList(keys));
    const std::string value = s.substr(eq + 1);
    CheckValue(it->second, value);
    settings.push_back({it->second.Section, it->second.Key, value});
  }
  return settings;
}

// The first line of in, without its line end; an empty line is an empty password, no line at
// all (a script whose secret lookup failed) is refused.
std::string PasswordLine(std::istream& in) {
  std::string line;
  if (!std::getline(in, line)) RaiseError("no password on standard input");
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Makes the missing folders of path, each its owner's alone (the folder holds passwords).
void MakePrivateFolder(const std::string& path) {
  std::vector<fs::path> missing;
  std::error_code ec;
  for (fs::path p = Os::PathOf(path); !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    fs::create_directory(*it, ec);
    if (!ec) fs::permissions(*it, fs::perms::owner_all, ec);
    if (ec) RaiseError("Cannot create the configuration folder " + path + ": " + ec.message());
  }
}

// Where the configuration lives and which kind it is for.
struct TTarget {
  std::string Folder;  // --config only: made when missing
  std::string DbCfgFile;
  std::string SettingsFile;  // --config only: the kind given becomes the selected one
  std::string TypeID;
};

TTarget TargetOf(const TArgs& a) {
  TTarget t;
  t.TypeID = a.Get("--type");
  if (a.Has("--db-config")) {
    t.DbCfgFile = a.Get("--db-config");
    if (t.TypeID.empty()) throw TUsageError("--db-config needs --type TYPEID");
    return t;
  }
  if (!a.Has("--config"))
    throw TUsageError("config needs --db-config FILE --type TYPEID or --config DIR");
  const std::string dir = a.Get("--config");
  t.Folder = dir;
  const TAnalyserFiles files = TAnalyserFiles::InFolder(dir, kAnalyserProgramName);
  t.DbCfgFile = files.DbCfgFileName;
  t.SettingsFile = files.SettingsFileName;
  if (t.TypeID.empty() && DirectoryExists(dir))
    t.TypeID = TLogAnalyserSettings::ReadTypeID(*IniFileStore(files.SettingsFileName));
  if (t.TypeID.empty()) RaiseError("No database selected: give --type TYPEID");
  return t;
}

// The keys of a kind: those a fresh record reads from an empty store and saves back.
TIntf<TKeyRecordingStore> KeysOf(TSettingsObjectFactory& factory) {
  TIntf<TKeyRecordingStore> keys(KrnNew<TKeyRecordingStore>());
  std::unique_ptr<TObjectSettings> record = factory.CreateSettings();
  record->LoadFromStorage(*keys);
  record->SaveToStorage(*keys);
  return keys;
}

// Replaces the stored password of the copy by the clear one given, which the record reads
// and enciphers as its kind does.
void SetPassword(ISettingsStorage& copy, const TKeyRecordingStore& keys, const std::string& type,
                 const std::string& password) {
  auto clear = keys.Keys.find("PASSWORD");
  if (clear == keys.Keys.end()) RaiseError("The kind " + type + " stores no password");
  for (const auto& [upper, k] : keys.Keys)
    if (k.Saved && IsPasswordKey(upper)) copy.DeleteKey(k.Section, k.Key);
  copy.WriteString(clear->second.Section, "Password", password);
}

}  // namespace

TSettingsObjectFactory& KindNamed(const TOvlogCall& c, const std::string& typeID) {
  TSettingsObjectFactory* factory = c.host.Registry().FindByTypeID(typeID);
  if (!factory) RaiseError("Unknown database type: " + typeID);
  return *factory;
}

std::vector<std::string> ConfigKeysOf(const TOvlogCall& c, const std::string& typeID) {
  return SettableKeys(*KeysOf(KindNamed(c, typeID)));
}

int CmdConfig(const TOvlogCall& c) {
  const TArgs& a = c.args;
  const TTarget target = TargetOf(a);
  TSettingsObjectFactory* factory = &KindNamed(c, target.TypeID);
  TIntf<TKeyRecordingStore> keys = KeysOf(*factory);
  const std::vector<TSetting> settings = Settings(a, *keys);
  const bool setPassword = a.Has("--password-stdin");
  if (setPassword && !keys->Keys.count("PASSWORD"))
    RaiseError("The kind " + target.TypeID + " stores no password");
  const std::string password = setPassword ? PasswordLine(c.in) : std::string();

  // The changes go into a copy of the file, which the record then reads by its own rules
  // and checks before it writes the file: a value that does not read, or that the kind
  // cannot use, leaves the file as it was.
  TIntf<ISettingsStorage> file = IniFileStore(target.DbCfgFile);
  TIntf<ISettingsStorage> copy = CopyOfSettings(*file);
  for (const TSetting& s : settings) copy->WriteString(s.Section, s.Key, s.Value);
  if (setPassword) SetPassword(*copy, *keys, target.TypeID, password);
  std::unique_ptr<TObjectSettings> record = factory->CreateSettings();
  record->LoadFromStorage(*copy);
  record->CheckValues();
  if (!target.Folder.empty()) MakePrivateFolder(target.Folder);
  TBaseSettingsStorage::TUpdate update(*file);
  record->SaveToStorage(*file);
  update.Commit();
  if (!target.SettingsFile.empty() && a.Has("--type"))
    TLogAnalyserSettings::WriteTypeID(*IniFileStore(target.SettingsFile), factory->TypeID());
  c.out << record->GetSummary() << '\n';
  return 0;
}
