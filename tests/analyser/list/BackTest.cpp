// Back: the list a load replaced comes back as it was left, its records never freed while
// kept; the stack is bounded and forgets another source's lists; the line that names a list.

#include "HistoryLogs.h"
#include "WorkspaceFixture.h"
#include "analyser/load/LoadCaption.h"

namespace {

// Subject of the history load; its image kind and ID "901" are what the expected caption names.
TLogHistorySubject Image901() {
  TLogHistorySubject s;
  s.Kind = TLogHistorySubject::TKind::Image;
  s.ImageID = "901";
  return s;
}

}  // namespace

// Leaves a list narrowed, sorted and with a selection, replaces it by a history load, then checks
// that Back brings back each part of that state and the window's texts.
TEST_F(Workspace, BackReturnsToTheReplacedListAsItWasLeft) {
  WriteHistoryLogs(dir);
  SelectLogFolder(dir / "logs");
  ws->ApplyColumns();
  request.From = At(2020, 2, 2);
  request.Filter = "WS0";
  Load();
  ASSERT_EQ(ws->Messages().size(), 5u);
  EXPECT_EQ(window.caption, "Messages of 2020-02-02 to now");
  EXPECT_FALSE(window.canGoBack);
  // Left narrowed, sorted by user descending, a message selected.
  ws->AddValueFilter({lcComputerName, "WS08", false});
  ws->SetTimeSpan(TTimeSpan{At(2020, 2, 2), At(2020, 2, 6)});
  ws->List().SetSort(ws->List().ColumnWithTag(lcUserName), TSortDirection::sdDescending);
  ASSERT_EQ(ws->List().RowCount(), 2);
  TDbLogMessage* selected = ws->List().Row(1);
  // Back must later return exactly this pointer, the message selected when the list was left.
  ws->SelectedMessage = [&] { return selected; };
  // Row pointers in their order before the history load, for comparison after Back.
  const std::vector<TDbLogMessage*> rows = ws->List().Rows();
  // Copied now so the check after Back can tell the selected record's content is intact.
  const TSharedText selectedUser = selected->UserName;
  const int loads = ws->LoadsStarted();

  ws->LoadHistory(Image901());
  EXPECT_EQ(window.caption, "History of image 901: 3 messages");
  EXPECT_TRUE(window.canGoBack);
  // The history load drops the text filter and the time span, so seeing them again after Back
  // shows they were restored.
  EXPECT_EQ(ws->FilterText(), "");
  EXPECT_FALSE(ws->TimeSpan());

  EXPECT_EQ(ws->Back(), selected);
  // The same records, still whole: they were kept, not read again.
  EXPECT_EQ(ws->List().Rows(), rows);
  EXPECT_EQ(selected->UserName, selectedUser);
  EXPECT_EQ(ws->Messages().size(), 5u);
  EXPECT_EQ(ws->FilterText(), "WS0");
  EXPECT_EQ(window.shownFilter, "WS0");
  ASSERT_EQ(ws->ValueFilters().Items().size(), 1u);
  EXPECT_EQ(ws->ValueFilters().Items()[0].Value, "WS08");
  EXPECT_EQ(ws->TimeSpan(), (TTimeSpan{At(2020, 2, 2), At(2020, 2, 6)}));
  EXPECT_EQ(ws->List().SortColumn(), ws->List().ColumnWithTag(lcUserName));
  EXPECT_EQ(ws->List().SortDirection(), TSortDirection::sdDescending);
  EXPECT_EQ(ws->LastRequest().From, At(2020, 2, 2));
  EXPECT_FALSE(ws->LastRequest().History);
  EXPECT_EQ(window.status.back(), "Loaded 5 items");
  EXPECT_EQ(window.shown, "2 of 5 shown");
  EXPECT_EQ(window.caption, "Messages of 2020-02-02 to now");
  // Only one list was kept, so nothing is left to go back to.
  EXPECT_FALSE(window.canGoBack);
  EXPECT_TRUE(window.exportEnabled);
  // A follow of the history tells that another list replaced it.
  EXPECT_GT(ws->LoadsStarted(), loads + 1);
  EXPECT_EQ(ws->Back(), nullptr);
}

TEST_F(Workspace, BackKeepsTheLastFiveListsAndForgetsThemWithTheSource) {
  WriteMessages("a.log", 30, 0);
  SelectLogFolder(dir / "logs");
  for (int day = 1; day <= 7; ++day) {
    // Each load starts one second later, (day - 1) / 86400.0 days: day 1 at +0 s, day 7 at +6 s.
    request.From = At(2020, 2, 1) + (day - 1) / 86400.0;
    Load();
  }
  std::vector<TDateTime> froms;
  while (ws->CanGoBack()) {
    ws->Back();
    froms.push_back(ws->LastRequest().From);
  }
  // Seven loads keep at most five replaced lists, so the first load's list is gone and going back
  // passes loads 6 down to 2, +5 s first and +1 s last.
  ASSERT_EQ(froms.size(), 5u);
  EXPECT_EQ(froms.front(), At(2020, 2, 1) + 5 / 86400.0);
  EXPECT_EQ(froms.back(), At(2020, 2, 1) + 1 / 86400.0);
  EXPECT_EQ(ws->Messages().size(), 29u);

  Load();
  EXPECT_TRUE(window.canGoBack);
  // Choosing another database forgets the kept lists and clears the caption.
  ws->DatabaseSelectionChanged();
  EXPECT_FALSE(ws->CanGoBack());
  EXPECT_FALSE(window.canGoBack);
  EXPECT_EQ(window.caption, "");
  // The first load of the new source has nothing to go back to.
  SelectLogFolder(dir / "logs");
  Load();
  EXPECT_FALSE(window.canGoBack);
}

TEST(KeptLists, TheOldestListsGoBeyondTheMessageBoundButTheNewestStays) {
  TKeptLists kept(5, 10);
  auto list = [](size_t n) {
    TKeptList l;
    for (size_t i = 0; i < n; ++i) l.Messages.push_back(std::make_unique<TDbLogMessage>());
    l.Caption = std::to_string(n);
    return l;
  };
  EXPECT_TRUE(kept.Push(list(4)).empty());
  EXPECT_TRUE(kept.Push(list(6)).empty());
  // With 10 messages allowed, lists of 4 and 6 make exactly 10 and stay; adding 3 makes 13, so the
  // oldest batch, of 4, is handed back, leaving 9.
  const std::vector<TMessageBatch> dropped = kept.Push(list(3));
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].size(), 4u);
  // 12 makes 21: dropping 6, then 3, still leaves 12 above the bound, but the newest list stays,
  // so two batches go and one list is left.
  EXPECT_EQ(kept.Push(list(12)).size(), 2u);
  ASSERT_EQ(kept.Size(), 1u);
  EXPECT_EQ(kept.Pop().Caption, "12");
}

TEST(LoadCaption, NamesWhatTheListShows) {
  // ISO settings fix the date and time format the captions are checked against.
  SetRegionalSettings(TFormatSettings::Iso());
  TLoadRequest history;
  history.History = TLogHistorySubject{};
  history.History->ClinicID = 1;
  history.History->PatientID = "4541";
  TLoadRequest around;
  around.Around = TLoadRequest::TAround{At(2026, 11, 11, 20, 18), 5};
  TLoadRequest range;
  range.From = At(2026, 11, 1);
  range.To = At(2026, 11, 5, 12, 0, 30);
  TLoadRequest upTo;
  upTo.To = At(2026, 11, 5);
  // A count of -1 leaves the count out of the caption, and 1 takes the singular.
  const struct {
    const TLoadRequest& request;
    int count;
    const char* caption;
  } cases[] = {
      {history, 7, "History of patient 1:4541: 7 messages"},
      {history, 1, "History of patient 1:4541: 1 message"},
      {history, -1, "History of patient 1:4541"},
      {around, 9, "Messages around 2026-11-11 20:18, 5 minutes either side"},
      {range, 9, "Messages of 2026-11-01 to 2026-11-05 12:00:30"},
      {upTo, 9, "Messages up to 2026-11-05"},
      {TLoadRequest{}, 9, "All messages"},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadCaption(c.request, c.count), c.caption);
}
