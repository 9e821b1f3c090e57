// What the list shows: the text filter, the timeline's span and the value filters.

#include <optional>

#include "WorkspaceFixture.h"

TEST_F(Workspace, TextFilterWaitsForTheTimerAndLooksAtSixFields) {
  WriteMessages("a.log", 30, 0);
  SelectLogFolder(dir / "logs");
  Load();
  ASSERT_EQ(ws->List().RowCount(), 30);
  EXPECT_EQ(window.shown, "");
  ws->SetFilterText("SMITH");
  EXPECT_EQ(timer.interval, 1500);
  EXPECT_TRUE(timer.Active());
  EXPECT_EQ(ws->List().RowCount(), 30);  // nothing until the timer fires
  ws->SetFilterText("smith");
  EXPECT_EQ(timer.started, 2);  // restarted by every change
  timer.Fire();
  EXPECT_FALSE(timer.Active());
  EXPECT_EQ(ws->List().RowCount(), 15);
  EXPECT_EQ(window.shown, "15 of 30 shown");
  ws->SetFilterText("1017");  // a process number
  timer.Fire();
  EXPECT_EQ(ws->List().RowCount(), 1);
  ws->SetFilterText("n17");  // only in the text: not a filter field
  timer.Fire();
  EXPECT_EQ(ws->List().RowCount(), 0);
  EXPECT_EQ(window.shown, "0 of 30 shown");
  ws->SetFilterText("");
  timer.Fire();
  EXPECT_EQ(window.shown, "");
}

TEST_F(Workspace, ATimeSpanNarrowsWithTheTextFilterAndALoadRemovesIt) {
  WriteMessages("a.log", 60, 0);  // a second apart from 2020-02-01 00:00:00, users alternate
  SelectLogFolder(dir / "logs");
  Load();
  ASSERT_EQ(ws->List().RowCount(), 60);
  const TDateTime from = At(2020, 2, 1, 0, 0, 10), to = At(2020, 2, 1, 0, 0, 20);
  ws->SetTimeSpan(TTimeSpan{from, to});
  // From inclusive, To exclusive, as a load's range.
  ASSERT_EQ(ws->List().RowCount(), 10);
  for (const TDbLogMessage* m : ws->List().Rows())
    EXPECT_TRUE(m->TimeStamp >= from && m->TimeStamp < to);
  EXPECT_EQ(window.shown, "10 of 60 shown");
  ws->SetFilterText("smith");
  ws->ApplyTextFilter();
  EXPECT_EQ(ws->List().RowCount(), 5);
  EXPECT_EQ(window.shown, "5 of 60 shown");
  // Messages followed in join the view only inside the span.
  std::vector<std::unique_ptr<TDbLogMessage>> added;
  for (TDateTime t : {At(2020, 2, 1, 0, 0, 15), At(2020, 2, 1, 0, 5, 0)}) {
    added.push_back(std::make_unique<TDbLogMessage>());
    added.back()->TimeStamp = t;
    added.back()->UserName = "Smith";
    added.back()->Text = "followed";
  }
  EXPECT_EQ(ws->AppendMessages(std::move(added)).size(), 1u);
  EXPECT_EQ(window.shown, "6 of 62 shown");
  ws->SetFilterText("");
  ws->SetTimeSpan(std::nullopt);
  EXPECT_EQ(ws->List().RowCount(), 62);
  EXPECT_EQ(window.shown, "");
  ws->SetTimeSpan(TTimeSpan{from, to});
  Load();
  EXPECT_FALSE(ws->TimeSpan());
  EXPECT_EQ(ws->List().RowCount(), 60);
}

TEST_F(Workspace, ValueFiltersNarrowWithTheTextFilterAndStayAcrossALoad) {
  WriteMessages("a.log", 30, 0);  // users alternate jones/Smith, every process number differs
  SelectLogFolder(dir / "logs");
  Load();
  ASSERT_EQ(ws->List().RowCount(), 30);
  ws->AddValueFilter({lcUserName, "Smith", false});
  EXPECT_EQ(ws->List().RowCount(), 15);
  EXPECT_EQ(window.shown, "15 of 30 shown");
  ws->SetFilterText("101");  // processes 1010..1019, five of them Smith's
  timer.Fire();
  EXPECT_EQ(ws->List().RowCount(), 5);
  ws->AddValueFilter({lcProcID, "1011", true});
  EXPECT_EQ(ws->List().RowCount(), 4);
  // A load empties the text filter; the chips stay.
  Load();
  EXPECT_EQ(ws->List().RowCount(), 14);
  EXPECT_EQ(window.shown, "14 of 30 shown");
  ws->RemoveValueFilter(0);
  ws->RemoveValueFilter(0);
  EXPECT_EQ(ws->List().RowCount(), 30);
  EXPECT_EQ(window.shown, "");
}
