/*
 * Ties settings records to the objects and frames that use them. A factory, registered in a
 * factory list, creates a settings record and gives it defaults by loading it from a store that
 * stores nothing. It then creates an object or frame that owns that record, calling the list's
 * hooks after each creation. Objects and frames each hold one settings record, deleted on release
 * only when owned. Objects reach shared named dependencies through the list.
 */
#include "settings/KrnObjectSettings.h"

#include "core/KrnFormat.h"
#include "settings/KrnDummyStorage.h"

namespace {

// A new dummy store on each call; every read from it returns the caller's default.
TIntf<ISettingsStorage> NewDummyStorage() {
  return KrnNewIntf<ISettingsStorage, TDummyStorage>();
}

}  // namespace

// TObjectSettings

TObjectSettings::TObjectSettings(TSettingsObjectFactory* factory) : factory_(factory) {}

std::string TObjectSettings::GetSummary() {
  return GetCaption();
}

std::string TObjectSettings::GetCaption() const {
  return factory_->Caption();
}

void TObjectSettings::LoadDefaults() {
  // Every field read from a dummy store gets its default, so this resets the record.
  LoadFromStorage(*NewDummyStorage());
}

// TObjectSettingsObject

TObjectSettingsObject::TObjectSettingsObject(TSettingsObjectDependencies* dependencies)
    : dependencies_(dependencies) {
  // Not reference-counted: CreateObject hands the object out in a unique_ptr, and that owner
  // decides its life.
  SetRefCounted(false);
}

TObjectSettingsObject::~TObjectSettingsObject() noexcept(false) {
  ReleaseSettings();
}

void TObjectSettingsObject::LoadFromStorage(ISettingsStorage& storage) {
  // Without attached settings there is nothing to load into, so this raises with the class name.
  if (!settings_) RaiseError(Format(SNoSettingsAttached, {ClassName()}));
  settings_->LoadFromStorage(storage);
  SettingsChanged();
}

void TObjectSettingsObject::SettingsChanged() {}

void TObjectSettingsObject::SetSettings(TObjectSettings* settings, bool ownsSettings) {
  // The old settings are released, and deleted if owned, before the new ones and their ownership
  // are taken.
  ReleaseSettings();
  ownsSettings_ = ownsSettings;
  settings_ = settings;
  // Called even when settings is null.
  SettingsChanged();
}

void TObjectSettingsObject::ReleaseSettings() {
  // settings_ is null before the delete, so nothing can reach the record being deleted through it.
  TObjectSettings* old = std::exchange(settings_, nullptr);
  if (ownsSettings_) delete old;
}

// TObjectSettingsFrameBase

TObjectSettingsFrameBase::~TObjectSettingsFrameBase() {
  ReleaseSettings();
}

void TObjectSettingsFrameBase::SetSettings(TObjectSettings* settings, bool ownsSettings) {
  ReleaseSettings();
  ownsSettings_ = ownsSettings;
  settings_ = settings;
}

void TObjectSettingsFrameBase::ReleaseSettings() {
  TObjectSettings* old = std::exchange(settings_, nullptr);
  if (ownsSettings_) delete old;
}

void TObjectSettingsFrameBase::LoadFromStorage(ISettingsStorage& storage) {
  // A frame without settings neither loads nor saves.
  if (!settings_) return;
  settings_->LoadFromStorage(storage);
  SettingsToControls();
}

void TObjectSettingsFrameBase::SaveToStorage(ISettingsStorage& storage) {
  if (!settings_) return;
  // Controls go into settings before the check, so CheckValues sees the edited values, and
  // anything it raises leaves the storage unwritten.
  ControlsToSettings();
  settings_->CheckValues();
  settings_->SaveToStorage(storage);
}

// TSettingsObjectDependency, TSettingsObjectDependencies

TSettingsObjectDependency::~TSettingsObjectDependency() {
  if (OwnsObj) delete Obj;
}

// Names are sorted and case-insensitive; adding a name already present raises.
TSettingsObjectDependencies::TSettingsObjectDependencies() {
  items_.SetSorted(true);
  items_.SetCaseSensitive(false);
  items_.SetDuplicates(TDuplicates::dupError);
}

void TSettingsObjectDependencies::Add(const std::string& name, TObject* obj, bool owns) {
  // Ownership passes only once the entry is in the list.
  auto entry = std::make_unique<TSettingsObjectDependency>(obj, false);
  // A duplicate name raises here while the entry does not own obj, so obj stays the caller's.
  items_.AddObject(name, entry.get());
  entry.release()->OwnsObj = owns;
}

TObject* TSettingsObjectDependencies::Find(const std::string& name, bool mustExist) const {
  int i = items_.IndexOf(name);
  if (i >= 0) return items_.Objects(i)->Obj;
  // With mustExist false an unknown name gives null instead.
  if (mustExist) RaiseError(Format(SDependencyNotDefined, {name}));
  return nullptr;
}

// TSettingsObjectFactory

TSettingsObjectFactory::TSettingsObjectFactory(TSettingsObjectFactoryList* factoryList,
                                               std::string typeID, std::string caption,
                                               TObjectSettingsObjectClass objectClass,
                                               TObjectSettingsClass settingsClass,
                                               TObjectSettingsFrameClass frameClass)
    : factoryList_(factoryList),
      caption_(std::move(caption)),
      typeID_(std::move(typeID)),
      objectClass_(std::move(objectClass)),
      settingsClass_(std::move(settingsClass)),
      frameClass_(std::move(frameClass)) {}

std::unique_ptr<TObjectSettings> TSettingsObjectFactory::CreateSettings() {
  if (!settingsClass_) return nullptr;
  std::unique_ptr<TObjectSettings> settings(settingsClass_.Create(this));
  // The list's hook sees the new record before defaults are loaded into it.
  factoryList_->SettingsCreated(this, settings.get());
  settings->LoadFromStorage(*NewDummyStorage());
  return settings;
}

std::unique_ptr<TObjectSettingsObject> TSettingsObjectFactory::CreateObject() {
  if (!objectClass_) return nullptr;
  std::unique_ptr<TObjectSettingsObject> obj(objectClass_.Create(factoryList_->Dependencies()));
  // The object owns its settings; with no settings class it gets null.
  obj->SetSettings(CreateSettings().release(), true);
  factoryList_->ObjectCreated(this, obj.get());
  return obj;
}

std::unique_ptr<TObjectSettingsObject> TSettingsObjectFactory::CreateObjectFromStorage(
    ISettingsStorage& storage) {
  std::unique_ptr<TObjectSettingsObject> obj = CreateObject();
  // CreateObject already called SettingsChanged for the defaults, so a loaded object gets it a
  // second time.
  if (obj && obj->Settings()) {
    obj->Settings()->LoadFromStorage(storage);
    obj->SettingsChanged();
  }
  return obj;
}

TObjectSettingsFrameBase* TSettingsObjectFactory::CreateFrame(TFrameOwner owner) {
  if (!frameClass_) return nullptr;
  // Should attaching settings or the hook raise, the frame is deleted and the error passes on.
  TObjectSettingsFrameBase* frame = frameClass_.Create(owner);
  try {
    frame->SetSettings(CreateSettings().release(), true);
    factoryList_->FrameCreated(this, frame);
  } catch (...) {
    // Deleting a frame also takes it from its owner.
    delete frame;
    throw;
  }
  return frame;
}

// TSettingsObjectFactoryList

TSettingsObjectFactoryList::TSettingsObjectFactoryList(std::string name)
    : name_(std::move(name)), dependencies_(std::make_unique<TSettingsObjectDependencies>()) {}

TSettingsObjectFactoryList::~TSettingsObjectFactoryList() {
  // Factories go first, then the dependencies, whatever order the members are declared in.
  factories_.clear();
  dependencies_.reset();
}

void TSettingsObjectFactoryList::SettingsCreated(TSettingsObjectFactory*, TObjectSettings*) {}

void TSettingsObjectFactoryList::FrameCreated(TSettingsObjectFactory*, TObjectSettingsFrameBase*) {}

void TSettingsObjectFactoryList::ObjectCreated(TSettingsObjectFactory*, TObjectSettingsObject*) {}

std::unique_ptr<TSettingsObjectFactory> TSettingsObjectFactoryList::CreateFactory(
    const std::string& typeID, const std::string& caption,
    const TObjectSettingsObjectClass& objectClass, const TObjectSettingsClass& settingsClass,
    const TObjectSettingsFrameClass& frameClass) {
  return std::make_unique<TSettingsObjectFactory>(this, typeID, caption, objectClass, settingsClass,
                                                  frameClass);
}

TSettingsObjectFactory* TSettingsObjectFactoryList::RegisterFactory(
    const std::string& typeID, const std::string& caption,
    const TObjectSettingsObjectClass& objectClass, const TObjectSettingsClass& settingsClass,
    const TObjectSettingsFrameClass& frameClass) {
  factories_.push_back(CreateFactory(typeID, caption, objectClass, settingsClass, frameClass));
  // There is no check on typeID: the list owns the factory, and the pointer lasts as long as the
  // list holds it.
  return factories_.back().get();
}

void TSettingsObjectFactoryList::AddDependency(const std::string& name, TObject* obj, bool owns) {
  dependencies_->Add(name, obj, owns);
}

TSettingsObjectFactory* TSettingsObjectFactoryList::FindByTypeID(const std::string& typeID) const {
  if (typeID.empty()) return nullptr;
  for (const auto& factory : factories_)
    if (SameText(factory->TypeID(), typeID)) return factory.get();
  return nullptr;
}

void TSettingsObjectFactoryList::GetCaptions(
    std::vector<std::pair<std::string, TSettingsObjectFactory*>>& list) const {
  list.clear();
  // Captions come in registration order, each with its factory.
  for (const auto& factory : factories_) list.emplace_back(factory->Caption(), factory.get());
}
