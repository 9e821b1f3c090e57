#pragma once
// What every database kind does alike, written once: a typed suite over the kind's own
// fixture. Each kind's test program instantiates it with a fixture that, in its SetUp, opens
// a fresh, empty store of the kind on the real thing (a folder, the Firebird test server, the
// TDS test server) and fails the test when it cannot. The fixture is the adapter:
//
//   IV3DbLogConnection& Log();              the open connection to the fresh store
//   TDbLogMessage Kept(TDbLogMessage m);    m as the kind gives it back (LogID aside; the time
//                                           to the millisecond)
//   static constexpr bool kAssignsLogID;    the store numbers its messages
//   static constexpr bool kKeepsClient;     the client name is stored, so a filter can find it
//   static constexpr bool kClinicZeroIsAny; a patient filter of clinic 0 finds every clinic's
//   static constexpr bool kInTimeOrder;     a select delivers by time (else file by file)
//   static constexpr bool kKeepsMilliseconds;  (else whole seconds)
//
// Identifiers are numbers here, as Firebird stores them. The messages of one test have times
// apart, but where a test says otherwise, and their texts sort as their times do.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/KrnDateUtils.h"
#include "logmodel/DbLogMessageFields.h"
#include "logmodel/DbSelectFilters.h"
#include "logmodel/V3DbLogConnection.h"
#include "support/SelectEndCases.h"
#include "support/TestDoubles.h"

// The traits of a kind on a database server: a table whose rows the server numbers, a column
// for every name, times to the millisecond, selects ordered by time.
struct TDatabaseServerKind {
  static constexpr bool kAssignsLogID = true;
  static constexpr bool kKeepsClient = true;
  static constexpr bool kClinicZeroIsAny = true;
  static constexpr bool kInTimeOrder = true;
  static constexpr bool kKeepsMilliseconds = true;
  // The identifiers as their columns hold them: compact.
  static TDbLogMessage WithCompactIdentifiers(TDbLogMessage m) {
    m.PatID = CompactID(m.PatID);
    m.ImgID = CompactID(m.ImgID);
    return m;
  }
};

// Every field of got as expected, a failure naming the field.
inline void ExpectSameFields(const TDbLogMessage& got, const TDbLogMessage& expected) {
  ForEachLogField([&](const auto& field) {
    using T = typename std::decay_t<decltype(field)>::Type;
    if constexpr (std::is_same_v<T, uint8_t>)
      EXPECT_EQ(int{field.Of(got)}, int{field.Of(expected)}) << field.Name;
    else
      EXPECT_EQ(field.Of(got), field.Of(expected)) << field.Name;
  });
}

// Texts of messages, in time order.
using TTexts = std::vector<std::string>;

template <class TKind>
class LogKindContract : public TKind {
 protected:
  using TAddFilters = std::function<void(TDbSelectFilters&)>;

  static TDateTime At(int h, int mi, int s = 0, int ms = 0) {
    return EncodeDate(2024, 3, 1) + EncodeTime(h, mi, s, ms);
  }
  static TDbLogMessage Msg(TDateTime t, const std::string& text, const char* computer = "WS1") {
    TDbLogMessage m;
    m.TimeStamp = t;
    m.Text = text;
    m.ComputerName = computer;
    m.FunctionID = 20;
    return m;
  }
  void Insert(const TDbLogMessage& m) { this->Log().InsertMessage(m); }
  std::vector<TDbLogMessage> Select(const TDbSelectFilters* filters, int32_t maxCount = 100,
                                    TSelectEnd end = TSelectEnd::Earliest) {
    std::vector<TDbLogMessage> out;
    TIntf<IV3DbDataSet> ds = this->Log().SelectMessages(filters, maxCount, end);
    EXPECT_EQ(ds->Count(), -1);
    for (; !ds->Eof(); ds->Next()) ds->ReadInto(&out.emplace_back());
    // A kind that delivers file by file: in time order here, messages of equal times in the
    // order they came.
    if (!TKind::kInTimeOrder)
      std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return LogTimeKey(a.TimeStamp) < LogTimeKey(b.TimeStamp);
      });
    return out;
  }
  TTexts Texts(const TDbSelectFilters* filters, int32_t maxCount = 100,
               TSelectEnd end = TSelectEnd::Earliest) {
    TTexts texts;
    for (const TDbLogMessage& m : Select(filters, maxCount, end)) texts.push_back(m.Text.str());
    return texts;
  }
  TTexts TextsOf(const TAddFilters& add, int32_t maxCount = 100,
                 TSelectEnd end = TSelectEnd::Earliest) {
    TDbSelectFilters f;
    add(f);
    return Texts(&f, maxCount, end);
  }
};

TYPED_TEST_SUITE_P(LogKindContract);

TYPED_TEST_P(LogKindContract, EveryKeptFieldReadsBackAsWritten) {
  TDbLogMessage m;
  m.FunctionID = 7;
  m.ClinicID = 3;
  m.PatID = ExpandPatientID("1234");
  m.PatLink = "L-1234 Zo\xC3\xAB";
  m.ImgID = ExpandImageID("567");
  m.ImgVNum = 2;
  m.Text = "Zo\xC3\xAB \xC5\x81ukasiewicz-M\xC3\xBCller \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\xA6\xB7";
  m.Parameters = "Kanal=\xC3\xBC\r\nZeile=zwei";
  m.LogResult = TDbLogMessage::lrTrue;
  m.ErrorText = "Fehler: \xC3\xA4";
  m.Version = "6.0.1.2";
  m.Source = 4;
  m.UserName = "J\xC3\xB6rg";
  m.LinkUser = "l\xC3\xBC";
  m.ComputerName = "WS-\xC3\x89";
  m.ClientName = "C\xC3\xA9";
  m.LocationName = "L\xC3\xB8";
  m.TimeStamp = EncodeDate(2024, 3, 31) + EncodeTime(2, 30, 15, 789);
  m.ProcID = 4294967295u;
  this->Insert(m);
  auto got = this->Select(nullptr);
  ASSERT_EQ(got.size(), 1u);
  if (TypeParam::kAssignsLogID)
    EXPECT_GT(got[0].LogID, 0);
  else
    EXPECT_EQ(got[0].LogID, 0);
  TDbLogMessage expected = this->Kept(m);
  EXPECT_EQ(LogTimeKey(got[0].TimeStamp), LogTimeKey(expected.TimeStamp));
  expected.LogID = got[0].LogID;
  expected.TimeStamp = got[0].TimeStamp;
  ExpectSameFields(got[0], expected);
}

TYPED_TEST_P(LogKindContract, EmptyTextsReadBackEmptyAndFiltersOnEmptyNamesFindThem) {
  TDbLogMessage m;
  m.TimeStamp = this->At(9, 0);
  m.FunctionID = 7;
  this->Insert(m);
  this->Insert(this->Msg(this->At(9, 1), "other"));
  auto got = this->Select(nullptr);
  ASSERT_EQ(got.size(), 2u);
  TDbLogMessage expected = this->Kept(m);
  expected.LogID = got[0].LogID;
  ExpectSameFields(got[0], expected);
  EXPECT_EQ(this->TextsOf([](TDbSelectFilters& f) {
    f.AddNew<TClientNameFilter>("");
    f.AddNew<TUserNameFilter>("");
    f.AddNew<TLogFunctionIDFilter>(7);
  }),
            TTexts{""});
}

TYPED_TEST_P(LogKindContract, TheEarliestMessagesUpToTheMaximumCountComeOldestFirst) {
  for (int minute : {4, 1, 3, 0, 2})
    this->Insert(this->Msg(this->At(10, minute), "m" + std::to_string(minute)));
  EXPECT_EQ(this->Texts(nullptr, 3), (TTexts{"m0", "m1", "m2"}));
  EXPECT_EQ(this->Texts(nullptr, 100), (TTexts{"m0", "m1", "m2", "m3", "m4"}));
  EXPECT_EQ(this->Texts(nullptr, 0), TTexts{});
  // Both bounds zero restrict nothing.
  EXPECT_EQ(this->TextsOf([](auto& f) { f.template AddNew<TCreatedDateTimeFilter>(0.0, 0.0); }, 2),
            (TTexts{"m0", "m1"}));
  if (!TypeParam::kKeepsMilliseconds) return;
  // Milliseconds order the messages too.
  this->Insert(this->Msg(this->At(9, 0, 0, 2), "a2"));
  this->Insert(this->Msg(this->At(9, 0, 0, 1), "a1"));
  EXPECT_EQ(this->Texts(nullptr, 2), (TTexts{"a1", "a2"}));
}

TYPED_TEST_P(LogKindContract, EitherEndOfTheMaximumCountKeepsItsMessagesWithTiesInStoredOrder) {
  // Two computers (two files of a folder, whose order is not the messages' order); the three
  // equal times all on the first.
  int n = 0;
  for (const auto& [text, time] : SelectEndMessages())
    this->Insert(this->Msg(time, text, n++ % 2 == 0 ? "WS1" : "WS2"));
  for (const TSelectEndCase& k : SelectEndCases()) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(this->Texts(nullptr, k.max, k.end), k.texts);
  }
  // With a filter: the newest of what it lets through (for the databases, the filter's
  // clause and parameter stand inside the newest end's select).
  const TDateTime beforeD = SelectEndMessages()[5].second;
  EXPECT_EQ(this->TextsOf([&](auto& f) { f.template AddNew<TCreatedDateTimeFilter>(0.0, beforeD); },
                          2, TSelectEnd::Newest),
            (TTexts{"t2", "t3"}));
}

TYPED_TEST_P(LogKindContract, TheTimeRangeIsHalfOpen) {
  this->Insert(this->Msg(this->At(10, 0), "1 before"));
  this->Insert(this->Msg(this->At(12, 0), "2 at from"));
  this->Insert(this->Msg(this->At(13, 59, 59, 999), "3 inside"));
  this->Insert(this->Msg(this->At(14, 0), "4 at to"));
  const auto at = [](int h) { return TestFixture::At(h, 0); };
  struct Case {
    const char* name;
    TDateTime from, to;
    TTexts expected;
  } cases[] = {
      {"range", at(12), at(14), {"2 at from", "3 inside"}},
      {"to alone", 0, at(12), {"1 before"}},
      {"from alone", at(14), 0, {"4 at to"}},
      {"from equals to", at(12), at(12), {}},
      {"the smallest from", 1e-13, at(11), {"1 before"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(
        this->TextsOf([&](TDbSelectFilters& f) { f.AddNew<TCreatedDateTimeFilter>(k.from, k.to); }),
        k.expected);
  }
  // A class given twice: the last values count.
  EXPECT_EQ(this->TextsOf([&](TDbSelectFilters& f) {
    f.AddNew<TCreatedDateTimeFilter>(at(9), at(12));
    f.AddNew<TCreatedDateTimeFilter>(at(12), at(14));
  }),
            (TTexts{"2 at from", "3 inside"}));
}

TYPED_TEST_P(LogKindContract, EverySelectionFilterFindsItsMessages) {
  struct Row {
    int minute;
    int32_t clinic;
    const char* patID;
    const char* imgID;
    const char* computer;
    const char* client;
    const char* user;
    int32_t function;
  };
  const Row rows[] = {{0, 1, "42", "7", "WS1", "C1", "anna", 20},
                      {1, 2, "42", "8", "WS2", "C2", "Zo\xC3\xAB", 21},
                      {2, 1, "43", "7", "WS1", "C2", "anna", 20},
                      {3, 0, "", "", "WS3", "C1", "bob", 22}};
  int n = 0;
  for (const Row& r : rows) {
    TDbLogMessage m = this->Msg(this->At(10, r.minute), "m" + std::to_string(++n), r.computer);
    m.ClinicID = r.clinic;
    // As readers hold identifiers: expanded, none empty.
    m.PatID = *r.patID ? ExpandPatientID(r.patID) : "";
    m.ImgID = *r.imgID ? ExpandImageID(r.imgID) : "";
    m.ClientName = r.client;
    m.UserName = r.user;
    m.FunctionID = r.function;
    this->Insert(m);
  }
  const TTexts client = TypeParam::kKeepsClient ? TTexts{"m2", "m3"} : TTexts{};
  const TTexts anyClinic = TypeParam::kClinicZeroIsAny ? TTexts{"m1", "m2"} : TTexts{};
  struct Case {
    const char* name;
    typename TestFixture::TAddFilters add;
    TTexts expected;
  } cases[] = {
      {"none", [](auto&) {}, {"m1", "m2", "m3", "m4"}},
      {"computer", [](auto& f) { f.template AddNew<TComputerNameFilter>("WS1"); }, {"m1", "m3"}},
      {"client", [](auto& f) { f.template AddNew<TClientNameFilter>("C2"); }, client},
      {"user outside ASCII",
       [](auto& f) { f.template AddNew<TUserNameFilter>("Zo\xC3\xAB"); },
       {"m2"}},
      {"function", [](auto& f) { f.template AddNew<TLogFunctionIDFilter>(20); }, {"m1", "m3"}},
      {"patient of clinic 0", [](auto& f) { f.template AddNew<TPatientSelectFilter>(0, "42"); },
       anyClinic},
      {"patient and clinic",
       [](auto& f) { f.template AddNew<TPatientSelectFilter>(1, "42"); },
       {"m1"}},
      // The expanded form of an identifier finds what the compact one does.
      {"patient expanded",
       [](auto& f) { f.template AddNew<TPatientSelectFilter>(1, ExpandPatientID("43")); },
       {"m3"}},
      // An image of any patient, or of the one the filter names.
      {"image", [](auto& f) { f.template AddNew<TImageSelectFilter>("", "7"); }, {"m1", "m3"}},
      {"image expanded",
       [](auto& f) { f.template AddNew<TImageSelectFilter>("", ExpandImageID("7")); },
       {"m1", "m3"}},
      {"image of a patient",
       [](auto& f) { f.template AddNew<TImageSelectFilter>(ExpandPatientID("43"), "7"); },
       {"m3"}},
      {"image and patient",
       [](auto& f) {
         f.template AddNew<TPatientSelectFilter>(2, "42");
         f.template AddNew<TImageSelectFilter>("", "8");
       },
       {"m2"}},
      {"all at once",
       [](auto& f) {
         f.template AddNew<TCreatedDateTimeFilter>(TestFixture::At(10, 1), TestFixture::At(11, 0));
         f.template AddNew<TPatientSelectFilter>(1, "43");
         f.template AddNew<TComputerNameFilter>("WS1");
         f.template AddNew<TUserNameFilter>("anna");
         f.template AddNew<TLogFunctionIDFilter>(20);
       },
       {"m3"}},
      {"a class twice: the last values",
       [](auto& f) {
         f.template AddNew<TComputerNameFilter>("WS2");
         f.template AddNew<TComputerNameFilter>("WS1");
       },
       {"m1", "m3"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(this->TextsOf(k.add), k.expected);
  }
}

TYPED_TEST_P(LogKindContract, AResultSetRefusesATargetOfAnotherClassAndReadsOn) {
  this->Insert(this->Msg(this->At(10, 0), "m1"));
  this->Insert(this->Msg(this->At(10, 1), "m2"));
  TIntf<IV3DbDataSet> ds = this->Log().SelectMessages(nullptr, 10);
  ASSERT_FALSE(ds->Eof());
  TUserNameFilter notAMessage("x");
  EXPECT_EQ(ErrorOf([&] { ds->ReadInto(&notAMessage); }), "Invalid class typecast");
  TDbLogMessage a, b;
  ds->ReadInto(&a);
  ds->ReadInto(&b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.Text, "m1");
  ds->Next();
  ds->ReadInto(&a);
  EXPECT_EQ(a.Text, "m2");
  ds->Next();
  EXPECT_TRUE(ds->Eof());
}

REGISTER_TYPED_TEST_SUITE_P(LogKindContract, EveryKeptFieldReadsBackAsWritten,
                            EmptyTextsReadBackEmptyAndFiltersOnEmptyNamesFindThem,
                            TheEarliestMessagesUpToTheMaximumCountComeOldestFirst,
                            EitherEndOfTheMaximumCountKeepsItsMessagesWithTiesInStoredOrder,
                            TheTimeRangeIsHalfOpen, EverySelectionFilterFindsItsMessages,
                            AResultSetRefusesATargetOfAnotherClassAndReadsOn);
