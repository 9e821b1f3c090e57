#pragma once
// The logic behind the main window: connects the selected database, loads the messages of a
// time range, cancels, filters the list by text, exports, and keeps the settings.
//
// The connection lives on a database worker (DbWorker.h): with TDbWorker::TMode::Thread on a
// thread of its own, while the operations here wait for it and let the window process its
// events, so that Cancel abandons a connect or a load at once; with Inline (the command line)
// everything runs on the calling thread. The steps are the same in both.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analyser/LogAnalyserWindow.h"
#include "analyser/connect/DbWorker.h"
#include "analyser/investigate/Timeline.h"
#include "analyser/investigate/ValueFilters.h"
#include "analyser/list/LogMessageList.h"
#include "analyser/load/LogHistorySubject.h"
#include "analyser/setup/DbCfgModel.h"
#include "analyser/setup/LogAnalyserSettings.h"
#include "core/KrnDateTime.h"
#include "logmodel/DbLogMessage.h"
#include "logmodel/OvDbConnection.h"
#include "logmodel/V3DbLogConnection.h"

class TSettingsObjectFactory;

// The user cancelled while the workspace waited for the database; what() says what stopped.
class EWaitCancelled : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Texts of the load's notes.
inline constexpr const char* SLimitReached = "Limit of %d reached: later messages were not loaded";
inline constexpr const char* SLoadCancelled = "Load cancelled: the messages read before are shown";
inline constexpr const char* SLoadFailed = "Load failed: the messages read before are shown";
inline constexpr const char* SIncompleteOne =
    "Incomplete: 1 file could not be read, its messages are missing";
inline constexpr const char* SIncompleteMany =
    "Incomplete: %d files could not be read, their messages are missing";
inline constexpr const char* SNotRead = "Not read: %s";
inline constexpr const char* SFromNotUnderstood =
    "From not understood: loaded from the first message";
inline constexpr const char* SToNotUnderstood =
    "To not understood: loaded up to the newest message";
inline constexpr const char* SFromNotBeforeTo = "From is not before To: no message can match";
inline constexpr const char* SConnectCancelled = "Connect cancelled";
inline constexpr const char* SShownOf = "%d of %d shown";

// The window program's file name; its settings file is named after it.
inline constexpr const char* kAnalyserProgramName = "orvanta-log-analyser";

// Where the analyser keeps its two settings files.
struct TAnalyserFiles {
  std::string ExeFolder;
  std::string SettingsFileName;
  std::string DbCfgFileName;
  // In Os::SettingsFolder: next to the executable on Windows; on Linux there too when that
  // folder is writable and is not the folder the program is installed into
  // (installedBinFolder, such as /usr/bin, shared by every user), else in the user's
  // configuration folder ($XDG_CONFIG_HOME or ~/.config, sub-folder "orvanta-log-analyser").
  static TAnalyserFiles ForExecutable(const std::string& exePath,
                                      const std::string& installedBinFolder = InstalledBinFolder());
  // The folder the install step puts the programs into.
  static std::string InstalledBinFolder();
  // Both files in folder (ovlog --config).
  static TAnalyserFiles InFolder(const std::string& folder, const std::string& exeName);
};

class TLogAnalyserWorkspace {
 public:
  TLogAnalyserWorkspace(ILogAnalyserWindow& window, ITimer& filterTimer,
                        const TAnalyserFiles& files, TSettingsObjectFactory* logFilesFactory,
                        TDbWorker::TMode mode = TDbWorker::TMode::Inline);
  ~TLogAnalyserWorkspace();
  TLogAnalyserWorkspace(const TLogAnalyserWorkspace&) = delete;
  TLogAnalyserWorkspace& operator=(const TLogAnalyserWorkspace&) = delete;

  // Fails with EWaitCancelled when the user cancels while the database is connected.
  void Connect();
  void Disconnect();
  // Disconnect; the status no longer speaks of the dropped messages.
  void DatabaseSelectionChanged();
  void Load();
  // Stops a load at its next record; a wait for the database ends at once.
  void RequestCancel();
  bool CancelRequested() const { return cancelRequested_; }
  // A load or an export runs.
  bool Busy() const { return busy_; }
  void ApplyTextFilter();
  void TextFilterChanged();
  // Value filters (the chips), applied with the text filter at once; while a load runs, when
  // it ends.
  const TLogValueFilters& ValueFilters() const { return valueFilters_; }
  void AddValueFilter(const TLogValueFilter& f);
  void RemoveValueFilter(size_t index);
  void ClearValueFilters();
  // Writes every loaded message into a new "OvLogs_" folder; returns that folder, or an empty
  // text when the user cancelled the choice of the root or the connect.
  std::string Export();

  // Loads both settings files. Only the window's start passes discoverOnFirstStart: when no kind
  // was ever chosen, the suite's own database is proposed, which replaces DbCfg.ini; a command
  // that only reads never writes the user's files.
  void LoadSettings(bool discoverOnFirstStart = false);
  // Writes what this program changed since it loaded or last saved them, over what each
  // file holds now: one replacement per file that changed, none for a file that did not.
  void SaveSettings();
  void ApplyColumns();
  // The widths, and with StoreColumnLayout the order and the sort, into the settings.
  void StoreColumnWidths();
  void StoreColumnLayout();
  void DiscoverDefaultDatabase();

  // "History of this patient" (or image): loads every message about the subject through its
  // selection filter alone, whatever the time range and the maximum count, and shows them in
  // time order (sorted by the Time column, or in that order when the column is hidden). The
  // edits keep their texts; the next Load selects by them again.
  void LoadHistory(const TLogHistorySubject& subject);
  // Adds messages that a follow read after the load: those the keep rule keeps join Messages,
  // those the text filter selects join the view in its sort order; beyond the maximum count
  // the oldest messages (by time) are dropped. Returns the rows added to the view.
  std::vector<TDbLogMessage*> AppendMessages(std::vector<std::unique_ptr<TDbLogMessage>> added);

  // Narrows the view to a time span (the timeline's drag) in the text filter's pass; nullopt
  // shows every time again. A load removes it.
  void SetTimeSpan(std::optional<TTimeSpan> span);
  const std::optional<TTimeSpan>& TimeSpan() const { return timeSpan_; }
  // How many loads (histories too) have started: a follow tells another load from its own.
  int LoadsStarted() const { return loadsStarted_; }

  // The selection of a load from the window's edits (and AddSelectionFilters) on the open
  // connection; filters must outlive the result set. oneMore asks for one message beyond the
  // maximum count, which tells whether the limit cut anything off.
  TIntf<IV3DbDataSet> Select(TDbSelectFilters& filters, bool oneMore = false);
  // The filters that Select adds: the time range of the edits, then AddSelectionFilters.
  void AddSelection(TDbSelectFilters& filters);
  // The maximum count of the window's edit: 10000 when the text is no number; a negative
  // number fails with "Max messages must not be negative: " and the text.
  int MaxCount() const;

  // 0 for an empty or unreadable text; else the text read in the regional date-time forms.
  static TDateTime ParseDateTimeText(const std::string& text);
  // Empty, or readable in the regional forms.
  static bool DateTimeTextUnderstood(const std::string& text);
  // The regional date-time form in the letters users know: yyyy-mm-dd hh:mm.
  static std::string DateTimeFormHint();

  TDbCfgModel& Selector() { return selector_; }
  TLogMessageList& List() { return list_; }
  const std::vector<std::unique_ptr<TDbLogMessage>>& Messages() const { return messages_; }
  TLogAnalyserSettings& Settings() { return settings_; }
  const TAnalyserFiles& Files() const { return files_; }
  // The open connection; it lives on the worker's thread, so with a worker of its own thread
  // only that thread may use it (Inline: the caller's).
  TOvDbConnection* Connection() const { return connection_; }
  IV3DbLogConnection* LogConnection() const { return logConnection_; }
  // Waits up to timeout for the worker to end a job that a cancel abandoned; false when it is
  // still busy with one. The next load gives such a worker only a moment.
  bool WorkerSettled(std::chrono::milliseconds timeout) const {
    return !worker_ || !worker_->StuckOnAbandonedJob(timeout);
  }
  // The least time between the count reports of a load on a worker thread, which come at
  // hundredth records (25 ms for the window); 0: at every hundredth record.
  void SetProgressInterval(std::chrono::milliseconds interval) { progressInterval_ = interval; }
  bool PatientLinkMode() const { return patientLinkMode_; }
  // The last load stopped at the maximum count while more messages matched.
  bool LimitReached() const { return limitReached_; }
  // The last load left out parts of the source it could not read (its notes name them).
  bool Incomplete() const { return incomplete_; }

  // Where Connect reads the database configuration: a fresh store on DbCfg.ini unless set
  // (the command line hands in its own store).
  std::function<TIntf<ISettingsStorage>()> DbCfgStore;
  // Further selection filters after the time filter (the command line's --user and others).
  std::function<void(TDbSelectFilters&)> AddSelectionFilters;

 private:
  using TRecordsHandler = std::function<void(TMessageBatch& records, int count)>;
  // A load or an export from start to end: Cancel on meanwhile, then off, and Export enabled
  // by what is loaded.
  class TBusy {
   public:
    explicit TBusy(TLogAnalyserWorkspace& ws);
    ~TBusy();

   private:
    TLogAnalyserWorkspace& ws_;
  };

  void ClearView();
  bool InTimeSpan(const TDbLogMessage& m) const {
    return !timeSpan_ || timeSpan_->Contains(m.TimeStamp);
  }
  void ClearMessages();
  void ShowShownCount();
  // Whether the view shows m: the text filter (filterFolded, empty for none), the value
  // filters and the timeline's span.
  bool Shows(const TDbLogMessage& m, const std::string& filterFolded) const;
  // Hands the loaded records to the worker, which frees them after what it runs now.
  void DisposeMessages();
  bool StillConnected();
  void OpenConnection(std::unique_ptr<TOvDbConnection> connection);
  // Runs body on the worker and waits for it, showing its reports and handing its records and
  // counts to onRecords; false when a cancel came first (cancellable only), which abandons it.
  bool RunOnWorker(TDbWorker& worker, TDbWorker::TJobBody body, const TRecordsHandler& onRecords,
                   bool cancellable);
  // True when some news was progress.
  bool TakeNews(TWorkerJob& job, const TRecordsHandler& onRecords);
  TWorkerJob::TNotify Notifier(const TRecordsHandler& onRecords);
  std::chrono::milliseconds ProgressInterval() const;
  // The load's time filter; notes what the From and To texts meant.
  void AddTimeFilter(TDbSelectFilters& filters, std::vector<std::string>& notes);
  // Select and walk; false when cancelled.
  bool ReadMessages(std::vector<std::string>& notes);
  void TakeRecords(TMessageBatch& records, int count);
  void EndLoad(std::vector<std::string> notes);
  // Notes that the load is incomplete and which parts it left out.
  void AddSkippedNotes(const std::vector<std::string>& skipped, std::vector<std::string>& notes);
  std::string WriteExport(const std::string& folder);
  // Takes the count oldest messages (by time; of equal times the ones loaded first) out of
  // Messages; the caller frees them once nothing refers to them.
  std::vector<std::unique_ptr<TDbLogMessage>> DropOldestMessages(size_t count);

  ILogAnalyserWindow& window_;
  ITimer& timer_;
  TAnalyserFiles files_;
  TSettingsObjectFactory* logFilesFactory_;
  TDbCfgModel selector_;
  TLogMessageList list_;
  TLogValueFilters valueFilters_;
  TLogAnalyserSettings settings_;
  // What the settings file held when loaded or last saved.
  TSettingsBaseline settingsBaseline_{true};
  // The database settings were stored since the connection was made: the next load
  // connects afresh.
  bool reconnect_ = false;
  TDbWorker::TMode mode_;
  std::unique_ptr<TDbWorker> worker_;
  std::unique_ptr<TDbWorker> disposer_;
  TOvDbConnection* connection_ = nullptr;
  IV3DbLogConnection* logConnection_ = nullptr;
  // The job waited for now; a cancel reaches it.
  std::shared_ptr<TWorkerJob> waitingFor_;
  TMessageBatch messages_;
  bool patientLinkMode_ = false;
  std::chrono::milliseconds progressInterval_{25};
  bool cancelRequested_ = false;
  bool busy_ = false;
  // The load under way: records read so far, its maximum count, how its walk ended.
  int loadCount_ = 0;
  int loadMax_ = 0;
  std::optional<TWalkEnd> loadEnd_;
  bool limitReached_ = false;
  bool incomplete_ = false;
  const TLogHistorySubject* history_ = nullptr;  // while LoadHistory runs
  std::optional<TTimeSpan> timeSpan_;
  int loadsStarted_ = 0;
};
