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
#include "settings/SettingsBaseline.h"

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
  // Writes into file (in one replacement, or not at all) only the keys changed here since the
  // configuration was loaded from it or last saved, over what file holds now; then holds
  // file's content, changes of other programs included. Returns the selected type identifier.
  void SaveChanges(std::string& typeID, ISettingsStorage& file);
  // Takes in what other programs changed in file since it was loaded or saved here, keeping
  // the changes made here.
  void Refresh(ISettingsStorage& file);
  // The edit dialog is about to show the selected kind's settings (BeforeEdit may refresh
  // them from the file).
  void BeginEdit();
  // The selected kind's record read again from the working store into the summary.
  void UpdateSummary();
  // After the edit dialog wrote the kind's section into Storage() with OK; then OnEdited,
  // whose failure keeps the dialog open.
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
  std::function<void()> BeforeEdit;
  // Stores an accepted edit at once.
  std::function<void()> OnEdited;
  // Tells the selector frame to show the new state.
  std::function<void()> OnStateChanged;

 private:
  void StateChanged();

  TIntf<ISettingsStorage> storage_;
  // What storage_ held when loaded or last saved: a save writes the changes since.
  TSettingsBaseline baseline_{false};
  TSettingsObjectFactory* factory_ = nullptr;
  TSettingsObjectFactoryList* factoryList_ = nullptr;
  std::unique_ptr<TObjectSettings> settings_;
  TCaptions captions_;
  std::string summary_ = "[]";
  bool modified_ = false;
};
