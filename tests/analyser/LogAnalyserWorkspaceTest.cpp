#include "analyser/LogAnalyserWorkspace.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "HistoryLogs.h"
#include "analyser/OvDatabaseKinds.h"
#include "analyser/load/LogAnalyserFollow.h"
#include "core/KrnApp.h"
#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "logfiles/OvLogFilesConnection.h"
#include "settings/KrnClasses.h"
#include "support/RunInChild.h"
#include "support/SilentListener.h"
#include "support/TempDir.h"
#include "support/TestDoubles.h"

namespace fs = std::filesystem;

namespace {

class TFakeWindow : public ILogAnalyserWindow {
 public:
  std::vector<std::string> status;
  std::vector<std::string> notes;
  std::string shown;
  bool cancelEnabled = false, exportEnabled = false;
  std::string from, to, max = "10000", filter;
  std::function<void()> onEvents;
  std::function<void()> onFilterChanged;
  std::string exportRoot;
  bool cancelExport = false;
  std::string offeredStart = "(none)";
  std::vector<std::string> shownFolders;
  std::vector<bool> cancelStates;

  void SetStatusText(const std::string& t) override { status.push_back(t); }
  void SetLoadNotes(const std::vector<std::string>& n) override { notes = n; }
  void SetShownText(const std::string& t) override { shown = t; }
  void SetCancelEnabled(bool on) override {
    cancelEnabled = on;
    cancelStates.push_back(on);
  }
  void SetExportEnabled(bool on) override { exportEnabled = on; }
  void ProcessPendingEvents() override {
    if (onEvents) onEvents();
  }
  // The test's events come at every wait for the worker.
  void WaitForEvents() override {
    wake.Wait();
    ProcessPendingEvents();
  }
  void Wake() override {
    wake.Wake();
    if (onWorkerWake && std::this_thread::get_id() != testThread) onWorkerWake();
  }
  std::string FromText() override { return from; }
  std::string ToText() override { return to; }
  std::string MaxCountText() override { return max; }
  std::string FilterText() override { return filter; }
  void SetFilterText(const std::string& t) override {
    bool changed = t != filter;
    filter = t;
    if (changed && onFilterChanged) onFilterChanged();
  }
  bool ChooseExportRoot(const std::string& start, std::string& root) override {
    offeredStart = start;
    root = exportRoot;
    return !cancelExport;
  }
  void ShowFolder(const std::string& folder) override { shownFolders.push_back(folder); }
  TWakeSignal wake;
  // Called on the worker's thread whenever it has news.
  std::function<void()> onWorkerWake;
  const std::thread::id testThread = std::this_thread::get_id();
};

// Keeps a worker in step with the test's thread: at each of its news the worker waits until
// the test's thread has had a turn since the last one, so that a fast walk cannot end before
// the test has looked at what arrived. Bounded by a moment: the worker's news is sent under
// the job's lock, which the test's thread may be waiting for then (a worker that goes on after
// a moment has still gone only a hundred records further).
class TLockStep {
 public:
  void TestTurn() {
    std::lock_guard lock(m_);
    ++turns_;
    cv_.notify_one();
  }
  // The worker goes its own pace from now on.
  void Release() {
    std::lock_guard lock(m_);
    released_ = true;
    cv_.notify_one();
  }
  void WorkerWaitsForATurn() {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, std::chrono::milliseconds(50),
                 [this] { return released_ || turns_ > seen_; });
    seen_ = turns_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int turns_ = 0, seen_ = 0;
  bool released_ = false;
};

class TFakeTimer : public ITimer {
 public:
  int started = 0, interval = 0;
  bool active = false;
  void Start(int ms) override {
    ++started;
    interval = ms;
    active = true;
  }
  void Stop() override { active = false; }
  bool Active() const override { return active; }
  void Fire() {
    if (active && OnTimer) OnTimer();
  }
};

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, 0);
}

class WorkspaceBase {
 public:
  virtual ~WorkspaceBase() = default;

 protected:
  // Where the connection lives.
  virtual TDbWorker::TMode Mode() const { return TDbWorker::TMode::Inline; }

  void Start() {
    SetRegionalSettings(TFormatSettings::Iso());
    SetMessageDialogHook(
        [this](const std::string& t, TMsgDlgType, uint32_t, int) { dialogs.push_back(t); });
    registry.AddDependency("TKrnLangIntf", lang.get(), false);
    logFiles = RegisterDatabaseKinds(registry);
    fs::create_directories(dir.path() / "cfg");
    fs::create_directories(dir.path() / "logs");
    files = TAnalyserFiles::InFolder(dir / "cfg", "LogAnalyser");
    ws = std::make_unique<TLogAnalyserWorkspace>(window, timer, files, logFiles, Mode());
    window.onFilterChanged = [this] { ws->TextFilterChanged(); };
    ws->Selector().SetFactoryList(&registry);
  }
  void Stop() {
    ws.reset();
    // Workers left behind end within the kinds' timeouts.
    EXPECT_TRUE(TDbWorker::WaitForAllThreads(std::chrono::seconds(20)));
    SetMessageDialogHook(nullptr);
  }

  // Selects the log-files kind on the logs folder, as a user would in the selector.
  void SelectLogFolder(const std::string& folder) {
    ws->Selector().SetFactory(logFiles);
    ws->Selector().Storage().WriteString("LogFiles", "LogFilesRoot", folder);
    ws->Selector().SettingsEdited();
  }
  // A logs folder file with n messages; every third has no function, text or error.
  void WriteMessages(const std::string& name, int n, int everyEmpty = 3) {
    std::string content = "Log file created: 2020-02-01\r\n";
    for (int i = 0; i < n; ++i) {
      TDateTime t = At(2020, 2, 1) + i / 86400.0;
      std::string ts = FormatDateTime("yyyy-mm-dd hh:nn:ss", t);
      if (everyEmpty && i % everyEmpty == 2)
        content += "TS=" + ts + "\tVS=6.5\r\n";
      else
        content += "TS=" + ts + "\tCN=WS07\tUN=" + (i % 2 ? "Smith" : "jones") +
                   "\tPI=" + std::to_string(1000 + i) + "\tOP=APPSTART\tTX=n" + std::to_string(i) +
                   "\r\n";
    }
    dir.Write("logs/" + name, content);
  }

  std::unique_ptr<TFakeLang> lang = std::make_unique<TFakeLang>();
  TSettingsObjectFactoryList registry{"Orvanta Database"};
  TSettingsObjectFactory* logFiles = nullptr;
  TempDir dir;
  TAnalyserFiles files;
  TFakeWindow window;
  TFakeTimer timer;
  std::unique_ptr<TLogAnalyserWorkspace> ws;
  std::vector<std::string> dialogs;
};

class Workspace : public WorkspaceBase, public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override { Stop(); }
};

// Remembers the thread every entry came from.
class TThreadRecordingLog : public TRecordingLog {
 public:
  int32_t AddLogEntry(const std::string& text, int32_t kind, int32_t category,
                      int32_t level) override {
    threads.push_back(std::this_thread::get_id());
    return TRecordingLog::AddLogEntry(text, kind, category, level);
  }
  std::vector<std::thread::id> threads;
};

class WorkspaceOnAThread : public WorkspaceBase, public ::testing::Test {
 protected:
  TDbWorker::TMode Mode() const override { return TDbWorker::TMode::Thread; }
  void SetUp() override { Start(); }
  void TearDown() override { Stop(); }
};

// What holds whether the connection lives on the calling thread or on a worker thread.
class WorkspaceModes : public WorkspaceBase, public ::testing::TestWithParam<TDbWorker::TMode> {
 protected:
  TDbWorker::TMode Mode() const override { return GetParam(); }
  void SetUp() override { Start(); }
  void TearDown() override { Stop(); }
};

INSTANTIATE_TEST_SUITE_P(Worker, WorkspaceModes,
                         ::testing::Values(TDbWorker::TMode::Inline, TDbWorker::TMode::Thread),
                         [](const ::testing::TestParamInfo<TDbWorker::TMode>& p) {
                           return p.param == TDbWorker::TMode::Inline ? "Inline" : "Thread";
                         });

}  // namespace

TEST_F(Workspace, LoadKeepsMessagesThatSaySomethingAndReportsProgress) {
  WriteMessages("a.log", 300);
  SelectLogFolder(dir / "logs");
  window.status.clear();
  std::vector<bool> cancelDuringWalk;
  window.onEvents = [&] { cancelDuringWalk.push_back(window.cancelEnabled); };
  ws->Load();
  EXPECT_EQ(window.status,
            (std::vector<std::string>{"Loading...", "Connecting to " + (dir / "logs") + "...",
                                      "Loading...", "Loaded 100 items", "Loaded 200 items",
                                      "Loaded 300 items", "Loaded 300 items"}));
  EXPECT_EQ(ws->Messages().size(), 200u);
  EXPECT_EQ(ws->List().RowCount(), 200);
  EXPECT_EQ(cancelDuringWalk, (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(window.cancelEnabled);
  EXPECT_TRUE(window.exportEnabled);
  EXPECT_TRUE(window.notes.empty());
  EXPECT_FALSE(ws->LimitReached());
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
  ws->Load();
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
  ws->Load();
  EXPECT_EQ(window.status.back(), "Loaded 200 items");
  EXPECT_EQ(window.notes, std::vector<std::string>{SLoadCancelled});
  EXPECT_EQ(ws->Messages().size(), 200u);
  EXPECT_EQ(ws->List().RowCount(), 200);
  EXPECT_TRUE(window.exportEnabled);
  EXPECT_FALSE(window.cancelEnabled);
  // The next load starts afresh.
  window.onEvents = nullptr;
  ws->Load();
  EXPECT_EQ(ws->Messages().size(), 1000u);
  EXPECT_TRUE(window.notes.empty());
}

TEST_F(WorkspaceOnAThread, CancelAnswersAtOnceAndShowsWhatArrived) {
  WriteMessages("a.log", 200000, 0);
  SelectLogFolder(dir / "logs");
  window.max = "1000000";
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
  ws->Load();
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
  ws->Load();
  EXPECT_EQ(ws->Connection(), connection);
  EXPECT_EQ(ws->Messages().size(), 200000u);
}

TEST_P(WorkspaceModes, TimeRangeMaximumCountAndWhatTheLoadSaysAboutThem) {
  WriteMessages("a.log", 300, 0);
  SelectLogFolder(dir / "logs");
  struct Case {
    std::string max, from, to;
    size_t messages;
    std::string first;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      // Unreadable texts load everything, and say so.
      {"abc", "not a date", "", 300, "n0", {SFromNotUnderstood}},
      {"10000", "", "01/12/2026", 300, "n0", {SToNotUnderstood}},
      // 60 messages in the range: a limit below cuts off the later ones.
      {"50",
       "2020-02-01 00:01:00",
       "2020-02-01 00:02:00",
       50,
       "n60",
       {Format(SLimitReached, {50})}},
      {"60", "2020-02-01 00:01:00", "2020-02-01 00:02:00", 60, "n60", {}},
      {"1000", "2020-02-01 00:01:00", "2020-02-01 00:02:00", 60, "n60", {}},
      {"0", "", "", 0, "", {Format(SLimitReached, {0})}},
      {"10", "2020-02-01 00:02:00", "2020-02-01 00:01:00", 0, "", {SFromNotBeforeTo}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max + " " + c.from + " - " + c.to);
    window.max = c.max;
    window.from = c.from;
    window.to = c.to;
    ws->Load();
    ASSERT_EQ(ws->Messages().size(), c.messages);
    if (!c.first.empty()) {
      EXPECT_EQ(ws->Messages().front()->Text, c.first);
    }
    EXPECT_EQ(window.notes, c.notes);
    EXPECT_EQ(ws->LimitReached(), c.notes.size() == 1 && c.notes[0].rfind("Limit", 0) == 0);
    EXPECT_EQ(window.status.back(), Format("Loaded %d items", {c.messages}));
  }
  EXPECT_EQ(TLogAnalyserWorkspace::ParseDateTimeText(""), 0);
  EXPECT_EQ(TLogAnalyserWorkspace::ParseDateTimeText("31-31-2020"), 0);
  EXPECT_TRUE(TLogAnalyserWorkspace::DateTimeTextUnderstood(""));
  EXPECT_TRUE(TLogAnalyserWorkspace::DateTimeTextUnderstood("2020-02-01 10:00"));
  EXPECT_FALSE(TLogAnalyserWorkspace::DateTimeTextUnderstood("yesterday"));
  EXPECT_EQ(TLogAnalyserWorkspace::DateTimeFormHint(), "yyyy-mm-dd hh:mm");
}

TEST_F(Workspace, ANegativeMaximumCountFailsBeforeAnythingIsConnected) {
  SelectLogFolder(dir / "missing");  // connecting would fail differently
  window.max = "-1";
  EXPECT_EQ(ErrorOf([&] { ws->Load(); }), "Max messages must not be negative: -1");
  EXPECT_EQ(ws->Connection(), nullptr);
  EXPECT_EQ(window.status.back(), "Max messages must not be negative: -1");
  EXPECT_FALSE(window.cancelEnabled);
  window.max = "0";
  EXPECT_EQ(ws->MaxCount(), 0);
}

TEST_F(Workspace, TextFilterWaitsForTheTimerAndLooksAtSixFields) {
  WriteMessages("a.log", 30, 0);
  SelectLogFolder(dir / "logs");
  ws->Load();
  ASSERT_EQ(ws->List().RowCount(), 30);
  EXPECT_EQ(window.shown, "");
  window.SetFilterText("SMITH");
  EXPECT_EQ(timer.interval, 1500);
  EXPECT_TRUE(timer.Active());
  EXPECT_EQ(ws->List().RowCount(), 30);  // nothing until the timer fires
  window.SetFilterText("smith");
  EXPECT_EQ(timer.started, 2);  // restarted by every change
  timer.Fire();
  EXPECT_FALSE(timer.Active());
  EXPECT_EQ(ws->List().RowCount(), 15);
  EXPECT_EQ(window.shown, "15 of 30 shown");
  window.SetFilterText("1017");  // a process number
  timer.Fire();
  EXPECT_EQ(ws->List().RowCount(), 1);
  window.SetFilterText("n17");  // only in the text: not a filter field
  timer.Fire();
  EXPECT_EQ(ws->List().RowCount(), 0);
  EXPECT_EQ(window.shown, "0 of 30 shown");
  window.SetFilterText("");
  timer.Fire();
  EXPECT_EQ(window.shown, "");
}

TEST_P(WorkspaceModes, ConnectReusesTheOpenConnectionAndDropsItOnASelectionChange) {
  WriteMessages("a.log", 10, 0);
  SelectLogFolder(dir / "logs");
  window.max = "5";
  ws->Load();
  TOvDbConnection* first = ws->Connection();
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(ws->Selector().Modified());
  ws->Load();
  EXPECT_EQ(ws->Connection(), first);
  ASSERT_FALSE(window.notes.empty());
  ws->Selector().SetFactory(registry.FindByTypeID("Ov3Firebird"));
  EXPECT_EQ(ws->Connection(), nullptr);
  EXPECT_TRUE(ws->Messages().empty());
  EXPECT_EQ(ws->List().RowCount(), 0);
  // Nothing on screen speaks of the dropped messages any more.
  EXPECT_EQ(window.status.back(), "");
  EXPECT_TRUE(window.notes.empty());
  EXPECT_FALSE(window.exportEnabled);
}

TEST_P(WorkspaceModes, ConnectFailuresLeaveNothingBehind) {
  EXPECT_EQ(ErrorOf([&] { ws->Connect(); }), "No database selected");
  ws->Settings().TypeID = "Xyz";
  EXPECT_EQ(ErrorOf([&] { ws->Connect(); }), "Unknown database type: Xyz");

  SelectLogFolder(dir / "missing");
  EXPECT_EQ(ErrorOf([&] { ws->Load(); }), "Logs path does not exist: " + (dir / "missing"));
  EXPECT_EQ(ws->Connection(), nullptr);
  EXPECT_EQ(ws->LogConnection(), nullptr);
  EXPECT_EQ(window.status.back(), "Logs path does not exist: " + (dir / "missing"));
  EXPECT_FALSE(window.cancelEnabled);
  EXPECT_FALSE(window.exportEnabled);
}

TEST_F(WorkspaceOnAThread, AConnectToASilentServerIsAbandonedAtOnce) {
  SilentListener silent;
  TIntf<ISettingsStorage> store = KrnNewIntf<ISettingsStorage, TMemStorage>();
  for (auto [key, value] : {std::pair{"DataSource", "127.0.0.1"},
                            {"InitialCatalog", "x"},
                            {"UserName", "u"},
                            {"LoginTimeout", "3"}})
    store->WriteString("SqlServerDac", key, value);
  store->WriteString("SqlServerDac", "Port", std::to_string(silent.Port()));
  ws->DbCfgStore = [store] { return store; };
  ws->Selector().LoadFromStorage("Ov3DbSqlServer", *store);
  const std::string waiting = "Connecting to 127.0.0.1," + std::to_string(silent.Port()) + "...";
  using TClock = std::chrono::steady_clock;
  TClock::time_point cancelled;
  window.onEvents = [&] {
    // Once the server has the connection and the window says what it waits for.
    if (silent.Accepted() > 0 && window.status.back() == waiting && !ws->CancelRequested()) {
      cancelled = TClock::now();
      ws->RequestCancel();
    }
  };
  ws->Load();
  const double answered = std::chrono::duration<double>(TClock::now() - cancelled).count();
  EXPECT_LT(answered, 0.5);
  EXPECT_EQ(window.status.back(), SConnectCancelled);
  EXPECT_EQ(ws->Connection(), nullptr);
  EXPECT_FALSE(window.cancelEnabled);
  EXPECT_TRUE(dialogs.empty());
  // The abandoned thread ends on its own, by the login timeout, reporting nothing.
  EXPECT_TRUE(TDbWorker::WaitForAllThreads(std::chrono::seconds(10)));
  EXPECT_TRUE(dialogs.empty());
}

TEST_F(WorkspaceOnAThread, ReportsOfTheWorkerReachTheApplicationOnTheCallingThread) {
  TApplicationBaseCore core(lang.get(), false);
  auto log = KrnNewIntf<IApplicationLog, TThreadRecordingLog>();
  core.ApplicationLog = log;
  SetApplicationCore(&core);
  WriteMessages("a.log", 10, 0);
  SelectLogFolder(dir / "logs");
  ws->Load();
  SetApplicationCore(nullptr);
  auto* recorded = dynamic_cast<TThreadRecordingLog*>(log.get());
  ASSERT_NE(recorded, nullptr);
  // The log-files kind's diagnostic line, written when it scans the folder on the worker.
  EXPECT_NE(std::find(recorded->lines.begin(), recorded->lines.end(), "Scanning log files"),
            recorded->lines.end());
  for (std::thread::id id : recorded->threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(Workspace, AnEditIsStoredAtOnceAndASelectionByTheNextConnect) {
  auto read = [](const std::string& file, const char* section, const char* key) {
    return KrnNewIntf<ISettingsStorage, TIniFileStorage>(file, false, false)
        ->ReadString(section, key, "(none)");
  };
  // The dialog's OK: DbCfg.ini and the selected kind are in the files before any load.
  SelectLogFolder(dir / "logs");
  EXPECT_FALSE(ws->Selector().Modified());
  EXPECT_EQ(read(files.DbCfgFileName, "LogFiles", "LogFilesRoot"), dir / "logs");
  EXPECT_EQ(read(files.SettingsFileName, "DB", "TypeID"), "OvLogFiles");
}

TEST_F(Workspace, AWindowKilledWhileItSavesLeavesEachFileOldOrNew) {
  // The window's save, as OK in the settings dialog runs it, in a process of its own that
  // writes two configurations over each other until it is killed.
  const std::string sets[2] = {"a", "b"};
  auto edit = [&](const std::string& tag) {
    TDbCfgModel& selector = ws->Selector();
    selector.Storage().WriteString("LogFiles", "LogFilesRoot", "/logs-" + tag);
    selector.Storage().WriteString("LogFiles", "CaptionLabel", "caption-" + tag);
    selector.Storage().WriteString("FirebirdDb", "Server", "db-" + tag);
    ws->Settings().LastExportDir = "/exports-" + tag;
    ws->Settings().Window.MaxMessages = tag == "a" ? "100" : "200";
    selector.SettingsEdited();
  };
  auto stored = [&] {
    auto read = [](const std::string& file, const char* section, const char* key) {
      return KrnNewIntf<ISettingsStorage, TIniFileStorage>(file, false, false)
          ->ReadString(section, key, "(none)");
    };
    return std::pair{read(files.DbCfgFileName, "LogFiles", "LogFilesRoot") + "|" +
                         read(files.DbCfgFileName, "LogFiles", "CaptionLabel") + "|" +
                         read(files.DbCfgFileName, "FirebirdDb", "Server"),
                     read(files.SettingsFileName, "general", "LastExportDir") + "|" +
                         read(files.SettingsFileName, "window", "MaxMessages")};
  };
  ws->Selector().SetFactory(logFiles);
  edit("a");
  const auto a = stored();
  edit("b");
  const auto b = stored();
  ASSERT_NE(a, b);
  std::mt19937 random(31);
  for (int round = 0; round < 30; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) edit(sets[i % 2]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + random() % 40));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const auto now = stored();
    EXPECT_TRUE(now.first == a.first || now.first == b.first) << round << ": " << now.first;
    EXPECT_TRUE(now.second == a.second || now.second == b.second) << round << ": " << now.second;
  }
}

TEST_F(Workspace, AKindPickedInTheListIsStoredByTheNextConnect) {
  ws->Selector().SetFactory(logFiles);
  ws->Selector().Storage().WriteString("LogFiles", "LogFilesRoot", dir / "logs");
  ASSERT_TRUE(ws->Selector().Modified());
  ws->Connect();
  TIntf<ISettingsStorage> dbCfg =
      KrnNewIntf<ISettingsStorage, TIniFileStorage>(files.DbCfgFileName, false, false);
  EXPECT_EQ(dbCfg->ReadString("LogFiles", "LogFilesRoot", ""), dir / "logs");
  TIntf<ISettingsStorage> own =
      KrnNewIntf<ISettingsStorage, TIniFileStorage>(files.SettingsFileName, false, false);
  EXPECT_EQ(own->ReadString("DB", "TypeID", ""), "OvLogFiles");
  EXPECT_FALSE(ws->Selector().Modified());
}

TEST_P(WorkspaceModes, ExportWritesEveryLoadedMessageInTimeOrder) {
  // Two files whose messages interleave in time.
  std::string a = "Log file created: x\r\n", b = a;
  for (int i = 0; i < 125; ++i) {
    a += "TS=" + FormatDateTime("yyyy-mm-dd hh:nn:ss", At(2020, 3, 1) + (2 * i) / 86400.0) +
         "\tCN=WS07\tOP=APPSTART\tUN=smith\r\n";
    b += "TS=" + FormatDateTime("yyyy-mm-dd hh:nn:ss", At(2020, 3, 1) + (2 * i + 1) / 86400.0) +
         "\tCN=WS07\tOP=APPSTOP\tUN=jones\r\n";
  }
  dir.Write("logs/a.log", a);
  dir.Write("logs/b.log", b);
  SelectLogFolder(dir / "logs");
  ws->Load();
  window.SetFilterText("smith");
  timer.Fire();
  ASSERT_EQ(ws->List().RowCount(), 125);
  window.status.clear();
  window.exportRoot = dir / "out";
  std::string folder = ws->Export();
  if (GetParam() == TDbWorker::TMode::Inline) {
    EXPECT_EQ(window.status,
              (std::vector<std::string>{"Processed 0 items", "Processed 100 items",
                                        "Processed 200 items", "Processed 250 items"}));
  } else {
    // On a thread, progress comes when time has passed.
    EXPECT_EQ(window.status.front(), "Processed 0 items");
    EXPECT_EQ(window.status.back(), "Processed 250 items");
  }
  EXPECT_EQ(folder.rfind(dir / "out/OvLogs_", 0), 0u) << folder;
  EXPECT_EQ(fs::path(folder).filename().string().find_first_of(":/"), std::string::npos);
  EXPECT_EQ(window.shownFolders, std::vector<std::string>{folder});
  EXPECT_EQ(ws->Settings().LastExportDir, dir / "out");

  // Hidden rows too, one file (one computer), lines in time order.
  std::vector<fs::path> out{fs::directory_iterator(folder), fs::directory_iterator()};
  ASSERT_EQ(out.size(), 1u);
  std::ifstream in(out[0]);
  std::string line, previous;
  int lines = 0;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    ++lines;
    EXPECT_LE(previous, line.substr(0, 22));
    previous = line.substr(0, 22);
  }
  EXPECT_EQ(lines, 250);
}

TEST_F(Workspace, ExportFailuresAndCancel) {
  SelectLogFolder(dir / "logs");
  EXPECT_EQ(ErrorOf([&] { ws->Export(); }), "No log messages loaded.");
  WriteMessages("a.log", 5, 0);
  ws->Load();
  ws->Settings().LastExportDir = dir / "gone";
  window.cancelExport = true;
  EXPECT_EQ(ws->Export(), "");
  EXPECT_EQ(window.offeredStart, "");  // a root that no longer exists is not offered
  EXPECT_EQ(ws->Settings().LastExportDir, dir / "gone");
  window.cancelExport = false;
  dir.Write("afile", "x");
  window.exportRoot = dir / "afile";
  std::string err = ErrorOf([&] { ws->Export(); });
  EXPECT_EQ(err.rfind("Could not create folder: " + (dir / "afile") + "/OvLogs_", 0), 0u) << err;
  EXPECT_TRUE(window.shownFolders.empty());
}

TEST_F(Workspace, AnExportThatFailsRemovesWhatItWrote) {
  WriteMessages("a.log", 300, 0);
  SelectLogFolder(dir / "logs");
  ws->Load();
  window.exportRoot = dir / "out";
  // The disk fills up half-way: a limit on file sizes, in a child that the limit cannot harm.
  ChildResult r = RunInChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit small{8000, 8000};
    setrlimit(RLIMIT_FSIZE, &small);
    return ErrorOf([&] { ws->Export(); });
  });
  EXPECT_EQ(
      r.report.rfind("Unexpected error: unable to write to log file:\r\n" + (dir / "out/."), 0), 0u)
      << r.report;
  EXPECT_TRUE(fs::is_empty(dir.path() / "out"));
}

TEST_P(WorkspaceModes, AFileTheUserMayNotReadLeavesTheLoadIncompleteAndNamed) {
  WriteMessages("[WS01] 2020-02.log", 4, 0);
  WriteMessages("[WS02] 2020-02.log", 6, 0);
  WriteMessages("[WS03] 2020-02.log", 8, 0);
  const std::string secret = dir / "logs/[WS02] 2020-02.log";
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  SelectLogFolder(dir / "logs");
  // The configuration files are private to their owner: nobody is let read them here.
  ws->SaveSettings();
  for (const std::string& f : {ws->Files().DbCfgFileName, ws->Files().SettingsFileName})
    ASSERT_EQ(chmod(f.c_str(), 0644), 0) << f;
  // As nobody, whom root's rights do not stand behind.
  ChildResult r = RunInChild([&] {
    if (setgid(65534) != 0 || setuid(65534) != 0) return std::string("setuid");
    ws->Load();
    std::string report =
        std::to_string(ws->List().RowCount()) + (ws->Incomplete() ? " incomplete" : "");
    for (const std::string& note : window.notes) report += "\n" + note;
    return report + "\n" + window.status.back();
  });
  EXPECT_EQ(r.report,
            "12 incomplete\n"
            "Incomplete: 1 file could not be read, its messages are missing\n"
            "Not read: Cannot open file \"" +
                secret +
                "\". Permission denied\n"
                "Loaded 12 items");
  ASSERT_EQ(chmod(secret.c_str(), 0644), 0);
  ws->Load();
  EXPECT_FALSE(ws->Incomplete());
  EXPECT_EQ(ws->List().RowCount(), 18);
  EXPECT_TRUE(window.notes.empty());
}

TEST_F(Workspace, SettingsFileLayout) {
  ws->LoadSettings();
  ws->ApplyColumns();
  ASSERT_EQ(ws->List().ColumnCount(), 7);
  EXPECT_EQ(ws->List().ColumnCaption(0), "Action");
  EXPECT_EQ(ws->List().ColumnWidth(6), 150);
  ws->List().SetColumnWidth(1, 99);
  ws->Settings().LastExportDir = "/exports";
  ws->SaveSettings();
  std::string text = dir.Read("cfg/LogAnalyser.ini");
  EXPECT_EQ(
      text,
      "[DB]\nTypeID=\n\n[general]\nLastExportDir=/exports\nVisibleColumns=20511\n\n[columnwidths]\n"
      "lcFunctionID=150\nlcClinicID=99\nlcPatID=70\nlcImgID=70\nlcText=70\nlcParameters="
      "70\nlcLogResult=70\n"
      "lcErrorText=70\nlcVersion=70\nlcSource=70\nlcUserName=70\nlcLinkUser=70\nlcComputerName="
      "100\n"
      "lcClientName=70\nlcTimeStamp=150\nlcProcID=70\nlcLocationName=70\n\n[window]\n"
      "Geometry=\nColumnOrder=lcFunctionID,lcClinicID,lcPatID,lcImgID,lcText,lcComputerName,"
      "lcTimeStamp\nSortColumn=\nSortDirection=asc\nMaxMessages=10000\n");
  dir.Write("cfg/LogAnalyser.ini", "[general]\nVisibleColumns=16384\n");
  ws->LoadSettings();
  ws->ApplyColumns();
  ASSERT_EQ(ws->List().ColumnCount(), 1);
  EXPECT_EQ(ws->List().ColumnCaption(0), "Time");
}

TEST_F(Workspace, ColumnOrderSortAndMaximumCountSurviveARestart) {
  auto tags = [&] {
    std::vector<std::string> names;
    for (int c : ws->List().ColumnOrder()) names.push_back(LogColumnName(ws->List().ColumnTag(c)));
    return names;
  };
  dir.Write("cfg/LogAnalyser.ini",
            "[window]\nColumnOrder=lcTimeStamp,lcComputerName,nonsense,lcTimeStamp\n"
            "SortColumn=lcComputerName\nSortDirection=desc\nMaxMessages=250\n");
  ws->LoadSettings();
  ws->ApplyColumns();
  // Columns the file does not name follow the last of lower ordinal.
  EXPECT_EQ(tags(), (std::vector<std::string>{"lcFunctionID", "lcClinicID", "lcPatID", "lcImgID",
                                              "lcText", "lcTimeStamp", "lcComputerName"}));
  TLogMessageList& list = ws->List();
  ASSERT_NE(list.SortColumn(), TLogMessageList::NoColumn);
  EXPECT_EQ(list.ColumnTag(list.SortColumn()), lcComputerName);
  EXPECT_EQ(list.SortDirection(), TSortDirection::sdDescending);
  EXPECT_EQ(ws->Settings().Window.MaxMessages, "250");

  // A drag and a click, kept by the next start; a column shown later takes its ordinal place.
  list.SetColumnOrder({6, 0, 5, 1, 2, 3, 4});
  list.HeaderClick(0, TMouseButton::mbLeft);
  ws->SaveSettings();
  ws->Settings().SetColumnVisible(lcUserName, true);
  ws->Settings().SetColumnVisible(lcPatID, false);
  ws->ApplyColumns();
  EXPECT_EQ(tags(), (std::vector<std::string>{"lcTimeStamp", "lcFunctionID", "lcComputerName",
                                              "lcClinicID", "lcImgID", "lcText", "lcUserName"}));
  EXPECT_EQ(list.ColumnTag(list.SortColumn()), lcFunctionID);
  EXPECT_EQ(list.SortDirection(), TSortDirection::sdAscending);
  const std::string text = dir.Read("cfg/LogAnalyser.ini");
  EXPECT_NE(text.find("ColumnOrder=lcTimeStamp,lcFunctionID,lcComputerName,lcClinicID,lcPatID,"
                      "lcImgID,lcText\nSortColumn=lcFunctionID\nSortDirection=asc\n"),
            std::string::npos)
      << text;
}

TEST_F(Workspace, DiscoversTheSuitesSqlServerDatabase) {
  fs::create_directories(dir.path() / "suite/server/Config");
  dir.Write("suite/Orvanta.exe", "");
  dir.Write("suite/Orvanta.ini", "[DBase]\nDbServerFolder=" + (dir / "suite/server/") + "\n");
  dir.Write("suite/server/Config/StorageEngine.ini",
            "[DBase]\nDentistDbType=ov3dbsqlserver\n[SqlServerDac]\nDataSource="
            "db01\nInitialCatalog=Imaging\n");
  // The suite's file is read-only for its user; the copy must not be.
  fs::permissions(dir.path() / "suite/server/Config/StorageEngine.ini", fs::perms::owner_read);
  dir.Write("cfg/DbCfg.ini", "[LogFiles]\nLogFilesRoot=/mine\n");
  setenv("ORVANTA_SUITE_PROGRAM", (dir / "suite/Orvanta.exe").c_str(), 1);
  // Only the window's first start proposes the suite's database; loading alone changes nothing.
  ws->LoadSettings();
  EXPECT_EQ(ws->Settings().TypeID, "");
  EXPECT_EQ(dir.Read("cfg/DbCfg.ini"), "[LogFiles]\nLogFilesRoot=/mine\n");
  ws->LoadSettings(true);
  unsetenv("ORVANTA_SUITE_PROGRAM");
  EXPECT_EQ(ws->Settings().TypeID, "Ov3DbSqlServer");
  EXPECT_EQ(ws->Selector().Factory(), registry.FindByTypeID("Ov3DbSqlServer"));
  EXPECT_EQ(dir.Read("cfg/DbCfg.ini"), dir.Read("suite/server/Config/StorageEngine.ini"));
  EXPECT_NE(fs::status(dir.path() / "cfg/DbCfg.ini").permissions() & fs::perms::owner_write,
            fs::perms::none);
  // A DbCfg.ini made from a suite's file that everybody may read is its user's alone.
  fs::remove(dir.path() / "cfg/DbCfg.ini");
  fs::permissions(dir.path() / "suite/server/Config/StorageEngine.ini",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  setenv("ORVANTA_SUITE_PROGRAM", (dir / "suite/Orvanta.exe").c_str(), 1);
  ws->DiscoverDefaultDatabase();
  unsetenv("ORVANTA_SUITE_PROGRAM");
  EXPECT_EQ(fs::status(dir.path() / "cfg/DbCfg.ini").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);

  // Another kind, or no suite: nothing proposed.
  fs::remove(dir.path() / "cfg/DbCfg.ini");
  ws->Settings().TypeID.clear();
  dir.Write("suite/server/Config/StorageEngine.ini", "[DBase]\nDentistDbType=Ov3Firebird\n");
  setenv("ORVANTA_SUITE_PROGRAM", (dir / "suite/Orvanta.exe").c_str(), 1);
  ws->DiscoverDefaultDatabase();
  unsetenv("ORVANTA_SUITE_PROGRAM");
  EXPECT_EQ(ws->Settings().TypeID, "");
  EXPECT_FALSE(fs::exists(dir.path() / "cfg/DbCfg.ini"));
}

TEST_F(Workspace, HistoryOfAPatientOrAnImageWhateverTheTimeRangeInTimeOrder) {
  WriteHistoryLogs(dir);
  SelectLogFolder(dir / "logs");
  ws->Settings().VisibleColumns = kDefaultVisibleColumns;
  ws->ApplyColumns();
  ws->List().HeaderClick(0, TMouseButton::mbLeft);  // sorted by Action
  // Edits that select nearly nothing of it.
  window.from = "2020-02-05";
  window.max = "1";
  ws->Load();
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
  ws->Load();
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
  window.max = "4";
  TLogAnalyserFollow follow(*ws);
  follow.Start();
  // Appended between the start of following and the load: the load reads it, the first
  // poll leaves it out. Equal lines appended later count as often as they come.
  append(line(30, "anna", "c"));
  ws->Load();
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
  window.filter = "carl";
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

TEST_F(Workspace, ATimeSpanNarrowsWithTheTextFilterAndALoadRemovesIt) {
  WriteMessages("a.log", 60, 0);  // a second apart from 2020-02-01 00:00:00, users alternate
  SelectLogFolder(dir / "logs");
  ws->Load();
  ASSERT_EQ(ws->List().RowCount(), 60);
  const TDateTime from = At(2020, 2, 1, 0, 0, 10), to = At(2020, 2, 1, 0, 0, 20);
  ws->SetTimeSpan(TTimeSpan{from, to});
  // From inclusive, To exclusive, as a load's range.
  ASSERT_EQ(ws->List().RowCount(), 10);
  for (const TDbLogMessage* m : ws->List().Rows())
    EXPECT_TRUE(m->TimeStamp >= from && m->TimeStamp < to);
  EXPECT_EQ(window.shown, "10 of 60 shown");
  window.filter = "smith";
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
  window.filter.clear();
  ws->SetTimeSpan(std::nullopt);
  EXPECT_EQ(ws->List().RowCount(), 62);
  EXPECT_EQ(window.shown, "");
  ws->SetTimeSpan(TTimeSpan{from, to});
  ws->Load();
  EXPECT_FALSE(ws->TimeSpan());
  EXPECT_EQ(ws->List().RowCount(), 60);
}

TEST_F(Workspace, ValueFiltersNarrowWithTheTextFilterAndStayAcrossALoad) {
  WriteMessages("a.log", 30, 0);  // users alternate jones/Smith, every process number differs
  SelectLogFolder(dir / "logs");
  ws->Load();
  ASSERT_EQ(ws->List().RowCount(), 30);
  ws->AddValueFilter({lcUserName, "Smith", false});
  EXPECT_EQ(ws->List().RowCount(), 15);
  EXPECT_EQ(window.shown, "15 of 30 shown");
  window.SetFilterText("101");  // processes 1010..1019, five of them Smith's
  timer.Fire();
  EXPECT_EQ(ws->List().RowCount(), 5);
  ws->AddValueFilter({lcProcID, "1011", true});
  EXPECT_EQ(ws->List().RowCount(), 4);
  // A load empties the text filter; the chips stay.
  ws->Load();
  EXPECT_EQ(ws->List().RowCount(), 14);
  EXPECT_EQ(window.shown, "14 of 30 shown");
  ws->RemoveValueFilter(0);
  ws->RemoveValueFilter(0);
  EXPECT_EQ(ws->List().RowCount(), 30);
  EXPECT_EQ(window.shown, "");
}
