/*
 * Holds the database selection without widgets: a working memory store with the whole
 * configuration, the chosen factory and the settings object it created. LoadFromStorage copies a
 * configuration in and picks the factory by type ID, edits go through Storage() and then
 * SettingsEdited, and SaveToStorage copies the store back out. Every change ends in StateChanged,
 * so the frame redraws; only SetFactory also calls OnChange.
 */
#include "analyser/DbCfgModel.h"

#include "core/KrnFormat.h"
#include "settings/KrnClasses.h"

TDbCfgModel::TDbCfgModel() : storage_(KrnNewIntf<ISettingsStorage, TMemStorage>()) {}

TDbCfgModel::~TDbCfgModel() = default;

void TDbCfgModel::StateChanged() {
  if (OnStateChanged) OnStateChanged();
}

void TDbCfgModel::SetFactoryList(TSettingsObjectFactoryList* list) {
  // Any previous selection, settings and configuration are dropped, so a new list starts with an
  // empty store; Modified is left as it was and OnChange is not called.
  settings_.reset();
  factory_ = nullptr;
  captions_.clear();
  factoryList_ = list;
  if (list) list->GetCaptions(captions_);
  storage_ = KrnNewIntf<ISettingsStorage, TMemStorage>();
  summary_ = "[]";
  StateChanged();
}

int TDbCfgModel::SelectedIndex() const {
  for (size_t i = 0; i < captions_.size(); ++i)
    if (captions_[i].second == factory_ && factory_) return static_cast<int>(i);
  return -1;
}

void TDbCfgModel::SetFactory(TSettingsObjectFactory* factory) {
  if (factory == factory_) return;
  modified_ = true;
  factory_ = factory;
  settings_.reset();
  // The new settings object reads its values from the current working store at once (in
  // UpdateSummary), so the summary shows the stored section of the new kind.
  if (factory) settings_ = factory->CreateSettings();
  UpdateSummary();
  if (OnChange) OnChange();
}

void TDbCfgModel::UpdateSummary() {
  if (settings_) {
    settings_->LoadFromStorage(*storage_);
    summary_ = Format("[%s]", {settings_->GetSummary()});
  } else {
    summary_ = "[]";
  }
  StateChanged();
}

void TDbCfgModel::LoadFromStorage(const std::string& typeID, ISettingsStorage& storage) {
  // The copy goes into a new store before SetFactory, so the summary reads the loaded values;
  // Modified is cleared afterwards because SetFactory sets it.
  storage_ = KrnNewIntf<ISettingsStorage, TMemStorage>();
  storage_->Assign(storage);
  TSettingsObjectFactory* factory = factoryList_ ? factoryList_->FindByTypeID(typeID) : nullptr;
  SetFactory(factory);
  modified_ = false;
  StateChanged();
}

void TDbCfgModel::SaveToStorage(std::string& typeID, ISettingsStorage& storage) {
  // With no kind selected the type ID is written back empty.
  typeID = factory_ ? factory_->TypeID() : std::string();
  storage.Assign(*storage_);
  modified_ = false;
}

void TDbCfgModel::SettingsEdited() {
  UpdateSummary();
  modified_ = true;
  StateChanged();
}
