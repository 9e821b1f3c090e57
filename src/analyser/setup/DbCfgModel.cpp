/*
 * Keeps the database selection and its whole configuration in a memory store, with a baseline of
 * what was last loaded or saved so that a save writes only the keys changed here. LoadFromStorage
 * copies the file in and picks the kind. SetFactory creates that kind's settings object.
 * UpdateSummary reads that object from the store, with passwords removed, into the summary text.
 * SaveChanges and Refresh merge with the file through the baseline. OnStateChanged fires after
 * these so a view can redraw.
 */
#include "analyser/setup/DbCfgModel.h"

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "settings/KrnClasses.h"

TDbCfgModel::TDbCfgModel() : storage_(KrnNewIntf<ISettingsStorage, TMemStorage>()) {}

TDbCfgModel::~TDbCfgModel() = default;

void TDbCfgModel::StateChanged() {
  if (OnStateChanged) OnStateChanged();
}

void TDbCfgModel::SetFactoryList(TSettingsObjectFactoryList* list) {
  settings_.reset();
  factory_ = nullptr;
  captions_.clear();
  factoryList_ = list;
  // Captions are read only here, so a list that changes later is seen only after this is called
  // again.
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
  if (factory) settings_ = factory->CreateSettings();
  UpdateSummary();
  if (OnChange) OnChange();
}

namespace {

// The configuration without its passwords: a summary never shows one, and a damaged one is
// reported where it is used (a connect, the settings dialog), not at every summary.
TIntf<ISettingsStorage> WithoutPasswords(ISettingsStorage& storage) {
  TIntf<ISettingsStorage> copy = CopyOfSettings(storage);
  std::vector<std::string> sections, keys;
  copy->ReadSections(sections);
  for (const std::string& section : sections) {
    copy->ReadSection(section, keys);
    for (const std::string& key : keys)
      if (UpperCase(key).find("PASSWORD") != std::string::npos) copy->DeleteKey(section, key);
  }
  return copy;
}

}  // namespace

void TDbCfgModel::UpdateSummary() {
  if (settings_) {
    try {
      settings_->LoadFromStorage(*WithoutPasswords(*storage_));
      summary_ = Format("[%s]", {settings_->GetSummary()});
    } catch (const EKrnError& e) {
      // A value written by hand that does not read: the summary says which, and so does the
      // next connect.
      summary_ = Format("[%s]", {e.what()});
    }
  } else {
    summary_ = "[]";
  }
  StateChanged();
}

void TDbCfgModel::LoadFromStorage(const std::string& typeID, ISettingsStorage& storage) {
  storage_ = CopyOfSettings(storage);
  baseline_.Take(*storage_);
  TSettingsObjectFactory* factory = factoryList_ ? factoryList_->FindByTypeID(typeID) : nullptr;
  SetFactory(factory);
  // SetFactory marked the model modified, but a fresh load is not.
  modified_ = false;
  StateChanged();
}

void TDbCfgModel::SaveToStorage(std::string& typeID, ISettingsStorage& storage) {
  typeID = factory_ ? factory_->TypeID() : std::string();
  storage.Assign(*storage_);
  baseline_.Take(*storage_);
  modified_ = false;
}

void TDbCfgModel::SaveChanges(std::string& typeID, ISettingsStorage& file) {
  typeID = factory_ ? factory_->TypeID() : std::string();
  baseline_.WriteChanges(*storage_, file);
  // The working store now equals the file's content after the write, other programs' changes
  // included.
  storage_ = CopyOfSettings(baseline_.Values());
  modified_ = false;
  UpdateSummary();
}

void TDbCfgModel::Refresh(ISettingsStorage& file) {
  storage_ = baseline_.Rebase(*storage_, file);
  UpdateSummary();
}

void TDbCfgModel::BeginEdit() {
  if (BeforeEdit) BeforeEdit();
}

void TDbCfgModel::SettingsEdited() {
  UpdateSummary();
  modified_ = true;
  StateChanged();
  if (OnEdited) OnEdited();
}
