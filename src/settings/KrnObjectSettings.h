#pragma once
// Configurable objects whose kind is chosen at run time. A factory binds a kind's persisted
// type identifier and caption to three class references: the configurable object, its
// settings record and the record's editor frame. A registry of factories lists the kinds,
// finds one by its identifier, and hands every object it creates the shared dependencies.
//
// Class references are small objects carrying a creator function; SettingsClassOf<T>,
// ObjectClassOf<T> and FrameClassOf<T> make them. Records are created with NewSettings<T>,
// which loads the defaults once the most derived constructor has finished.

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/KrnClasses.h"
#include "core/KrnError.h"
#include "core/KrnInterfacedObject.h"
#include "core/KrnObject.h"
#include "settings/KrnSettingsStorageIntf.h"

inline constexpr const char* SDependencyNotDefined = "Settings object dependency '%s' not defined";
inline constexpr const char* SNoSettingsAttached = "%s has no settings attached";

class TSettingsObjectFactory;
class TSettingsObjectFactoryList;
class TSettingsObjectDependencies;

// The settings record of one configurable object.
class TObjectSettings : public TObject {
 public:
  explicit TObjectSettings(TSettingsObjectFactory* factory);

  // Reads every field, passing the field's default as the default of each read.
  virtual void LoadFromStorage(ISettingsStorage& storage) = 0;
  virtual void SaveToStorage(ISettingsStorage& storage) = 0;
  // Raises, naming the key, when a field holds a value the kind cannot work with (a port out
  // of range, an unknown mode); run before the record is stored. Nothing here.
  virtual void CheckValues() const {}
  // One line that describes the settings to the user; the kind's caption here.
  virtual std::string GetSummary();
  // What a connect with these settings waits for, for the status: the server (and port) or the
  // folder; "the database" here.
  virtual std::string ConnectTarget() const { return "the database"; }

  std::string GetCaption() const;
  // Every field takes the default that LoadFromStorage passes to its read.
  void LoadDefaults();
  TSettingsObjectFactory* Factory() const { return factory_; }

 private:
  TSettingsObjectFactory* factory_;
};

// Creates a record and loads its defaults after the most derived constructor has finished.
template <class T, class... A>
T* NewSettings(A&&... args) {
  std::unique_ptr<T> p(new T(std::forward<A>(args)...));
  p->LoadDefaults();
  return p.release();
}

// A configurable object. Its reference counting is switched off: interface references
// never destroy it, its owner deletes it (or calls Free).
class TObjectSettingsObject : public TKrnInterfacedObject {
 public:
  explicit TObjectSettingsObject(TSettingsObjectDependencies* dependencies);
  ~TObjectSettingsObject() noexcept(false) override;

  // The attached record reads the store, then SettingsChanged; a record must be attached.
  virtual void LoadFromStorage(ISettingsStorage& storage);
  // Applies the attached settings; runs at every attach and after every load.
  virtual void SettingsChanged();

  // Releases the current record, attaches this one, then SettingsChanged.
  void SetSettings(TObjectSettings* settings, bool ownsSettings);
  // Destroys the record when owned; Settings() is null afterwards.
  void ReleaseSettings();

  TObjectSettings* Settings() const { return settings_; }
  bool OwnsSettings() const { return ownsSettings_; }
  TSettingsObjectDependencies* Dependencies() const { return dependencies_; }

 private:
  bool ownsSettings_ = false;
  TObjectSettings* settings_ = nullptr;
  TSettingsObjectDependencies* dependencies_;
};

// The settings side of an editor frame. The frames themselves are widgets of the ui/
// libraries, derived from their widget base and from this class, so this library needs no
// widgets: it creates frames through their class reference and attaches their record.
class TObjectSettingsFrameBase : public TObject {
 public:
  TObjectSettingsFrameBase() = default;
  ~TObjectSettingsFrameBase() override;

  // Shows the attached record's values in the controls.
  virtual void SettingsToControls() = 0;
  // Stores the controls' values into the attached record.
  virtual void ControlsToSettings() = 0;

  // Releases the current record and attaches this one; no control changes.
  void SetSettings(TObjectSettings* settings, bool ownsSettings);
  void ReleaseSettings();
  // The record reads the store, then the controls show it; nothing without a record.
  void LoadFromStorage(ISettingsStorage& storage);
  // The controls go into the record, whose values are checked, then the record into the
  // store; nothing without one.
  void SaveToStorage(ISettingsStorage& storage);

  TObjectSettings* Settings() const { return settings_; }
  bool OwnsSettings() const { return ownsSettings_; }

 private:
  bool ownsSettings_ = false;
  TObjectSettings* settings_ = nullptr;
};

// The owner component of a new frame, passed through to the frame's creator untouched
// (the window's parent widget).
using TFrameOwner = void*;

struct TObjectSettingsClass {
  std::string Name;
  std::function<TObjectSettings*(TSettingsObjectFactory*)> Create;
  explicit operator bool() const { return static_cast<bool>(Create); }
};

struct TObjectSettingsObjectClass {
  std::string Name;
  std::function<TObjectSettingsObject*(TSettingsObjectDependencies*)> Create;
  explicit operator bool() const { return static_cast<bool>(Create); }
};

struct TObjectSettingsFrameClass {
  std::string Name;
  std::function<TObjectSettingsFrameBase*(TFrameOwner)> Create;
  explicit operator bool() const { return static_cast<bool>(Create); }
};

template <class T>
TObjectSettingsClass SettingsClassOf() {
  return {
      DemangledClassName(typeid(T).name()),
      [](TSettingsObjectFactory* factory) -> TObjectSettings* { return NewSettings<T>(factory); }};
}

template <class T>
TObjectSettingsObjectClass ObjectClassOf() {
  return {
      DemangledClassName(typeid(T).name()),
      [](TSettingsObjectDependencies* deps) -> TObjectSettingsObject* { return KrnNew<T>(deps); }};
}

template <class T>
TObjectSettingsFrameClass FrameClassOf() {
  return {DemangledClassName(typeid(T).name()),
          [](TFrameOwner owner) -> TObjectSettingsFrameBase* { return new T(owner); }};
}

// A shared object registered under a name, destroyed with the entry when owned.
class TSettingsObjectDependency {
 public:
  TSettingsObjectDependency(TObject* obj, bool ownsObj) : Obj(obj), OwnsObj(ownsObj) {}
  TSettingsObjectDependency(const TSettingsObjectDependency&) = delete;
  TSettingsObjectDependency& operator=(const TSettingsObjectDependency&) = delete;
  ~TSettingsObjectDependency();

  TObject* Obj;
  bool OwnsObj;
};

// Named shared objects, names compared without regard to case.
class TSettingsObjectDependencies {
 public:
  TSettingsObjectDependencies();
  TSettingsObjectDependencies(const TSettingsObjectDependencies&) = delete;
  TSettingsObjectDependencies& operator=(const TSettingsObjectDependencies&) = delete;

  // Raises "String list does not allow duplicates" for a name already present; the
  // object then stays with the caller.
  void Add(const std::string& name, TObject* obj, bool owns);
  // The object, or null; with mustExist, an unknown name raises "Settings object
  // dependency '%s' not defined".
  TObject* Find(const std::string& name, bool mustExist) const;
  // Find, checked to be a T ("Invalid class typecast" otherwise).
  template <class T>
  T* FindAs(const std::string& name, bool mustExist) const {
    return CheckedCast<T>(Find(name, mustExist));
  }
  int Count() const { return items_.Count(); }

 private:
  TObjStringList<TSettingsObjectDependency> items_{true};
};

class TSettingsObjectFactory {
 public:
  TSettingsObjectFactory(TSettingsObjectFactoryList* factoryList, std::string typeID,
                         std::string caption, TObjectSettingsObjectClass objectClass,
                         TObjectSettingsClass settingsClass, TObjectSettingsFrameClass frameClass);
  TSettingsObjectFactory(const TSettingsObjectFactory&) = delete;
  TSettingsObjectFactory& operator=(const TSettingsObjectFactory&) = delete;
  virtual ~TSettingsObjectFactory() = default;

  // A new record holding its defaults (constructed, SettingsCreated, loaded from a
  // TDummyStorage); null without a settings class.
  std::unique_ptr<TObjectSettings> CreateSettings();
  // A new object owning a new record (SettingsChanged runs once), then ObjectCreated;
  // null without an object class.
  std::unique_ptr<TObjectSettingsObject> CreateObject();
  // CreateObject, then the record reads the store (which is only read) and SettingsChanged
  // runs again.
  std::unique_ptr<TObjectSettingsObject> CreateObjectFromStorage(ISettingsStorage& storage);
  // A new frame owned by owner, holding a new record of its own, then FrameCreated; null
  // without a frame class.
  TObjectSettingsFrameBase* CreateFrame(TFrameOwner owner);

  TSettingsObjectFactoryList* FactoryList() const { return factoryList_; }
  const std::string& Caption() const { return caption_; }
  const std::string& TypeID() const { return typeID_; }
  const TObjectSettingsObjectClass& ObjectClass() const { return objectClass_; }
  const TObjectSettingsClass& SettingsClass() const { return settingsClass_; }
  const TObjectSettingsFrameClass& FrameClass() const { return frameClass_; }

 private:
  TSettingsObjectFactoryList* factoryList_;
  std::string caption_;
  std::string typeID_;
  TObjectSettingsObjectClass objectClass_;
  TObjectSettingsClass settingsClass_;
  TObjectSettingsFrameClass frameClass_;
};

class TSettingsObjectFactoryList {
 public:
  explicit TSettingsObjectFactoryList(std::string name);
  TSettingsObjectFactoryList(const TSettingsObjectFactoryList&) = delete;
  TSettingsObjectFactoryList& operator=(const TSettingsObjectFactoryList&) = delete;
  // Destroys the factories, then the dependencies (and the objects registered as owned).
  virtual ~TSettingsObjectFactoryList();

  // Hooks that run as the factories create records, frames and objects.
  virtual void SettingsCreated(TSettingsObjectFactory* factory, TObjectSettings* settings);
  virtual void FrameCreated(TSettingsObjectFactory* factory, TObjectSettingsFrameBase* frame);
  virtual void ObjectCreated(TSettingsObjectFactory* factory, TObjectSettingsObject* obj);
  // A derived registry may make derived factories.
  virtual std::unique_ptr<TSettingsObjectFactory> CreateFactory(
      const std::string& typeID, const std::string& caption,
      const TObjectSettingsObjectClass& objectClass, const TObjectSettingsClass& settingsClass,
      const TObjectSettingsFrameClass& frameClass);

  // Appends a new factory; an identifier registered twice is found as the first one.
  TSettingsObjectFactory* RegisterFactory(const std::string& typeID, const std::string& caption,
                                          const TObjectSettingsObjectClass& objectClass,
                                          const TObjectSettingsClass& settingsClass,
                                          const TObjectSettingsFrameClass& frameClass = {});
  void AddDependency(const std::string& name, TObject* obj, bool owns);
  // The first factory whose TypeID equals the text ignoring case; null when none.
  TSettingsObjectFactory* FindByTypeID(const std::string& typeID) const;
  // Clears the list, then one (caption, factory) pair per factory in registration order.
  void GetCaptions(std::vector<std::pair<std::string, TSettingsObjectFactory*>>& list) const;

  int Count() const { return static_cast<int>(factories_.size()); }
  TSettingsObjectFactory* Factories(int i) const { return factories_.at(i).get(); }
  const std::string& Name() const { return name_; }
  TSettingsObjectDependencies* Dependencies() const { return dependencies_.get(); }

 private:
  std::vector<std::unique_ptr<TSettingsObjectFactory>> factories_;
  std::string name_;
  std::unique_ptr<TSettingsObjectDependencies> dependencies_;
};
