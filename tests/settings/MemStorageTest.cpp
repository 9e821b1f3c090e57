/*
 * Tests an in-memory settings store: case-insensitive names, sorted sections, typed reads and
 * their error paths, sub-stores, Assign, and a byte stream format with strict checks on load. The
 * fixture routes message dialogs into `reports` and keeps every store from NewStore alive in
 * `refs` until the test ends. Expected stream bytes are built by hand: Int32 writes a
 * little-endian count, Text writes a UTF-16 unit count followed by each unit low byte first, and
 * Concat joins the pieces. Bytes serializes a store, so whole contents can be compared in one
 * step.
 */
#include "settings/KrnMemStorage.h"

#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "core/KrnApp.h"
#include "settings/KrnDummyStorage.h"

namespace {

class MemStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the message text is kept; dialog type, buttons and help context are dropped. TearDown
    // clears the hook so later tests see real dialogs again.
    SetMessageDialogHook(
        [this](const std::string& t, TMsgDlgType, uint32_t, int) { reports.push_back(t); });
  }
  void TearDown() override { SetMessageDialogHook(nullptr); }

  TMemStorage* NewStore() {
    auto* p = KrnNew<TMemStorage>();
    // The interface reference in refs is what keeps the store alive; tests work through the plain
    // reference taken from the returned pointer.
    refs.emplace_back(p);
    return p;
  }
  // The store's stream form, as a quick picture of its whole content.
  static std::vector<uint8_t> Bytes(TMemStorage& store) {
    TKrnMemoryStream stream;
    store.SaveToStream(stream);
    return stream.Data();
  }

  std::vector<TIntf<ISettingsStorage>> refs;
  std::vector<std::string> reports;
  std::vector<std::string> list;
};

// The value is cast to unsigned first so the shifts are defined for negatives: -1 gives FF FF FF
// FF, and 28 gives 1C 00 00 00.
std::vector<uint8_t> Int32(int32_t v) {
  auto u = static_cast<uint32_t>(v);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
}

// The length counts UTF-16 units, not bytes: u"k=v" gives 03 00 00 00 and then 6B 00 3D 00 76 00,
// ten bytes in all.
std::vector<uint8_t> Text(std::u16string_view s) {
  std::vector<uint8_t> b = Int32(static_cast<int32_t>(s.size()));
  for (char16_t c : s) {
    b.push_back(static_cast<uint8_t>(c & 0xFF));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  return b;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace

// Writing an empty value removes the key, and "key" matches "Key" because names ignore case.
// Writes with an empty key or an empty section name store nothing, so section "T" never appears
// and "" has no keys.
TEST_F(MemStorageTest, EmptyValuesKeysAndSectionNames) {
  TMemStorage& store = *NewStore();
  store.WriteString("S", "Key", "v");
  store.WriteString("S", "key", "");
  EXPECT_FALSE(store.ValueExists("S", "Key"));
  EXPECT_EQ(store.ReadString("S", "Key", "def"), "def");

  store.WriteString("T", "", "v");
  store.WriteString("", "k", "v");
  store.ReadSections(list);
  EXPECT_EQ(list, Lines({"S"}));
  EXPECT_EQ(store.ReadString("", "k", "def"), "def");
  store.ReadSection("", list);
  EXPECT_TRUE(list.empty());
}

// A second write under another spelling replaces the value and keeps the new spelling
// ("PORT=1434"). Sections sort without regard to case, while keys keep their insertion order (k,
// z, y). A value may hold '=', and deleting or erasing absent names fails silently.
TEST_F(MemStorageTest, NamesIgnoreCaseAndSectionsAreSorted) {
  TMemStorage& store = *NewStore();
  store.WriteString("SqlServerDac", "Port", "1433");
  EXPECT_EQ(store.ReadString("SQLSERVERDAC", "port", "?"), "1433");
  store.WriteString("sqlserverdac", "PORT", "1434");
  store.ReadSectionValues("SqlServerDac", list);
  EXPECT_EQ(list, Lines({"PORT=1434"}));

  for (const char* s : {"B", "a", "C"}) store.WriteString(s, "k", "v");
  store.ReadSections(list);
  EXPECT_EQ(list, Lines({"a", "B", "C", "SqlServerDac"}));

  store.WriteString("a", "z", "1");
  store.WriteString("a", "y", "2=3");
  store.ReadSection("A", list);
  EXPECT_EQ(list, Lines({"k", "z", "y"}));
  EXPECT_EQ(store.ReadString("a", "y", "?"), "2=3");
  store.DeleteKey("A", "Z");
  store.DeleteKey("A", "absent");
  store.DeleteKey("absent", "k");
  store.ReadSectionValues("a", list);
  EXPECT_EQ(list, Lines({"k=v", "y=2=3"}));
  store.EraseSection("b");
  store.EraseSection("absent");
  store.ReadSections(list);
  EXPECT_EQ(list, Lines({"a", "C", "SqlServerDac"}));
}

// "true" and WriteBool values both read as booleans, and a missing key gives the default.
// ReadInteger accepts "0x1F" as 31 and raises on "abc" with the value, key and section in the
// text. A float with a comma does not raise: it shows an "Invalid number" dialog and returns
// 1.7e308 instead of the default.
TEST_F(MemStorageTest, TypedReads) {
  TMemStorage& store = *NewStore();
  store.WriteString("S", "true", "true");
  store.WriteBool("S", "one", true);
  store.WriteBool("S", "zero", false);
  EXPECT_TRUE(store.ReadBool("S", "true", false));
  EXPECT_TRUE(store.ReadBool("S", "one", false));
  EXPECT_FALSE(store.ReadBool("S", "zero", true));
  EXPECT_TRUE(store.ReadBool("S", "absent", true));
  EXPECT_FALSE(store.ReadBool("S", "absent", false));

  store.WriteInteger("S", "n", -5);
  store.WriteString("S", "hex", "0x1F");
  store.WriteString("S", "bad", "abc");
  EXPECT_EQ(store.ReadInteger("S", "n", 0), -5);
  EXPECT_EQ(store.ReadInteger("S", "hex", 0), 31);
  EXPECT_EQ(store.ReadInteger("S", "absent", 8), 8);
  EXPECT_EQ(ErrorText([&] { store.ReadInteger("S", "bad", 0); }),
            "Invalid value \"abc\" of key bad in section [S]: a whole number is expected");

  store.WriteFloat("S", "f", 2.5);
  store.WriteString("S", "comma", "2,5");
  EXPECT_DOUBLE_EQ(store.ReadFloat("S", "f", 0), 2.5);
  EXPECT_DOUBLE_EQ(store.ReadFloat("S", "absent", 0.25), 0.25);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(store.ReadFloat("S", "comma", 1), 1.7e308);
  EXPECT_EQ(reports, Lines({"Invalid number:\r\n2,5"}));
}

// The stream holds one section "S" with the single line "k=" and no sub-stores. The empty text is
// returned as it is, never replaced by the default.
TEST_F(MemStorageTest, EmptyStoredTextsReadAsZero) {
  // Only a stream can hold a key line with an empty value.
  TKrnMemoryStream stream(Concat({Int32(1), Text(u"S"), Int32(1), Text(u"k="), Int32(0)}));
  TMemStorage& store = *NewStore();
  store.LoadFromStream(stream);
  EXPECT_EQ(store.ReadString("S", "k", "def"), "");
  EXPECT_EQ(store.ReadInteger("S", "k", 9), 0);
  EXPECT_EQ(store.ReadFloat("S", "k", 9), 0);
  // A boolean says nothing then, as in a file.
  EXPECT_TRUE(store.ReadBool("S", "k", true));
}

// Sub-store names ignore case, so "X" and "x" give the same object. Clear drops the store's own
// reference only; a later request under the same name makes a fresh sub-store.
TEST_F(MemStorageTest, SubStoresAreKeptByName) {
  TMemStorage& store = *NewStore();
  TIntf<ISettingsStorage> x = store.GetSubSettings("X");
  TIntf<ISettingsStorage> lower = store.GetSubSettings("x");
  EXPECT_EQ(x.get(), lower.get());
  x->WriteString("S", "k", "v");
  EXPECT_EQ(lower->ReadString("S", "k", "?"), "v");
  EXPECT_NE(store.GetSubSettings("Y").get(), x.get());
  // The sub-store lives on while the caller holds it, even after Clear.
  store.Clear();
  EXPECT_EQ(x->ReadString("S", "k", "?"), "v");
  EXPECT_NE(store.GetSubSettings("X").get(), x.get());
}

// An empty source leaves the target byte for byte unchanged. Each source section replaces the
// whole target section of that name, matched without regard to case, so "A" loses y and z.
// Sections the source lacks, such as "B", stay.
TEST_F(MemStorageTest, AssignReplacesWholeSections) {
  TMemStorage& target = *NewStore();
  target.WriteString("A", "y", "1");
  target.WriteString("A", "z", "2");
  target.WriteString("B", "keep", "1");
  std::vector<uint8_t> before = Bytes(target);
  target.Assign(*NewStore());
  EXPECT_EQ(Bytes(target), before);

  TMemStorage& source = *NewStore();
  source.WriteString("a", "x", "1");
  target.Assign(source);
  target.ReadSectionValues("A", list);
  EXPECT_EQ(list, Lines({"x=1"}));
  target.ReadSectionValues("B", list);
  EXPECT_EQ(list, Lines({"keep=1"}));
}

// Layout: a section count, then each section's name, line count and "key=value" lines, then a
// sub-store count with each sub-store's name and its nested store in the same layout. An empty
// store is therefore two zero counts.
TEST_F(MemStorageTest, StreamLayout) {
  EXPECT_EQ(Bytes(*NewStore()), Concat({Int32(0), Int32(0)}));

  TMemStorage& store = *NewStore();
  store.WriteString("b", "k", "v");
  store.WriteString("A", "é", "€");
  store.GetSubSettings("Sub")->WriteString("S", "x", "1");
  // "A" is written before "b" because of the case-insensitive order. Non-ASCII keys and values
  // become UTF-16 units, and "Sub" is followed by its own section count, section, line and zero
  // sub-stores.
  EXPECT_EQ(Bytes(store), Concat({Int32(2), Text(u"A"), Int32(1), Text(u"é=€"), Text(u"b"),
                                  Int32(1), Text(u"k=v"), Int32(1), Text(u"Sub"), Int32(1),
                                  Text(u"S"), Int32(1), Text(u"x=1"), Int32(0)}));
}

// Loading first discards the copy's "Stale" section and must consume the stream exactly. The empty
// sub-store "Empty" survives as well, because the final byte comparison includes it.
TEST_F(MemStorageTest, StreamRoundTrip) {
  TMemStorage& store = *NewStore();
  store.WriteString("LogFiles", "LogRoot", "C:\\Logs\\Café");
  store.WriteString("LogFiles", "Emoji", "a\U0001F600b");
  store.WriteString("LogFiles", "Legacy", "Caf\xE9");
  store.WriteString("SqlServerDac", "Port", "1433");
  TIntf<ISettingsStorage> sub = store.GetSubSettings("Colors");
  sub->WriteString("List", "Back", "$FFFFFF");
  sub->GetSubSettings("Deeper")->WriteString("D", "d", "1");
  store.GetSubSettings("Empty");

  TKrnMemoryStream stream;
  store.SaveToStream(stream);
  stream.SetPosition(0);
  TMemStorage& copy = *NewStore();
  copy.WriteString("Stale", "k", "v");
  copy.LoadFromStream(stream);
  EXPECT_EQ(stream.Position(), stream.Size());

  copy.ReadSections(list);
  EXPECT_EQ(list, Lines({"LogFiles", "SqlServerDac"}));
  copy.ReadSectionValues("LogFiles", list);
  // A text that is not UTF-8 is taken as Windows-1252 on its way into the stream.
  EXPECT_EQ(list, Lines({"LogRoot=C:\\Logs\\Café", "Emoji=a\U0001F600b", "Legacy=Café"}));
  TIntf<ISettingsStorage> colors = copy.GetSubSettings("colors");
  EXPECT_EQ(colors->ReadString("List", "Back", "?"), "$FFFFFF");
  EXPECT_EQ(colors->GetSubSettings("Deeper")->ReadString("D", "d", "?"), "1");
  // After the source gets the UTF-8 form of the value, the two stores serialize identically, so
  // the encoding change was the only difference.
  store.WriteString("LogFiles", "Legacy", "Café");
  EXPECT_EQ(Bytes(copy), Bytes(store));
}

// Every truncated prefix, from zero bytes up to one byte short, fails with the same error. Each
// time, the store ends up empty, without the "Old" section and "OldSub" sub-store that load puts
// in first.
TEST_F(MemStorageTest, DamagedStreamsFailAndLeaveTheStoreEmpty) {
  TMemStorage& source = *NewStore();
  source.WriteString("A", "k", "v");
  source.GetSubSettings("Sub")->WriteString("S", "x", "1");
  const std::vector<uint8_t> whole = Bytes(source);
  const std::vector<uint8_t> empty = Concat({Int32(0), Int32(0)});

  TMemStorage& store = *NewStore();
  // The old content is written again before each load, so an empty result shows that the failed
  // load cleared it.
  auto load = [&](std::vector<uint8_t> data) {
    store.WriteString("Old", "k", "v");
    store.GetSubSettings("OldSub");
    TKrnMemoryStream stream(std::move(data));
    return ErrorText([&] { store.LoadFromStream(stream); });
  };

  for (size_t n = 0; n < whole.size(); ++n) {
    std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(n));
    EXPECT_EQ(load(part), "Settings stream ends before the store is complete") << n;
    EXPECT_EQ(Bytes(store), empty) << n;
  }
  EXPECT_EQ(load(whole), "<no error>");
  EXPECT_EQ(Bytes(store), whole);

  // The negative counts sit at the section count, a line count and the sub-store count. The
  // duplicates are section names and sub-store names that differ only in case.
  struct Case {
    std::vector<uint8_t> data;
    const char* error;
  } cases[] = {
      {Int32(-1), "Settings stream holds a negative count (-1)"},
      {Concat({Int32(1), Text(u"A"), Int32(-2)}), "Settings stream holds a negative count (-2)"},
      {Concat({Int32(0), Int32(1), Text(u"S"), Int32(0), Int32(-3)}),
       "Settings stream holds a negative count (-3)"},
      {Concat({Int32(2), Text(u"A"), Int32(0), Text(u"a"), Int32(0), Int32(0)}),
       "String list does not allow duplicates"},
      {Concat({Int32(0), Int32(2), Text(u"X"), Int32(0), Int32(0), Text(u"x"), Int32(0), Int32(0)}),
       "String list does not allow duplicates"},
      // A huge length with nothing behind it fails without trying to hold gigabytes.
      {Concat({Int32(1), Int32(0x7FFFFFFF), Text(u"AB")}),
       "Settings stream ends before the store is complete"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(load(c.data), c.error);
    EXPECT_EQ(Bytes(store), empty);
  }

  // A text length of zero or below is the empty text.
  EXPECT_EQ(load(Concat({Int32(1), Int32(-5), Int32(1), Text(u"k=v"), Int32(0)})), "<no error>");
  // The negative length loads as an empty section name and saves back with length 0.
  EXPECT_EQ(Bytes(store), Concat({Int32(1), Int32(0), Int32(1), Text(u"k=v"), Int32(0)}));
}

// nested(n) repeats n levels that each hold no sections and one sub-store "S", then closes with
// two zero counts. At 30000 repetitions the load stops with the depth error and leaves the store
// empty. At 64 it loads and saves back byte for byte.
TEST_F(MemStorageTest, DeeplyNestedSubStoresFailWithAClearError) {
  // Every level: no sections, one sub-store "S"; the innermost has neither.
  auto nested = [](int levels) {
    const std::vector<uint8_t> level = Concat({Int32(0), Int32(1), Text(u"S")});
    std::vector<uint8_t> data;
    for (int i = 0; i < levels; ++i) data.insert(data.end(), level.begin(), level.end());
    return Concat({data, Int32(0), Int32(0)});
  };
  TMemStorage& store = *NewStore();
  TKrnMemoryStream crafted(nested(30000));
  EXPECT_EQ(ErrorText([&] { store.LoadFromStream(crafted); }),
            "Settings stream nests sub-stores deeper than 64 levels");
  EXPECT_EQ(Bytes(store), Concat({Int32(0), Int32(0)}));
  TKrnMemoryStream deepest(nested(64));
  EXPECT_EQ(ErrorText([&] { store.LoadFromStream(deepest); }), "<no error>");
  EXPECT_EQ(Bytes(store), deepest.Data());
}

TEST_F(MemStorageTest, OffersStreamingByInterface) {
  TIntf<ISettingsStorage> store = KrnNewIntf<ISettingsStorage, TMemStorage>();
  TIntf<IStorageStreaming> streaming = Supports<IStorageStreaming>(store);
  ASSERT_TRUE(streaming);
  store->WriteString("S", "k", "v");
  TKrnMemoryStream stream;
  streaming->SaveToStream(stream);
  // 28 bytes = section count 4 + Text(u"S") 6 + line count 4 + Text(u"k=v") 10 + sub-store count
  // 4.
  EXPECT_EQ(stream.Size(), 28u);
  // TDummyStorage offers no IStorageStreaming, so Supports returns an empty reference.
  EXPECT_FALSE(Supports<IStorageStreaming>(KrnNewIntf<ISettingsStorage, TDummyStorage>()));
}
