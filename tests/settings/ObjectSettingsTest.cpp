/*
 * Tests a settings-object framework. A registry holds named dependencies and factories keyed by
 * type ID, and each factory makes a settings record, an object and, optionally, a frame from class
 * descriptors. The probe classes log every constructor, destructor, load and creation hook to the
 * global `events` list, and the tests compare that list to pin down the order of steps and of
 * destruction. The fixture registers the borrowed TService dependency and two factories: "OvProbe"
 * with a frame class and "OvPlain" without one.
 */
#include "settings/KrnObjectSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "settings/KrnClasses.h"

namespace {

// Global because factories create the probe instances, not the tests; SetUp clears it before each
// test.
std::vector<std::string> events;
void Log(std::string e) {
  events.push_back(std::move(e));
}

class TService : public TObject {
 public:
  // The optional counter lets tests see exactly when a service is destroyed, for example owned
  // against borrowed dependencies.
  explicit TService(int* destroyed = nullptr) : destroyed_(destroyed) {}
  ~TService() override {
    if (destroyed_) ++*destroyed_;
  }

 private:
  int* destroyed_;
};

// A kind's settings record, as the log-files or SQL Server records are built.
class TProbeSettings : public TObjectSettings {
 public:
  // Until a load runs, the fields keep their "unset", -1 and false values, so the defaults checked
  // by tests can only come from a load.
  explicit TProbeSettings(TSettingsObjectFactory* factory) : TObjectSettings(factory) {
    Log("settings ctor");
  }
  ~TProbeSettings() override { Log("settings dtor"); }

  // As the event traces show, creation runs this load against a store without the section, so
  // these fallbacks become every new record's defaults.
  void LoadFromStorage(ISettingsStorage& s) override {
    Log("settings load");
    Folder = s.ReadString(Section, "Folder", "C:\\Logs");
    Port = s.ReadInteger(Section, "Port", 1433);
    Enabled = s.ReadBool(Section, "Enabled", true);
  }
  void SaveToStorage(ISettingsStorage& s) override {
    s.WriteString(Section, "Folder", Folder);
    s.WriteInteger(Section, "Port", Port);
    s.WriteBool(Section, "Enabled", Enabled);
  }
  // TPlainSettings leaves this alone, and the base summary is then the factory caption ("Plain
  // kind").
  std::string GetSummary() override { return "Log root: " + Folder; }

  std::string Section = "Probe";
  std::string Folder = "unset";
  int Port = -1;
  bool Enabled = false;
};

// A record that keeps the base summary.
class TPlainSettings : public TObjectSettings {
 public:
  using TObjectSettings::TObjectSettings;
  void LoadFromStorage(ISettingsStorage& s) override { Value = s.ReadString("Plain", "V", "d"); }
  void SaveToStorage(ISettingsStorage& s) override { s.WriteString("Plain", "V", Value); }
  std::string Value;
};

class TProbeObject : public TObjectSettingsObject {
 public:
  // FindAs with true requires the dependency, so the constructor raises "not defined" when
  // TService is absent and no object is made.
  explicit TProbeObject(TSettingsObjectDependencies* deps)
      : TObjectSettingsObject(deps), Service(deps->FindAs<TService>("TService", true)) {
    Log("object ctor");
  }
  // Declared noexcept(false) to match the base destructor, which may raise.
  ~TProbeObject() noexcept(false) override { Log("object dtor"); }
  // Logs the current record's Port: "changed 1433" after the default load and "changed 2000" after
  // a load from a store.
  void SettingsChanged() override {
    auto* s = dynamic_cast<TProbeSettings*>(Settings());
    Log(s ? "changed " + std::to_string(s->Port) : "changed none");
  }
  TService* Service;
};

class TProbeFrame : public TObjectSettingsFrameBase {
 public:
  explicit TProbeFrame(TFrameOwner owner) : Owner(owner) {}
  ~TProbeFrame() override { Log("frame dtor"); }
  // The static_cast assumes the frame only ever holds a TProbeSettings record, as the OvProbe
  // factory provides.
  void SettingsToControls() override {
    FolderEdit = static_cast<TProbeSettings*>(Settings())->Folder;
  }
  void ControlsToSettings() override {
    static_cast<TProbeSettings*>(Settings())->Folder = FolderEdit;
  }
  TFrameOwner Owner;
  std::string FolderEdit;
};

class TProbeFactory : public TSettingsObjectFactory {
 public:
  using TSettingsObjectFactory::TSettingsObjectFactory;
};

// Logs each creation hook, and ObjectCreated can be made to raise so the cleanup on failure can be
// checked. CreateFactory makes every registered factory a TProbeFactory.
class TProbeRegistry : public TSettingsObjectFactoryList {
 public:
  TProbeRegistry() : TSettingsObjectFactoryList("Orvanta Database") {}
  void SettingsCreated(TSettingsObjectFactory*, TObjectSettings*) override {
    Log("SettingsCreated");
  }
  void FrameCreated(TSettingsObjectFactory*, TObjectSettingsFrameBase*) override {
    Log("FrameCreated");
  }
  void ObjectCreated(TSettingsObjectFactory*, TObjectSettingsObject*) override {
    Log("ObjectCreated");
    if (FailObjectCreated) RaiseError("refused");
  }
  std::unique_ptr<TSettingsObjectFactory> CreateFactory(
      const std::string& typeID, const std::string& caption,
      const TObjectSettingsObjectClass& objectClass, const TObjectSettingsClass& settingsClass,
      const TObjectSettingsFrameClass& frameClass) override {
    return std::make_unique<TProbeFactory>(this, typeID, caption, objectClass, settingsClass,
                                           frameClass);
  }
  bool FailObjectCreated = false;
};

class ObjectSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events.clear();
    // false means the registry does not own the service; the fixture's unique_ptr deletes it.
    registry.AddDependency("TService", service.get(), false);
    probe =
        registry.RegisterFactory("OvProbe", "Probe files", ObjectClassOf<TProbeObject>(),
                                 SettingsClassOf<TProbeSettings>(), FrameClassOf<TProbeFrame>());
    plain = registry.RegisterFactory("OvPlain", "Plain kind", ObjectClassOf<TProbeObject>(),
                                     SettingsClassOf<TPlainSettings>());
  }

  // Held by pointer: destructors of TObjects may raise, a fixture's may not.
  std::unique_ptr<TService> service = std::make_unique<TService>();
  TProbeRegistry registry;
  TSettingsObjectFactory* probe = nullptr;
  TSettingsObjectFactory* plain = nullptr;
};

// ASSERT_NE only returns from this helper, so a failed cast stops the field checks and not the
// calling test.
void ExpectDefaults(const TObjectSettings* settings) {
  auto* s = dynamic_cast<const TProbeSettings*>(settings);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Folder, "C:\\Logs");
  EXPECT_EQ(s->Port, 1433);
  EXPECT_TRUE(s->Enabled);
}

}  // namespace

// NewSettings, CreateSettings and CreateObject all yield the loaded defaults, and the object owns
// its record. The object shares the registry's dependency list.
TEST_F(ObjectSettingsTest, NewRecordsHoldTheDefaultsTheirLoadPasses) {
  std::unique_ptr<TProbeSettings> direct(NewSettings<TProbeSettings>(probe));
  ExpectDefaults(direct.get());
  ExpectDefaults(probe->CreateSettings().get());
  std::unique_ptr<TObjectSettingsObject> obj = probe->CreateObject();
  ExpectDefaults(obj->Settings());
  EXPECT_TRUE(obj->OwnsSettings());
  EXPECT_EQ(obj->Dependencies(), registry.Dependencies());

  EXPECT_EQ(direct->GetCaption(), "Probe files");
  EXPECT_EQ(direct->GetSummary(), "Log root: C:\\Logs");
  std::unique_ptr<TObjectSettings> p = plain->CreateSettings();
  EXPECT_EQ(p->GetSummary(), "Plain kind");
  EXPECT_EQ(p->Factory(), plain);
}

// Order: the object is made first, then its record is constructed, loaded with defaults and
// announced. The object loads it again and reports the change. ObjectCreated follows, and only
// then the load from the given store. Destruction runs the other way: the object, then its owned
// record.
TEST_F(ObjectSettingsTest, CreationRunsItsStepsInOrder) {
  TIntf<ISettingsStorage> store = KrnNewIntf<ISettingsStorage, TMemStorage>();
  store->WriteString("Probe", "Folder", "D:\\Logs");
  store->WriteInteger("Probe", "Port", 2000);
  std::unique_ptr<TObjectSettingsObject> obj = probe->CreateObjectFromStorage(*store);
  EXPECT_EQ(events, Lines({"object ctor", "settings ctor", "settings load", "SettingsCreated",
                           "settings load", "changed 1433", "ObjectCreated", "settings load",
                           "changed 2000"}));
  auto* s = dynamic_cast<TProbeSettings*>(obj->Settings());
  EXPECT_EQ(s->Folder, "D:\\Logs");
  EXPECT_TRUE(s->Enabled);
  EXPECT_EQ(dynamic_cast<TProbeObject*>(obj.get())->Service, service.get());

  events.clear();
  obj.reset();
  EXPECT_EQ(events, Lines({"object dtor", "settings dtor"}));
}

// Loading only reads: the store still has just its "Other" section afterwards.
TEST_F(ObjectSettingsTest, AStoreWithoutTheSectionGivesDefaultsAndIsOnlyRead) {
  TIntf<ISettingsStorage> store = KrnNewIntf<ISettingsStorage, TMemStorage>();
  store->WriteString("Other", "Folder", "X");
  std::unique_ptr<TObjectSettingsObject> obj = probe->CreateObjectFromStorage(*store);
  ExpectDefaults(obj->Settings());
  std::vector<std::string> sections;
  store->ReadSections(sections);
  EXPECT_EQ(sections, Lines({"Other"}));
}

// When ObjectCreated raises, the half-made object is destroyed once and its record last, so
// nothing leaks.
TEST_F(ObjectSettingsTest, AFailingHookFreesWhatWasMade) {
  registry.FailObjectCreated = true;
  EXPECT_EQ(ErrorText([&] { probe->CreateObject(); }), "refused");
  EXPECT_EQ(events.back(), "settings dtor");
  EXPECT_EQ(std::count(events.begin(), events.end(), "object dtor"), 1);
}

// SetSettings destroys the old owned record before it reports the change for the new one. A record
// set with false survives the object. ReleaseSettings detaches the record but leaves the ownership
// flag set, and a later load raises an error that names the class.
TEST_F(ObjectSettingsTest, RecordsAreDestroyedOnlyWhenOwned) {
  std::unique_ptr<TObjectSettingsObject> obj = probe->CreateObject();
  std::unique_ptr<TObjectSettings> shared = probe->CreateSettings();
  events.clear();
  obj->SetSettings(shared.get(), false);
  EXPECT_EQ(events, Lines({"settings dtor", "changed 1433"}));
  EXPECT_FALSE(obj->OwnsSettings());
  events.clear();
  obj.reset();
  EXPECT_EQ(events, Lines({"object dtor"}));
  EXPECT_EQ(shared->GetCaption(), "Probe files");

  obj = probe->CreateObject();
  obj->SetSettings(shared.release(), true);
  obj->ReleaseSettings();
  EXPECT_EQ(obj->Settings(), nullptr);
  EXPECT_TRUE(obj->OwnsSettings());
  EXPECT_THAT(
      ErrorText([&] { obj->LoadFromStorage(*KrnNewIntf<ISettingsStorage, TMemStorage>()); }),
      ::testing::HasSubstr("TProbeObject has no settings attached"));
}

// Objects are not reference counted: AddRef returns -1 and dropping the TIntf leaves the object
// alive. Free destroys it, and its record last.
TEST_F(ObjectSettingsTest, InterfaceReferencesNeverDestroyAnObject) {
  std::unique_ptr<TObjectSettingsObject> obj = probe->CreateObject();
  EXPECT_FALSE(obj->RefCounted());
  EXPECT_EQ(obj->AddRef(), -1);
  { TIntf<IInterface> ref(static_cast<IInterface*>(obj.get())); }
  EXPECT_EQ(std::count(events.begin(), events.end(), "object dtor"), 0);
  obj.release()->Free();
  EXPECT_EQ(events.back(), "settings dtor");
}

// A factory without a frame class gives nullptr. A frame gets the owner pointer and an owned
// record with defaults. LoadFromStorage fills the controls from the record; SaveToStorage copies
// the controls back and writes every field, so Port is stored as 1433.
TEST_F(ObjectSettingsTest, FramesGetAnOwnedRecordWithDefaults) {
  EXPECT_EQ(plain->CreateFrame(nullptr), nullptr);
  int owner = 0;
  std::unique_ptr<TObjectSettingsFrameBase> frame(probe->CreateFrame(&owner));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(events.back(), "FrameCreated");
  auto* f = dynamic_cast<TProbeFrame*>(frame.get());
  EXPECT_EQ(f->Owner, &owner);
  EXPECT_TRUE(f->OwnsSettings());
  ExpectDefaults(f->Settings());

  TIntf<ISettingsStorage> store = KrnNewIntf<ISettingsStorage, TMemStorage>();
  store->WriteString("Probe", "Folder", "E:\\Logs");
  f->LoadFromStorage(*store);
  EXPECT_EQ(f->FolderEdit, "E:\\Logs");
  f->FolderEdit = "F:\\Logs";
  f->SaveToStorage(*store);
  EXPECT_EQ(store->ReadString("Probe", "Folder", "?"), "F:\\Logs");
  EXPECT_EQ(store->ReadInteger("Probe", "Port", 0), 1433);

  // Without a record both do nothing.
  f->ReleaseSettings();
  f->FolderEdit = "G:\\";
  f->SaveToStorage(*store);
  f->LoadFromStorage(*store);
  EXPECT_EQ(f->FolderEdit, "G:\\");
  EXPECT_EQ(store->ReadString("Probe", "Folder", "?"), "F:\\Logs");
}

// Dependency names ignore case, so "TSERVICE" is a duplicate and is refused, leaving the count at
// 1. Find with true raises for a missing name, and FindAs raises when the object is of another
// class.
TEST_F(ObjectSettingsTest, DependenciesByNameIgnoringCase) {
  TSettingsObjectDependencies* deps = registry.Dependencies();
  TService other;
  EXPECT_EQ(ErrorText([&] { registry.AddDependency("TSERVICE", &other, false); }),
            "String list does not allow duplicates");
  EXPECT_EQ(deps->Find("tservice", true), service.get());
  EXPECT_EQ(deps->Find("Nope", false), nullptr);
  EXPECT_EQ(ErrorText([&] { deps->Find("Nope", true); }),
            "Settings object dependency 'Nope' not defined");
  EXPECT_EQ(ErrorText([&] { deps->FindAs<TProbeSettings>("TService", true); }),
            "Invalid class typecast");
  EXPECT_EQ(deps->Count(), 1);

  // An object that needs a dependency nobody registered cannot be made.
  TProbeRegistry bare;
  // This registry has no TService, so objects from its factory cannot be constructed.
  TSettingsObjectFactory* f = bare.RegisterFactory("X", "X", ObjectClassOf<TProbeObject>(),
                                                   SettingsClassOf<TProbeSettings>());
  EXPECT_EQ(ErrorText([&] { f->CreateObject(); }),
            "Settings object dependency 'TService' not defined");
}

// The list destroys owned dependencies when it goes out of scope and leaves borrowed ones alone. A
// refused duplicate is not taken over, so the test deletes it itself and resets the counter.
TEST_F(ObjectSettingsTest, RegistryDestroysOnlyOwnedDependencies) {
  int ownedGone = 0, borrowedGone = 0;
  TService borrowed(&borrowedGone);
  {
    TSettingsObjectFactoryList list("Orvanta Database");
    list.AddDependency("Owned", new TService(&ownedGone), true);
    list.AddDependency("Borrowed", &borrowed, false);
    auto* refused = new TService(&ownedGone);
    EXPECT_EQ(ErrorText([&] { list.AddDependency("owned", refused, true); }),
              "String list does not allow duplicates");
    delete refused;
    EXPECT_EQ(ownedGone, 1);
    ownedGone = 0;
  }
  EXPECT_EQ(ownedGone, 1);
  EXPECT_EQ(borrowedGone, 0);
}

// RegisterFactory accepts "ovprobe" although "OvProbe" exists. FindByTypeID ignores case and
// returns the first registration, and "" matches none. GetCaptions drops the stale entry and lists
// all three factories in registration order.
TEST_F(ObjectSettingsTest, FactoriesByTypeIDAndCaptions) {
  EXPECT_EQ(registry.Name(), "Orvanta Database");
  EXPECT_NE(dynamic_cast<TProbeFactory*>(probe), nullptr);
  EXPECT_EQ(probe->FactoryList(), &registry);
  EXPECT_EQ(probe->SettingsClass().Name, "(anonymous namespace)::TProbeSettings");

  TSettingsObjectFactory* second = registry.RegisterFactory(
      "ovprobe", "Second probe", ObjectClassOf<TProbeObject>(), SettingsClassOf<TProbeSettings>());
  EXPECT_EQ(registry.FindByTypeID("OVPROBE"), probe);
  EXPECT_EQ(registry.FindByTypeID("ovplain"), plain);
  EXPECT_EQ(registry.FindByTypeID(""), nullptr);
  EXPECT_EQ(registry.FindByTypeID("Ov3Firebird"), nullptr);

  std::vector<std::pair<std::string, TSettingsObjectFactory*>> captions = {{"stale", nullptr}};
  registry.GetCaptions(captions);
  ASSERT_EQ(captions.size(), 3u);
  EXPECT_EQ(captions[0], std::make_pair(std::string("Probe files"), probe));
  EXPECT_EQ(captions[1], std::make_pair(std::string("Plain kind"), plain));
  EXPECT_EQ(captions[2], std::make_pair(std::string("Second probe"), second));
  EXPECT_EQ(registry.Count(), 3);
}
