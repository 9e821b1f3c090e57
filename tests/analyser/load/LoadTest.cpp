// Loading: the keep rule, progress, cancel, the time range and the maximum count, history and
// follow.

#include <algorithm>
#include <fstream>
#include <thread>

#include "HistoryLogs.h"
#include "WorkspaceFixture.h"
#include "analyser/load/LogAnalyserFollow.h"
#include "core/KrnError.h"
#include "logfiles/OvLogFilesDataSet.h"
#include "support/TestDoubles.h"

TEST_F(Workspace, LoadKeepsMessagesThatSaySomethingAndReportsProgress) {
  WriteMessages("a.log", 300);
  SelectLogFolder(dir / "logs");
  window.status.clear();
  std::vector<bool> cancelDuringWalk;
  window.onEvents = [&] { cancelDuringWalk.push_back(window.cancelEnabled); };
  Load();
  EXPECT_EQ(window.status,
            (std::vector<std::string>{"Loading...", "Connecting to " + (dir / "logs") + "...",
                                      "Loading...", SIndexingLogFiles, "Loaded 100 items",
                                      "Loaded 200 items", "Loaded 300 items", "Loaded 300 items"}));
  EXPECT_EQ(ws->Messages().size(), 200u);
  EXPECT_EQ(ws->List().RowCount(), 200);
  EXPECT_EQ(cancelDuringWalk, (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(window.cancelEnabled);
  EXPECT_TRUE(window.exportEnabled);
  EXPECT_TRUE(window.notes.empty());
  EXPECT_FALSE(ws->LimitReached());
}

TEST_P(WorkspaceModes, ProgressFromTheFirstMomentAndAFolderWithoutLogFilesSaysSo) {
  // More messages than the limit: every one is read before the first row.
  WriteMessages("a.log", 300);
  SelectLogFolder(dir / "logs");
  request.MaxCount = 50;
  window.status.clear();
  Load();
  ASSERT_GE(window.status.size(), 5u);
  EXPECT_EQ(window.status[3], SIndexingLogFiles);
  EXPECT_EQ(window.status[4], Format(SReadingLogFiles, {300}));
  EXPECT_EQ(window.status.back(), "Loaded 50 items");

  // Files of another form are not read: the note names the form that is.
  fs::remove(dir.path() / "logs" / "a.log");
  dir.Write("logs/a.txt", "TS=2020-02-01 10:00:00\tOP=APPSTART\r\n");
  Load();
  EXPECT_EQ(window.status.back(), "Loaded 0 items");
  EXPECT_EQ(window.notes, std::vector<std::string>{Format(SNoLogFiles, {dir / "logs"})});
  EXPECT_NE(window.notes[0].find("*.log"), std::string::npos);
  EXPECT_TRUE(dialogs.empty());
}

TEST_P(WorkspaceModes, TheKeepRulesAlternativesEachKeepAMessage) {
  // Function 0 throughout: a text alone, an error text alone, a function alone, nothing.
  dir.Write("logs/a.log",
            "Log file created: 2020-02-01\r\n"
            "TS=2020-02-01 10:00:00\tOP=Unknown 0\tTX=text only\r\n"
            "TS=2020-02-01 10:00:01\tOP=Unknown 0\tET=error only\r\n"
            "TS=2020-02-01 10:00:02\tOP=APPSTART\r\n"
            "TS=2020-02-01 10:00:03\tOP=Unknown 0\tVS=6.5\r\n");
  SelectLogFolder(dir / "logs");
  Load();
  ASSERT_EQ(ws->Messages().size(), 3u);
  EXPECT_EQ(ws->Messages()[0]->Text, "text only");
  EXPECT_EQ(ws->Messages()[1]->ErrorText, "error only");
  EXPECT_EQ(ws->Messages()[2]->FunctionID, 20);
  EXPECT_EQ(window.status.back(), "Loaded 4 items");
  EXPECT_TRUE(dialogs.empty());
}

TEST_F(Workspace, CancelIsSeenAtTheNextHundredthRecordAndWhatWasReadIsShown) {
  WriteMessages("a.log", 1000, 0);
  SelectLogFolder(dir / "logs");
  int calls = 0;
  window.onEvents = [&] {
    if (++calls == 2) ws->RequestCancel();
  };
  Load();
  EXPECT_EQ(window.status.back(), "Loaded 200 items");
  EXPECT_EQ(window.notes, std::vector<std::string>{SLoadCancelled});
  EXPECT_EQ(ws->Messages().size(), 200u);
  EXPECT_EQ(ws->List().RowCount(), 200);
  EXPECT_TRUE(window.exportEnabled);
  EXPECT_FALSE(window.cancelEnabled);
  // The next load starts afresh.
  window.onEvents = nullptr;
  Load();
  EXPECT_EQ(ws->Messages().size(), 1000u);
  EXPECT_TRUE(window.notes.empty());
}

TEST_F(WorkspaceOnAThread, CancelAnswersAtOnceAndShowsWhatArrived) {
  WriteMessages("a.log", 200000, 0);
  SelectLogFolder(dir / "logs");
  request.MaxCount = 1000000;
  // Cancelled at the first wait once records arrive; the worker reports every hundred records
  // and goes no further before the test has had its turn.
  ws->SetProgressInterval(std::chrono::milliseconds(0));
  TLockStep step;
  window.onWorkerWake = [&] { step.WorkerWaitsForATurn(); };
  window.onEvents = [&] {
    if (ws->Messages().empty()) return step.TestTurn();
    ws->RequestCancel();
    step.Release();
  };
  Load();
  const size_t shown = ws->Messages().size();
  EXPECT_GT(shown, 0u);
  EXPECT_LT(shown, 200000u);
  EXPECT_EQ(window.notes, std::vector<std::string>{SLoadCancelled});
  // Every record read so far was kept: the count is what the list shows.
  EXPECT_EQ(window.status.back(), Format("Loaded %d items", {shown}));
  EXPECT_EQ(ws->List().RowCount(), static_cast<int>(shown));
  EXPECT_TRUE(window.exportEnabled);
  // The connection stays for the next load once the worker has put the cancelled one away (a
  // user's next click comes later than this one; a slow machine may need more than a moment).
  TOvDbConnection* connection = ws->Connection();
  ASSERT_TRUE(ws->WorkerSettled(std::chrono::seconds(30)));
  window.onEvents = nullptr;
  window.onWorkerWake = nullptr;
  Load();
  EXPECT_EQ(ws->Connection(), connection);
  EXPECT_EQ(ws->Messages().size(), 200000u);
}

TEST_P(WorkspaceModes, TimeRangeMaximumCountAndWhatTheLoadSaysAboutThem) {
  WriteMessages("a.log", 300, 0);
  SelectLogFolder(dir / "logs");
  struct Case {
    int max;
    TDateTime from, to;
    size_t messages;
    std::string first;
    std::vector<std::string> notes;
  };
  const TDateTime minute1 = At(2020, 2, 1, 0, 1), minute2 = At(2020, 2, 1, 0, 2);
  const Case cases[] = {
      {10000, 0, 0, 300, "n0", {}},
      // 60 messages in the range: a limit below cuts off the later ones.
      {50, minute1, minute2, 50, "n60", {Format(SLimitReached, {50})}},
      {60, minute1, minute2, 60, "n60", {}},
      {1000, minute1, minute2, 60, "n60", {}},
      {1000, minute1, 0, 240, "n60", {}},
      {0, 0, 0, 0, "", {Format(SLimitReached, {0})}},
      {10, minute2, minute1, 0, "", {SFromNotBeforeTo}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Format("%d %s - %s", {c.max, DateTimeToStr(c.from), DateTimeToStr(c.to)}));
    request.MaxCount = c.max;
    request.From = c.from;
    request.To = c.to;
    Load();
    ASSERT_EQ(ws->Messages().size(), c.messages);
    if (!c.first.empty()) {
      EXPECT_EQ(ws->Messages().front()->Text, c.first);
    }
    EXPECT_EQ(window.notes, c.notes);
    EXPECT_EQ(ws->LimitReached(), c.notes.size() == 1 && c.notes[0].rfind("Limit", 0) == 0);
    EXPECT_EQ(window.status.back(), Format("Loaded %d items", {c.messages}));
  }
}

TEST_F(WorkspaceOnAThread, ReportsOfTheWorkerReachTheApplicationOnTheCallingThread) {
  TApplicationBaseCore core(lang.get(), false);
  auto log = KrnNewIntf<IApplicationLog, TThreadRecordingLog>();
  core.ApplicationLog = log;
  SetApplicationCore(&core);
  WriteMessages("a.log", 10, 0);
  SelectLogFolder(dir / "logs");
  Load();
  SetApplicationCore(nullptr);
  auto* recorded = dynamic_cast<TThreadRecordingLog*>(log.get());
  ASSERT_NE(recorded, nullptr);
  // The log-files kind's diagnostic line, written when it scans the folder on the worker.
  EXPECT_NE(std::find(recorded->lines.begin(), recorded->lines.end(), "Scanning log files"),
            recorded->lines.end());
  for (std::thread::id id : recorded->threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(Workspace, HistoryOfAPatientOrAnImageWhateverTheTimeRangeInTimeOrder) {
  WriteHistoryLogs(dir);
  SelectLogFolder(dir / "logs");
  ws->Settings().VisibleColumns = kDefaultVisibleColumns;
  ws->ApplyColumns();
  ws->List().HeaderClick(0, TMouseButton::mbLeft);  // sorted by Action
  // Edits that select nearly nothing of it.
  request.From = At(2020, 2, 5);
  request.MaxCount = 1;
  Load();
  ASSERT_EQ(ws->Messages().size(), 1u);
  const TDbLogMessage picked = *ws->Messages().front();  // the patient deleted in clinic 2
  auto users = [&] {
    std::string r;
    for (const TDbLogMessage* m : ws->List().Rows())
      r += m->UserName.str() + " " + FormatDateTime("dd", m->TimeStamp) + ",";
    return r;
  };
  TDbLogMessage image;
  image.ClinicID = 1;
  image.PatID = ExpandPatientID("4711");
  image.ImgID = ExpandImageID("901");
  ws->LoadHistory(TLogHistorySubject::PatientOf(image));
  EXPECT_EQ(users(), "anna 01,bert 02,anna 03,bert 06,");
  const TLogMessageList& list = ws->List();
  ASSERT_NE(list.SortColumn(), TLogMessageList::NoColumn);
  EXPECT_EQ(list.ColumnTag(list.SortColumn()), lcTimeStamp);
  // The image moved to patient 12 too.
  ws->LoadHistory(TLogHistorySubject::ImageOf(image));
  EXPECT_EQ(users(), "anna 03,bert 04,bert 06,");
  ws->LoadHistory(TLogHistorySubject::PatientOf(picked));
  EXPECT_EQ(users(), "anna 05,");
  // Without a Time column the rows still come in time order.
  ws->Settings().SetColumnVisible(lcTimeStamp, false);
  ws->ApplyColumns();
  ws->LoadHistory(TLogHistorySubject::ImageOf(image));
  EXPECT_EQ(users(), "anna 03,bert 04,bert 06,");
  EXPECT_EQ(list.SortColumn(), TLogMessageList::NoColumn);
  // The next load selects by the edits again.
  Load();
  EXPECT_EQ(ws->Messages().size(), 1u);
  TDbLogMessage none;
  EXPECT_EQ(ErrorOf([&] { ws->LoadHistory(TLogHistorySubject::PatientOf(none)); }),
            "The message names no patient");
  none.ImgID = "0";
  EXPECT_EQ(ErrorOf([&] { ws->LoadHistory(TLogHistorySubject::ImageOf(none)); }),
            "The message names no image");
}

TEST_F(Workspace, FollowAddsWhatIsAppendedAsTheLoadWould) {
  const std::string name = "logs/[WS07] 2020-02.log";
  auto line = [](int minute, const char* user, const char* text) {
    return "TS=2020-02-01 09:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) +
           ":00\tCN=WS07\tUN=" + user + "\tOP=APPSTART\tTX=" + text + "\r\n";
  };
  dir.Write(name,
            "Log file created: 2020-02-01\r\n" + line(10, "anna", "a") + line(20, "carl", "b"));
  auto append = [&](const std::string& text) {
    std::ofstream(dir / name, std::ios::binary | std::ios::app) << text;
  };
  SelectLogFolder(dir / "logs");
  ws->Settings().VisibleColumns = kDefaultVisibleColumns;
  ws->ApplyColumns();
  request.MaxCount = 4;
  TLogAnalyserFollow follow(*ws);
  follow.Start(request);
  // Appended between the start of following and the load: the load reads it, the first
  // poll leaves it out. Equal lines appended later count as often as they come.
  append(line(30, "anna", "c"));
  Load();
  ws->List().HeaderClick(ws->List().AddColumn(lcUserName, "User", 70), TMouseButton::mbLeft);
  append(line(5, "bert", "d") + line(30, "anna", "c") + "TS=2020-02-01 09:40:00\tVS=6.5\r\n");
  std::vector<TDbLogMessage*> added = follow.Poll();
  ASSERT_EQ(added.size(), 1u);  // "d" is the oldest of five, over the limit of four
  EXPECT_EQ(added[0]->Text, "c");
  auto texts = [&] {
    std::string r;
    for (const TDbLogMessage* m : ws->List().Rows()) r += m->Text.str();
    return r;
  };
  EXPECT_EQ(ws->Messages().size(), 4u);
  EXPECT_EQ(texts(), "accb");  // by user, then time
  // The text filter holds for the rows added; Messages keep them all, the newest four.
  ws->SetFilterText("carl");
  ws->ApplyTextFilter();
  append(line(50, "anna", "e") + line(55, "carl", "f"));
  added = follow.Poll();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0]->Text, "f");
  EXPECT_EQ(texts(), "f");
  EXPECT_EQ(ws->Messages().size(), 4u);
  EXPECT_TRUE(follow.Poll().empty());
  // A follower outlives no connection.
  ws->DatabaseSelectionChanged();
  EXPECT_EQ(ErrorOf([&] { follow.Poll(); }), "Follow stopped: the log files folder was closed");
  EXPECT_FALSE(follow.Active());
}
