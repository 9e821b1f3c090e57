#include "analyser/LogAnalyserWorkspace.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unordered_set>

#include "analyser/OvDatabaseKinds.h"
#include "analyser/list/LogMessageCells.h"
#include "analyser/load/MessageWalk.h"
#include "analyser/output/ExportFolder.h"
#include "core/KrnCursor.h"
#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"
#include "logfiles/OvLogFilesConnectionSettings.h"
#include "platform/Os.h"
#include "settings/KrnClasses.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFilterDelayMs = 1500;
constexpr std::chrono::milliseconds kAbandonedJobGrace(100);

TIntf<ISettingsStorage> IniStore(const std::string& fileName) {
  return KrnNewIntf<ISettingsStorage, TIniFileStorage>(fileName, false, false);
}

// The user's desktop folder, empty when there is none: $XDG_DESKTOP_DIR, the desktop entry of
// the user's folder settings (~/.config/user-dirs.dirs, which names localised folders), or
// ~/Desktop.
std::string DesktopFolder() {
  if (const char* xdg = std::getenv("XDG_DESKTOP_DIR"); xdg && DirectoryExists(xdg)) return xdg;
  const char* homeEnv = std::getenv("HOME");
  const std::string home = homeEnv ? homeEnv : "";
  const char* configEnv = std::getenv("XDG_CONFIG_HOME");
  const std::string config = configEnv && *configEnv ? configEnv : home + "/.config";
  std::ifstream dirs(config + "/user-dirs.dirs");
  for (std::string line; std::getline(dirs, line);) {
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
    if (line.rfind(kKey, 0) != 0) continue;
    std::string value = line.substr(kKey.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    if (DirectoryExists(value)) return value;
  }
  if (!home.empty() && DirectoryExists(home + "/Desktop")) return home + "/Desktop";
  return {};
}

// The suite's program file as its registration names it.
std::string SuiteProgramPath() {
  const char* program = std::getenv("ORVANTA_SUITE_PROGRAM");
  if (program && *program) return program;
  return "C:\\Orvanta";
}

// The visual order of list's columns: those named in stored first, in that order; each other
// one after the last placed column of a lower ordinal (so, with nothing stored, in ordinal
// order).
std::vector<int> ColumnOrderOf(const TLogMessageList& list, const std::vector<int>& stored) {
  std::vector<int> order;
  for (int tag : stored)
    for (int c = 0; c < list.ColumnCount(); ++c)
      if (list.ColumnTag(c) == tag) order.push_back(c);
  for (int c = 0; c < list.ColumnCount(); ++c) {
    if (std::find(order.begin(), order.end(), c) != order.end()) continue;
    auto lower = std::find_if(order.rbegin(), order.rend(),
                              [&](int o) { return list.ColumnTag(o) < list.ColumnTag(c); });
    order.insert(lower.base(), c);
  }
  return order;
}

}  // namespace

std::string TAnalyserFiles::InstalledBinFolder() {
  return OV_INSTALL_BINDIR;
}

TAnalyserFiles TAnalyserFiles::ForExecutable(const std::string& exePath,
                                             const std::string& installedBinFolder) {
  TAnalyserFiles f =
      InFolder(Os::SettingsFolder(exePath, installedBinFolder, kAnalyserProgramName), exePath);
  f.ExeFolder = Os::TextOf(Os::PathOf(exePath).parent_path());
  return f;
}

TAnalyserFiles TAnalyserFiles::InFolder(const std::string& folder, const std::string& exeName) {
  TAnalyserFiles f;
  f.ExeFolder = folder;
  f.SettingsFileName = folder + "/" + Os::TextOf(Os::PathOf(exeName).stem()) + ".ini";
  f.DbCfgFileName = folder + "/DbCfg.ini";
  return f;
}

TLogAnalyserWorkspace::TLogAnalyserWorkspace(ILogAnalyserWindow& window, ITimer& filterTimer,
                                             const TAnalyserFiles& files,
                                             TSettingsObjectFactory* logFilesFactory,
                                             TDbWorker::TMode mode)
    : window_(window),
      timer_(filterTimer),
      files_(files),
      logFilesFactory_(logFilesFactory),
      mode_(mode) {
  selector_.OnChange = [this] { DatabaseSelectionChanged(); };
  // The settings dialog shows what DbCfg.ini holds now, and stores what OK accepts at once.
  selector_.BeforeEdit = [this] { selector_.Refresh(*IniStore(files_.DbCfgFileName)); };
  selector_.OnEdited = [this] {
    SaveSettings();
    reconnect_ = true;
  };
  timer_.OnTimer = [this] {
    timer_.Stop();
    // A load applies the filter when it ends.
    if (!busy_) ApplyTextFilter();
  };
}

TLogAnalyserWorkspace::~TLogAnalyserWorkspace() {
  timer_.OnTimer = nullptr;
  if (waitingFor_) waitingFor_->Abandon();
  logConnection_ = nullptr;
  connection_ = nullptr;
  worker_.reset();
}

TDateTime TLogAnalyserWorkspace::ParseDateTimeText(const std::string& text) {
  if (text.empty()) return 0;
  TDateTime t = 0;
  return TryStrToDateTime(text, t, RegionalSettings()) ? t : 0;
}

bool TLogAnalyserWorkspace::DateTimeTextUnderstood(const std::string& text) {
  TDateTime t = 0;
  return Trim(text).empty() || TryStrToDateTime(text, t, RegionalSettings());
}

std::string TLogAnalyserWorkspace::DateTimeFormHint() {
  const TFormatSettings& rs = RegionalSettings();
  // Minutes are "n" in the format letters, "m" to users.
  std::string hint = rs.ShortDateFormat + " " + rs.ShortTimeFormat;
  std::replace(hint.begin(), hint.end(), 'n', 'm');
  return hint;
}

void TLogAnalyserWorkspace::ClearView() {
  if (list_.RowCount() == 0) return;
  list_.BeginUpdate();
  list_.Clear();
  list_.EndUpdate();
}

void TLogAnalyserWorkspace::ClearMessages() {
  ClearView();
  messages_.clear();
  ShowShownCount();
}

void TLogAnalyserWorkspace::ShowShownCount() {
  const bool narrowed =
      (!window_.FilterText().empty() || !valueFilters_.Empty() || timeSpan_) && !messages_.empty();
  window_.SetShownText(narrowed ? Format(SShownOf, {list_.RowCount(), messages_.size()}) : "");
}

void TLogAnalyserWorkspace::DisposeMessages() {
  ClearView();
  if (mode_ == TDbWorker::TMode::Thread && !messages_.empty()) {
    if (!disposer_) disposer_ = std::make_unique<TDbWorker>(mode_);
    auto old = std::make_shared<TMessageBatch>(std::move(messages_));
    disposer_->Post(disposer_->NewJob(),
                    [old](TDbWorker::TSession&, TWorkerJob&) { old->clear(); });
  }
  messages_.clear();
}

TIntf<IV3DbDataSet> TLogAnalyserWorkspace::Select(TDbSelectFilters& filters, bool oneMore) {
  if (history_) {
    history_->AddFilters(filters);
    return logConnection_->SelectMessages(&filters, std::numeric_limits<int32_t>::max());
  }
  AddSelection(filters);
  const int max = MaxCount();
  return logConnection_->SelectMessages(
      &filters, oneMore && max < std::numeric_limits<int32_t>::max() ? max + 1 : max);
}

void TLogAnalyserWorkspace::AddSelection(TDbSelectFilters& filters) {
  filters.AddNew<TCreatedDateTimeFilter>(ParseDateTimeText(window_.FromText()),
                                         ParseDateTimeText(window_.ToText()));
  if (AddSelectionFilters) AddSelectionFilters(filters);
}

int TLogAnalyserWorkspace::MaxCount() const {
  const std::string text = window_.MaxCountText();
  int maxCount;
  if (!TryStrToInt(text, maxCount)) return 10000;
  // The databases would take it for a statement error, the log files for no limit.
  if (maxCount < 0) RaiseError("Max messages must not be negative: " + text);
  return maxCount;
}

// ---------------------------------------------------------------- waiting for the worker

std::chrono::milliseconds TLogAnalyserWorkspace::ProgressInterval() const {
  // Inline, progress is where the command line's signals get through: every hundredth record.
  return mode_ == TDbWorker::TMode::Inline ? std::chrono::milliseconds(0) : progressInterval_;
}

bool TLogAnalyserWorkspace::TakeNews(TWorkerJob& job, const TRecordsHandler& onRecords) {
  bool progress = false;
  for (TJobNews& news : job.TakeNews()) {
    if (news.Report) {
      news.Report->Show();
      continue;
    }
    if (news.End) loadEnd_ = news.End;
    progress = progress || news.Count >= 0;
    if (onRecords) onRecords(news.Records, news.Count);
  }
  return progress;
}

TWorkerJob::TNotify TLogAnalyserWorkspace::Notifier(const TRecordsHandler& onRecords) {
  if (mode_ == TDbWorker::TMode::Thread) return [&w = window_](TWorkerJob&) { w.Wake(); };
  // Inline the news is taken at once, and the window breathes as it did every hundredth record.
  return [this, onRecords](TWorkerJob& job) {
    if (TakeNews(job, onRecords)) window_.ProcessPendingEvents();
  };
}

bool TLogAnalyserWorkspace::RunOnWorker(TDbWorker& worker, TDbWorker::TJobBody body,
                                        const TRecordsHandler& onRecords, bool cancellable) {
  std::shared_ptr<TWorkerJob> job = worker.NewJob(Notifier(onRecords));
  // Set first: inline, a cancel arrives while the job runs in Post.
  waitingFor_ = job;
  struct Forget {
    std::shared_ptr<TWorkerJob>& w;
    // A wait that ends by a failure of its own gives the job up too.
    ~Forget() {
      if (!w->Done()) w->Abandon();
      w = nullptr;
    }
  } forget{waitingFor_};
  worker.Post(job, std::move(body));
  for (;;) {
    TakeNews(*job, onRecords);
    if (job->Done()) {
      TakeNews(*job, onRecords);
      job->Rethrow();
      return true;
    }
    if (cancellable && cancelRequested_) {
      job->Abandon();
      return false;
    }
    window_.WaitForEvents();
  }
}

void TLogAnalyserWorkspace::RequestCancel() {
  cancelRequested_ = true;
  if (waitingFor_) waitingFor_->Cancel();
  // A wait for the worker looks at the request at once.
  window_.Wake();
}

// ---------------------------------------------------------------- connect

void TLogAnalyserWorkspace::Disconnect() {
  ClearMessages();
  if (waitingFor_) waitingFor_->Abandon();
  logConnection_ = nullptr;
  connection_ = nullptr;
  worker_.reset();
}

void TLogAnalyserWorkspace::DatabaseSelectionChanged() {
  Disconnect();
  window_.SetStatusText("");
  window_.SetLoadNotes({});
  window_.SetExportEnabled(false);
  limitReached_ = false;
}

bool TLogAnalyserWorkspace::StillConnected() {
  if (!worker_ || !connection_) return false;
  // A cancelled load ends at its next record; a worker still busy with it after a moment
  // (a server that stalled) is not waited for.
  if (worker_->StuckOnAbandonedJob(kAbandonedJobGrace)) return false;
  auto connected = std::make_shared<bool>(false);
  const bool answered = RunOnWorker(
      *worker_,
      [connected](TDbWorker::TSession& s, TWorkerJob&) {
        *connected = s.Connection && s.Connection->IsConnected();
      },
      {}, true);
  if (!answered) throw EWaitCancelled(SConnectCancelled);
  return *connected;
}

void TLogAnalyserWorkspace::OpenConnection(std::unique_ptr<TOvDbConnection> connection) {
  worker_ = std::make_unique<TDbWorker>(mode_);
  window_.SetStatusText("Connecting to " + ConnectTargetText(connection->Settings()) + "...");
  struct TOpened {
    TOvDbConnection* Connection = nullptr;
    IV3DbLogConnection* Log = nullptr;
    bool PatientLink = false;
  };
  auto opened = std::make_shared<TOpened>();
  auto handed = std::make_shared<std::unique_ptr<TOvDbConnection>>(std::move(connection));
  const bool done = RunOnWorker(
      *worker_,
      [opened, handed](TDbWorker::TSession& s, TWorkerJob&) {
        s.Connection = std::move(*handed);
        s.Connection->Activate(true);
        opened->PatientLink = s.Connection->UsesPatientLink();
        s.Log = s.Connection->GetInterface<IV3DbLogConnection>();
        if (!s.Log) RaiseError("Database does not implement IV3DbLogConnection");
        opened->Connection = s.Connection.get();
        opened->Log = s.Log.get();
      },
      {}, true);
  if (!done) throw EWaitCancelled(SConnectCancelled);
  connection_ = opened->Connection;
  logConnection_ = opened->Log;
  patientLinkMode_ = opened->PatientLink;
  list_.SetPatientLinkMode(patientLinkMode_);
}

void TLogAnalyserWorkspace::Connect() {
  if (!selector_.Modified() && !reconnect_ && StillConnected()) return;
  Disconnect();
  if (selector_.Modified()) SaveSettings();
  reconnect_ = false;
  TSettingsObjectFactory* factory = selector_.Factory();
  if (!factory) {
    if (settings_.TypeID.empty()) RaiseError("No database selected");
    RaiseError("Unknown database type: " + settings_.TypeID);
  }
  try {
    // Made here, opened on the worker: making one reads only its settings.
    TIntf<ISettingsStorage> store = DbCfgStore ? DbCfgStore() : IniStore(files_.DbCfgFileName);
    std::unique_ptr<TObjectSettingsObject> obj = factory->CreateObjectFromStorage(*store);
    std::unique_ptr<TOvDbConnection> connection(CheckedCast<TOvDbConnection>(obj.get()));
    obj.release();
    OpenConnection(std::move(connection));
  } catch (...) {
    Disconnect();
    throw;
  }
}

// ---------------------------------------------------------------- load

TLogAnalyserWorkspace::TBusy::TBusy(TLogAnalyserWorkspace& ws) : ws_(ws) {
  ws_.cancelRequested_ = false;
  ws_.busy_ = true;
  ws_.window_.SetCancelEnabled(true);
}

TLogAnalyserWorkspace::TBusy::~TBusy() {
  ws_.busy_ = false;
  // Nothing runs any more: Cancel goes off again; Export follows what is loaded.
  ws_.window_.SetCancelEnabled(false);
  ws_.window_.SetExportEnabled(!ws_.messages_.empty());
}

void TLogAnalyserWorkspace::Load() {
  TBusy busyState(*this);
  ++loadsStarted_;
  window_.SetStatusText("Loading...");
  window_.SetLoadNotes({});
  limitReached_ = false;
  incomplete_ = false;
  loadCount_ = 0;
  loadEnd_.reset();
  TIntf<IInterface> busy = BusyCursor();
  try {
    MaxCount();  // a wrong count fails before anything is connected or loaded
    Connect();
  } catch (const EWaitCancelled& e) {
    window_.SetStatusText(e.what());
    return;
  } catch (const std::exception& e) {
    window_.SetStatusText(e.what());
    throw;
  }
  window_.SetStatusText("Loading...");
  ClearView();
  window_.SetFilterText("");
  timeSpan_.reset();
  DisposeMessages();
  std::vector<std::string> notes;
  std::exception_ptr failure;
  try {
    if (!cancelRequested_) ReadMessages(notes);
  } catch (...) {
    failure = std::current_exception();
    notes.push_back(SLoadFailed);
  }
  EndLoad(std::move(notes));
  if (failure) std::rethrow_exception(failure);
}

void TLogAnalyserWorkspace::AddTimeFilter(TDbSelectFilters& filters,
                                          std::vector<std::string>& notes) {
  const std::string fromText = window_.FromText(), toText = window_.ToText();
  const TDateTime from = ParseDateTimeText(fromText), to = ParseDateTimeText(toText);
  // Unreadable texts still mean an open end, but the user is told.
  if (!DateTimeTextUnderstood(fromText)) notes.push_back(SFromNotUnderstood);
  if (!DateTimeTextUnderstood(toText)) notes.push_back(SToNotUnderstood);
  if (from != 0 && to != 0 && from >= to) notes.push_back(SFromNotBeforeTo);
  filters.AddNew<TCreatedDateTimeFilter>(from, to);
}

bool TLogAnalyserWorkspace::ReadMessages(std::vector<std::string>& notes) {
  auto filters = std::make_shared<TDbSelectFilters>();
  if (history_) {
    // A history is every message about its subject, whatever the edits say.
    history_->AddFilters(*filters);
    loadMax_ = std::numeric_limits<int>::max();
  } else {
    AddTimeFilter(*filters, notes);
    if (AddSelectionFilters) AddSelectionFilters(*filters);
    loadMax_ = MaxCount();
  }
  // One more than the limit tells whether the limit cut anything off.
  const int ask = loadMax_ < std::numeric_limits<int>::max() ? loadMax_ + 1 : loadMax_;
  const int max = loadMax_;
  const auto interval = ProgressInterval();
  return RunOnWorker(
      *worker_,
      [filters, ask, max, interval](TDbWorker::TSession& s, TWorkerJob& job) {
        TIntf<IV3DbDataSet> rs = s.Log->SelectMessages(filters.get(), ask);
        WalkMessages(rs.get(), max, interval, job);
      },
      [this](TMessageBatch& records, int count) { TakeRecords(records, count); }, true);
}

void TLogAnalyserWorkspace::TakeRecords(TMessageBatch& records, int count) {
  messages_.insert(messages_.end(), std::make_move_iterator(records.begin()),
                   std::make_move_iterator(records.end()));
  if (count < 0 || loadEnd_) return;
  loadCount_ = count;
  window_.SetStatusText(Format("Loaded %d items", {count}));
}

void TLogAnalyserWorkspace::EndLoad(std::vector<std::string> notes) {
  if (loadEnd_) {
    loadCount_ = loadEnd_->Count;
    const int drop = loadEnd_->DropKeptIndex;
    if (drop >= 0 && drop < static_cast<int>(messages_.size()))
      messages_.erase(messages_.begin() + drop);
    limitReached_ = loadEnd_->LimitReached;
    if (limitReached_) notes.insert(notes.begin(), Format(SLimitReached, {loadMax_}));
    AddSkippedNotes(loadEnd_->Skipped, notes);
  }
  if (cancelRequested_ && (!loadEnd_ || loadEnd_->Cancelled))
    notes.insert(notes.begin(), SLoadCancelled);
  window_.SetStatusText(Format("Loaded %d items", {loadCount_}));
  window_.SetLoadNotes(notes);
  // What was read is shown, also after a cancel or a failure.
  ApplyTextFilter();
}

void TLogAnalyserWorkspace::AddSkippedNotes(const std::vector<std::string>& skipped,
                                            std::vector<std::string>& notes) {
  incomplete_ = !skipped.empty();
  if (!incomplete_) return;
  const int n = static_cast<int>(skipped.size());
  notes.push_back(n == 1 ? std::string(SIncompleteOne) : Format(SIncompleteMany, {n}));
  for (const std::string& reason : skipped) notes.push_back(Format(SNotRead, {reason}));
}

void TLogAnalyserWorkspace::ApplyTextFilter() {
  {
    TIntf<IInterface> busy = BusyCursor();
    list_.BeginUpdate();
    struct EndUpdate {
      TLogMessageList& l;
      ~EndUpdate() { l.EndUpdate(); }
    } end{list_};
    list_.Clear();
    const std::string folded = FoldCase(window_.FilterText());
    for (const auto& m : messages_)
      if (Shows(*m, folded)) list_.AddRow(m.get());
  }
  ShowShownCount();
}

bool TLogAnalyserWorkspace::Shows(const TDbLogMessage& m, const std::string& filterFolded) const {
  return (filterFolded.empty() || MatchesTextFilter(m, filterFolded, patientLinkMode_)) &&
         valueFilters_.Matches(m, patientLinkMode_) && InTimeSpan(m);
}

void TLogAnalyserWorkspace::AddValueFilter(const TLogValueFilter& f) {
  if (valueFilters_.Add(f) && !busy_) ApplyTextFilter();
}

void TLogAnalyserWorkspace::RemoveValueFilter(size_t index) {
  if (valueFilters_.Remove(index) && !busy_) ApplyTextFilter();
}

void TLogAnalyserWorkspace::ClearValueFilters() {
  if (valueFilters_.Empty()) return;
  valueFilters_.Clear();
  if (!busy_) ApplyTextFilter();
}

void TLogAnalyserWorkspace::TextFilterChanged() {
  timer_.Stop();
  timer_.Start(kFilterDelayMs);
}

// ---------------------------------------------------------------- export

std::string TLogAnalyserWorkspace::Export() {
  TIntf<IInterface> busy = BusyCursor();
  TBusy busyState(*this);
  // Only the connect can be cancelled: the writing cannot.
  try {
    Connect();
  } catch (const EWaitCancelled& e) {
    window_.SetStatusText(e.what());
    return {};
  }
  window_.SetCancelEnabled(false);
  if (messages_.empty()) RaiseError("No log messages loaded.");
  std::string root;
  const std::string start =
      DirectoryExists(settings_.LastExportDir) ? settings_.LastExportDir : std::string();
  if (!window_.ChooseExportRoot(start, root)) return {};
  settings_.LastExportDir = root;
  // Filled under a temporary name, named when whole; a failure removes what was written.
  TExportFolder folder(root, MakeFileNameSafe("OvLogs_" + DateTimeToStr(Now())));
  WriteExport(folder.Path());
  const std::string published = folder.Publish();
  window_.ShowFolder(published);
  return published;
}

std::string TLogAnalyserWorkspace::WriteExport(const std::string& folder) {
  std::unique_ptr<TObjectSettingsObject> obj = logFilesFactory_->CreateObject();
  auto db =
      std::make_shared<std::unique_ptr<TOvDbConnection>>(CheckedCast<TOvDbConnection>(obj.get()));
  obj.release();
  std::unique_ptr<TObjectSettings> s = logFilesFactory_->CreateSettings();
  CheckedCast<TOvLogFilesConnectionSettings>(s.get())->LogFilesRoot = folder;
  (*db)->SetSettings(s.release(), true);
  (*db)->SettingsChanged();

  // In time order, so that every file's lines (and so its index range) run forward.
  auto ordered = std::make_shared<std::vector<const TDbLogMessage*>>();
  ordered->reserve(messages_.size());
  for (const auto& m : messages_) ordered->push_back(m.get());
  std::stable_sort(
      ordered->begin(), ordered->end(),
      [](const TDbLogMessage* a, const TDbLogMessage* b) { return a->TimeStamp < b->TimeStamp; });

  // The private database lives, and is written, on a worker of its own; the records stay
  // untouched meanwhile, as nothing else runs.
  TDbWorker writer(mode_);
  const auto interval = ProgressInterval();
  RunOnWorker(
      writer,
      [db, ordered, interval](TDbWorker::TSession&, TWorkerJob& job) {
        std::unique_ptr<TOvDbConnection> conn = std::move(*db);
        conn->Activate(true);
        TIntf<IV3DbLogConnection> log = conn->GetInterface<IV3DbLogConnection>();
        if (!log) RaiseError("Log files database does not implement IV3DbLogConnection");
        WriteMessages(*log, *ordered, interval, job);
      },
      [this](TMessageBatch&, int count) {
        if (count >= 0) window_.SetStatusText(Format("Processed %d items", {count}));
      },
      false);
  window_.SetStatusText(Format("Processed %d items", {messages_.size()}));
  return folder;
}

void TLogAnalyserWorkspace::LoadSettings(bool discoverOnFirstStart) {
  TIntf<ISettingsStorage> file = IniStore(files_.SettingsFileName);
  settingsBaseline_.Take(*file);
  settings_.LoadFromStorage(*file);
  if (settings_.LastExportDir.empty()) settings_.LastExportDir = DesktopFolder();
  if (settings_.TypeID.empty() && discoverOnFirstStart) DiscoverDefaultDatabase();
  selector_.LoadFromStorage(settings_.TypeID, *IniStore(files_.DbCfgFileName));
}

void TLogAnalyserWorkspace::SaveSettings() {
  StoreColumnWidths();
  settings_.TypeID.clear();
  selector_.SaveChanges(settings_.TypeID, *IniStore(files_.DbCfgFileName));
  TIntf<ISettingsStorage> now = settingsBaseline_.NewScratch();
  settings_.SaveToStorage(*now);
  settingsBaseline_.WriteChanges(*now, *IniStore(files_.SettingsFileName));
}

void TLogAnalyserWorkspace::ApplyColumns() {
  const TWindowState& w = settings_.Window;
  list_.BeginUpdate();
  struct EndUpdate {
    TLogMessageList& l;
    ~EndUpdate() { l.EndUpdate(); }
  } end{list_};
  list_.ClearColumns();
  for (int c = 0; c < kLogColumnCount; ++c)
    if (settings_.ColumnVisible(c))
      list_.AddColumn(c, LogColumnCaption(c), settings_.ColumnWidths[c]);
  list_.SetColumnOrder(ColumnOrderOf(list_, w.ColumnOrder));
  for (int i = 0; i < list_.ColumnCount(); ++i)
    if (list_.ColumnTag(i) == w.SortColumn)
      list_.SetSort(i,
                    w.SortDescending ? TSortDirection::sdDescending : TSortDirection::sdAscending);
}

void TLogAnalyserWorkspace::StoreColumnWidths() {
  for (int i = 0; i < list_.ColumnCount(); ++i) {
    int tag = list_.ColumnTag(i);
    if (tag >= 0 && tag < kLogColumnCount) settings_.ColumnWidths[tag] = list_.ColumnWidth(i);
  }
  StoreColumnLayout();
}

void TLogAnalyserWorkspace::StoreColumnLayout() {
  TWindowState& w = settings_.Window;
  w.ColumnOrder.clear();
  for (int i : list_.ColumnOrder()) w.ColumnOrder.push_back(list_.ColumnTag(i));
  const int sort = list_.SortColumn();
  w.SortColumn = sort == TLogMessageList::NoColumn ? -1 : list_.ColumnTag(sort);
  w.SortDescending = list_.SortDirection() == TSortDirection::sdDescending;
}

void TLogAnalyserWorkspace::DiscoverDefaultDatabase() {
  const std::string program = SuiteProgramPath();
  std::string suiteIni;
  if (FileExists(program)) suiteIni = Os::TextOf(Os::PathOf(program).replace_extension(".ini"));
  std::string serverFolder;
  if (FileExists(suiteIni))
    serverFolder = IniStore(suiteIni)->ReadString("DBase", "DbServerFolder", "");
  if (serverFolder.empty()) return;
  const std::string engineFile =
      IncludeTrailingPathDelimiter(serverFolder) + "Config/StorageEngine.ini";
  const std::string kind = FileExists(engineFile)
                               ? IniStore(engineFile)->ReadString("DBase", "DentistDbType", "")
                               : std::string();
  if (!SameText(kind, "Ov3DbSqlServer")) return;
  settings_.TypeID = "Ov3DbSqlServer";
  std::error_code ec;  // a failed copy is ignored
  const fs::path target = Os::PathOf(files_.DbCfgFileName);
  const fs::file_status before = fs::status(target, ec);
  fs::copy_file(Os::PathOf(engineFile), target, fs::copy_options::overwrite_existing, ec);
  if (ec) return;
  // The copy is the user's file now, whatever the suite's permissions were: every later save
  // writes it. It holds a password: a new one is the user's alone, an existing one keeps its
  // mode.
  const fs::perms own = fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions(target, fs::exists(before) ? before.permissions() | own : own, ec);
}

void TLogAnalyserWorkspace::LoadHistory(const TLogHistorySubject& subject) {
  if (subject.Empty())
    RaiseError(subject.Kind == TLogHistorySubject::TKind::Patient ? "The message names no patient"
                                                                  : "The message names no image");
  history_ = &subject;
  struct EndHistory {
    const TLogHistorySubject*& h;
    ~EndHistory() { h = nullptr; }
  } end{history_};
  Load();
  if (cancelRequested_) return;
  std::stable_sort(messages_.begin(), messages_.end(),
                   [](const auto& a, const auto& b) { return a->TimeStamp < b->TimeStamp; });
  int timeColumn = TLogMessageList::NoColumn;
  for (int i = 0; i < list_.ColumnCount(); ++i)
    if (list_.ColumnTag(i) == lcTimeStamp) timeColumn = i;
  list_.SetSort(timeColumn, TSortDirection::sdAscending);
  ApplyTextFilter();
}

std::vector<TDbLogMessage*> TLogAnalyserWorkspace::AppendMessages(
    std::vector<std::unique_ptr<TDbLogMessage>> added) {
  std::vector<TDbLogMessage*> shown;
  const std::string folded = FoldCase(window_.FilterText());
  for (auto& m : added) {
    if (!SaysSomething(*m)) continue;
    if (Shows(*m, folded)) shown.push_back(m.get());
    messages_.push_back(std::move(m));
  }
  const size_t limit = static_cast<size_t>(MaxCount());
  if (messages_.size() > limit) {
    ClearView();
    std::vector<std::unique_ptr<TDbLogMessage>> dropped =
        DropOldestMessages(messages_.size() - limit);
    std::unordered_set<const TDbLogMessage*> gone;
    for (const auto& m : dropped) gone.insert(m.get());
    std::erase_if(shown, [&](const TDbLogMessage* m) { return gone.count(m) > 0; });
    ApplyTextFilter();
  } else {
    list_.AddRowsSorted(shown);
  }
  window_.SetExportEnabled(!messages_.empty());
  ShowShownCount();
  return shown;
}

void TLogAnalyserWorkspace::SetTimeSpan(std::optional<TTimeSpan> span) {
  timeSpan_ = span;
  ApplyTextFilter();
}

std::vector<std::unique_ptr<TDbLogMessage>> TLogAnalyserWorkspace::DropOldestMessages(
    size_t count) {
  std::vector<std::unique_ptr<TDbLogMessage>> dropped;
  if (count == 0) return dropped;
  // The count-th oldest time: every message before it goes, and of those at it the ones
  // loaded first.
  std::vector<TDateTime> times;
  times.reserve(messages_.size());
  for (const auto& m : messages_) times.push_back(m->TimeStamp);
  count = std::min(count, times.size());
  std::nth_element(times.begin(), times.begin() + static_cast<ptrdiff_t>(count - 1), times.end());
  const TDateTime last = times[count - 1];
  size_t atLast = count;
  for (const auto& m : messages_) atLast -= m->TimeStamp < last ? 1 : 0;
  std::vector<std::unique_ptr<TDbLogMessage>> kept;
  kept.reserve(messages_.size() - count);
  for (auto& m : messages_) {
    const bool drop = m->TimeStamp < last || (m->TimeStamp == last && atLast > 0);
    if (drop && m->TimeStamp == last) --atLast;
    (drop ? dropped : kept).push_back(std::move(m));
  }
  messages_ = std::move(kept);
  return dropped;
}
