/*
 * Saves only what changed. A baseline snapshot of a store is compared with a working store, and
 * the keys that differ are written to a target or to a copy of it. Keys match ignoring case
 * through upper-cased maps, while values must match exactly. WriteChanges and Rebase both replace
 * the baseline with what target then holds, so each save compares against the last read or write.
 */
#include "settings/SettingsBaseline.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/KrnText.h"
#include "settings/KrnIniFileStorage.h"
#include "settings/KrnMemStorage.h"

namespace {

// A store that keeps empty values and lists its sections in the order first written, so that
// a record saved into it is written to a file in the record's own order.
class TWriteOrderStorage : public TMemStorage {
 public:
  TWriteOrderStorage() : TMemStorage(true) {}

  void WriteString(const std::string& section, const std::string& key,
                   const std::string& value) override {
    // A section is listed on its first write with a non-empty section and key; names match
    // ignoring case, so Main followed by MAIN lists once as Main.
    if (!section.empty() && !key.empty() && !Listed(section)) order_.push_back(section);
    TMemStorage::WriteString(section, key, value);
  }
  void ReadSections(std::vector<std::string>& list) override {
    std::vector<std::string> present;
    TMemStorage::ReadSections(present);
    list.clear();
    // Keeps the first-written order but drops sections that the underlying store no longer lists.
    for (const std::string& s : order_)
      if (std::any_of(present.begin(), present.end(),
                      [&](const std::string& p) { return SameText(p, s); }))
        list.push_back(s);
  }

 private:
  bool Listed(const std::string& section) const {
    return std::any_of(order_.begin(), order_.end(),
                       [&](const std::string& s) { return SameText(s, section); });
  }
  std::vector<std::string> order_;
};

// Upper-case key -> value of a section.
std::unordered_map<std::string, std::string> KeysOf(ISettingsStorage& store,
                                                    const std::string& section) {
  std::vector<std::string> lines;
  store.ReadSectionValues(section, lines);
  std::unordered_map<std::string, std::string> keys;
  for (const std::string& line : lines) {
    auto [key, value] = SplitKeyLine(line);
    // Upper-casing makes lookups ignore case, and emplace keeps the first value when two lines
    // share a key.
    keys.emplace(UpperCase(key), std::string(value));
  }
  return keys;
}

std::string SourceNameOf(ISettingsStorage& store) {
  // A store of neither kind gives an empty name.
  if (auto* ini = dynamic_cast<TCustomIniFileStorage*>(&store)) return ini->IniFile()->FileName();
  if (auto* mem = dynamic_cast<TMemStorage*>(&store)) return mem->SourceName;
  return {};
}

}  // namespace

void WriteChangedKeys(ISettingsStorage& base, ISettingsStorage& now, ISettingsStorage& target) {
  std::vector<std::string> sections, lines;
  now.ReadSections(sections);
  for (const std::string& section : sections) {
    // With base A=1, B=2 and now A=1, B=3, C=4, target gets B=3 and C=4, and A stays as target
    // holds it.
    const auto before = KeysOf(base, section);
    now.ReadSectionValues(section, lines);
    for (const std::string& line : lines) {
      auto [key, value] = SplitKeyLine(line);
      auto it = before.find(UpperCase(key));
      if (it == before.end() || it->second != value)
        target.WriteString(section, std::string(key), std::string(value));
    }
  }
  base.ReadSections(sections);
  // A section missing from now gives an empty map, so every key that base holds there is deleted.
  for (const std::string& section : sections) {
    const auto after = KeysOf(now, section);
    base.ReadSectionValues(section, lines);
    for (const std::string& line : lines) {
      const std::string key(SplitKeyLine(line).first);
      if (!after.count(UpperCase(key))) target.DeleteKey(section, key);
    }
  }
}

TIntf<ISettingsStorage> CopyOfSettings(ISettingsStorage& source, bool keepEmptyValues) {
  auto* copy = KrnNew<TMemStorage>(keepEmptyValues);
  // The copy is wrapped before Assign so that an Assign that raises still releases it.
  TIntf<ISettingsStorage> result(copy);
  copy->SourceName = SourceNameOf(source);
  copy->Assign(source);
  return result;
}

TSettingsBaseline::TSettingsBaseline(bool keepEmptyValues)
    : keepEmptyValues_(keepEmptyValues), values_(KrnNew<TMemStorage>(keepEmptyValues)) {}

void TSettingsBaseline::Take(ISettingsStorage& source) {
  values_ = CopyOfSettings(source, keepEmptyValues_);
}

TIntf<ISettingsStorage> TSettingsBaseline::NewScratch() const {
  if (keepEmptyValues_) return TIntf<ISettingsStorage>(KrnNew<TWriteOrderStorage>());
  return TIntf<ISettingsStorage>(KrnNew<TMemStorage>(false));
}

void TSettingsBaseline::WriteChanges(ISettingsStorage& working, ISettingsStorage& target) {
  TBaseSettingsStorage::TUpdate update(target);
  WriteChangedKeys(*values_, working, target);
  // Commit runs only after every changed key has been written.
  update.Commit();
  // Re-reading target takes in the keys other programs wrote, so the next save does not count them
  // as this program's changes.
  Take(target);
}

TIntf<ISettingsStorage> TSettingsBaseline::Rebase(ISettingsStorage& working,
                                                  ISettingsStorage& target) {
  TIntf<ISettingsStorage> now = CopyOfSettings(target, keepEmptyValues_);
  // A second copy, so writing working's changes leaves now intact as the new baseline.
  TIntf<ISettingsStorage> merged = CopyOfSettings(*now, keepEmptyValues_);
  WriteChangedKeys(*values_, working, *merged);
  values_ = now;
  return merged;
}
