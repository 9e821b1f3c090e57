/*
 * Tests the per-column helpers behind the message list: LogCellText turns one field of a message
 * into the text shown for a column tag, CompareLogMessages orders two messages by a column and
 * breaks ties by time stamp, and MatchesTextFilter checks an already case-folded filter against a
 * fixed set of fields. Cases are table driven; Filled gives a message with every field set, while
 * default messages cover zero and empty values. Comparison results are reduced to their sign, and
 * each comparison case is checked in both argument orders.
 */
#include "analyser/list/LogMessageCells.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/KrnText.h"
#include "support/OsTestPlatform.h"

namespace {

// One millisecond as a fraction of a day, the unit of TDateTime.
constexpr double kMs = 1.0 / 86400000.0;

// 2024-03-05 14:07:09.
const TDateTime kWhen = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);

// Every field set to a distinct, checkable value: the patient ID in its padded form, an image ID
// with leading spaces, a negative source and the largest 32-bit process ID.
TDbLogMessage Filled() {
  return TDbLogMessage({.PatID = std::string(27, ' ') + "123",
                        .PatLink = "L-77",
                        .ImgID = "  55",
                        .Text = "some text",
                        .Parameters = "a=1\r\nb=2",
                        .ErrorText = "disk full",
                        .Version = "7.2.1.1830",
                        .UserName = "Smith",
                        .LinkUser = "assistant",
                        .ComputerName = "WS07",
                        .ClientName = "Capture",
                        .LocationName = "Surgery 1",
                        .TimeStamp = kWhen,
                        .LogID = 11,
                        .FunctionID = 4,
                        .ClinicID = 7,
                        .Source = -5,
                        .ProcID = 4294967295u,
                        .LogResult = TDbLogMessage::lrTrue});
}

// A message with only a time stamp, for the time column's formatting.
TDbLogMessage WithTime(TDateTime t) {
  TDbLogMessage m;
  m.TimeStamp = t;
  return m;
}

// CompareLogMessages is checked only by sign, so results are mapped to -1, 0 or 1.
int Sign(int v) {
  return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

}  // namespace

// Each tag's text for the filled message; function 4 shows its catalogue text, and the two tags
// outside the known columns show nothing.
TEST(LogMessageCells, EveryColumnText) {
  const TFormatSettings iso = TFormatSettings::Iso();
  const TDbLogMessage m = Filled();
  struct Case {
    int tag;
    const char* text;
  } cases[] = {
      {lcFunctionID, "Added patient"},
      {lcClinicID, "7"},
      {lcPatID, "123"},  // compact form of the expanded identifier
      {lcImgID, "55"},
      {lcText, "some text"},
      {lcParameters, "a=1\r\nb=2"},
      {lcLogResult, "true"},
      {lcErrorText, "disk full"},
      {lcVersion, "7.2.1.1830"},
      {lcSource, "-5"},
      {lcUserName, "Smith"},
      {lcLinkUser, "assistant"},
      {lcComputerName, "WS07"},
      {lcClientName, "Capture"},
      {lcTimeStamp, "2024-03-05 14:07:09"},
      {lcProcID, "4294967295"},
      {lcLocationName, "Surgery 1"},
      {kNoLogColumn, ""},
      {kLogColumnCount, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LogCellText(m, c.tag, false, iso), c.text) << c.tag;
  // In patient link mode the patient column shows PatLink, not the patient ID.
  EXPECT_EQ(LogCellText(m, lcPatID, true, iso), "L-77");
}

// Zero means empty for clinic, result and function but is printed for source and process; a zero
// time stamp prints as the date of TDateTime day zero, and a stamp at midnight shows the date
// alone.
TEST(LogMessageCells, ZeroValuesAndImageVersionCells) {
  const TFormatSettings iso = TFormatSettings::Iso();
  TDbLogMessage empty;
  EXPECT_EQ(LogCellText(empty, lcClinicID, false, iso), "");
  EXPECT_EQ(LogCellText(empty, lcSource, false, iso), "0");
  EXPECT_EQ(LogCellText(empty, lcProcID, false, iso), "0");
  EXPECT_EQ(LogCellText(empty, lcLogResult, false, iso), "");
  EXPECT_EQ(LogCellText(empty, lcFunctionID, false, iso), "");
  EXPECT_EQ(LogCellText(empty, lcTimeStamp, false, iso), "1899-12-30");
  EXPECT_EQ(LogCellText(WithTime(EncodeDate(2024, 3, 5)), lcTimeStamp, false, iso), "2024-03-05");

  // Unusual but non-zero values: a negative clinic, a false result, a function with no catalogue
  // text, and identifiers with a v prefix and inner spaces, which the cell compacts.
  TDbLogMessage m;
  m.ClinicID = -3;
  m.LogResult = TDbLogMessage::lrFalse;
  m.FunctionID = 5;
  m.ImgID = "v   12";
  m.PatID = "v" + std::string(27, ' ') + "12";
  m.PatLink = "  L1 ";  // shown as held
  EXPECT_EQ(LogCellText(m, lcClinicID, false, iso), "-3");
  EXPECT_EQ(LogCellText(m, lcLogResult, false, iso), "false");
  EXPECT_EQ(LogCellText(m, lcFunctionID, false, iso), "Unknown function 5");
  EXPECT_EQ(LogCellText(m, lcImgID, false, iso), "v12");
  EXPECT_EQ(LogCellText(m, lcPatID, false, iso), "v12");
  EXPECT_EQ(LogCellText(m, lcPatID, true, iso), "  L1 ");
  // A non-zero image version replaces the image identifier with v and the number, negative numbers
  // included.
  m.ImgVNum = 3;
  EXPECT_EQ(LogCellText(m, lcImgID, false, iso), "v3");
  m.ImgVNum = -2;
  EXPECT_EQ(LogCellText(m, lcImgID, false, iso), "v-2");
}

// Each case edits two default messages and names the expected sign; patient IDs compare as numbers
// after compaction, plain before v-prefixed, padded equal to compact, and stamps 0.4 ms apart tie
// while 1.5 ms apart do not.
TEST(LogMessageCells, ComparisonByColumn) {
  using Edit = std::function<void(TDbLogMessage&)>;
  struct Case {
    const char* what;
    int tag;
    bool link;
    Edit a, b;
    int expected;
  } cases[] = {
      // Numbers, not catalogue texts: "Reindex executed" would sort after "Image ...".
      {"function ids", lcFunctionID, false, [](auto& m) { m.FunctionID = 2; },
       [](auto& m) { m.FunctionID = 10; }, -1},
      {"signed clinic", lcClinicID, false, [](auto& m) { m.ClinicID = -1; },
       [](auto& m) { m.ClinicID = 1; }, -1},
      {"patient 9 before 10", lcPatID, false, [](auto& m) { m.PatID = "9"; },
       [](auto& m) { m.PatID = "10"; }, -1},
      {"patient v9 before v10", lcPatID, false, [](auto& m) { m.PatID = "v9"; },
       [](auto& m) { m.PatID = "v10"; }, -1},
      {"plain before versioned", lcPatID, false, [](auto& m) { m.PatID = "99999"; },
       [](auto& m) { m.PatID = "v1"; }, -1},
      {"expanded equals compact", lcPatID, false,
       [](auto& m) { m.PatID = std::string(28, ' ') + "12"; }, [](auto& m) { m.PatID = "12"; }, 0},
      {"link bytes, not expanded", lcPatID, true,
       [](auto& m) {
         // In link mode only the PatLink bytes count: "9" sorts after "10", and the patient IDs,
         // which would order the other way, are not used.
         m.PatLink = "9";
         m.PatID = "1";
       },
       [](auto& m) {
         m.PatLink = "10";
         m.PatID = "2";
       },
       1},
      {"image 9 before 10", lcImgID, false, [](auto& m) { m.ImgID = "9"; },
       [](auto& m) { m.ImgID = "10"; }, -1},
      {"image version beats identifier", lcImgID, false,
       [](auto& m) {
         // A message with an image version sorts after one without, whatever the identifiers:
         // version 3 with ID 1 comes after ID 9.
         m.ImgVNum = 3;
         m.ImgID = "1";
       },
       [](auto& m) { m.ImgID = "9"; }, 1},
      {"negative version before none", lcImgID, false, [](auto& m) { m.ImgVNum = -2; },
       [](auto& m) { m.ImgID = "1"; }, -1},
      {"same version ignores identifier", lcImgID, false,
       [](auto& m) {
         // Equal versions compare as equal although the identifiers differ.
         m.ImgVNum = 2;
         m.ImgID = "9";
       },
       [](auto& m) {
         m.ImgVNum = 2;
         m.ImgID = "1";
       },
       0},
      {"result order", lcLogResult, false, [](auto& m) { m.LogResult = 2; },
       [](auto& m) { m.LogResult = 1; }, 1},
      {"signed source", lcSource, false, [](auto& m) { m.Source = -5; },
       [](auto& m) { m.Source = 3; }, -1},
      {"unsigned process", lcProcID, false, [](auto& m) { m.ProcID = 4294967295u; },
       [](auto& m) { m.ProcID = 1; }, 1},
      {"0.4 ms apart", lcTimeStamp, false, [](auto& m) { m.TimeStamp = kWhen; },
       [](auto& m) { m.TimeStamp = kWhen + 0.4 * kMs; }, 0},
      {"1.5 ms apart", lcTimeStamp, false, [](auto& m) { m.TimeStamp = kWhen; },
       [](auto& m) { m.TimeStamp = kWhen + 1.5 * kMs; }, -1},
      {"no column", kNoLogColumn, false,
       [](auto& m) {
         // With no column the result is 0 and the day between the stamps is not used to break the
         // tie; the unknown tag 42 instead falls back to the time.
         m.FunctionID = 9;
         m.TimeStamp = kWhen;
       },
       [](auto& m) { m.TimeStamp = kWhen - 1; }, 0},
      {"unknown tag falls to the time", 42, false, [](auto& m) { m.TimeStamp = kWhen; },
       [](auto& m) { m.TimeStamp = kWhen - 1; }, 1},
  };
  for (const auto& c : cases) {
    TDbLogMessage a, b;
    c.a(a);
    c.b(b);
    EXPECT_EQ(Sign(CompareLogMessages(a, b, c.tag, c.link)), c.expected) << c.what;
    EXPECT_EQ(Sign(CompareLogMessages(b, a, c.tag, c.link)), -c.expected) << c.what;
  }
}

// Every plain text column orders by unsigned bytes with case kept: empty before anything, and a
// prefix before its longer text.
TEST(LogMessageCells, PlainTextColumnsCompareUnsignedBytesCaseSensitive) {
  const int tags[] = {lcText,     lcParameters,   lcErrorText,  lcVersion,     lcUserName,
                      lcLinkUser, lcComputerName, lcClientName, lcLocationName};
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"", "a", -1},         {"a", "ab", -1}, {"B", "a", -1},  // upper-case letters first
      {"z", "\xC3\xA9", -1},                                   // a high byte after ASCII
      {"smith", "smith", 0},
  };
  for (int tag : tags) {
    for (const auto& c : cases) {
      TDbLogMessage a, b;
      // All nine text fields get the case's text, so whichever tag is compared reads it.
      a.Text = a.Parameters = a.ErrorText = a.Version = a.UserName = a.LinkUser = a.ComputerName =
          a.ClientName = a.LocationName = c.a;
      b.Text = b.Parameters = b.ErrorText = b.Version = b.UserName = b.LinkUser = b.ComputerName =
          b.ClientName = b.LocationName = c.b;
      EXPECT_EQ(Sign(CompareLogMessages(a, b, tag, false)), c.expected)
          << tag << " " << c.a << " " << c.b;
    }
  }
}

// All fields but the stamps are equal, so every non-time tag ties on content and the stamps
// decide; 0.4 ms apart still ties, here in link mode.
TEST(LogMessageCells, TiesAreBrokenByTimeStampExceptInTheTimeColumn) {
  TDbLogMessage early, late, nearby;
  early.UserName = late.UserName = nearby.UserName = "smith";
  early.TimeStamp = kWhen;
  late.TimeStamp = kWhen + 2 * kMs;
  nearby.TimeStamp = kWhen + 0.4 * kMs;
  for (int tag = 0; tag < kLogColumnCount; ++tag) {
    if (tag == lcTimeStamp) continue;
    EXPECT_LT(CompareLogMessages(early, late, tag, false), 0) << tag;
    EXPECT_GT(CompareLogMessages(late, early, tag, false), 0) << tag;
    EXPECT_EQ(CompareLogMessages(early, nearby, tag, true), 0) << tag;
  }
  // A difference in the column itself wins over the time stamps.
  early.UserName = "young";
  EXPECT_GT(CompareLogMessages(early, late, lcUserName, false), 0);
}

// The filter searches the process ID as unsigned decimal, user, computer, client, version, the
// patient ID as held with its padding, and PatLink instead of the patient ID in link mode; text,
// parameters, error text, link user, location, image, function and time are not searched.
TEST(LogMessageCells, TextFilterFieldsAndCase) {
  using Edit = std::function<void(TDbLogMessage&)>;
  struct Case {
    const char* what;
    Edit edit;
    const char* filter;
    bool link;
    bool expected;
  } cases[] = {
      {"process as unsigned decimal", [](auto& m) { m.ProcID = 1700; }, "17", false, true},
      {"process 4294967295", [](auto& m) { m.ProcID = 4294967295u; }, "42949", false, true},
      {"process 0 is the text 0", [](auto& m) { m.ProcID = 0; }, "0", false, true},
      {"user ignoring case", [](auto& m) { m.UserName = "Smith"; }, "smith", false, true},
      {"filter ignoring case", [](auto& m) { m.UserName = "smith"; }, "SMITH", false, true},
      {"computer", [](auto& m) { m.ComputerName = "WS07"; }, "s0", false, true},
      {"client", [](auto& m) { m.ClientName = "Orvanta Viewer"; }, "viewer", false, true},
      {"version", [](auto& m) { m.Version = "7.2.1.1830"; }, "2.1", false, true},
      {"patient as held", [](auto& m) { m.PatID = "   123"; }, " 12", false, true},
      {"not in link mode", [](auto& m) { m.PatID = "123"; }, "12", true, false},
      {"link in link mode", [](auto& m) { m.PatLink = "L-99"; }, "l-9", true, true},
      {"link not otherwise", [](auto& m) { m.PatLink = "L-99"; }, "l-9", false, false},
      {"text", [](auto& m) { m.Text = "smith"; }, "smith", false, false},
      {"parameters", [](auto& m) { m.Parameters = "smith"; }, "smith", false, false},
      {"error text", [](auto& m) { m.ErrorText = "smith"; }, "smith", false, false},
      {"link user", [](auto& m) { m.LinkUser = "smith"; }, "smith", false, false},
      {"location", [](auto& m) { m.LocationName = "smith"; }, "smith", false, false},
      {"image", [](auto& m) { m.ImgID = "4711"; }, "4711", false, false},
      {"function text", [](auto& m) { m.FunctionID = 4; }, "added", false, false},
      {"time", [](auto& m) { m.TimeStamp = 45000; }, "45000", false, false},
      {"umlaut", [](auto& m) { m.UserName = "M\xC3\x9CLLER"; }, "m\xC3\xBCller", false, true},
      {"sharp s",
       [](auto& m) {
         m.ComputerName =
             "Stra\xC3\x9F"
             "e";
       },
       "STRASSE", false, kFullCaseFolding},
      {"greek",
       [](auto& m) { m.ClientName = "\xCE\xA3\xCE\x99\xCE\xA3\xCE\xA5\xCE\xA6\xCE\x9F\xCE\xA3"; },
       "\xCF\x83\xCE\xB9\xCF\x83", false, true},
      {"different word", [](auto& m) { m.UserName = "Smyth"; }, "smith", false, false},
  };
  // The filter reaches MatchesTextFilter already folded by FoldCase, while the message side is
  // matched without regard to case; the sharp s case expects kFullCaseFolding, so it holds with
  // either kind of folding.
  for (const auto& c : cases) {
    TDbLogMessage m;
    m.ProcID = 1;  // keeps the process field out of the way unless a case sets it
    c.edit(m);
    EXPECT_EQ(MatchesTextFilter(m, FoldCase(c.filter), c.link), c.expected) << c.what;
  }
  // An empty filter matches, even a message with every field empty.
  EXPECT_TRUE(MatchesTextFilter(TDbLogMessage(), "", false));
}
