#include "settings/KrnBaseSettingsStorage.h"

#include <utility>
#include <vector>

int32_t TBaseSettingsStorage::QueryInterface(const TGUID& iid, void** obj) {
  return QueryInterfaceOf<ISettingsStorage>(this, iid, obj);
}

// Holds a store's update bracket for one scope: ended by Commit, cancelled otherwise.
class TBaseSettingsStorage::TUpdate {
 public:
  explicit TUpdate(TBaseSettingsStorage* store) : store_(store) {
    if (store_) store_->BeginUpdate();
  }
  ~TUpdate() {
    if (store_) store_->CancelUpdate();
  }
  TUpdate(const TUpdate&) = delete;
  TUpdate& operator=(const TUpdate&) = delete;
  void Commit() {
    TBaseSettingsStorage* store = std::exchange(store_, nullptr);
    if (store) store->EndUpdate();
  }

 private:
  TBaseSettingsStorage* store_;
};

void TBaseSettingsStorage::Assign(ISettingsStorage& source) {
  TUpdate reading(dynamic_cast<TBaseSettingsStorage*>(&source));
  TUpdate writing(this);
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
  return {line.substr(0, eq), line.substr(eq + 1)};
}
