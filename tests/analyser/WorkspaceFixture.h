#pragma once
// The workspace's test bench: a window and a timer without widgets, a logs folder and the
// settings files in a folder of their own, the workspace on the log-files kind, inline or on
// a worker thread.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analyser/LogAnalyserWorkspace.h"
#include "core/KrnApp.h"
#include "core/KrnDateUtils.h"
#include "core/KrnFormat.h"
#include "logfiles/OvLogFilesConnection.h"
#include "logfiles/OvLogFilesConnectionSettings.h"
#include "settings/KrnClasses.h"
#include "support/TempDir.h"
#include "support/TestDoubles.h"

namespace fs = std::filesystem;

class TFakeWindow : public ILogAnalyserWindow {
 public:
  std::vector<std::string> status;
  std::vector<std::string> notes;
  std::string shown;
  bool cancelEnabled = false, exportEnabled = false;
  std::string shownFilter;
  std::function<void()> onEvents;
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
  void ShowFilterText(const std::string& t) override { shownFilter = t; }
  void ShowListState(const std::string& c, bool back) override {
    caption = c;
    canGoBack = back;
  }
  std::string caption;
  bool canGoBack = false;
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

inline TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, 0);
}

class WorkspaceBase {
 public:
  virtual ~WorkspaceBase() = default;

 protected:
  // Where the connection lives.
  virtual TDbWorker::TMode Mode() const { return TDbWorker::TMode::Inline; }
  // The log-files kind, and stand-ins of the other kinds for what the selector does with them.
  virtual TFolderKind RegisterKinds() {
    TFolderKind kind = LogFilesFolderKind(RegisterLogFilesKind(registry));
    for (const char* other : {"Ov3DbSqlServer", "Ov3Firebird"})
      registry.RegisterFactory(other, other, ObjectClassOf<TOvLogFilesConnection>(),
                               SettingsClassOf<TOvLogFilesConnectionSettings>(), {});
    return kind;
  }

  void Start() {
    SetRegionalSettings(TFormatSettings::Iso());
    SetMessageDialogHook(
        [this](const std::string& t, TMsgDlgType, uint32_t, int) { dialogs.push_back(t); });
    registry.AddDependency("TKrnLangIntf", lang.get(), false);
    logKind = RegisterKinds();
    fs::create_directories(dir.path() / "cfg");
    fs::create_directories(dir.path() / "logs");
    files = TAnalyserFiles::InFolder(dir / "cfg", "LogAnalyser");
    ws = std::make_unique<TLogAnalyserWorkspace>(window, timer, files, logKind, Mode());
    ws->Selector().SetFactoryList(&registry);
  }
  void Stop() {
    ws.reset();
    // Workers left behind end within the kinds' timeouts.
    EXPECT_TRUE(TDbWorker::WaitForAllThreads(std::chrono::seconds(20)));
    SetMessageDialogHook(nullptr);
  }

  // Selects the log-files kind on the logs folder, as a user would in the selector.
  void SelectLogFolder(const std::string& logs) {
    ws->Selector().SetFactory(logKind.Factory);
    ws->Selector().Storage().WriteString("LogFiles", "LogFilesRoot", logs);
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
  TFolderKind logKind;
  // What the next Load asks for.
  TLoadRequest request;
  void Load() { ws->Load(request); }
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
