/*
 * Checks the language text system. It covers the binary LANG record format and its builder, the
 * parsers for text and family sources, and the records embedded in the program. It also covers
 * mapping locale names to language identifiers, TLanguageResources lookup across overlapping
 * records, and the global manager that loads a user list and an English list for GetText.
 * LangFixture resets the global language state around each test and captures message dialogs as
 * Reports, so warnings and errors can be compared exactly. The manager tests follow the program's
 * start-up order: set the language, register the families, then switch on.
 */
#include "core/KrnLang.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "core/KrnApp.h"
#include "core/KrnError.h"
#include "core/KrnLangRecord.h"
#include "core/KrnUserLang.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// One captured message dialog: its text, and whether it was an error or a warning.
struct Report {
  std::string text;
  TMsgDlgType kind;
  bool operator==(const Report&) const = default;
};

// Lets gmock print a Report readably when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Report& r) {
  return os << (r.kind == TMsgDlgType::mtError ? "error: " : "warning: ") << r.text;
}

Report Error(std::string text) {
  return {std::move(text), TMsgDlgType::mtError};
}
Report Warning(std::string text) {
  return {std::move(text), TMsgDlgType::mtWarning};
}

// Captures reports and starts every test from a program without language manager.
class LangFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLangState();
    // The hook records each dialog instead of showing it; its last two arguments are ignored.
    SetMessageDialogHook([this](const std::string& t, TMsgDlgType k, uint32_t, int) {
      reports.push_back({t, k});
    });
  }
  void TearDown() override {
    // The hook is cleared as well, so later code does not push into this fixture's vector after
    // the fixture is gone.
    ResetLangState();
    SetMessageDialogHook(nullptr);
  }
  std::vector<Report> reports;
};

// Returns an empty vector for a null list.
std::vector<std::string> Names(const TLanguageResources* list) {
  std::vector<std::string> names;
  for (int i = 0; list && i < list->Count(); ++i) names.push_back(list->Items(i).Name);
  return names;
}

// A record of family range first..last with the given texts from first on, the rest empty.
std::string Record(uint16_t languageID, int32_t first, int32_t last,
                   std::vector<std::string> texts = {}) {
  // resize pads the texts with empty strings up to one per number in first..last. For example,
  // Record(9, 40, 41, {"e40"}) stores "e40" and "".
  texts.resize(static_cast<std::size_t>(last - first + 1));
  return BuildLangRecord(languageID, first, last, texts);
}

}  // namespace

// ---------------------------------------------------------------- the record format

TEST(LangRecordTest, BuildsTheRecordByteForByte) {
  const std::string record = BuildLangRecord(0x0413, 10, 12, {"OK", "", "\xC3\xA9"});
  static const char expected[] =
      "LANG"
      "\x64\x00\x00\x00"   // version 100
      "\x13\x04"           // language 0413
      "\x0A\x00\x00\x00"   // first 10
      "\x0C\x00\x00\x00"   // last 12
      "\x03\x00\x00\x00"   // count 3
      "\x02\x00OK"         // 10
      "\x00\x00"           // 11: empty
      "\x02\x00\xC3\xA9";  // 12: two bytes of UTF-8
  // After the four-byte magic come the little-endian version, a 16-bit language, then first, last
  // and count. Each text follows as a 16-bit length and its bytes.
  EXPECT_EQ(record, std::string(expected, sizeof expected - 1));

  TLanguageResource r;
  r.LoadFromData(record);
  EXPECT_EQ(r.LanguageID, 0x0413);
  EXPECT_EQ(r.FirstID, 10);
  EXPECT_EQ(r.LastID, 12);
  EXPECT_THAT(r.Texts, ElementsAre("OK", "", "\xC3\xA9"));
  // TextOf returns an empty string for numbers outside first..last.
  EXPECT_EQ(r.TextOf(12), "\xC3\xA9");
  EXPECT_EQ(r.TextOf(9), "");
  EXPECT_EQ(r.TextOf(13), "");

  // A text of 65536 bytes does not fit the 16-bit length, so it is refused.
  EXPECT_THROW(BuildLangRecord(9, 1, 1, {std::string(65536, 'x')}), EKrnError);
}

TEST(LangRecordTest, NegativeNumbersAreStoredAsTwosComplement) {
  const std::string record = BuildLangRecord(0xFFFF, -2, -1, {"a", "b"});
  // Bytes 8 to 17 hold the language 0xFFFF, first -2 and last -1, in two's complement.
  EXPECT_EQ(record.substr(8, 10), std::string("\xFF\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10));
  TLanguageResource r;
  r.LoadFromData(record);
  EXPECT_EQ(r.LanguageID, 0xFFFF);
  EXPECT_EQ(r.TextOf(-2), "a");
  EXPECT_EQ(r.TextOf(-1), "b");
}

TEST(LangRecordTest, SourceTextsWithEscapesCommentsAndGaps) {
  const auto texts = ParseLangTexts(
      "# Dutch\r\n"
      "\n"
      "12\tTab\\there\\\\ and\\nnew line \r\n"
      "10\t  kept blanks  \n"
      "11\t\n",
      10, 14);
  // The result is indexed from first, so the range 10..14 gives five entries.
  EXPECT_THAT(texts, ElementsAre("  kept blanks  ", "", "Tab\there\\ and\nnew line ", "", ""));

  const struct {
    const char* source;
    const char* message;
  } faults[] = {
      {"9\tbelow", "line 1: text number 9 outside the family's range 10..14"},
      {"# c\n15\tabove", "line 2: text number 15 outside the family's range 10..14"},
      {"10\ta\n10\tb", "line 2: text number 10 given twice"},
      {"10 no tab", "line 1: expected a tab after the key"},
      {"x1\tword", "line 1: not a text number: x1"},
      {"10\tbad \\q", "line 1: unknown escape \\q"},
      {"10\tends \\", "line 1: text ends with a lone backslash"},
  };
  // Each fault raises EKrnError with the line number and the reason.
  for (const auto& f : faults) {
    try {
      ParseLangTexts(f.source, 10, 14);
      ADD_FAILURE() << "accepted: " << f.source;
    } catch (const EKrnError& e) {
      EXPECT_STREQ(e.what(), f.message);
    }
  }
}

TEST(LangRecordTest, FamilyDescription) {
  // name, first and last are required. last must not be below first, the numbers must parse, and
  // an unknown key such as size is refused.
  const auto family = ParseLangFamily("# general\nname\tglob\nfirst\t1\nlast\t2060\n");
  EXPECT_EQ(family.BaseName, "glob");
  EXPECT_EQ(family.First, 1);
  EXPECT_EQ(family.Last, 2060);
  EXPECT_THROW(ParseLangFamily("name\tglob\nfirst\t1\n"), EKrnError);
  EXPECT_THROW(ParseLangFamily("name\tglob\nfirst\t5\nlast\t4\n"), EKrnError);
  EXPECT_THROW(ParseLangFamily("name\tglob\nfirst\tone\nlast\t4\n"), EKrnError);
  EXPECT_THROW(ParseLangFamily("name\tglob\nsize\t5\n"), EKrnError);
}

// The records embedded in the program: every family in its twelve (KrnLang: two) languages,
// listed by name, each complete in number and ending right after its last text.
TEST(LangRecordTest, EmbeddedRecordsAreCompleteAndListedInOrder) {
  const std::vector<std::string> languages = {"0006", "0007", "0009", "000A", "000C", "0010",
                                              "0013", "0014", "0015", "0016", "0019", "001D"};
  std::vector<std::string> expected;
  for (const auto& l : languages) expected.push_back("GLOB" + l);
  expected.push_back("KRNLANG0009");
  expected.push_back("KRNLANG0013");
  for (const auto& l : languages) expected.push_back("REMOTEXRAY" + l);

  IResourceModule& module = ProgramModule();
  std::vector<std::string> listed;
  // The expected vector is in ascending name order: GLOB, then KRNLANG, then REMOTEXRAY, each by
  // language code.
  for (int i = 0; i < module.ResourceCount(); ++i) listed.emplace_back(module.ResourceName(i));
  ASSERT_EQ(listed, expected);

  for (const auto& name : listed) {
    SCOPED_TRACE(name);
    std::string_view data;
    ASSERT_TRUE(module.FindResource(name, data));
    TLanguageResource r;
    r.LoadFromData(data);
    // Ranges per family: glob 1..2060, KrnLang 5000..5009 and remotexray 3200..3231.
    const int first = name.starts_with("GLOB") ? 1 : name.starts_with("KRN") ? 5000 : 3200;
    const int last = name.starts_with("GLOB") ? 2060 : name.starts_with("KRN") ? 5009 : 3231;
    EXPECT_EQ(r.FirstID, first);
    EXPECT_EQ(r.LastID, last);
    EXPECT_EQ(r.Texts.size(), static_cast<std::size_t>(last - first + 1));
    // The last four characters of the name, read as hex, must equal the record's language.
    EXPECT_EQ(r.LanguageID, std::stoi(name.substr(name.size() - 4), nullptr, 16));
    std::size_t size = LangRecordHeaderSize;
    for (const auto& t : r.Texts) size += 2 + t.size();
    // The header plus a 2-byte length and the bytes of each text must add up to the whole record,
    // so nothing follows the last text.
    EXPECT_EQ(data.size(), size);
    EXPECT_EQ(r.TextOf(1), "");
  }
  std::string_view data;
  // The name lookup ignores case, and no record is listed under the full 0413 identifier.
  EXPECT_TRUE(module.FindResource("glob0013", data));
  EXPECT_FALSE(module.FindResource("GLOB0413", data));
}

// A translation that reorders or drops a placeholder would fill the wrong values.
TEST(LangRecordTest, TranslationsKeepThePlaceholdersOfEnglish) {
  // Matches placeholders such as %s, %d, %0.2d and %%.
  const std::regex spec("%[-0-9.*]*[a-zA-Z%]");
  auto placeholders = [&](const std::string& text) {
    std::string all;
    // The placeholders are joined in order, so a reordered or dropped placeholder changes the
    // joined string.
    for (std::sregex_iterator i(text.begin(), text.end(), spec), end; i != end; ++i)
      all += i->str();
    return all;
  };
  IResourceModule& module = ProgramModule();
  for (int i = 0; i < module.ResourceCount(); ++i) {
    const std::string name(module.ResourceName(i));
    std::string_view data, englishData;
    ASSERT_TRUE(module.FindResource(name, data));
    // The English record of each family: the same name with its last four characters replaced by
    // 0009.
    ASSERT_TRUE(module.FindResource(name.substr(0, name.size() - 4) + "0009", englishData));
    TLanguageResource r, english;
    r.LoadFromData(data);
    english.LoadFromData(englishData);
    for (int n = r.FirstID; n <= r.LastID; ++n) {
      // Empty texts are skipped; at run time they fall back to English.
      if (r.TextOf(n).empty()) continue;
      EXPECT_EQ(placeholders(r.TextOf(n)), placeholders(english.TextOf(n))) << name << " " << n;
    }
  }
}

// ---------------------------------------------------------------- the user's language

TEST(LangLocaleTest, LocaleNamesMapToLanguageIdentifiers) {
  const struct {
    const char* locale;
    uint16_t id;
  } cases[] = {
      {"nl_NL", 0x0413},      {"nl_BE.UTF-8", 0x0813},
      {"de_DE@euro", 0x0407}, {"de_AT.UTF-8", 0x0C07},
      {"de_CH", 0x0807},      {"en_US.UTF-8", 0x0409},
      {"en_GB", 0x0809},      {"fr_FR", 0x040C},
      {"fr_BE", 0x080C},      {"es_ES", 0x0C0A},
      {"it_IT", 0x0410},      {"da_DK", 0x0406},
      {"nb_NO", 0x0414},      {"nn_NO", 0x0814},
      {"pl_PL", 0x0415},      {"pt_PT", 0x0816},
      {"pt_BR", 0x0416},      {"ru_RU.KOI8-R", 0x0419},
      {"sv_SE", 0x041D},      {"tr_TR", 0x041F},
      {"nl", 0x0413},         {"de", 0x0407},
      {"sv_FI", 0x081D},      {"de_BE", 0x0407},
      {"NL_be", 0x0813},      {"C", 0x0409},
      {"C.UTF-8", 0x0409},    {"POSIX", 0x0409},
      {"", 0x0409},           {"xx_YY", 0x0409},
  };
  // Encoding and @ suffixes are dropped, and case is ignored. A known language with an unlisted
  // region gets that language's main identifier (de_BE gives 0x0407). C, POSIX, an empty name or
  // an unknown language give 0x0409.
  for (const auto& c : cases) EXPECT_EQ(LangIDFromLocale(c.locale), c.id) << c.locale;
}

// ---------------------------------------------------------------- records of crafted modules

using LangResourcesTest = LangFixture;

TEST_F(LangResourcesTest, FindsTheExactNameElseTheFirstListedOfTheSamePrimaryLanguage) {
  TMemResourceModule module;
  module.Add("OTHER0013", Record(0x0013, 1, 1));
  module.Add("FAM0813", Record(0x0813, 1, 1));
  module.Add("fam0013", Record(0x0013, 1, 1));
  module.Add("FAM0407", Record(0x0407, 1, 1));
  module.Add("0007", Record(0x0007, 1, 1));

  // An exact match comes first, ignoring case, and is returned as the base given plus four hex
  // digits, as "Fam0407" shows.
  EXPECT_EQ(TLanguageResources::FindResourceName(module, "fam", 0x0013), "fam0013");
  EXPECT_EQ(TLanguageResources::FindResourceName(module, "Fam", 0x0407), "Fam0407");
  // No "FAM0413": the listing order decides between FAM0813 and fam0013.
  EXPECT_EQ(TLanguageResources::FindResourceName(module, "fam", 0x0413), "FAM0813");
  // There is no FAM0C07, so the search takes the listed record of the same primary language,
  // FAM0407.
  EXPECT_EQ(TLanguageResources::FindResourceName(module, "fam", 0x0C07), "FAM0407");
  // No FAM record shares English's primary language, so the result is empty.
  EXPECT_EQ(TLanguageResources::FindResourceName(module, "fam", 0x0409), "");
  // Names of four characters or fewer take no part in the search.
  EXPECT_EQ(TLanguageResources::FindResourceName(module, "", 0x0407), "");
  // Searching by name raises no dialogs.
  EXPECT_THAT(reports, IsEmpty());
}

TEST_F(LangResourcesTest, MissingLanguageFallsBackToEnglishElseWarns) {
  TMemResourceModule module;
  module.Add("FAM0009", Record(0x0009, 1, 2, {"one", "two"}));
  TLanguageResources list;
  // Turkish has no FAM record, so the English record is loaded under its listed name.
  EXPECT_TRUE(list.LoadResource(module, "fam", 0x041F));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0).Name, "FAM0009");
  EXPECT_EQ(list.Lookup(2), "two");

  // Failed loads add nothing and give one warning each. The warning names the last identifier
  // tried: 0409 for a non-English language, the requested English identifier otherwise.
  EXPECT_FALSE(list.LoadResource(module, "none", 0x0413));
  EXPECT_FALSE(list.LoadResource(module, "none", 0x0009));
  EXPECT_FALSE(list.LoadResource(module, "none", 0x0809));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_THAT(reports, ElementsAre(Warning("Language resource 'none0409' not found"),
                                   Warning("Language resource 'none0009' not found"),
                                   Warning("Language resource 'none0809' not found")));
}

TEST_F(LangResourcesTest, UnreadableRecordsAreReportedAndDiscarded) {
  // Each record is damaged in one place: the magic, the low version byte, the whole version field,
  // the final byte, or the count field at offset 18.
  std::string badMagic = Record(0x0009, 1, 2);
  badMagic[3] = 'X';
  std::string version101 = Record(0x0009, 1, 2);
  version101[4] = 101;
  std::string versionMinus1 = Record(0x0009, 1, 2);
  versionMinus1.replace(4, 4, "\xFF\xFF\xFF\xFF");
  std::string truncated = Record(0x0009, 1, 2, {"one", "two"});
  truncated.pop_back();
  std::string negativeCount = Record(0x0009, 1, 2);
  negativeCount.replace(18, 4, "\xFF\xFF\xFF\xFF");

  TMemResourceModule module;
  module.Add("MAGIC0009", badMagic);
  module.Add("VERSION0009", version101);
  module.Add("MINUS0009", versionMinus1);
  module.Add("SHORT0009", truncated);
  // A header cut off after the first version byte.
  module.Add("HEADER0009", "LANG\x64");
  module.Add("COUNT0009", negativeCount);

  TLanguageResources list;
  for (const char* base : {"magic", "version", "minus", "short", "header", "count"})
    EXPECT_FALSE(list.LoadResource(module, base, 0x0009)) << base;
  EXPECT_EQ(list.Count(), 0);
  const std::string prefix = "Error loading language resource ";
  // Each unreadable record raises one error dialog and stays out of the list. The dialog names the
  // base as passed plus the hex identifier, then a blank line and the reason.
  EXPECT_THAT(
      reports,
      ElementsAre(Error(prefix + "magic0009\r\n\r\nResource is corrupted"),
                  Error(prefix + "version0009\r\n\r\nUnknown language resource version 101"),
                  Error(prefix + "minus0009\r\n\r\nUnknown language resource version -1"),
                  Error(prefix + "short0009\r\n\r\nResource is corrupted"),
                  Error(prefix + "header0009\r\n\r\nResource is corrupted"),
                  Error(prefix + "count0009\r\n\r\nResource is corrupted")));
}

TEST_F(LangResourcesTest, OverlapsAreReportedAndTheEarlierRecordWinsLookups) {
  TMemResourceModule module;
  module.Add("A0009", Record(0x0009, 1, 10, {"a1", "a2", "a3", "", "a5"}));
  module.Add("B0009", Record(0x0009, 5, 15, {"b5", "b6"}));
  module.Add("C0009", Record(0x0009, 0, 20, {"c0", "c1"}));     // encloses both
  module.Add("D0009", Record(0x0009, 15, 30, {"d15", "d16"}));  // shares 15 with B and C
  module.Add("E0009", Record(0x0009, 40, 41, {"e40"}));

  TLanguageResources list;
  // Each load checks the new range against the records already listed and warns for the pairs
  // shown, but the load still succeeds.
  for (const char* base : {"a", "b", "c", "d", "e"})
    EXPECT_TRUE(list.LoadResource(module, base, 9));
  EXPECT_THAT(Names(&list), ElementsAre("a0009", "b0009", "c0009", "d0009", "e0009"));
  EXPECT_THAT(
      reports,
      ElementsAre(Warning("Language resource 'b0009'(5 to 15) overlaps with 'a0009'(1 to 10)"),
                  Warning("Language resource 'd0009'(15 to 30) overlaps with 'b0009'(5 to 15)"),
                  Warning("Language resource 'd0009'(15 to 30) overlaps with 'c0009'(0 to 20)")));

  // Lookup takes the first record, in load order, whose range contains the number, and returns its
  // text even when that text is empty.
  EXPECT_EQ(list.Lookup(1), "a1");
  EXPECT_EQ(list.Lookup(4), "");  // empty in A, although C has a record for it
  EXPECT_EQ(list.Lookup(5), "a5");
  EXPECT_EQ(list.Lookup(6), "");   // A's range still wins over B's "b6"
  EXPECT_EQ(list.Lookup(16), "");  // C (0..20) before D
  EXPECT_EQ(list.Lookup(40), "e40");
  EXPECT_EQ(list.Lookup(35), "");
  EXPECT_EQ(list.Lookup(0), "");  // numbers <= 0 never reach C's text 0
  EXPECT_EQ(list.Lookup(-1), "");
}

// ---------------------------------------------------------------- the program's manager

class LangManagerTest : public LangFixture {
 protected:
  // The start-up sequence of the program for a user of the given language.
  TKrnLangImpl& Activate(uint32_t languageID) {
    // KrnLangManager returns the global manager that ResetLangState clears between tests.
    TKrnLangImpl& manager = KrnLangManager();
    manager.SetLanguageID(languageID);
    manager.AddResourceName("glob");
    manager.AddResourceName("remotexray");
    // Switching on loads every registered family into both the user list and the English list.
    manager.SetActive(true);
    return manager;
  }
};

TEST_F(LangManagerTest, TextsOfTheUsersLanguageWithMarkedEnglishFallBack) {
  const struct {
    uint32_t language;
    int number;
    const char* text;
  } cases[] = {
      // Dutch: all three families from the 0013 records.
      {0x0413, 1879, "Logmap"},
      {0x0413, 3210, "Poortnummer"},
      {0x0413, 5000, "Ja"},
      // Dutch (Belgium): no 0813 records; the same primary language is found.
      {0x0813, 1879, "Logmap"},
      {0x0813, 3210, "Poortnummer"},
      {0x0813, 5001, "Nee"},
      // German: glob and remotexray from 0007, where 1853 and all of remotexray are empty;
      // no German KrnLang, so its English record serves the user list.
      {0x0407, 119, "Abbrechen"},
      {0x0407, 1853, "?Test connection[1853]"},
      {0x0407, 3210, "?Port number[3210]"},
      {0x0407, 5000, "Yes"},
      // Austrian German: the primary-language search finds 0007.
      {0x0C07, 1879, "Protokollordner"},
      // Turkish: no records at all; English without marks.
      {0x041F, 1879, "Log folder"},
      {0x041F, 3210, "Port number"},
      {0x041F, 1853, "Test connection"},
      // Russian: a nearly empty glob record.
      {0x0419, 119, "\xD0\x9E\xD1\x82\xD0\xBC\xD0\xB5\xD0\xBD\xD0\xB0"},
      {0x0419, 1879, "?Log folder[1879]"},
      // Text 1 is empty in every record, 0 and numbers outside every family have no text.
      {0x0409, 1, "?[1]"},
      {0x0409, 0, "?[0]"},
      {0x0413, 1, "?[1]"},
      {0x0409, 2100, "?[2100]"},
  };
  // Each case starts from a reset manager. GetText returns the user list's text; if that is empty,
  // the English text marked as ?text[n]; if that is empty too, ?[n]. When the user record is
  // itself English, as for Turkish, the text carries no marks.
  for (const auto& c : cases) {
    ResetLangState();
    Activate(c.language);
    // The language is printed in hex on failure.
    EXPECT_EQ(GetText(c.number), c.text) << std::hex << c.language << std::dec << " " << c.number;
  }
  EXPECT_THAT(reports, IsEmpty());
}

TEST_F(LangManagerTest, FamiliesLoadInRegistrationOrderIntoBothLists) {
  TKrnLangImpl& manager = Activate(0x0813);
  // AddResourceName ignores a name already registered in any case. KrnLang is registered before
  // glob and remotexray.
  manager.AddResourceName("GLOB");  // already listed, ignoring case
  ASSERT_EQ(manager.ResNames().Count(), 3);
  EXPECT_EQ(manager.ResNames().Strings(0), "KrnLang");
  EXPECT_EQ(manager.ResNames().Strings(2), "remotexray");

  // The user list keeps the names as listed in the module, found by the primary-language search.
  // The English list uses the registered names with 0009.
  EXPECT_THAT(Names(UserLanguageResources()),
              ElementsAre("KRNLANG0013", "GLOB0013", "REMOTEXRAY0013"));
  EXPECT_THAT(Names(EnglishLanguageResources()),
              ElementsAre("KrnLang0009", "glob0009", "remotexray0009"));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(UserLanguageResources()->Items(i).LanguageID, 0x0013);
    EXPECT_EQ(EnglishLanguageResources()->Items(i).LanguageID, 0x0009);
  }
}

TEST_F(LangManagerTest, ThroughTheManagersInterface) {
  // The same manager is used through its TKrnLangIntf base.
  TKrnLangIntf& manager = Activate(0x0413);
  EXPECT_EQ(manager.GetLanguageID(), 0x0413u);
  EXPECT_EQ(manager.GetText(1873), "Databasemap: %s");
  EXPECT_EQ(
      manager.FormatTextByNumber(1872, {12, 345}),
      "De databaseverbinding is met succes getest. Er zijn 12 pati\xC3\xABnten en 345 beelden.");
  EXPECT_EQ(GetLabelText(1879), "Logmap:");
}

TEST_F(LangManagerTest, LabelTextsAddAColon) {
  Activate(0x0409);
  // GetLabelText appends a colon to GetText's result, even to the ?[1] mark.
  EXPECT_EQ(GetLabelText(499), "&Database:");
  EXPECT_EQ(GetLabelText(1493), "User name:");
  EXPECT_EQ(GetLabelText(1), "?[1]:");
}

TEST_F(LangManagerTest, LanguageChangesOnlyWhileInactiveAndSwitchingOnReloads) {
  TKrnLangImpl& manager = Activate(0x0413);
  ASSERT_TRUE(manager.IsActive());
  try {
    // Changing the language while active raises and keeps 0x0413.
    manager.SetLanguageID(0x0407);
    ADD_FAILURE() << "language changed while active";
  } catch (const EKrnError& e) {
    EXPECT_STREQ(e.what(), "Language manager: cannot set language ID when active");
  }
  EXPECT_EQ(manager.GetLanguageID(), 0x0413u);
  EXPECT_EQ(GetText(1879), "Logmap");

  // Switching off frees only the user list.
  manager.SetActive(false);
  EXPECT_FALSE(manager.IsActive());
  EXPECT_EQ(UserLanguageResources(), nullptr);
  ASSERT_NE(EnglishLanguageResources(), nullptr);  // stays until the program ends
  EXPECT_EQ(EnglishLanguageResources()->Count(), 3);

  manager.SetLanguageID(0x0407);
  manager.SetActive(true);
  // A second SetActive(true) loads nothing more, so both counts stay 3.
  manager.SetActive(true);  // already on: nothing is loaded twice
  EXPECT_EQ(UserLanguageResources()->Count(), 3);
  EXPECT_EQ(EnglishLanguageResources()->Count(), 3);
  EXPECT_EQ(GetText(1879), "Protokollordner");
  EXPECT_THAT(reports, IsEmpty());
}

TEST_F(LangManagerTest, AFamilyWithoutRecordsIsReportedAndTheOthersStillLoad) {
  TKrnLangImpl& manager = KrnLangManager();
  manager.SetLanguageID(0x0413);
  manager.AddResourceName("glob");
  // A family without records warns once per list, 0409 for the user list and 0009 for the English
  // one, while glob still loads.
  manager.AddResourceName("nosuch");
  manager.SetActive(true);
  EXPECT_TRUE(manager.IsActive());
  EXPECT_THAT(reports, ElementsAre(Warning("Language resource 'nosuch0409' not found"),
                                   Warning("Language resource 'nosuch0009' not found")));
  EXPECT_EQ(GetText(1879), "Logmap");
}

// A manager over a module of its own: the crafted records reach GetText, and overlapping
// families of one language are reported once per list.
TEST_F(LangManagerTest, ManagerOverACraftedModule) {
  TMemResourceModule module;
  module.Add("KRNLANG0009", Record(0x0009, 1, 3, {"own", "two"}));
  module.Add("KRNLANG0013", Record(0x0013, 1, 3, {"eigen"}));
  module.Add("EXTRA0009", Record(0x0009, 3, 4, {"three", "four"}));

  // This manager takes its KrnLang records from the crafted module, and extra is registered
  // against the same module.
  TKrnLangImpl manager(module);
  manager.SetLanguageID(0x0413);
  manager.AddResourceName("extra", module);
  manager.SetActive(true);
  // Text 1 comes from the Dutch record. Text 2 is empty there, so it is the marked English text.
  // Text 3 is covered by KrnLang in both lists with an empty text. Text 4 exists only in extra,
  // whose user list entry is the English record, so it carries no mark.
  EXPECT_EQ(GetText(1), "eigen");
  EXPECT_EQ(GetText(2), "?two[2]");
  EXPECT_EQ(GetText(3), "?[3]");  // KrnLang's empty text 3 wins over extra's "three"
  EXPECT_EQ(GetText(4), "four");
  const Report overlap =
      Warning("Language resource 'EXTRA0009'(3 to 4) overlaps with 'KRNLANG0013'(1 to 3)");
  const Report overlapEnglish =
      Warning("Language resource 'extra0009'(3 to 4) overlaps with 'KrnLang0009'(1 to 3)");
  // The overlap is reported once per list: with the listed names in the user list and the
  // registered names in the English list.
  EXPECT_THAT(reports, ElementsAre(overlap, overlapEnglish));
  manager.SetActive(true);  // already on: nothing reloaded, nothing reported again
  EXPECT_EQ(reports.size(), 2u);
  // Switching off drops the user list this local manager installed, before the manager goes out of
  // scope.
  manager.SetActive(false);
}

// ---------------------------------------------------------------- without language records

TEST(LangDeathTest, GetTextBeforeSwitchingOnEndsTheProgram) {
  // The threadsafe style runs each death check in a freshly started copy of the test binary.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ResetLangState();
  // With no hook, the fatal message goes to the output that the death check matches.
  SetMessageDialogHook(nullptr);
  // GetText before any activation ends the program with exit code 1.
  EXPECT_EXIT(GetText(1879), ::testing::ExitedWithCode(1),
              "error: Fatal error: unable to run without a language resource loaded");
  // Switching on and then off leaves no user list, so GetLabelText ends the program the same way.
  EXPECT_EXIT(
      {
        TKrnLangImpl& manager = KrnLangManager();
        manager.SetActive(true);
        manager.SetActive(false);
        GetLabelText(499);
      },
      ::testing::ExitedWithCode(1), "Fatal error: unable to run without a language resource");
  ResetLangState();
}
