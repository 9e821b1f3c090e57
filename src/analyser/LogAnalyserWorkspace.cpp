#include "analyser/LogAnalyserWorkspace.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unordered_set>

#include "analyser/LogMessageCells.h"
#include "core/KrnCursor.h"
#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"
#include "logfiles/OvLogFilesConnectionSettings.h"
#include "settings/KrnClasses.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFilterDelayMs = 1500;
constexpr int kProgressStep = 100;

TIntf<ISettingsStorage> IniStore(const std::string& fileName) {
  return KrnNewIntf<ISettingsStorage, TIniFileStorage>(fileName, false, false);
}

std::string WithDelimiter(const std::string& folder) {
  return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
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

}  // namespace

std::string TAnalyserFiles::InstalledBinFolder() {
  return OV_INSTALL_BINDIR;
}

TAnalyserFiles TAnalyserFiles::ForExecutable(const std::string& exePath,
                                             const std::string& installedBinFolder) {
  fs::path exe(exePath);
  std::string folder = exe.parent_path().string();
  TAnalyserFiles f;
  f.ExeFolder = folder;
  std::error_code ec;
  const bool installed =
      !installedBinFolder.empty() && fs::equivalent(folder, installedBinFolder, ec);
  if (installed || access(folder.c_str(), W_OK) != 0) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string config = xdg && *xdg ? xdg : std::string(home ? home : "") + "/.config";
    folder = config + "/orvanta-log-analyser";
    fs::create_directories(folder, ec);
  }
  f.SettingsFileName = folder + "/" + exe.stem().string() + ".ini";
  f.DbCfgFileName = folder + "/DbCfg.ini";
  return f;
}

TAnalyserFiles TAnalyserFiles::InFolder(const std::string& folder, const std::string& exeName) {
  TAnalyserFiles f;
  f.ExeFolder = folder;
  f.SettingsFileName = folder + "/" + fs::path(exeName).stem().string() + ".ini";
  f.DbCfgFileName = folder + "/DbCfg.ini";
  return f;
}

TLogAnalyserWorkspace::TLogAnalyserWorkspace(ILogAnalyserWindow& window, ITimer& filterTimer,
                                             const TAnalyserFiles& files,
                                             TSettingsObjectFactory* logFilesFactory)
    : window_(window), timer_(filterTimer), files_(files), logFilesFactory_(logFilesFactory) {
  selector_.OnChange = [this] { DatabaseSelectionChanged(); };
  timer_.OnTimer = [this] {
    timer_.Stop();
    ApplyTextFilter();
  };
}

TLogAnalyserWorkspace::~TLogAnalyserWorkspace() {
  timer_.OnTimer = nullptr;
  logConnection_ = nullptr;
  connection_.reset();
}

TDateTime TLogAnalyserWorkspace::ParseDateTimeText(const std::string& text) {
  if (text.empty()) return 0;
  TDateTime t = 0;
  return TryStrToDateTime(text, t, RegionalSettings()) ? t : 0;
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
}

TIntf<IV3DbDataSet> TLogAnalyserWorkspace::Select(TDbSelectFilters& filters) {
  if (history_) {
    history_->AddFilters(filters);
    return logConnection_->SelectMessages(&filters, std::numeric_limits<int32_t>::max());
  }
  AddSelection(filters);
  return logConnection_->SelectMessages(&filters, MaxCount());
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

void TLogAnalyserWorkspace::Disconnect() {
  ClearMessages();
  logConnection_ = nullptr;
  connection_.reset();
}

void TLogAnalyserWorkspace::Connect() {
  if (connection_ && connection_->IsConnected() && !selector_.Modified()) return;
  Disconnect();
  if (selector_.Modified()) SaveSettings();
  TSettingsObjectFactory* factory = selector_.Factory();
  if (!factory) {
    if (settings_.TypeID.empty()) RaiseError("No database selected");
    RaiseError("Unknown database type: " + settings_.TypeID);
  }
  try {
    TIntf<ISettingsStorage> store = DbCfgStore ? DbCfgStore() : IniStore(files_.DbCfgFileName);
    std::unique_ptr<TObjectSettingsObject> obj = factory->CreateObjectFromStorage(*store);
    connection_.reset(CheckedCast<TOvDbConnection>(obj.get()));
    obj.release();
    connection_->Activate(true);
    patientLinkMode_ = connection_->UsesPatientLink();
    list_.SetPatientLinkMode(patientLinkMode_);
    logConnection_ = connection_->GetInterface<IV3DbLogConnection>();
    if (!logConnection_) RaiseError("Database does not implement IV3DbLogConnection");
  } catch (...) {
    Disconnect();
    throw;
  }
}

void TLogAnalyserWorkspace::Load() {
  CancelRequested = false;
  window_.SetCancelEnabled(true);
  window_.SetStatusText("Loading...");
  TIntf<IInterface> busy = BusyCursor();
  try {
    MaxCount();  // a wrong count fails before anything is connected or loaded
    Connect();
  } catch (const std::exception& e) {
    window_.SetStatusText(e.what());
    // Nothing runs any more: Cancel goes off again.
    window_.SetCancelEnabled(false);
    throw;
  }
  ClearView();
  window_.SetFilterText("");
  struct CancelOff {
    ILogAnalyserWindow& w;
    ~CancelOff() { w.SetCancelEnabled(false); }
  } cancelOff{window_};

  messages_.clear();
  TDbSelectFilters filters;
  int count = 0;
  if (!CancelRequested) {
    TIntf<IV3DbDataSet> rs = Select(filters);
    while (rs && !rs->Eof()) {
      auto m = std::make_unique<TDbLogMessage>();
      rs->ReadInto(m.get());
      // Records that say nothing about an action are dropped.
      if (m->FunctionID != 0 || !m->Text.empty() || !m->ErrorText.empty())
        messages_.push_back(std::move(m));
      rs->Next();
      ++count;
      if (count % kProgressStep == 0) {
        window_.SetStatusText(Format("Loaded %d items", {count}));
        window_.ProcessPendingEvents();
      }
      if (CancelRequested) break;
    }
  }
  window_.SetStatusText(Format("Loaded %d items", {count}));
  if (!CancelRequested) ApplyTextFilter();
  window_.SetExportEnabled(!messages_.empty());
}

void TLogAnalyserWorkspace::ApplyTextFilter() {
  TIntf<IInterface> busy = BusyCursor();
  list_.BeginUpdate();
  struct EndUpdate {
    TLogMessageList& l;
    ~EndUpdate() { l.EndUpdate(); }
  } end{list_};
  list_.Clear();
  const std::string text = window_.FilterText();
  const std::string folded = FoldCase(text);
  for (const auto& m : messages_)
    if (text.empty() || MatchesTextFilter(*m, folded, patientLinkMode_)) list_.AddRow(m.get());
}

void TLogAnalyserWorkspace::TextFilterChanged() {
  timer_.Stop();
  timer_.Start(kFilterDelayMs);
}

std::string TLogAnalyserWorkspace::Export() {
  TIntf<IInterface> busy = BusyCursor();
  Connect();
  if (messages_.empty()) RaiseError("No log messages loaded.");
  std::string root;
  const std::string start =
      DirectoryExists(settings_.LastExportDir) ? settings_.LastExportDir : std::string();
  if (!window_.ChooseExportRoot(start, root)) return {};
  settings_.LastExportDir = root;
  const std::string folder =
      WithDelimiter(root) + MakeFileNameSafe("OvLogs_" + DateTimeToStr(Now()));
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!DirectoryExists(folder)) RaiseError("Could not create folder: " + folder);

  std::unique_ptr<TObjectSettingsObject> obj = logFilesFactory_->CreateObject();
  std::unique_ptr<TOvDbConnection> db(CheckedCast<TOvDbConnection>(obj.get()));
  obj.release();
  std::unique_ptr<TObjectSettings> s = logFilesFactory_->CreateSettings();
  CheckedCast<TOvLogFilesConnectionSettings>(s.get())->LogFilesRoot = folder;
  db->SetSettings(s.release(), true);
  db->SettingsChanged();
  db->Activate(true);
  TIntf<IV3DbLogConnection> log = db->GetInterface<IV3DbLogConnection>();
  if (!log) RaiseError("Log files database does not implement IV3DbLogConnection");

  // In time order, so that every file's lines (and so its index range) run forward.
  std::vector<const TDbLogMessage*> ordered;
  ordered.reserve(messages_.size());
  for (const auto& m : messages_) ordered.push_back(m.get());
  std::stable_sort(
      ordered.begin(), ordered.end(),
      [](const TDbLogMessage* a, const TDbLogMessage* b) { return a->TimeStamp < b->TimeStamp; });
  for (size_t i = 0; i < ordered.size(); ++i) {
    if (i % kProgressStep == 0) window_.SetStatusText(Format("Processed %d items", {i}));
    log->InsertMessage(*ordered[i]);
  }
  log = nullptr;
  db.reset();
  window_.SetStatusText(Format("Processed %d items", {ordered.size()}));
  window_.ShowFolder(folder);
  return folder;
}

void TLogAnalyserWorkspace::LoadSettings(bool discoverOnFirstStart) {
  settings_.LoadFromStorage(*IniStore(files_.SettingsFileName));
  if (settings_.LastExportDir.empty()) settings_.LastExportDir = DesktopFolder();
  if (settings_.TypeID.empty() && discoverOnFirstStart) DiscoverDefaultDatabase();
  selector_.LoadFromStorage(settings_.TypeID, *IniStore(files_.DbCfgFileName));
}

void TLogAnalyserWorkspace::SaveSettings() {
  StoreColumnWidths();
  settings_.TypeID.clear();
  selector_.SaveToStorage(settings_.TypeID, *IniStore(files_.DbCfgFileName));
  settings_.SaveToStorage(*IniStore(files_.SettingsFileName));
}

void TLogAnalyserWorkspace::ApplyColumns() {
  list_.ClearColumns();
  for (int c = 0; c < kLogColumnCount; ++c)
    if (settings_.ColumnVisible(c))
      list_.AddColumn(c, LogColumnCaption(c), settings_.ColumnWidths[c]);
}

void TLogAnalyserWorkspace::StoreColumnWidths() {
  for (int i = 0; i < list_.ColumnCount(); ++i) {
    int tag = list_.ColumnTag(i);
    if (tag >= 0 && tag < kLogColumnCount) settings_.ColumnWidths[tag] = list_.ColumnWidth(i);
  }
}

void TLogAnalyserWorkspace::DiscoverDefaultDatabase() {
  const std::string program = SuiteProgramPath();
  std::string suiteIni;
  if (FileExists(program)) suiteIni = fs::path(program).replace_extension(".ini").string();
  std::string serverFolder;
  if (FileExists(suiteIni))
    serverFolder = IniStore(suiteIni)->ReadString("DBase", "DbServerFolder", "");
  if (serverFolder.empty()) return;
  const std::string engineFile = WithDelimiter(serverFolder) + "Config/StorageEngine.ini";
  const std::string kind = FileExists(engineFile)
                               ? IniStore(engineFile)->ReadString("DBase", "DentistDbType", "")
                               : std::string();
  if (!SameText(kind, "Ov3DbSqlServer")) return;
  settings_.TypeID = "Ov3DbSqlServer";
  std::error_code ec;  // a failed copy is ignored
  fs::copy_file(engineFile, files_.DbCfgFileName, fs::copy_options::overwrite_existing, ec);
  // The copy is the user's file now, whatever the suite's permissions were: every later save
  // writes it.
  if (!ec)
    fs::permissions(files_.DbCfgFileName, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::add, ec);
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
  if (CancelRequested) return;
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
    // The load's keep rule.
    if (m->FunctionID == 0 && m->Text.empty() && m->ErrorText.empty()) continue;
    if (MatchesTextFilter(*m, folded, patientLinkMode_)) shown.push_back(m.get());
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
  return shown;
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
