#pragma once
// The analyser's main window: the database selector, the query controls, the message list
// and the status bar, bound to the workspace that holds all the logic.

#include <QMainWindow>
#include <QTimer>

#include <memory>
#include <string>

#include "analyser/LogAnalyserWindow.h"
#include "analyser/LogAnalyserWorkspace.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class TApplicationBaseCore;
class TDbCfgFrame;
class TLogMessagesTreeview;
class TOrvantaBasicCore;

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
  void SetCancelEnabled(bool on) override;
  void SetExportEnabled(bool on) override;
  void ProcessPendingEvents() override;
  std::string FromText() override;
  std::string ToText() override;
  std::string MaxCountText() override;
  std::string FilterText() override;
  void SetFilterText(const std::string& text) override;
  bool ChooseExportRoot(const std::string& startFolder, std::string& root) override;
  void ShowFolder(const std::string& folder) override;

  // Commands
  void LoadBtnClick();
  void ExportBtnClick();
  void CancelBtnClick();
  void SettingsBtnClick();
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
  QLabel* TextFilterLabel;
  QLineEdit* TextFilterEdit;
  QLabel* MaxMessagesLabel;
  QLineEdit* MaxMessagesEdit;
  QPushButton* LoadBtn;
  QPushButton* ExportBtn;
  QPushButton* CancelBtn;
  QPushButton* SettingsBtn;
  TLogMessagesTreeview* LogMessagesTreeview = nullptr;
  QStatusBar* stbMain;
  QLabel* StatusPanels[3];

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void FormCreate(const TAnalyserFiles& files);
  void FormDestroy();
  // Runs a command, showing its failure in a message box.
  template <class F>
  void RunCommand(F&& command);

  std::unique_ptr<TApplicationBaseCore> appCore_;
  std::unique_ptr<TOrvantaBasicCore> basicCore_;
  TQtTimer filterTimer_;
  std::unique_ptr<TLogAnalyserWorkspace> ws_;
  bool loading_ = false;
  bool closePending_ = false;
};
