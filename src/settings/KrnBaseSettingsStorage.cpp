/*
 * Copies one settings store into another and brackets updates. TUpdate begins a store's update in
 * its constructor and cancels it in its destructor, and Commit ends it instead. So Assign commits
 * both stores only when the whole copy returns normally.
 */
#include "settings/KrnBaseSettingsStorage.h"

#include <utility>
#include <vector>

int32_t TBaseSettingsStorage::QueryInterface(const TGUID& iid, void** obj) {
  return QueryInterfaceOf<ISettingsStorage>(this, iid, obj);
}

TBaseSettingsStorage::TUpdate::TUpdate(ISettingsStorage& store)
    : store_(dynamic_cast<TBaseSettingsStorage*>(&store)) {
  if (store_) store_->BeginUpdate();
}

TBaseSettingsStorage::TUpdate::~TUpdate() {
  if (store_) store_->CancelUpdate();
}

void TBaseSettingsStorage::TUpdate::Commit() {
  // Clearing store_ before EndUpdate leaves the destructor nothing to cancel.
  TBaseSettingsStorage* store = std::exchange(store_, nullptr);
  if (store) store->EndUpdate();
}

void TBaseSettingsStorage::Assign(ISettingsStorage& source) {
  TUpdate reading(source);
  TUpdate writing(*this);
  std::vector<std::string> sections;
  std::vector<std::string> lines;
  source.ReadSections(sections);
  for (const std::string& section : sections) {
    source.ReadSectionValues(section, lines);
    EraseSection(section);
    for (const std::string& line : lines) {
      auto [key, value] = SplitKeyLine(line);
      WriteString(section, std::string(key), std::string(value));
    }
  }
  writing.Commit();
  reading.Commit();
}

std::pair<std::string_view, std::string_view> SplitKeyLine(std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return {line, {}};
  // "a=b=c" gives key "a" and value "b=c"; "=x" gives an empty key and value "x".
  return {line.substr(0, eq), line.substr(eq + 1)};
}
