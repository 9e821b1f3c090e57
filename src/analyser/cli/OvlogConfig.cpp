// ovlog config.

#include <istream>
#include <map>
#include <ostream>
#include <set>

#include "analyser/cli/OvlogCommands.h"
#include "analyser/cli/OvlogSession.h"
#include "core/KrnError.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"
#include "settings/KrnClasses.h"
#include "settings/KrnIniFileStorage.h"
#include "settings/KrnMemStorage.h"

namespace {

// A memory store that notes the keys read and written through it, with their sections: what
// a settings record reads and writes tells which keys it has, whatever its kind.
class TKeyRecordingStore : public TMemStorage {
 public:
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) override {
    Read[UpperCase(key)] = section;
    return TMemStorage::ReadString(section, key, def);
  }
  void WriteString(const std::string& section, const std::string& key,
                   const std::string& value) override {
    Written[UpperCase(key)] = {section, key};
    TMemStorage::WriteString(section, key, value);
  }
  void WriteInteger(const std::string& section, const std::string& key, int32_t value) override {
    WriteString(section, key, std::to_string(value));
  }
  void WriteBool(const std::string& section, const std::string& key, bool value) override {
    WriteString(section, key, value ? "1" : "0");
  }

  // Upper-case key: its section.
  std::map<std::string, std::string> Read;
  // Upper-case key: its section and its own spelling.
  std::map<std::string, std::pair<std::string, std::string>> Written;
};

bool IsPasswordKey(const std::string& key) {
  return UpperCase(key).find("PASSWORD") != std::string::npos;
}

// The keys the record writes, for a message; passwords left out.
std::string KeyList(const TKeyRecordingStore& keys) {
  std::string list;
  for (const auto& [upper, written] : keys.Written)
    if (!IsPasswordKey(upper)) list += (list.empty() ? "" : ", ") + written.second;
  return list;
}

struct TSetting {
  std::string Section, Key, Value;
};

// The --set options, each checked against the keys the record writes.
std::vector<TSetting> Settings(const TArgs& a, const TKeyRecordingStore& keys) {
  std::vector<TSetting> settings;
  for (const std::string& s : a.GetAll("--set")) {
    const size_t eq = s.find('=');
    if (eq == std::string::npos || eq == 0) throw TUsageError("--set needs KEY=VALUE: " + s);
    const std::string key(Trim(s.substr(0, eq)));
    if (IsPasswordKey(key))
      throw TUsageError("passwords are not given on the command line: use --password-stdin");
    auto it = keys.Written.find(UpperCase(key));
    if (it == keys.Written.end())
      RaiseError("Unknown key " + key + "; the keys of this kind are: " + KeyList(keys));
    settings.push_back({it->second.first, it->second.second, s.substr(eq + 1)});
  }
  return settings;
}

// The first line of in, without its line end.
std::string PasswordLine(std::istream& in) {
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

TIntf<ISettingsStorage> IniStore(const std::string& file) {
  return KrnNewIntf<ISettingsStorage, TIniFileStorage>(file, false, false);
}

// Where the configuration lives and which kind it is for.
struct TTarget {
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
  if (!DirectoryExists(dir)) RaiseError("Configuration folder not found: " + dir);
  const TAnalyserFiles files = TAnalyserFiles::InFolder(dir, kAnalyserProgramName);
  t.DbCfgFile = files.DbCfgFileName;
  t.SettingsFile = files.SettingsFileName;
  if (t.TypeID.empty()) t.TypeID = IniStore(files.SettingsFileName)->ReadString("DB", "TypeID", "");
  if (t.TypeID.empty()) RaiseError("No database selected: give --type TYPEID");
  return t;
}

// The keys of a kind: those a fresh record reads from an empty store and writes back.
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
  auto clear = keys.Read.find("PASSWORD");
  if (clear == keys.Read.end()) RaiseError("The kind " + type + " stores no password");
  for (const auto& [upper, written] : keys.Written)
    if (IsPasswordKey(upper)) copy.DeleteKey(written.first, written.second);
  copy.WriteString(clear->second, "Password", password);
}

}  // namespace

int CmdConfig(TOvlogHost& host, const TArgs& a, std::istream& in, std::ostream& out) {
  a.AllowOnly({"--db-config", "--config", "--type", "--set", "--password-stdin"});
  const TTarget target = TargetOf(a);
  TSettingsObjectFactory* factory = host.Registry().FindByTypeID(target.TypeID);
  if (!factory) RaiseError("Unknown database type: " + target.TypeID);
  TIntf<TKeyRecordingStore> keys = KeysOf(*factory);
  const std::vector<TSetting> settings = Settings(a, *keys);

  // The changes go into a copy of the file, which the record then reads by its own rules
  // before it writes the file.
  TIntf<ISettingsStorage> file = IniStore(target.DbCfgFile);
  TIntf<ISettingsStorage> copy = KrnNewIntf<ISettingsStorage, TMemStorage>();
  copy->Assign(*file);
  for (const TSetting& s : settings) copy->WriteString(s.Section, s.Key, s.Value);
  if (a.Has("--password-stdin")) SetPassword(*copy, *keys, target.TypeID, PasswordLine(in));
  std::unique_ptr<TObjectSettings> record = factory->CreateSettings();
  record->LoadFromStorage(*copy);
  record->SaveToStorage(*file);
  if (!target.SettingsFile.empty() && a.Has("--type"))
    IniStore(target.SettingsFile)->WriteString("DB", "TypeID", factory->TypeID());
  out << record->GetSummary() << '\n';
  return 0;
}
