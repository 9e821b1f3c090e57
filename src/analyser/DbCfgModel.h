#pragma once
// The database selector without widgets: the registered kinds, the selected one, the whole
// database configuration in a memory store, the summary and the Modified flag. The window's
// selector frame shows it; the command line and the tests use it directly.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/KrnIntf.h"
#include "settings/KrnObjectSettings.h"
#include "settings/KrnSettingsStorageIntf.h"

class TDbCfgModel {
 public:
  using TCaptions = std::vector<std::pair<std::string, TSettingsObjectFactory*>>;

  TDbCfgModel();
  ~TDbCfgModel();
  TDbCfgModel(const TDbCfgModel&) = delete;
  TDbCfgModel& operator=(const TDbCfgModel&) = delete;

  void SetFactoryList(TSettingsObjectFactoryList* list);
  // Selects a kind (nullptr: none); does nothing when it is the current one.
  void SetFactory(TSettingsObjectFactory* factory);
  // Copies the whole configuration into memory and selects the kind of typeID.
  void LoadFromStorage(const std::string& typeID, ISettingsStorage& storage);
  // Writes the whole configuration into storage; returns the selected type identifier.
  void SaveToStorage(std::string& typeID, ISettingsStorage& storage);
  // The selected kind's record read again from the working store into the summary.
  void UpdateSummary();
  // After the edit dialog wrote the kind's section into Storage() with OK.
  void SettingsEdited();

  TSettingsObjectFactory* Factory() const { return factory_; }
  TSettingsObjectFactoryList* FactoryList() const { return factoryList_; }
  const TCaptions& Captions() const { return captions_; }
  int SelectedIndex() const;
  ISettingsStorage& Storage() { return *storage_; }
  TObjectSettings* Settings() const { return settings_.get(); }
  const std::string& SummaryText() const { return summary_; }
  bool Modified() const { return modified_; }
  bool EditEnabled() const { return factory_ != nullptr; }

  std::function<void()> OnChange;
  // Tells the selector frame to show the new state.
  std::function<void()> OnStateChanged;

 private:
  void StateChanged();

  TIntf<ISettingsStorage> storage_;
  TSettingsObjectFactory* factory_ = nullptr;
  TSettingsObjectFactoryList* factoryList_ = nullptr;
  std::unique_ptr<TObjectSettings> settings_;
  TCaptions captions_;
  std::string summary_ = "[]";
  bool modified_ = false;
};
