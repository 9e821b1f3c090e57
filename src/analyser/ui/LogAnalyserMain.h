#pragma once
// The analyser's main window: the database selector, the query controls, the message list
// and the status bar, bound to the workspace that holds all the logic. Everything is placed
// by layouts in the desktop's font. The workspace's connection lives on a worker thread; while
// a command waits for it, the window keeps processing events, with the commands that would
// have to wait shown disabled.

#include <QMainWindow>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

#include "analyser/LogAnalyserWindow.h"
#include "analyser/LogAnalyserWorkspace.h"

class QAbstractEventDispatcher;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class TAnalyserHost;
class TDbCfgFrame;
class TElidedLabel;
class TListCaptionBar;
class TLogMessagesActions;
class TLogMessagesTreeview;
class TLogSearchBar;
class TMessageDetailPane;
class TValueFilterChips;
class TCalendarButton;
class TFollowToggle;
class TSaveRowsButton;
class TTimePresetsButton;
class TTimelineStrip;

// The text filter's delay as a single-shot Qt timer.
class TQtTimer : public ITimer {
 public:
  TQtTimer();
  void Start(int milliseconds) override;
  void Stop() override;
  bool Active() const override;
  QTimer& Timer() { return timer_; }

 private:
  QTimer timer_;
};

class TLogAnalyserMainForm : public QMainWindow, public ILogAnalyserWindow {
  Q_OBJECT

 public:
  // files: where the settings file and DbCfg.ini live.
  explicit TLogAnalyserMainForm(const TAnalyserFiles& files, QWidget* parent = nullptr);
  ~TLogAnalyserMainForm() override;

  // Absent only when the creation failed before the kinds were registered.
  TLogAnalyserWorkspace* Workspace() const { return ws_.get(); }
  TQtTimer& FilterTimer() { return filterTimer_; }

  // ILogAnalyserWindow
  void SetStatusText(const std::string& text) override;
  void SetLoadNotes(const std::vector<std::string>& notes) override;
  void SetShownText(const std::string& text) override;
  void SetCancelEnabled(bool on) override;
  void SetExportEnabled(bool on) override;
  void ProcessPendingEvents() override;
  void WaitForEvents() override;
  void Wake() override;
  void ShowFilterText(const std::string& text) override;
  void ShowListState(const std::string& caption, bool canGoBack) override;
  bool ChooseExportRoot(const std::string& startFolder, std::string& root) override;
  void ShowFolder(const std::string& folder) override;

  // The load that the edits ask for; false, with the reason in the status bar and the edit
  // marked, when one of them cannot be read.
  bool TakeRequest(TLoadRequest& request);

  // Commands
  void LoadBtnClick();
  // The next messages after a load that its limit cut (see NextLoadRequest).
  void LoadNextBtnClick();
  void ExportBtnClick();
  void CancelBtnClick();
  void SettingsBtnClick();
  // The history of the patient or image typed beside "History of".
  void HistoryBtnClick();
  // The list that the last load replaced, as it was left.
  void BackBtnClick();
  // The column dialog; on OK the list's columns are built again.
  void EditColumns();

  QWidget* DbPanel;
  TDbCfgFrame* DbCfgFrame;
  QWidget* QueryPanel;
  QGroupBox* TimeRangeGroup;
  QLabel* FromDateLabel;
  QLineEdit* FromDateTimeEdit;
  QLabel* FromFormatLabel;
  QLabel* ToDateLabel;
  QLineEdit* ToDateTimeEdit;
  QLabel* ToFormatLabel;
  QLabel* HistoryLabel;
  QComboBox* HistoryKindCombo;
  QLineEdit* HistoryIdEdit;
  QPushButton* HistoryBtn;
  QLabel* TextFilterLabel;
  QLineEdit* TextFilterEdit;
  QLabel* MaxMessagesLabel;
  QLineEdit* MaxMessagesEdit;
  // Max messages keeps the newest messages of the range, not the earliest.
  QCheckBox* KeepNewestCheck;
  QPushButton* LoadBtn;
  QPushButton* ExportBtn;
  QPushButton* CancelBtn;
  QPushButton* SettingsBtn;
  // The list's place: a vertical layout (room for a search bar or a timeline above or below
  // the list) around a splitter (room for a detail pane beside it).
  QWidget* ListArea;
  QSplitter* ListSplitter;
  TLogMessagesTreeview* LogMessagesTreeview = nullptr;
  QStatusBar* stbMain;
  // The workspace's status, "x of y shown" while the filter hides messages, and the load's
  // notes (the limit reached, a cancel, a date not understood).
  TElidedLabel* StatusLabel;
  QLabel* ShownLabel;
  TElidedLabel* NoteLabel;
  // Offered when the limit cut the load: the next messages, on from where it stopped.
  QPushButton* LoadNextBtn;
  // Time presets and calendars beside From and To, the timeline above the list, saving the
  // shown rows and following a log folder beside Export.
  TTimePresetsButton* TimePresetsBtn = nullptr;
  TCalendarButton* FromCalendarBtn = nullptr;
  TCalendarButton* ToCalendarBtn = nullptr;
  TTimelineStrip* Timeline = nullptr;
  TSaveRowsButton* SaveRowsBtn = nullptr;
  TFollowToggle* FollowBtn = nullptr;
  // Reading and narrowing the list: the current message whole beside it, the value filters'
  // chips above it, the search bar (Ctrl+F) below it, its copy keys and context menu.
  TMessageDetailPane* DetailPane = nullptr;
  TValueFilterChips* FilterChips = nullptr;
  TLogSearchBar* SearchBar = nullptr;
  TLogMessagesActions* ListActions = nullptr;
  // Back and what the list shows, above it.
  TListCaptionBar* CaptionBar = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void BuildQueryPanel();
  void BuildStatusBar();
  void BindCommands();
  void FormCreate(const TAnalyserFiles& files);
  void FormDestroy();
  void SetTabOrder();
  void RestoreWindowState();
  void StoreWindowState();
  // Load next in the status bar, when the last load can be continued.
  void ShowLoadNext();
  // Colour and tool tip of an edit whose text cannot be read (mistake: why; empty: it reads).
  void MarkEdit(QLineEdit* edit, const QString& mistake);
  void MarkDateEdit(QLineEdit* edit);
  void MarkMaxEdit();
  void ShowHistoryHint();
  // The patient or image of the history edit; false, with the edit marked and the reason in
  // the status bar, when it cannot be read.
  bool TakeHistorySubject(TLogHistorySubject& subject);
  // Runs a command, showing its failure in a message box; while it runs, the commands that
  // would wait for it are disabled.
  template <class F>
  void RunCommand(F&& command);
  void UpdateCommands();
  void BuildTimeAndFollowTools();
  void FollowClick(bool on);
  // The investigation's widgets around the list, once the list exists.
  void BuildInvestigation();
  void ShowCurrentMessage();
  void ShowValueFilters();
  // Reloads the minutes around m, or the history of a subject, and selects m's row again (a
  // history started from a typed identifier has none).
  void LoadAround(const TDbLogMessage& m);
  // Loads what the edits ask for; around names the load when it is the minutes around a time.
  void LoadFromEdits(const std::optional<TLoadRequest::TAround>& around);
  // The edits and Newest first as the request of a list that Back returned to had them (a
  // history leaves them).
  void ShowRequest(const TLoadRequest& request);
  void SelectMessage(const TDbLogMessage* m);
  void SelectRow(int row);
  void LoadHistory(const TLogHistorySubject& subject, const TDbLogMessage* m);
  void SelectMessageLike(const TDbLogMessage& m);

  std::unique_ptr<TAnalyserHost> host_;
  TQtTimer filterTimer_;
  std::unique_ptr<TLogAnalyserWorkspace> ws_;
  QAbstractEventDispatcher* dispatcher_;
  bool running_ = false;
  bool exportEnabled_ = false;
  bool closePending_ = false;
};
