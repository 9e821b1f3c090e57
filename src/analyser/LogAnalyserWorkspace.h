#pragma once
// The logic behind the main window: connects the selected database, loads the messages of a
// time range, cancels, filters the list by text, exports, and keeps the settings.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analyser/DbCfgModel.h"
#include "analyser/LogAnalyserSettings.h"
#include "analyser/LogAnalyserWindow.h"
#include "analyser/LogHistorySubject.h"
#include "analyser/LogMessageList.h"
#include "core/KrnDateTime.h"
#include "logmodel/DbLogMessage.h"
#include "logmodel/OvDbConnection.h"
#include "logmodel/V3DbLogConnection.h"

class TSettingsObjectFactory;

// The window program's file name; its settings file is named after it.
inline constexpr const char* kAnalyserProgramName = "orvanta-log-analyser";

// Where the analyser keeps its two settings files.
struct TAnalyserFiles {
  std::string ExeFolder;
  std::string SettingsFileName;
  std::string DbCfgFileName;
  // Next to the executable when that folder is writable and is not the folder the program is
  // installed into (installedBinFolder, such as /usr/bin, shared by every user); else in the
  // user's configuration folder ($XDG_CONFIG_HOME or ~/.config, sub-folder
  // "orvanta-log-analyser").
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
                        const TAnalyserFiles& files, TSettingsObjectFactory* logFilesFactory);
  ~TLogAnalyserWorkspace();
  TLogAnalyserWorkspace(const TLogAnalyserWorkspace&) = delete;
  TLogAnalyserWorkspace& operator=(const TLogAnalyserWorkspace&) = delete;

  void Connect();
  void Disconnect();
  void DatabaseSelectionChanged() { Disconnect(); }
  void Load();
  void RequestCancel() { CancelRequested = true; }
  void ApplyTextFilter();
  void TextFilterChanged();
  // Writes every loaded message into a new "OvLogs_" folder; returns that folder, or an empty
  // text when the user cancelled the choice of the root.
  std::string Export();

  // Loads both settings files. Only the window's start passes discoverOnFirstStart: when no kind
  // was ever chosen, the suite's own database is proposed, which replaces DbCfg.ini; a command
  // that only reads never writes the user's files.
  void LoadSettings(bool discoverOnFirstStart = false);
  void SaveSettings();
  void ApplyColumns();
  void StoreColumnWidths();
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

  // The selection of a load from the window's edits (and AddSelectionFilters) on the open
  // connection; filters must outlive the result set.
  TIntf<IV3DbDataSet> Select(TDbSelectFilters& filters);
  // The filters that Select adds: the time range of the edits, then AddSelectionFilters.
  void AddSelection(TDbSelectFilters& filters);
  // The maximum count of the window's edit: 10000 when the text is no number; a negative
  // number fails with "Max messages must not be negative: " and the text.
  int MaxCount() const;

  // 0 for an empty or unreadable text; else the text read in the regional date-time forms.
  static TDateTime ParseDateTimeText(const std::string& text);

  TDbCfgModel& Selector() { return selector_; }
  TLogMessageList& List() { return list_; }
  const std::vector<std::unique_ptr<TDbLogMessage>>& Messages() const { return messages_; }
  TLogAnalyserSettings& Settings() { return settings_; }
  const TAnalyserFiles& Files() const { return files_; }
  TOvDbConnection* Connection() const { return connection_.get(); }
  IV3DbLogConnection* LogConnection() const { return logConnection_.get(); }
  bool PatientLinkMode() const { return patientLinkMode_; }

  bool CancelRequested = false;
  // Where Connect reads the database configuration: a fresh store on DbCfg.ini unless set
  // (the command line hands in its own store).
  std::function<TIntf<ISettingsStorage>()> DbCfgStore;
  // Further selection filters after the time filter (the command line's --user and others).
  std::function<void(TDbSelectFilters&)> AddSelectionFilters;

 private:
  void ClearView();
  void ClearMessages();
  // Takes the count oldest messages (by time; of equal times the ones loaded first) out of
  // Messages; the caller frees them once nothing refers to them.
  std::vector<std::unique_ptr<TDbLogMessage>> DropOldestMessages(size_t count);

  ILogAnalyserWindow& window_;
  ITimer& timer_;
  TAnalyserFiles files_;
  TSettingsObjectFactory* logFilesFactory_;
  TDbCfgModel selector_;
  TLogMessageList list_;
  TLogAnalyserSettings settings_;
  std::unique_ptr<TOvDbConnection> connection_;
  TIntf<IV3DbLogConnection> logConnection_;
  std::vector<std::unique_ptr<TDbLogMessage>> messages_;
  bool patientLinkMode_ = false;
  const TLogHistorySubject* history_ = nullptr;  // while LoadHistory runs
};
