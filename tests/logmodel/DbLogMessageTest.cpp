/*
 * Checks the log message record and its helpers. A new, cleared or reset record must equal a
 * default one, and equality and Assign must see each field the field table lists. It also checks
 * the order of the table's names, the text given for function numbers, and the padded and compact
 * forms of identifiers. Filled gives a record with a value in each field it names, so a test can
 * change one field at a time and see the difference.
 */
#include "logmodel/DbLogMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "logmodel/DbLogMessageFields.h"

namespace {
// Builds n spaces, the padding in front of or inside the expected expanded identifiers.
std::string Spaces(int n) {
  return std::string(static_cast<size_t>(n), ' ');
}

// Each field the record takes is given a distinct value here, so clearing, resetting or changing
// any single field shows up in a comparison.
TDbLogMessage Filled() {
  return TDbLogMessage({.PatID = "123",
                        .PatLink = "L1",
                        .ImgID = "55",
                        .Text = "text",
                        .Parameters = "a=1\r\nb=2",
                        .ErrorText = "err",
                        .Version = "7.2",
                        .UserName = "smith",
                        .LinkUser = "link",
                        .ComputerName = "WS07",
                        .ClientName = "client",
                        .LocationName = "loc",
                        .TimeStamp = 43831.5,
                        .LogID = 1,
                        .FunctionID = 4,
                        .ClinicID = 7,
                        .ImgVNum = 3,
                        .Source = -5,
                        .ProcID = 4294967295u,
                        .LogResult = TDbLogMessage::lrTrue});
}
}  // namespace

// The default-constructed record is the empty reference. Clear and Assign from it must both bring
// a filled record back to equal it, so neither may leave a field behind.
TEST(DbLogMessage, NewAndClearedRecordsAreEmpty) {
  TDbLogMessage fresh;
  EXPECT_EQ(fresh.LogID, 0);
  EXPECT_TRUE(fresh.Text.empty());
  EXPECT_EQ(fresh.TimeStamp, 0);
  TDbLogMessage m = Filled();
  m.Clear();
  EXPECT_EQ(m, fresh);
  TDbLogMessage n = Filled();
  n.Assign(fresh);
  EXPECT_EQ(n, fresh);
}

TEST(DbLogMessage, EqualityAndAssignSeeEveryFieldOfTheTable) {
  const TDbLogMessage m = Filled();
  // Each field of the table changed alone makes another message, which Assign copies back.
  ForEachLogField([&](const auto& field) {
    SCOPED_TRACE(field.Name);
    TDbLogMessage other = m;
    using T = typename std::decay_t<decltype(field)>::Type;
    // Text fields cannot take the "+ 1", so they get other text. The compile-time branch keeps the
    // arithmetic from being compiled for TSharedText.
    if constexpr (std::is_same_v<T, TSharedText>)
      field.Of(other) = "changed";
    else
      field.Of(other) = static_cast<T>(field.Of(m) + 1);
    EXPECT_FALSE(other == m);
    TDbLogMessage copy;
    copy.Assign(other);
    EXPECT_EQ(copy, other);
    copy.Assign(m);
    EXPECT_EQ(copy, m);
  });
}

TEST(DbLogMessage, TheFieldTableNamesEveryFieldOnceInTheJsonLinesOrder) {
  std::string names;
  // The names are joined in table order with a trailing comma each, so one string comparison
  // checks the order and that no name is missing or repeated.
  ForEachLogField([&](const auto& field) { names += std::string(field.Name) + ","; });
  EXPECT_EQ(names,
            "LogID,FunctionID,ClinicID,PatID,PatLink,ImgID,ImgVNum,Text,Parameters,LogResult,"
            "ErrorText,Version,Source,UserName,LinkUser,ComputerName,ClientName,TimeStamp,ProcID,"
            "LocationName,");
  // The lookup is case-sensitive and knows only field names, not captions such as "Action".
  EXPECT_TRUE(IsLogFieldName("ProcID"));
  EXPECT_FALSE(IsLogFieldName("procid"));
  EXPECT_FALSE(IsLogFieldName("Action"));
}

TEST(DbLogMessage, FunctionCatalogue) {
  struct Case {
    int id;
    const char* text;
  } cases[] = {{0, ""},
               {1, "Restructure executed"},
               {5, "Unknown function 5"},
               {11, "Unknown function 11"},
               {13, "Unknown function 13"},
               {20, "Orvanta starting up"},
               {21, "Orvanta exiting..."},
               {26, "Patient ID changed to"},
               {27, "Unknown function 27"},
               {-1, "Unknown function -1"}};
  // Only some numbers have a text. Gaps, numbers past the catalogue and negative numbers give
  // "Unknown function" with the number, while 0 gives the empty string.
  for (const auto& c : cases) EXPECT_EQ(LogFunctionText(c.id), c.text) << c.id;
}

TEST(DbLogMessage, ExpandedIdentifierForms) {
  // Plain IDs are right-aligned in 30 characters (27 spaces + "123"). A lowercase v before digits
  // keeps the v first and pads the digits ("v" + 28 spaces + "7"). "vx1" and "V12" do not match
  // that form and are padded whole. Image IDs do the same in 20 characters. Longer IDs are kept as
  // they are, up to a cap of 255. Padding makes string order follow numeric order, and a padded
  // plain ID sorts before a v form because a space is less than 'v'.
  EXPECT_EQ(ExpandPatientID("123"), Spaces(27) + "123");
  EXPECT_EQ(ExpandPatientID("v7"), "v" + Spaces(28) + "7");
  EXPECT_EQ(ExpandPatientID("vx1"), Spaces(27) + "vx1");
  EXPECT_EQ(ExpandPatientID("V12"), Spaces(27) + "V12");
  EXPECT_EQ(ExpandImageID("12"), Spaces(18) + "12");
  EXPECT_EQ(ExpandImageID("v12"), "v" + Spaces(17) + "12");
  std::string id30(30, '1'), id40(40, '2');
  EXPECT_EQ(ExpandPatientID(id30), id30);
  EXPECT_EQ(ExpandPatientID(id40), id40);
  EXPECT_EQ(ExpandPatientID(std::string(300, '3')).size(), 255u);
  EXPECT_LT(ExpandPatientID("9"), ExpandPatientID("10"));
  EXPECT_LT(ExpandPatientID("v9"), ExpandPatientID("v10"));
  EXPECT_LT(ExpandPatientID("abcdefghij"), ExpandPatientID("v1"));
}

TEST(DbLogMessage, CompactIdentifierForm) {
  // CompactID drops spaces and control characters wherever they stand and keeps the rest in order,
  // so it undoes both expansions for each sample ID, including one of 30 characters.
  EXPECT_EQ(CompactID("v   12"), "v12");
  EXPECT_EQ(CompactID("   42 "), "42");
  EXPECT_EQ(CompactID("vx y"), "vxy");
  EXPECT_EQ(CompactID(""), "");
  EXPECT_EQ(CompactID("\t\x01"
                      "7\n"),
            "7");
  for (std::string id :
       {std::string("1"), std::string("123"), std::string("abc"), std::string("v7"),
        std::string("v123456"), std::string("x9"), std::string(30, '8')}) {
    EXPECT_EQ(CompactID(ExpandPatientID(id)), id) << id;
    EXPECT_EQ(CompactID(ExpandImageID(id)), id) << id;
  }
}
