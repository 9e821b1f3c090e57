/*
 * Checks TLogListSearch on a fixture list of six messages under four columns. Find sets the text,
 * searches the cells of the list's visible columns ignoring case, and keeps the indexes of the
 * rows that hit. Next, Previous, HitNumber and CellHit then work on those stored hits, so they
 * must follow a Find.
 */
#include "analyser/investigate/LogListSearch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class LogListSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    list.AddColumn(lcFunctionID, "Action", 80);
    list.AddColumn(lcUserName, "User", 80);
    list.AddColumn(lcText, "Text", 80);
    list.AddColumn(lcProcID, "Process", 80);
    const char* users[] = {"smith", "jones", "M\xC3\xBCller", "SMITHERS", "baker", "jones"};
    for (int i = 0; i < 6; ++i) {
      auto m = std::make_unique<TDbLogMessage>();
      m->UserName = users[i];
      m->Text = i == 4 ? "deleted by smith" : "opened";
      // Every row holds the text in a field no column shows, so any hit must come from a visible
      // cell.
      m->Parameters = "smith";  // no column shows it
      m->ProcID = 1000u + static_cast<uint32_t>(i);
      m->FunctionID = i == 5 ? 23 : 0;
      list.AddRow(m.get());
      // The list keeps raw pointers; records owns the messages for the fixture's lifetime.
      records.push_back(std::move(m));
    }
  }
  std::vector<int> Find(const std::string& text) {
    search.SetText(text);
    search.Find(list);
    return search.Hits();
  }

  TLogMessageList list;
  std::vector<std::unique_ptr<TDbLogMessage>> records;
  TLogListSearch search;
};

}  // namespace

TEST_F(LogListSearch, FindsTheRowsWithAVisibleCellThatHoldsTheTextIgnoringCase) {
  // Row 0 and row 3 (SMITHERS) hit on User, row 4 on Text.
  EXPECT_EQ(Find("Smith"), (std::vector<int>{0, 3, 4}));  // user, user, text
  EXPECT_EQ(Find("m\xC3\x9CLLER"), (std::vector<int>{2}));
  // Number cells are searched through their shown text.
  EXPECT_EQ(Find("1003"), (std::vector<int>{3}));               // a number cell
  EXPECT_EQ(Find(LogFunctionText(23)), (std::vector<int>{5}));  // the Action's text
  EXPECT_EQ(Find("nobody"), (std::vector<int>{}));
  // An empty text finds nothing.
  EXPECT_EQ(Find(""), (std::vector<int>{}));
  list.ClearColumns();
  list.AddColumn(lcUserName, "User", 80);
  // With the Text column gone, row 4 no longer hits.
  EXPECT_EQ(Find("smith"), (std::vector<int>{0, 3}));  // the Text column went
}

TEST_F(LogListSearch, NextAndPreviousGoRoundAndCountTheHits) {
  Find("smith");  // rows 0, 3, 4
  // Next(-1) gives the first hit; from a row that is no hit, Next gives the hit after it; from the
  // last hit it wraps to the first.
  EXPECT_EQ(search.Next(-1), 0);
  EXPECT_EQ(search.Next(0), 3);
  EXPECT_EQ(search.Next(1), 3);
  EXPECT_EQ(search.Next(4), 0);
  // Previous wraps the same way in the other direction.
  EXPECT_EQ(search.Previous(-1), 4);
  EXPECT_EQ(search.Previous(3), 0);
  EXPECT_EQ(search.Previous(0), 4);
  EXPECT_EQ(search.Previous(5), 4);
  // HitNumber is the 1-based place of a hit row among the hits, and 0 for a row that is no hit.
  EXPECT_EQ(search.HitNumber(3), 2);
  EXPECT_EQ(search.HitNumber(1), 0);
  // Row 4's column 2 is Text, which holds the hit.
  EXPECT_TRUE(search.CellHit(list, 4, 2));
  EXPECT_FALSE(search.CellHit(list, 4, 1));
  EXPECT_FALSE(search.CellHit(list, 9, 1));
  Find("nobody");
  EXPECT_EQ(search.Next(0), -1);
  EXPECT_EQ(search.Previous(0), -1);
}
