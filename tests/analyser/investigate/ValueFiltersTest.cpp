/*
 * Checks TLogValueFilter labels and the TLogValueFilters set, which adds, replaces and removes
 * filters and decides whether a message passes. It then checks ListRowsTsv and MessageDetails,
 * which turn list rows and a single message into text. Message builds a test message with function
 * 23 and a fixed time stamp. Only and Hide build a filter from a column tag and a value; the third
 * field, Exclude, chooses between keeping and hiding matching rows.
 */
#include "analyser/investigate/ValueFilters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analyser/investigate/MessageDetails.h"
#include "analyser/list/LogMessageList.h"
#include "analyser/output/ListRowsText.h"

namespace {

TDbLogMessage Message(const char* computer, const char* user, uint8_t result = 0) {
  TDbLogMessage m;
  m.ComputerName = computer;
  m.UserName = user;
  m.LogResult = result;
  m.FunctionID = 23;
  m.TimeStamp = 45000.5;
  return m;
}

TLogValueFilter Only(int tag, const char* value) {
  return {tag, value, false};
}
TLogValueFilter Hide(int tag, const char* value) {
  return {tag, value, true};
}

}  // namespace

TEST(ValueFilters, LabelsNameTheColumnTheSenseAndTheValue) {
  EXPECT_EQ(Only(lcComputerName, "WS07").Label(), "Computer = WS07");
  EXPECT_EQ(Hide(lcUserName, "smith").Label(), "User \u2260 smith");
  EXPECT_EQ(Only(lcLogResult, "false").Label(), "Result = false");
  // An empty value is labelled "(empty)".
  EXPECT_EQ(Hide(lcClientName, "").Label(), "Client \u2260 (empty)");
}

TEST(ValueFilters, AddingTheSameValueAgainOrTheOtherWayReplacesInsteadOfStacking) {
  TLogValueFilters f;
  // Add returns whether the set changed: the same filter again changes nothing, while the opposite
  // sense for the same column and value replaces the old one.
  EXPECT_TRUE(f.Add(Only(lcComputerName, "WS07")));
  EXPECT_FALSE(f.Add(Only(lcComputerName, "WS07")));
  EXPECT_TRUE(f.Add(Hide(lcComputerName, "WS07")));
  ASSERT_EQ(f.Items().size(), 1u);
  EXPECT_TRUE(f.Items()[0].Exclude);
  EXPECT_TRUE(f.Add(Only(lcUserName, "smith")));
  // An index past the end removes nothing and returns false.
  EXPECT_FALSE(f.Remove(2));
  EXPECT_TRUE(f.Remove(0));
  ASSERT_EQ(f.Items().size(), 1u);
  EXPECT_EQ(f.Items()[0].Label(), "User = smith");
}

TEST(ValueFilters, OneValueOfAColumnMustHoldEveryColumnMustAndNoHiddenValueMay) {
  struct Case {
    std::vector<TLogValueFilter> filters;
    std::vector<bool> passes;  // WS07/smith, WS08/smith, WS07/jones false, WS09/Smith true
  };
  const TDbLogMessage messages[] = {Message("WS07", "smith"), Message("WS08", "smith"),
                                    Message("WS07", "jones", TDbLogMessage::lrFalse),
                                    Message("WS09", "Smith", TDbLogMessage::lrTrue)};
  // Filters on one column pass a row matching any of them. Filters on different columns must all
  // pass, and any matching hidden value rejects the row.
  const Case cases[] = {
      {{}, {true, true, true, true}},
      {{Only(lcComputerName, "WS07")}, {true, false, true, false}},
      // Two values of one column: either.
      {{Only(lcComputerName, "WS07"), Only(lcComputerName, "WS08")}, {true, true, true, false}},
      // Two columns: both; values compare exactly, as the cells show them.
      {{Only(lcComputerName, "WS07"), Only(lcUserName, "smith")}, {true, false, false, false}},
      {{Hide(lcUserName, "smith")}, {false, false, true, true}},
      {{Only(lcComputerName, "WS07"), Hide(lcUserName, "jones")}, {true, false, false, false}},
      // Columns that are no plain text compare their cell texts.
      {{Only(lcLogResult, "false")}, {false, false, true, false}},
      {{Hide(lcLogResult, "")}, {false, false, true, true}},
      {{Only(lcFunctionID, LogFunctionText(23).c_str())}, {true, true, true, true}},
  };
  for (size_t c = 0; c < std::size(cases); ++c) {
    TLogValueFilters f;
    for (const TLogValueFilter& v : cases[c].filters) f.Add(v);
    for (size_t i = 0; i < std::size(messages); ++i)
      EXPECT_EQ(f.Matches(messages[i], false), cases[c].passes[i]) << "case " << c << " row " << i;
  }
}

TEST(ListRowsText, HeaderAndRowsInTheOrderOnScreenWithCellsOnOneLine) {
  TDbLogMessage a = Message("WS07", "smith"), b = Message("WS08", "jones");
  b.Parameters = "first\r\nsecond\tthird";
  b.TimeStamp = a.TimeStamp + 1;
  TLogMessageList list;
  list.AddColumn(lcUserName, "User", 80);
  list.AddColumn(lcComputerName, "Computer", 80);
  list.AddColumn(lcParameters, "Parameters", 80);
  list.SetColumnOrder({1, 0, 2});  // the user dragged Computer to the front
  list.AddRow(&a);
  list.AddRow(&b);
  // The header follows the on-screen column order, and the rows come out in list order, not in the
  // order given. In a cell, the CR LF pair becomes one space and the tab another.
  EXPECT_EQ(ListRowsTsv(list, {1, 0}),
            "Computer\tUser\tParameters\nWS07\tsmith\t\nWS08\tjones\tfirst second third\n");
  // With no rows given, only the header is written.
  EXPECT_EQ(ListRowsTsv(list, {}), "Computer\tUser\tParameters\n");
}

TEST(MessageDetails, EveryFieldWithItsLinesAndTheIdentifiersBehindTheCells) {
  TDbLogMessage m = Message("WS07", "smith", TDbLogMessage::lrFalse);
  m.Parameters = "File=a.dcm\nSize=12";
  m.ErrorText = "Access denied";
  m.PatID = ExpandPatientID("123");
  m.PatLink = "L-77";
  m.ImgID = "000456";
  m.ImgVNum = 3;
  m.LogID = 99;
  auto value = [](const std::vector<TMessageDetail>& d, const std::string& caption) {
    for (const TMessageDetail& x : d)
      if (x.Caption == caption) return x.Value;
    return std::string("<missing>");
  };
  const std::vector<TMessageDetail> d = MessageDetails(m, false);
  EXPECT_EQ(d.front().Caption, "Time");
  EXPECT_EQ(value(d, "Parameters"), "File=a.dcm\nSize=12");
  EXPECT_EQ(value(d, "Error"), "Access denied");
  EXPECT_EQ(value(d, "Result"), "false");
  // Image shows the version number from ImgVNum.
  EXPECT_EQ(value(d, "Image"), "v3");
  EXPECT_EQ(value(d, "Image ID"), "000456");
  // Without the linked view, Patient shows the ID as given to ExpandPatientID.
  EXPECT_EQ(value(d, "Patient"), "123");
  EXPECT_EQ(value(d, "Patient link"), "L-77");
  EXPECT_EQ(value(d, "Log ID"), "99");
  const std::vector<TMessageDetail> linked = MessageDetails(m, true);
  // In the linked view, Patient shows PatLink, and the expanded ID moves to "Patient ID".
  EXPECT_EQ(value(linked, "Patient"), "L-77");
  EXPECT_EQ(value(linked, "Patient ID"), ExpandPatientID("123"));
}
