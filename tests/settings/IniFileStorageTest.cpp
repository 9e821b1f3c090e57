/*
 * Tests the settings stores built on INI files: TIniFileStorage opened through IniFileStore or
 * KrnNewIntf, and TCustomIniFileStorage wrapping a given TIniFile. It also covers Assign between
 * file and memory stores, and the dummy store. The fixture hooks the message dialog so that any
 * report a store shows lands in reports, where tests check it, and TearDown removes the hook.
 * Files live in a scratch folder, and NewFileText gives the expected text of a file that a store
 * created.
 */
#include "settings/KrnIniFileStorage.h"

#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "core/KrnApp.h"
#include "settings/KrnClasses.h"

namespace {

class IniFileStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keeps only the message text; the other arguments are ignored.
    SetMessageDialogHook(
        [this](const std::string& t, TMsgDlgType, uint32_t, int) { reports.push_back(t); });
  }
  void TearDown() override { SetMessageDialogHook(nullptr); }

  TIntf<ISettingsStorage> Open(const std::string& file) { return IniFileStore(file); }

  TScratchFolder folder;
  std::string name = folder.File("DbCfg.ini");
  std::vector<std::string> reports;
};

// Counts its destruction, to see who destroys the INI-file object.
class TCountedIniFile : public TIniFile {
 public:
  // destroyed must outlive the object; the destructor increments the counter it points to.
  TCountedIniFile(const std::string& file, int* destroyed)
      : TIniFile(file), destroyed_(destroyed) {}
  ~TCountedIniFile() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

}  // namespace

// Reads of an absent file answer the defaults and do not create it; the first write does. Section
// and key names match regardless of case.
TEST_F(IniFileStorageTest, FirstWriteCreatesTheFileAndReadsAreTyped) {
  TIntf<ISettingsStorage> store = Open(name);
  EXPECT_EQ(store->ReadString("DB", "TypeID", "none"), "none");
  EXPECT_DOUBLE_EQ(store->ReadFloat("DB", "Ratio", 2.5), 2.5);
  EXPECT_FALSE(std::filesystem::exists(name));

  store->WriteString("DB", "TypeID", "OvLogFiles");
  EXPECT_EQ(ReadWholeFile(name), NewFileText("[DB]\nTypeID=OvLogFiles\n"));
  store->WriteInteger("DB", "Width", -120);
  store->WriteBool("DB", "On", true);
  store->WriteFloat("DB", "Ratio", 0.1);
  store->WriteFloat("DB", "Big", 1e20);
  EXPECT_EQ(ReadWholeFile(name),
            NewFileText("[DB]\nTypeID=OvLogFiles\nWidth=-120\nOn=1\nRatio=0.1\nBig=1E20\n"));
  EXPECT_EQ(store->ReadInteger("db", "width", 0), -120);
  EXPECT_TRUE(store->ReadBool("DB", "ON", false));
  EXPECT_DOUBLE_EQ(store->ReadFloat("DB", "Ratio", 0), 0.1);
  EXPECT_DOUBLE_EQ(store->ReadFloat("DB", "Big", 0), 1e20);
  EXPECT_TRUE(reports.empty());
}

// An empty value gives the default to integer, bool and float reads, but the empty text to a
// string read. ReadInteger accepts a 0x prefix and falls back to the default on trailing junk; 2
// and yes both read as true.
TEST_F(IniFileStorageTest, EmptyAndUnparsableTexts) {
  WriteWholeFile(name, "[S]\nempty=\ncomma=3,5\nabc=abc\nhex=0x1F\nbad=12abc\ntwo=2\nyes=yes\n");
  TIntf<ISettingsStorage> store = Open(name);
  EXPECT_EQ(store->ReadString("S", "empty", "def"), "");
  EXPECT_EQ(store->ReadInteger("S", "empty", 9), 9);
  EXPECT_TRUE(store->ReadBool("S", "empty", true));
  EXPECT_DOUBLE_EQ(store->ReadFloat("S", "empty", 4.5), 4.5);
  EXPECT_EQ(store->ReadInteger("S", "hex", 0), 31);
  EXPECT_EQ(store->ReadInteger("S", "bad", 5), 5);
  EXPECT_TRUE(store->ReadBool("S", "two", false));
  EXPECT_TRUE(store->ReadBool("S", "yes", false));
  EXPECT_TRUE(reports.empty());

  // A decimal comma is accepted without a report.
  EXPECT_DOUBLE_EQ(store->ReadFloat("S", "comma", 0), 3.5);
  EXPECT_TRUE(reports.empty());
  // An unparsable float shows Invalid number with the text and returns 1.7e308, not the default 1.
  EXPECT_EQ(store->ReadFloat("S", "abc", 1), 1.7e308);
  EXPECT_EQ(reports, Lines({"Invalid number:\r\nabc"}));
}

// Sections list in file order, B before A. Deleting an absent key changes nothing, and names match
// regardless of case, so EraseSection of b removes B.
TEST_F(IniFileStorageTest, ListsDeletesAndErases) {
  TIntf<ISettingsStorage> store = Open(name);
  store->WriteString("B", "x", "1");
  store->WriteString("A", "y", "2");
  store->WriteString("A", "z", "");
  std::vector<std::string> list;
  store->ReadSections(list);
  EXPECT_EQ(list, Lines({"B", "A"}));
  // Values come as key=value lines, an empty value as z=.
  store->ReadSectionValues("a", list);
  EXPECT_EQ(list, Lines({"y=2", "z="}));
  EXPECT_TRUE(store->ValueExists("A", "Z"));
  store->DeleteKey("A", "z");
  store->DeleteKey("A", "absent");
  store->ReadSection("A", list);
  EXPECT_EQ(list, Lines({"y"}));
  store->EraseSection("b");
  EXPECT_EQ(ReadWholeFile(name), NewFileText("[A]\ny=2\n"));
}

// SubSettingsFileName puts _Name.ini in place of the file's extension, or after a name without
// one. A dot in a folder name is not taken as an extension.
TEST_F(IniFileStorageTest, SubStoresAreFilesBesideTheStore) {
  EXPECT_EQ(SubSettingsFileName("C:\\Data\\DbCfg.ini", "Colors"), "C:\\Data\\DbCfg_Colors.ini");
  EXPECT_EQ(SubSettingsFileName("C:\\Data\\Cfg", "Colors"), "C:\\Data\\Cfg_Colors.ini");
  EXPECT_EQ(SubSettingsFileName("C:\\Data.d\\Cfg", "Colors"), "C:\\Data.d\\Cfg_Colors.ini");
  EXPECT_EQ(SubSettingsFileName("/etc/ov.d/Cfg", "X"), "/etc/ov.d/Cfg_X.ini");

  TIntf<ISettingsStorage> store = Open(name);
  // The sub store is a file of its own beside the store's file, and writing it does not create the
  // parent's file.
  TIntf<ISettingsStorage> sub = store->GetSubSettings("Colors");
  sub->WriteString("S", "k", "v");
  EXPECT_EQ(ReadWholeFile(folder.File("DbCfg_Colors.ini")), NewFileText("[S]\nk=v\n"));
  EXPECT_FALSE(std::filesystem::exists(name));
  TIntf<ISettingsStorage> again = store->GetSubSettings("Colors");
  // Each GetSubSettings call returns a new object, but it works on the same file.
  EXPECT_NE(again.get(), sub.get());
  EXPECT_EQ(again->ReadString("S", "k", "?"), "v");
}

// TCustomIniFileStorage throws on GetSubSettings. With false as its second argument, the INI-file
// object outlives the store; with true, the store destroys it.
TEST_F(IniFileStorageTest, CustomStoreHasNoSubStoresAndMayOwnItsIniFile) {
  int destroyed = 0;
  auto* ini = new TCountedIniFile(name, &destroyed);
  {
    TIntf<ISettingsStorage> store = KrnNewIntf<ISettingsStorage, TCustomIniFileStorage>(ini, false);
    EXPECT_EQ(ErrorText([&] { store->GetSubSettings("X"); }),
              "TCustomIniFileStorage.GetSubSettings is not implemented");
    store->WriteString("S", "k", "v");
  }
  EXPECT_EQ(destroyed, 0);
  // The write went through the given object, which still answers it after the store is gone.
  EXPECT_EQ(ini->ReadString("S", "k", "?"), "v");
  {
    TIntf<ISettingsStorage> store = KrnNewIntf<ISettingsStorage, TCustomIniFileStorage>(ini, true);
  }
  // ini is destroyed here and is not used again.
  EXPECT_EQ(destroyed, 1);
}

// The name stays as given unless expansion is asked for, which resolves it against the current
// folder. An empty file is made only when both expand and create are set.
TEST_F(IniFileStorageTest, NameExpansionAndCreation) {
  auto cwd = std::filesystem::current_path();
  // Relative names resolve against the scratch folder; the previous working folder is put back at
  // the end.
  std::filesystem::current_path(folder.Path());
  struct Case {
    bool expand, create;
    std::string expectedName;
    bool created;
  } cases[] = {{false, false, "sub/../new.ini", false},
               {false, true, "sub/../new.ini", false},
               {true, false, folder.File("new.ini"), false},
               {true, true, folder.File("new.ini"), true}};
  for (const Case& c : cases) {
    // The concrete pointer reaches IniFile(), while ref holds the interface reference for this
    // pass.
    auto* store = KrnNew<TIniFileStorage>("sub/../new.ini", c.expand, c.create);
    TIntf<ISettingsStorage> ref(store);
    EXPECT_EQ(store->IniFile()->FileName(), c.expectedName) << c.expand << c.create;
    EXPECT_EQ(std::filesystem::exists(folder.File("new.ini")), c.created) << c.expand << c.create;
  }
  // The created file is empty.
  EXPECT_EQ(ReadWholeFile(folder.File("new.ini")), "");
  std::filesystem::current_path(cwd);
}

// Two stores on one name see each other's writes and erases at once, without reopening.
TEST_F(IniFileStorageTest, StoresShareTheFileNotACopy) {
  TIntf<ISettingsStorage> a = Open(name);
  TIntf<ISettingsStorage> b = Open(name);
  a->WriteInteger("S", "n", 1);
  EXPECT_EQ(b->ReadInteger("S", "n", 0), 1);
  b->EraseSection("S");
  EXPECT_FALSE(a->ValueExists("S", "n"));
}

// Assign rewrites each section found in the source through the target's own writes. Sections the
// source lacks stay untouched.
TEST(SettingsAssign, CopiesWholeSectionsThroughTheTargetsOwnWrites) {
  TScratchFolder folder;
  std::string name = folder.File("DbCfg.ini");
  WriteWholeFile(name, "[A]\r\nold=1\r\nx=0\r\n\r\n[B]\r\nkeep=1\r\n");
  TIntf<ISettingsStorage> file = IniFileStore(name);

  // From a store without sections nothing changes.
  file->Assign(*KrnNewIntf<ISettingsStorage, TMemStorage>());
  EXPECT_EQ(ReadWholeFile(name), "[A]\r\nold=1\r\nx=0\r\n\r\n[B]\r\nkeep=1\r\n");

  TIntf<ISettingsStorage> mem = KrnNewIntf<ISettingsStorage, TMemStorage>();
  mem->WriteString("a", "x", "1");
  mem->WriteString("C", "eq", "p=q");
  file->Assign(*mem);
  // A went away with both of its keys and came back at the end as a, holding only the source's
  // key. B, absent from the source, kept its place, and a value holding = is written whole.
  EXPECT_EQ(ReadWholeFile(name), "[B]\r\nkeep=1\r\n\r\n[a]\r\nx=1\r\n\r\n[C]\r\neq=p=q\r\n");

  // Back into memory: the memory store drops keys with empty values.
  file->WriteString("B", "empty", "");
  TIntf<ISettingsStorage> copy = KrnNewIntf<ISettingsStorage, TMemStorage>();
  copy->WriteString("B", "stale", "1");
  // copy's stale key goes: the file's B replaces copy's B rather than merging into it.
  copy->Assign(*file);
  std::vector<std::string> list;
  copy->ReadSections(list);
  // The sections follow the file's order.
  EXPECT_EQ(list, Lines({"a", "B", "C"}));
  copy->ReadSectionValues("B", list);
  EXPECT_EQ(list, Lines({"keep=1"}));
  copy->ReadSectionValues("C", list);
  EXPECT_EQ(list, Lines({"eq=p=q"}));
}

// TDummyStorage ignores writes and Assign, answers each read shown with its default, and clears
// the lists it is asked to fill. GetSubSettings returns a separate, non-null object that behaves
// the same.
TEST(SettingsDummyStorage, AnswersDefaultsAndKeepsNothing) {
  TIntf<ISettingsStorage> dummy = KrnNewIntf<ISettingsStorage, TDummyStorage>();
  dummy->WriteString("S", "k", "v");
  dummy->WriteInteger("S", "i", 1);
  EXPECT_EQ(dummy->ReadString("S", "k", "abc"), "abc");
  EXPECT_EQ(dummy->ReadInteger("S", "i", 7), 7);
  EXPECT_DOUBLE_EQ(dummy->ReadFloat("S", "f", 1.5), 1.5);
  EXPECT_TRUE(dummy->ReadBool("S", "b", true));
  EXPECT_FALSE(dummy->ValueExists("S", "k"));
  std::vector<std::string> list = Lines({"x=1", "y=2"});
  dummy->ReadSections(list);
  EXPECT_TRUE(list.empty());
  list = Lines({"x=1"});
  dummy->ReadSectionValues("S", list);
  EXPECT_TRUE(list.empty());

  TIntf<ISettingsStorage> mem = KrnNewIntf<ISettingsStorage, TMemStorage>();
  mem->WriteString("S", "k", "v");
  dummy->Assign(*mem);
  EXPECT_EQ(dummy->ReadString("S", "k", "none"), "none");
  TIntf<ISettingsStorage> sub = dummy->GetSubSettings("X");
  ASSERT_TRUE(sub);
  EXPECT_NE(sub.get(), dummy.get());
  EXPECT_EQ(sub->ReadString("S", "k", "d"), "d");
}
