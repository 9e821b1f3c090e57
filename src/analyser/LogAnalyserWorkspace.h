#pragma once
// The logic behind the main window, shared with ovlog: connects the selected database, loads
// the messages a request asks for, cancels, shows them through the filters, follows, exports,
// and keeps the settings. It holds the loaded records and composes the rooms that do the work:
// the connector and the wait for its worker (connect/), the loader (load/), the view (list/),
// the export (output/), the column layout and the settings (setup/).
//
// The connection lives on a database worker (connect/DbWorker.h): with TDbWorker::TMode::Thread
// on a thread of its own, while the operations here wait for it and let the window process its
// events, so that Cancel abandons a connect or a load at once; with Inline (the command line)
// everything runs on the calling thread. The steps are the same in both.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analyser/LogAnalyserWindow.h"
#include "analyser/connect/DbConnector.h"
#include "analyser/connect/DbWorker.h"
#include "analyser/connect/WorkerWait.h"
#include "analyser/list/KeptLists.h"
#include "analyser/list/LogMessageList.h"
#include "analyser/list/LogView.h"
#include "analyser/load/LoadRequest.h"
#include "analyser/load/LogLoader.h"
#include "analyser/output/LogExport.h"
#include "analyser/setup/AnalyserFiles.h"
#include "analyser/setup/DbCfgModel.h"
#include "analyser/setup/LogAnalyserSettings.h"
#include "logmodel/FolderKind.h"
#include "settings/SettingsBaseline.h"

class TLogAnalyserWorkspace {
 public:
  // folderKind: the log-files kind, which exports write through; it must outlive the workspace.
  TLogAnalyserWorkspace(ILogAnalyserWindow& window, ITimer& filterTimer,
                        const TAnalyserFiles& files, const TFolderKind& folderKind,
                        TDbWorker::TMode mode = TDbWorker::TMode::Inline);
  ~TLogAnalyserWorkspace();
  TLogAnalyserWorkspace(const TLogAnalyserWorkspace&) = delete;
  TLogAnalyserWorkspace& operator=(const TLogAnalyserWorkspace&) = delete;

  // Reuses the open connection unless the selection or its settings changed since, or it no
  // longer answers. Fails with EWaitCancelled when the user cancels while the database is
  // connected.
  void Connect();
  void Disconnect();
  // Disconnect; the status no longer speaks of the dropped messages.
  void DatabaseSelectionChanged();
  // Loads what request asks for in place of what was loaded, and shows it through request's
  // text filter (the value filters stay, the timeline's span goes). What was read is shown
  // after a cancel or a failure too; the failure is raised then.
  void Load(const TLoadRequest& request);
  // "History of this patient" (or image): every message about the subject through its
  // selection filter alone, whatever the time range and the maximum count, shown in time order
  // (sorted by the Time column, or in that order when the column is hidden).
  void LoadHistory(const TLogHistorySubject& subject);
  // Whether a list that a load replaced is kept (the stack is emptied when another source is
  // chosen).
  bool CanGoBack() const { return !kept_.Empty(); }
  // Shows the list that the last load replaced again (not while busy), with its filters, span,
  // sort, status and request; the list shown now is dropped. Returns the message that was selected
  // in it (one of Messages), or nullptr. A follow of the dropped list stops.
  const TDbLogMessage* Back();
  // What the list shows ("History of patient 1:4541: 7 messages"); empty before a load.
  const std::string& Caption() const { return caption_; }
  // The selected message, kept with a list that a load replaces (the window's selection).
  std::function<const TDbLogMessage*()> SelectedMessage;

  // The request of the last load (a history's too).
  const TLoadRequest& LastRequest() const { return request_; }
  // How many loads (histories too) have started: a follow tells another load from its own.
  int LoadsStarted() const { return loadsStarted_; }
  // Stops a load at its next record; a wait for the database ends at once.
  void RequestCancel() { wait_.RequestCancel(); }
  bool CancelRequested() const { return wait_.CancelRequested(); }
  // A load or an export runs.
  bool Busy() const { return busy_; }

  // The view's filters (list/LogView.h).
  const std::string& FilterText() const { return view_.FilterText(); }
  void SetFilterText(const std::string& text) { view_.SetFilterText(text); }
  void ApplyTextFilter() { view_.Apply(); }
  const TLogValueFilters& ValueFilters() const { return view_.ValueFilters(); }
  void AddValueFilter(const TLogValueFilter& f) { view_.AddValueFilter(f); }
  void RemoveValueFilter(size_t index) { view_.RemoveValueFilter(index); }
  void ClearValueFilters() { view_.ClearValueFilters(); }
  // Narrows the view to a time span (the timeline's drag); nullopt shows every time again. A
  // load removes it.
  void SetTimeSpan(std::optional<TTimeSpan> span) { view_.SetTimeSpan(span); }
  const std::optional<TTimeSpan>& TimeSpan() const { return view_.TimeSpan(); }

  // Adds messages that a follow read after the load: those the keep rule keeps join Messages,
  // those the view shows join the list in its sort order; beyond the load's maximum count the
  // oldest messages (by time) are dropped. Returns the rows added to the list.
  std::vector<TDbLogMessage*> AppendMessages(std::vector<std::unique_ptr<TDbLogMessage>> added);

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
  // The list's columns from the settings, and back (setup/ColumnLayout.h).
  void ApplyColumns();
  // Sorts the list by time, ascending (no sort when the Time column is hidden).
  void SortByTime();
  void StoreColumnWidths();
  void StoreColumnLayout();

  // The rows of request as the open connection delivers them (ovlog --raw); filters hold the
  // request's filters and must outlive the result set. The count asked for is one more than
  // the maximum, which tells whether the limit cut anything off.
  TIntf<IV3DbDataSet> Select(const TLoadRequest& request, TDbSelectFilters& filters);

  TDbCfgModel& Selector() { return selector_; }
  TLogMessageList& List() { return list_; }
  const TMessageBatch& Messages() const { return messages_; }
  TLogAnalyserSettings& Settings() { return settings_; }
  const TAnalyserFiles& Files() const { return files_; }
  const TFolderKind& FolderKind() const { return folderKind_; }
  TOvDbConnection* Connection() const { return connector_.Connection(); }
  IV3DbLogConnection* LogConnection() const { return connector_.Log(); }
  bool WorkerSettled(std::chrono::milliseconds timeout) const {
    return connector_.WorkerSettled(timeout);
  }
  void SetProgressInterval(std::chrono::milliseconds interval) {
    wait_.SetProgressInterval(interval);
  }
  bool PatientLinkMode() const { return connector_.PatientLinkMode(); }
  // The last load stopped at the maximum count while more messages matched.
  bool LimitReached() const { return outcome_.LimitReached; }
  // The last load left out parts of the source it could not read (its notes name them).
  bool Incomplete() const { return !outcome_.Skipped.empty(); }

  // Where Connect reads the database configuration: a fresh store on DbCfg.ini unless set
  // (the command line hands in its own store).
  std::function<TIntf<ISettingsStorage>()> DbCfgStore;

 private:
  // A load or an export from start to end: Cancel on meanwhile, then off, and Export enabled
  // by what is loaded.
  class TBusy {
   public:
    explicit TBusy(TLogAnalyserWorkspace& ws);
    ~TBusy();

   private:
    TLogAnalyserWorkspace& ws_;
  };

  // Connects for a command; false with the status saying so when the user cancelled.
  bool ConnectFor();
  // Puts the list shown now on the stack that Back returns to; its records stay.
  void KeepShownList();
  void DisposeKept(std::vector<TMessageBatch> batches);
  void ShowLoadState();
  // A load that read nothing (the connect failed or was cancelled): no list to name.
  void ShowNoList();

  ILogAnalyserWindow& window_;
  TAnalyserFiles files_;
  const TFolderKind& folderKind_;
  TDbCfgModel selector_;
  TLogMessageList list_;
  TLogAnalyserSettings settings_;
  // What the settings file held when loaded or last saved.
  TSettingsBaseline settingsBaseline_{true};
  // The database settings were stored since the connection was made: the next load
  // connects afresh.
  bool reconnect_ = false;
  TMessageBatch messages_;
  TWorkerWait wait_;
  TDbConnector connector_;
  TLogLoader loader_;
  TLogView view_;
  TLogExport export_;
  TLoadRequest request_;
  TLoadOutcome outcome_;
  // What the status bar says of the list shown now; kept with it.
  std::string status_;
  std::vector<std::string> notes_;
  std::string caption_;
  // A load has shown a list since the source was chosen.
  bool listShown_ = false;
  TKeptLists kept_;
  bool busy_ = false;
  int loadsStarted_ = 0;
};
