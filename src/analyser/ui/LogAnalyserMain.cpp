/*
 * Builds the analyser's main window: the database panel, the query panel (time range, history,
 * filter, maximum count), the list area and the status bar. It creates the host and the workspace,
 * and serves as the ILogAnalyserWindow through which the workspace reports status, notes, enabled
 * states and event pumping. Loads, history, export, follow and the column dialog run through
 * RunCommand. RunCommand sets running_, disables the other commands and holds back a close until
 * the command returns. The workspace-bound widgets are added in FormCreate once the workspace
 * exists: list view, timeline, follow and save buttons, detail pane, chips, search and caption
 * bar. Settings, window geometry and the query edits are restored on creation and stored on
 * destruction.
 */
#include "analyser/ui/LogAnalyserMain.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

#include "analyser/load/NextLoad.h"
#include "analyser/load/RequestInput.h"
#include "analyser/setup/AnalyserHost.h"
#include "analyser/ui/CalendarButton.h"
#include "analyser/ui/CutOffCellTips.h"
#include "analyser/ui/DbCfgView.h"
#include "analyser/ui/ElidedLabel.h"
#include "analyser/ui/FollowToggle.h"
#include "analyser/ui/ListCaptionBar.h"
#include "analyser/ui/LogAnalyserCfgDlg.h"
#include "analyser/ui/LogMessagesActions.h"
#include "analyser/ui/LogMessagesView.h"
#include "analyser/ui/LogSearchBar.h"
#include "analyser/ui/MessageDetailPane.h"
#include "analyser/ui/PaletteTints.h"
#include "analyser/ui/SaveRowsButton.h"
#include "analyser/ui/TimePresetsButton.h"
#include "analyser/ui/TimelineChart.h"
#include "analyser/ui/TimelineStrip.h"
#include "analyser/ui/ValueFilterChips.h"
#include "core/KrnApp.h"
#include "core/KrnDateUtils.h"
#include "core/KrnLang.h"
#include "firebird/ui/FirebirdDbCfgFrame.h"
#include "kinds/DatabaseKinds.h"
#include "logfiles/ui/LogFilesConnectionCfgFrame.h"
#include "settings/ui/KrnShellDialogs.h"
#include "sqlserver/ui/SqlServerDacCfgFrame.h"

#ifndef OV_VERSION_TEXT
// Fallback used only when the build defines no version text; it appears in the window title.
#define OV_VERSION_TEXT "0.0.0.0"
#endif

namespace {

constexpr const char* kDesignedCaption = "Orvanta Log Analyser";
// Default interval of TQtTimer; filterTimer_ is the instance handed to the workspace.
constexpr int kFilterDelayMs = 1500;
// The first window's size: the list beside the detail pane shows every default column.
constexpr int kDesignedWidth = 1024, kDesignedHeight = 640;
// "Messages around this one": this many minutes either side.
constexpr int kAroundMinutes = 5;
// How far an unreadable date edit's background moves towards red.
constexpr double kMistakeShare = 0.3;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// The given horizontal alignment always gets vertical centring added.
QLabel* NewLabel(const char* name, const QString& text, QWidget* parent,
                 Qt::Alignment align = Qt::AlignLeft) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setAlignment(align | Qt::AlignVCenter);
  return l;
}

QLineEdit* NewEdit(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

QPushButton* NewButton(const char* name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  // Keeps the button from becoming the default button that Enter would press; Enter in the edits
  // has its own handlers.
  b->setAutoDefault(false);
  return b;
}

// Wide enough for a date and time in the regional form, with room to spare.
int DateEditWidth(const QLineEdit* edit) {
  // A date and time whose day, month, hour, minute and second all have two digits, so every field
  // takes its full width; "MMM" adds the spare room.
  const QString sample = Q(DateTimeToStr(EncodeDate(2000, 12, 28) + EncodeTime(20, 58, 58, 0)));
  return edit->fontMetrics().horizontalAdvance(sample + "MMM");
}

}  // namespace

// ---------------------------------------------------------------- TQtTimer

TQtTimer::TQtTimer() {
  // Single shot: each Start gives one timeout, so a pause in typing applies the filter once.
  timer_.setSingleShot(true);
  timer_.setInterval(kFilterDelayMs);
  // Forwards the timeout only when a handler is set.
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (OnTimer) OnTimer();
  });
}

void TQtTimer::Start(int milliseconds) {
  // QTimer::start restarts a running timer, so each Start pushes the timeout back by the full
  // interval.
  timer_.setInterval(milliseconds);
  timer_.start();
}

void TQtTimer::Stop() {
  timer_.stop();
}

bool TQtTimer::Active() const {
  return timer_.isActive();
}

// ---------------------------------------------------------------- TLogAnalyserMainForm

TLogAnalyserMainForm::TLogAnalyserMainForm(const TAnalyserFiles& files, QWidget* parent)
    : QMainWindow(parent), dispatcher_(QAbstractEventDispatcher::instance()) {
  // Stays captured so that Wake can call wakeUp on it; wakeUp is the dispatcher call Qt allows
  // from any thread.
  setObjectName("LogAnalyserMainForm");
  setWindowTitle(kDesignedCaption);
  // BuildControls runs first because FormCreate fills and extends the controls it makes.
  BuildControls();
  try {
    // If FormCreate throws before the workspace is made, ws_ stays null. That is why the handlers,
    // RunCommand and FormDestroy test it.
    FormCreate(files);
  } catch (const std::exception& e) {
    // The steps after the failing one have not run.
    ShowMessageDialog(e.what(), TMsgDlgType::mtError);
  }
}

TLogAnalyserMainForm::~TLogAnalyserMainForm() {
  try {
    // Saves settings and disconnects. Its errors are shown rather than allowed to leave the
    // destructor.
    FormDestroy();
  } catch (const std::exception& e) {
    ShowMessageDialog(e.what(), TMsgDlgType::mtError);
  }
  // The widgets that show the workspace go before it.
  delete FollowBtn;
  FollowBtn = nullptr;
  delete Timeline;
  Timeline = nullptr;
  delete LogMessagesTreeview;
  LogMessagesTreeview = nullptr;
  delete DbCfgFrame;
  DbCfgFrame = nullptr;
  // Reset by hand, after the widgets deleted above, so the workspace outlives them. host_ goes
  // last because the workspace was built over host_->Folder().
  ws_.reset();
  host_.reset();
}

// The splitter stays empty here; FormCreate adds the list view and BuildInvestigation adds the
// detail pane.
void TLogAnalyserMainForm::BuildControls() {
  auto* client = new QWidget(this);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Must come before BuildQueryPanel, which parents the query panel to centralWidget().
  setCentralWidget(client);

  DbPanel = new QWidget(client);
  DbPanel->setObjectName("DbPanel");
  DbPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  DbCfgFrame = new TDbCfgFrame(DbPanel);
  auto* dbLayout = new QVBoxLayout(DbPanel);
  dbLayout->setContentsMargins(0, 0, 0, 0);
  dbLayout->addWidget(DbCfgFrame);
  layout->addWidget(DbPanel);

  BuildQueryPanel();
  layout->addWidget(QueryPanel);

  ListArea = new QWidget(client);
  ListArea->setObjectName("ListArea");
  auto* listLayout = new QVBoxLayout(ListArea);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->setSpacing(0);
  ListSplitter = new QSplitter(Qt::Horizontal, ListArea);
  ListSplitter->setObjectName("ListSplitter");
  ListSplitter->setChildrenCollapsible(false);
  listLayout->addWidget(ListSplitter);
  layout->addWidget(ListArea, 1);

  BuildStatusBar();
  BindCommands();
  // Caps the first size at the screen's free area. RestoreWindowState may replace it with the
  // saved geometry.
  resize(QSize(kDesignedWidth, kDesignedHeight).boundedTo(screen()->availableSize()));
}

void TLogAnalyserMainForm::BuildQueryPanel() {
  QueryPanel = new QWidget(centralWidget());
  QueryPanel->setObjectName("QueryPanel");
  QueryPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

  TimeRangeGroup = new QGroupBox("Timerange", QueryPanel);
  TimeRangeGroup->setObjectName("TimeRangeGroup");
  const auto right = Qt::AlignRight;
  FromDateLabel = NewLabel("FromDateLabel", "From date:", TimeRangeGroup, right);
  FromDateTimeEdit = NewEdit("FromDateTimeEdit", TimeRangeGroup);
  // The hint labels start empty; FormCreate fills them with the date and time form.
  FromFormatLabel = NewLabel("FromFormatLabel", {}, TimeRangeGroup);
  ToDateLabel = NewLabel("ToDateLabel", "To date:", TimeRangeGroup, right);
  ToDateTimeEdit = NewEdit("ToDateTimeEdit", TimeRangeGroup);
  ToFormatLabel = NewLabel("ToFormatLabel", {}, TimeRangeGroup);
  FromDateLabel->setBuddy(FromDateTimeEdit);
  ToDateLabel->setBuddy(ToDateTimeEdit);
  auto* range = new QGridLayout(TimeRangeGroup);
  range->addWidget(FromDateLabel, 0, 0);
  range->addWidget(FromDateTimeEdit, 0, 1);
  range->addWidget(FromFormatLabel, 0, 2);
  range->addWidget(ToDateLabel, 1, 0);
  range->addWidget(ToDateTimeEdit, 1, 1);
  range->addWidget(ToFormatLabel, 1, 2);

  // "&Filter:": Alt+F goes to the filter edit.
  TextFilterLabel = NewLabel("TextFilterLabel", "&Filter:", QueryPanel, right);
  TextFilterEdit = NewEdit("TextFilterEdit", QueryPanel);
  MaxMessagesLabel = NewLabel("MaxMessagesLabel", "Max messages:", QueryPanel, right);
  MaxMessagesEdit = NewEdit("MaxMessagesEdit", QueryPanel);
  MaxMessagesEdit->setText(QString::number(kDefaultMaxMessages));
  KeepNewestCheck = new QCheckBox("Newes&t first", QueryPanel);
  KeepNewestCheck->setObjectName("KeepNewestCheck");
  KeepNewestCheck->setToolTip(
      "Keep the newest messages of the range up to Max messages, not the earliest (Alt+T)");
  TextFilterLabel->setBuddy(TextFilterEdit);
  // The filter never looks at Action, Text or Image: say where those are found.
  TextFilterEdit->setPlaceholderText("process, computer, patient, user, client, version");
  TextFilterEdit->setToolTip(
      "Shows the messages whose process ID, computer, patient, user, client or version "
      "contains this text, shown or not.\nFor a word in Action, Text or Image: search the "
      "list (Ctrl+F), or right-click a cell and keep only its value.");
  MaxMessagesLabel->setBuddy(MaxMessagesEdit);
  // All four edits get the width of a date and time, so their left and right edges line up.
  for (QLineEdit* e : {FromDateTimeEdit, ToDateTimeEdit, TextFilterEdit, MaxMessagesEdit})
    e->setMinimumWidth(DateEditWidth(e));

  LoadBtn = NewButton("LoadBtn", "Load", QueryPanel);
  ExportBtn = NewButton("ExportBtn", "&Export", QueryPanel);
  CancelBtn = NewButton("CancelBtn", "&Cancel", QueryPanel);
  SettingsBtn = NewButton("SettingsBtn", "Settings...", QueryPanel);
  LoadBtn->setToolTip("Load the messages of the time range (Enter in an edit, F5)");
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {LoadBtn, ExportBtn, CancelBtn}) buttons->addWidget(b);
  buttons->addStretch(1);

  // The filter and the maximum count stand beside the time range's lower part; room to the
  // right stays free.
  // Start from a patient or an image: its whole history, whatever the time range.
  HistoryLabel = NewLabel("HistoryLabel", "Histor&y of:", QueryPanel, right);
  HistoryKindCombo = new QComboBox(QueryPanel);
  HistoryKindCombo->setObjectName("HistoryKindCombo");
  HistoryKindCombo->addItems({"Patient", "Image"});
  HistoryIdEdit = NewEdit("HistoryIdEdit", QueryPanel);
  HistoryLabel->setBuddy(HistoryIdEdit);
  // Switches to Image only so its longer hint can be measured below. Index 0 (Patient) is restored
  // afterwards, so the window starts on Patient.
  HistoryKindCombo->setCurrentIndex(1);
  HistoryBtn = NewButton("HistoryBtn", "Show", QueryPanel);
  HistoryBtn->setToolTip("Load every message about this patient or image (Enter in the edit)");
  // Called by hand because BindCommands, which connects currentIndexChanged to ShowHistoryHint,
  // runs only after this method.
  ShowHistoryHint();
  // Wide enough for the longer hint, the image's.
  HistoryIdEdit->setMinimumWidth(
      HistoryIdEdit->fontMetrics().horizontalAdvance(HistoryIdEdit->placeholderText() + "MM"));
  HistoryKindCombo->setCurrentIndex(0);
  ShowHistoryHint();
  auto* history = new QHBoxLayout;
  history->addWidget(HistoryKindCombo);
  history->addWidget(HistoryIdEdit, 1);
  history->addWidget(HistoryBtn);

  // Column 0 holds the time range across rows 0 to 2, column 1 the labels, column 2 the edits, and
  // column 3 stretches. BuildTimeAndFollowTools finds the buttons layout at (3, 0), so it must
  // stay in that cell.
  auto* grid = new QGridLayout(QueryPanel);
  grid->addWidget(TimeRangeGroup, 0, 0, 3, 1);
  // Row 0 absorbs extra height, and AlignBottom keeps the history line down against the filter
  // rows.
  grid->setRowStretch(0, 1);
  grid->addWidget(HistoryLabel, 0, 1, Qt::AlignBottom);
  grid->addLayout(history, 0, 2, Qt::AlignBottom);
  grid->addWidget(TextFilterLabel, 1, 1);
  grid->addWidget(TextFilterEdit, 1, 2);
  grid->addWidget(MaxMessagesLabel, 2, 1);
  auto* max = new QHBoxLayout;
  max->addWidget(MaxMessagesEdit, 1);
  max->addWidget(KeepNewestCheck);
  grid->addLayout(max, 2, 2);
  grid->addLayout(buttons, 3, 0);
  grid->addWidget(SettingsBtn, 3, 2, Qt::AlignLeft);
  grid->setColumnStretch(3, 1);
}

void TLogAnalyserMainForm::BuildStatusBar() {
  // The shown count, the notes and Load next stay hidden until SetShownText, SetLoadNotes and
  // ShowLoadNext have something to show.
  stbMain = new QStatusBar(this);
  stbMain->setObjectName("stbMain");
  StatusLabel = new TElidedLabel(stbMain);
  StatusLabel->setObjectName("StatusLabel");
  ShownLabel = new QLabel(stbMain);
  ShownLabel->setObjectName("ShownLabel");
  NoteLabel = new TElidedLabel(stbMain);
  NoteLabel->setObjectName("NoteLabel");
  // Stretch 2 for the status and 3 for the notes share the width left over by the shown count and
  // Load next.
  stbMain->addWidget(StatusLabel, 2);
  stbMain->addWidget(ShownLabel);
  stbMain->addWidget(NoteLabel, 3);
  LoadNextBtn = new QPushButton(stbMain);
  LoadNextBtn->setObjectName("LoadNextBtn");
  LoadNextBtn->setFlat(true);
  stbMain->addWidget(LoadNextBtn);
  ShownLabel->hide();
  NoteLabel->hide();
  LoadNextBtn->hide();
  setStatusBar(stbMain);
}

void TLogAnalyserMainForm::BindCommands() {
  connect(LoadBtn, &QPushButton::clicked, this, &TLogAnalyserMainForm::LoadBtnClick);
  connect(LoadNextBtn, &QPushButton::clicked, this, &TLogAnalyserMainForm::LoadNextBtnClick);
  connect(ExportBtn, &QPushButton::clicked, this, &TLogAnalyserMainForm::ExportBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TLogAnalyserMainForm::CancelBtnClick);
  connect(SettingsBtn, &QPushButton::clicked, this, &TLogAnalyserMainForm::SettingsBtnClick);
  // Every change is passed on. The delayed apply uses filterTimer_, which the Enter handler below
  // stops before applying at once.
  connect(TextFilterEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (ws_) ws_->SetFilterText(text.toStdString());
  });
  // Enter filters at once; a load applies the filter when it ends.
  connect(TextFilterEdit, &QLineEdit::returnPressed, this, [this] {
    if (!ws_ || ws_->Busy()) return;
    filterTimer_.Stop();
    ws_->ApplyTextFilter();
  });
  // Enter in From, To or Max messages loads, like the Load button and F5.
  for (QLineEdit* e : {FromDateTimeEdit, ToDateTimeEdit, MaxMessagesEdit})
    connect(e, &QLineEdit::returnPressed, this, &TLogAnalyserMainForm::LoadBtnClick);
  connect(HistoryIdEdit, &QLineEdit::returnPressed, this, &TLogAnalyserMainForm::HistoryBtnClick);
  connect(HistoryBtn, &QPushButton::clicked, this, &TLogAnalyserMainForm::HistoryBtnClick);
  // A history mark is set only by a failed Show; any edit or kind change clears it.
  connect(HistoryIdEdit, &QLineEdit::textChanged, this, [this] { MarkEdit(HistoryIdEdit, {}); });
  connect(HistoryKindCombo, &QComboBox::currentIndexChanged, this, [this] {
    MarkEdit(HistoryIdEdit, {});
    ShowHistoryHint();
  });
  for (QLineEdit* e : {FromDateTimeEdit, ToDateTimeEdit})
    connect(e, &QLineEdit::textChanged, this, [this, e] { MarkDateEdit(e); });
  connect(MaxMessagesEdit, &QLineEdit::textChanged, this, &TLogAnalyserMainForm::MarkMaxEdit);
  // Escape only asks the workspace to cancel and does not go through RunCommand, so it also works
  // while a command runs.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &TLogAnalyserMainForm::CancelBtnClick);
  auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
  refresh->setContext(Qt::WindowShortcut);
  // F5 goes through LoadBtnClick and RunCommand, so it is ignored while a command runs.
  connect(refresh, &QShortcut::activated, this, &TLogAnalyserMainForm::LoadBtnClick);
}

void TLogAnalyserMainForm::FormCreate(const TAnalyserFiles& files) {
  // The cores and the database kinds, with their frames.
  TDatabaseKindFrames frames;
  // Each database kind is registered together with the frame class that edits its connection.
  frames.SqlServer = FrameClassOf<TSqlServerDacCfgFrame>();
  frames.Firebird = FrameClassOf<TFirebirdDbCfgFrame>();
  frames.LogFiles = FrameClassOf<TLogFilesConnectionCfgFrame>();
  host_ = std::make_unique<TAnalyserHost>(
      [&frames](TSettingsObjectFactoryList& list) { return RegisterDatabaseKinds(list, frames); });
  ws_ = std::make_unique<TLogAnalyserWorkspace>(*this, filterTimer_, files, host_->Folder(),
                                                TDbWorker::TMode::Thread);

  setWindowTitle(QString(kDesignedCaption) + " - " + OV_VERSION_TEXT);

  // The list view over the workspace's list, and the selector over its model.
  LogMessagesTreeview = new TLogMessagesTreeview(ws_->List(), ListSplitter);
  ListSplitter->addWidget(LogMessagesTreeview);
  // Must follow the list view: the timeline is built over LogMessagesTreeview->Model().
  BuildTimeAndFollowTools();
  DbCfgFrame->SetModel(&ws_->Selector());
  ws_->Selector().SetFactoryList(&host_->Registry());

  const QString hint = Q(DateTimeFormHint());
  FromFormatLabel->setText(hint);
  ToFormatLabel->setText(hint);
  // From starts one month back. An empty To stands for an open end, as the date mark's hint says.
  FromDateTimeEdit->setText(Q(DateTimeToStr(IncMonth(Now(), -1))));
  ToDateTimeEdit->clear();

  // Both stay off until the workspace enables them through SetExportEnabled and SetCancelEnabled.
  ExportBtn->setEnabled(false);
  CancelBtn->setEnabled(false);

  // Must come before SetTabOrder, whose chain includes the detail pane and the caption bar's Back
  // button.
  BuildInvestigation();
  SetTabOrder();

  // Loaded before ApplyColumns and RestoreWindowState, which both read the settings.
  ws_->LoadSettings(true);
  ws_->ApplyColumns();
  // Messages come in time order unless the user kept another sort.
  if (ws_->List().SortColumn() == TLogMessageList::NoColumn) ws_->SortByTime();
  // Comes last, so the saved Max messages and Newest first override the defaults set while
  // building.
  RestoreWindowState();
}

void TLogAnalyserMainForm::SetTabOrder() {
  // As the controls stand: top to bottom, left to right; the database first.
  const QList<QWidget*> chain = {DbCfgFrame->DbSelector,
                                 DbCfgFrame->SelectDbBtn,
                                 FromDateTimeEdit,
                                 FromCalendarBtn,
                                 ToDateTimeEdit,
                                 ToCalendarBtn,
                                 TimePresetsBtn,
                                 HistoryKindCombo,
                                 HistoryIdEdit,
                                 HistoryBtn,
                                 TextFilterEdit,
                                 MaxMessagesEdit,
                                 KeepNewestCheck,
                                 LoadBtn,
                                 ExportBtn,
                                 CancelBtn,
                                 SaveRowsBtn,
                                 FollowBtn,
                                 SettingsBtn,
                                 CaptionBar->BackBtn,
                                 LogMessagesTreeview,
                                 DetailPane};
  // Links each pair of neighbours in the chain, so Tab goes from chain[i - 1] to chain[i].
  for (qsizetype i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
  DbCfgFrame->DbSelector->setFocus();
}

void TLogAnalyserMainForm::FormDestroy() {
  // Without a workspace there are no settings to store.
  if (!ws_) return;
  // Window state goes into the settings before SaveSettings writes them.
  StoreWindowState();
  ws_->SaveSettings();
  ws_->Disconnect();
}

void TLogAnalyserMainForm::RestoreWindowState() {
  const TWindowState& w = ws_->Settings().Window;
  // Empty on a first run, which leaves the designed size.
  if (!w.Geometry.empty())
    restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(w.Geometry)));
  MaxMessagesEdit->setText(Q(w.MaxMessages));
  KeepNewestCheck->setChecked(w.KeepNewest);
}

void TLogAnalyserMainForm::StoreWindowState() {
  TWindowState& w = ws_->Settings().Window;
  // The geometry bytes are kept as base64 because the setting is a string.
  w.Geometry = saveGeometry().toBase64().toStdString();
  w.MaxMessages = MaxMessagesEdit->text().toStdString();
  w.KeepNewest = KeepNewestCheck->isChecked();
}

void TLogAnalyserMainForm::MarkEdit(QLineEdit* edit, const QString& mistake) {
  // An empty mistake returns the edit to the default palette and removes its tip. Otherwise the
  // edit's base colour is tinted from the window palette and the mistake becomes its tip.
  if (mistake.isEmpty()) {
    edit->setPalette(QPalette());
    edit->setToolTip({});
    return;
  }
  QPalette marked;
  marked.setColor(QPalette::Base, MistakeTintOf(palette(), kMistakeShare));
  edit->setPalette(marked);
  edit->setToolTip(mistake);
}

void TLogAnalyserMainForm::MarkDateEdit(QLineEdit* edit) {
  // The read value is thrown away; only whether the text can be read matters here.
  TDateTime t = 0;
  MarkEdit(edit, ReadRegionalDateTime(edit->text().toStdString(), t)
                     ? QString()
                     : "Not understood as a date and time: type it as " + Q(DateTimeFormHint()) +
                           ", or leave it empty for an open end.");
}

void TLogAnalyserMainForm::MarkMaxEdit() {
  int count = 0;
  MarkEdit(MaxMessagesEdit, ReadMaxCount(MaxMessagesEdit->text().toStdString(), count)
                                ? QString()
                                : QString("Not a whole number of messages: type one such as %1.")
                                      .arg(kDefaultMaxMessages));
}

void TLogAnalyserMainForm::ShowHistoryHint() {
  // Each hint shows the bare number and the clinic-prefixed form.
  HistoryIdEdit->setPlaceholderText(
      HistoryKindCombo->currentIndex() == 0 ? "4541 or 1:4541" : "370479 or 1:4541:370479");
}

bool TLogAnalyserMainForm::TakeHistorySubject(TLogHistorySubject& subject) {
  const std::string text = HistoryIdEdit->text().toStdString();
  std::string patient;
  // Reset first, so fields from an earlier subject never carry over.
  subject = TLogHistorySubject();
  // Combo index 0 is Patient and index 1 is Image, in the order they were added.
  const bool isPatient = HistoryKindCombo->currentIndex() == 0;
  subject.Kind = isPatient ? TLogHistorySubject::TKind::Patient : TLogHistorySubject::TKind::Image;
  const bool read = isPatient ? ReadPatientText(text, true, subject.ClinicID, subject.PatientID)
                              : ReadImageText(text, patient, subject.ImageID);
  // On failure the edit is marked, the status names the kind and the text, and focus moves to the
  // edit.
  if (read) return true;
  const QString form = isPatient ? "a patient as 4541 or 1:4541 (clinic:patient)"
                                 : "an image as 370479 or 1:4541:370479 (clinic:patient:image)";
  MarkEdit(HistoryIdEdit, "Not understood: type " + form + ".");
  SetStatusText("Not loaded: " + HistoryKindCombo->currentText().toStdString() +
                " not understood: \"" + text + "\" (see the marked field)");
  HistoryIdEdit->setFocus();
  return false;
}

bool TLogAnalyserMainForm::TakeRequest(TLoadRequest& request) {
  // Reset first, so a failed read leaves defaults rather than an older request's values.
  request = TLoadRequest();
  QString mistake;
  QLineEdit* wrong = nullptr;
  // Records only the first failing edit, but all three reads still run. For example, with From and
  // Max both unreadable, the status quotes From and the focus goes to From.
  const auto check = [&](QLineEdit* edit, bool read, const QString& what) {
    if (read || wrong) return;
    wrong = edit;
    mistake = what + " \"" + edit->text() + "\"";
  };
  check(FromDateTimeEdit,
        ReadRegionalDateTime(FromDateTimeEdit->text().toStdString(), request.From),
        "From not understood:");
  check(ToDateTimeEdit, ReadRegionalDateTime(ToDateTimeEdit->text().toStdString(), request.To),
        "To not understood:");
  check(MaxMessagesEdit, ReadMaxCount(MaxMessagesEdit->text().toStdString(), request.MaxCount),
        "Max messages is not a whole number:");
  request.End = KeepNewestCheck->isChecked() ? TSelectEnd::Newest : TSelectEnd::Earliest;
  if (!wrong) return true;
  SetStatusText("Not loaded: " + mistake.toStdString() + " (see the marked field)");
  wrong->setFocus();
  return false;
}

void TLogAnalyserMainForm::closeEvent(QCloseEvent* event) {
  // Closing now would destroy the window while a command is still inside its event pumping.
  // Instead the close is held and re-issued by RunCommand when the command returns.
  if (running_) {
    // A command that waits for the database gives up at once (an export ends first); the
    // window closes when it has.
    if (ws_) ws_->RequestCancel();
    closePending_ = true;
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

template <class F>
void TLogAnalyserMainForm::RunCommand(F&& command) {
  // The other commands wait while one waits for the database.
  if (!ws_ || running_) return;
  running_ = true;
  UpdateCommands();
  try {
    command();
  } catch (const std::exception& e) {
    // A failing command is reported, and running_ is still cleared below, so the commands come
    // back.
    ShowMessageDialog(e.what(), TMsgDlgType::mtError);
  }
  running_ = false;
  UpdateCommands();
  // The flag is cleared before close(), so that close finds nothing pending and goes through.
  if (std::exchange(closePending_, false)) close();
}

// Cancel is not handled here; the workspace sets it through SetCancelEnabled. The null checks
// cover the calls made before BuildInvestigation and BuildTimeAndFollowTools have created those
// widgets.
void TLogAnalyserMainForm::UpdateCommands() {
  LoadBtn->setEnabled(!running_);
  if (CaptionBar) CaptionBar->SetCommandsEnabled(!running_);
  SettingsBtn->setEnabled(!running_);
  DbCfgFrame->setEnabled(!running_);
  // Export needs both an idle window and the workspace's last SetExportEnabled(true).
  ExportBtn->setEnabled(!running_ && exportEnabled_);
  if (SaveRowsBtn) SaveRowsBtn->setEnabled(!running_ && exportEnabled_);
  if (ListActions) ListActions->SetReloadEnabled(!running_);
}

// ---------------------------------------------------------------- commands

void TLogAnalyserMainForm::LoadBtnClick() {
  // A plain load carries no Around centre.
  LoadFromEdits(std::nullopt);
}

void TLogAnalyserMainForm::LoadFromEdits(const std::optional<TLoadRequest::TAround>& around) {
  // around is captured by reference; RunCommand calls the lambda before it returns.
  RunCommand([this, &around] {
    TLoadRequest request;
    // TakeRequest has already marked the edit and set the status; the list stays as it is.
    if (!TakeRequest(request)) return;
    request.Around = around;
    // While following, the follow restarts from this request. FollowBtn is null only before
    // BuildTimeAndFollowTools.
    if (FollowBtn) FollowBtn->BeforeLoad(request);
    ws_->Load(request);
  });
}

void TLogAnalyserMainForm::BackBtnClick() {
  // Not run through RunCommand but refused while one runs. Back returns the message to select in
  // the restored list, which SelectMessage finds by pointer.
  if (running_ || !ws_ || !ws_->CanGoBack()) return;
  const TDbLogMessage* selected = ws_->Back();
  ShowValueFilters();
  ShowRequest(ws_->LastRequest());
  SelectMessage(selected);
}

void TLogAnalyserMainForm::ShowRequest(const TLoadRequest& request) {
  // A history has no time range, so the edits keep what they show.
  if (request.History) return;
  // A zero time stands for an open end and shows as an empty edit.
  FromDateTimeEdit->setText(request.From != 0 ? Q(DateTimeToStr(request.From)) : QString());
  ToDateTimeEdit->setText(request.To != 0 ? Q(DateTimeToStr(request.To)) : QString());
  MaxMessagesEdit->setText(QString::number(request.MaxCount));
  KeepNewestCheck->setChecked(request.End == TSelectEnd::Newest);
}

void TLogAnalyserMainForm::LoadNextBtnClick() {
  RunCommand([this] {
    // Checked again inside the command, because the list can change between showing the button and
    // the click.
    if (!CanLoadNext(ws_->LastRequest(), ws_->LimitReached(), ws_->Messages())) return;
    const TLoadRequest request = NextLoadRequest(ws_->LastRequest(), ws_->Messages());
    // The edits show the range that is loaded.
    for (auto [edit, t] : {std::pair{FromDateTimeEdit, request.From}, {ToDateTimeEdit, request.To}})
      edit->setText(t == 0 ? QString() : Q(DateTimeToStr(t)));
    if (FollowBtn) FollowBtn->BeforeLoad(request);
    ws_->Load(request);
  });
}

void TLogAnalyserMainForm::HistoryBtnClick() {
  // Refused before reading the edit, so a click while a command runs neither marks the edit nor
  // sets the status.
  if (running_) return;
  TLogHistorySubject subject;
  if (TakeHistorySubject(subject)) LoadHistory(subject, nullptr);
}

void TLogAnalyserMainForm::ExportBtnClick() {
  RunCommand([this] { ws_->Export(); });
}

void TLogAnalyserMainForm::CancelBtnClick() {
  // Outside RunCommand, so it reaches the workspace while a command runs.
  if (ws_) ws_->RequestCancel();
}

void TLogAnalyserMainForm::SettingsBtnClick() {
  RunCommand([this] { EditColumns(); });
}

void TLogAnalyserMainForm::EditColumns() {
  // The order and sort of the columns stay as the user left them.
  ws_->StoreColumnLayout();
  TLogAnalyserCfgForm dlg(this);
  if (dlg.Execute(ws_->Settings())) ws_->ApplyColumns();
}

// ---------------------------------------------------------------- time tools, timeline, follow

void TLogAnalyserMainForm::BuildTimeAndFollowTools() {
  // Calendars right beside the edits, the form hints after them, the presets at the end.
  auto* range = static_cast<QGridLayout*>(TimeRangeGroup->layout());
  FromCalendarBtn =
      new TCalendarButton(FromDateTimeEdit, TCalendarButton::TEnd::From, TimeRangeGroup);
  ToCalendarBtn = new TCalendarButton(ToDateTimeEdit, TCalendarButton::TEnd::To, TimeRangeGroup);
  TimePresetsBtn = new TTimePresetsButton(FromDateTimeEdit, ToDateTimeEdit, TimeRangeGroup);
  // The hints move one column to the right so the calendar buttons can take column 2, next to the
  // edits.
  for (QLabel* hint : {FromFormatLabel, ToFormatLabel}) range->removeWidget(hint);
  range->addWidget(FromCalendarBtn, 0, 2);
  range->addWidget(ToCalendarBtn, 1, 2);
  range->addWidget(FromFormatLabel, 0, 3);
  range->addWidget(ToFormatLabel, 1, 3);
  // The presets button spans both rows, centred between From and To.
  range->addWidget(TimePresetsBtn, 0, 4, 2, 1, Qt::AlignVCenter);

  // Save rows and Follow after Cancel.
  auto* grid = static_cast<QGridLayout*>(QueryPanel->layout());
  // The buttons layout that BuildQueryPanel placed at row 3, column 0.
  auto* buttons = static_cast<QHBoxLayout*>(grid->itemAtPosition(3, 0)->layout());
  SaveRowsBtn = new TSaveRowsButton(*ws_, *this, QueryPanel);
  FollowBtn = new TFollowToggle(*ws_, *this, QueryPanel);
  // The row becomes Load, Export, Cancel, Save rows, Follow.
  buttons->insertWidget(buttons->indexOf(CancelBtn) + 1, SaveRowsBtn);
  buttons->insertWidget(buttons->indexOf(SaveRowsBtn) + 1, FollowBtn);
  // clicked carries the new checked state, which becomes FollowClick's on.
  connect(FollowBtn, &QPushButton::clicked, this, &TLogAnalyserMainForm::FollowClick);

  // The timeline between the query panel and the list.
  Timeline = new TTimelineStrip(*ws_, LogMessagesTreeview->Model(), ListArea);
  // Inserted at the top. BuildInvestigation later inserts the chips and the caption bar above it,
  // giving: caption bar, chips, timeline, splitter, search bar.
  static_cast<QVBoxLayout*>(ListArea->layout())->insertWidget(0, Timeline);
  Timeline->OnReloadSpan = [this](TTimeSpan span) {
    // Ignored while a command runs, so the edits are not rewritten under a running load.
    if (running_) return;
    FromDateTimeEdit->setText(Q(DateTimeToStr(span.From)));
    ToDateTimeEdit->setText(Q(DateTimeToStr(span.To)));
    LoadBtnClick();
  };
  // Applies the current running and export state to the new Save rows button.
  UpdateCommands();
}

void TLogAnalyserMainForm::FollowClick(bool on) {
  if (!on) {
    FollowBtn->StopFollowing();
    return;
  }
  // Every path that does not reach StartAndLoad calls StopFollowing, so a refused click never
  // leaves a follow started.
  if (running_ || !FollowBtn->CanFollow()) {
    FollowBtn->StopFollowing();
    return;
  }
  RunCommand([this] {
    TLoadRequest request;
    if (TakeRequest(request))
      FollowBtn->StartAndLoad(request);
    else
      FollowBtn->StopFollowing();
  });
}

// ---------------------------------------------------------------- ILogAnalyserWindow

void TLogAnalyserMainForm::SetStatusText(const std::string& text) {
  StatusLabel->SetFullText(Q(text));
}

// Notes are joined with "; "; for example, {"a", "b"} shows as "a; b". The label hides when there
// are none, and Load next is reconsidered after every load's notes.
void TLogAnalyserMainForm::SetLoadNotes(const std::vector<std::string>& notes) {
  QStringList lines;
  for (const std::string& n : notes) lines << Q(n);
  NoteLabel->SetFullText(lines.join("; "));
  NoteLabel->setVisible(!notes.empty());
  ShowLoadNext();
}

void TLogAnalyserMainForm::ShowLoadNext() {
  const TLoadRequest& last = ws_->LastRequest();
  // When offered, the text carries the last maximum, so with 1000 it reads "Load next 1000" with
  // Alt+N. The direction follows Newest first: before the earliest message, or after the latest
  // one.
  const bool offered = CanLoadNext(last, ws_->LimitReached(), ws_->Messages());
  if (offered) {
    const bool newest = last.End == TSelectEnd::Newest;
    LoadNextBtn->setText(QString("Load &next %1").arg(last.MaxCount));
    LoadNextBtn->setToolTip(QString(newest ? "Load the %1 messages before the earliest one loaded"
                                           : "Load the %1 messages after the latest one loaded")
                                .arg(last.MaxCount) +
                            " (Alt+N)");
  }
  LoadNextBtn->setVisible(offered);
}

void TLogAnalyserMainForm::SetShownText(const std::string& text) {
  ShownLabel->setText(Q(text));
  // An empty text hides the label.
  ShownLabel->setVisible(!text.empty());
}

void TLogAnalyserMainForm::SetCancelEnabled(bool on) {
  CancelBtn->setEnabled(on);
}

void TLogAnalyserMainForm::SetExportEnabled(bool on) {
  // Kept so that UpdateCommands can combine it with running_.
  exportEnabled_ = on;
  UpdateCommands();
}

void TLogAnalyserMainForm::ProcessPendingEvents() {
  // Handles what is queued and returns. WaitForEvents instead blocks until an event arrives, and
  // Wake ends that wait.
  QCoreApplication::processEvents();
}

void TLogAnalyserMainForm::WaitForEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TLogAnalyserMainForm::Wake() {
  dispatcher_->wakeUp();
}

void TLogAnalyserMainForm::ShowListState(const std::string& caption, bool canGoBack) {
  // Ignored until BuildInvestigation has created the bar.
  if (CaptionBar) CaptionBar->Show(caption, canGoBack);
}

void TLogAnalyserMainForm::ShowFilterText(const std::string& text) {
  // setText raises textChanged only when the text differs; the workspace has it already.
  TextFilterEdit->setText(Q(text));
}

bool TLogAnalyserMainForm::ChooseExportRoot(const std::string& startFolder, std::string& root) {
  TSelectFolderOptions options;
  // The folder dialog offers no new-folder button and no typed path.
  options.NewFolderButton = false;
  options.EditBox = false;
  return SelectFolder(this, "Select log export root folder", startFolder, options, root);
}

void TLogAnalyserMainForm::ShowFolder(const std::string& folder) {
  QMessageBox box(QMessageBox::Information, "Export",
                  "The messages were written into the folder\n" + Q(folder), QMessageBox::NoButton,
                  this);
  box.setObjectName("ExportDoneBox");
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  QPushButton* open = box.addButton("&Open folder", QMessageBox::AcceptRole);
  box.addButton(QMessageBox::Close);
  box.setDefaultButton(open);
  box.exec();
  // Close, Escape or any other way out of the box returns without opening the folder.
  if (box.clickedButton() != open) return;
  if (!OpenFolderInFileBrowser(folder))
    ShowMessageDialog("The folder could not be shown in a file browser: " + folder,
                      TMsgDlgType::mtError);
}

// ---------------------------------------------------------------- investigation

void TLogAnalyserMainForm::BuildInvestigation() {
  TLogMessagesTreeview* view = LogMessagesTreeview;
  DetailPane = new TMessageDetailPane(ListSplitter);
  ListSplitter->addWidget(DetailPane);
  // The list takes three parts of the width and the detail pane one.
  ListSplitter->setStretchFactor(0, 3);
  ListSplitter->setStretchFactor(1, 1);
  auto* listLayout = static_cast<QVBoxLayout*>(ListArea->layout());
  FilterChips = new TValueFilterChips(ListArea);
  listLayout->insertWidget(0, FilterChips);
  SearchBar = new TLogSearchBar(view, ListArea);
  listLayout->addWidget(SearchBar);
  // The list takes the height; the chips and the search bar only what they need.
  listLayout->setStretchFactor(ListSplitter, 1);
  ListActions = new TLogMessagesActions(view);
  new TCutOffCellTips(view);
  CaptionBar = new TListCaptionBar(ListArea);
  listLayout->insertWidget(0, CaptionBar);
  CaptionBar->BindShortcut(this);
  CaptionBar->OnBack = [this] { BackBtnClick(); };
  // Lets the workspace ask for the view's current message.
  ws_->SelectedMessage = [this]() -> const TDbLogMessage* {
    return LogMessagesTreeview->CurrentMessage();
  };

  connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TLogAnalyserMainForm::ShowCurrentMessage);
  // After the view has selected the messages again.
  connect(view->Model(), &QAbstractItemModel::modelReset, this,
          &TLogAnalyserMainForm::ShowCurrentMessage);
  // The chips are redrawn from the workspace after every change, so they match its filters, with
  // index i as the workspace counts them.
  FilterChips->OnRemove = [this](size_t i) {
    ws_->RemoveValueFilter(i);
    ShowValueFilters();
  };
  FilterChips->OnClear = [this] {
    ws_->ClearValueFilters();
    ShowValueFilters();
  };
  ListActions->OnValueFilter = [this](const TLogValueFilter& f) {
    ws_->AddValueFilter(f);
    ShowValueFilters();
  };
  ListActions->OnAround = [this](const TDbLogMessage& m) { LoadAround(m); };
  ListActions->OnHistory = [this](const TLogHistorySubject& s, const TDbLogMessage& m) {
    LoadHistory(s, &m);
  };
  auto* find = new QShortcut(QKeySequence::Find, this);
  find->setContext(Qt::WindowShortcut);
  connect(find, &QShortcut::activated, SearchBar, &TLogSearchBar::Open);
}

void TLogAnalyserMainForm::ShowCurrentMessage() {
  // Without a workspace the pane shows the message with patient-link mode off.
  DetailPane->ShowMessage(LogMessagesTreeview->CurrentMessage(), ws_ && ws_->PatientLinkMode());
}

void TLogAnalyserMainForm::ShowValueFilters() {
  FilterChips->Show(ws_->ValueFilters());
}

void TLogAnalyserMainForm::LoadAround(const TDbLogMessage& m) {
  TDbLogMessage kept;
  // Copied first, because m may belong to the list that the load replaces.
  kept.Assign(m);
  // TDateTime counts days, so a minute is 1/1440. For a message at 12:00, the edits become 11:55
  // and 12:05.
  constexpr double kMinute = 1.0 / (24 * 60);
  FromDateTimeEdit->setText(Q(DateTimeToStr(kept.TimeStamp - kAroundMinutes * kMinute)));
  ToDateTimeEdit->setText(Q(DateTimeToStr(kept.TimeStamp + kAroundMinutes * kMinute)));
  // Goes through TakeRequest, so the edits just set, together with Max messages, make up the
  // request.
  LoadFromEdits(TLoadRequest::TAround{kept.TimeStamp, kAroundMinutes});
  // Selects the new row equal to the kept copy; if none matches, the selection is left as it is.
  SelectMessageLike(kept);
}

void TLogAnalyserMainForm::LoadHistory(const TLogHistorySubject& subject, const TDbLogMessage* m) {
  TDbLogMessage kept;
  // The copy is taken before the load, and after RunCommand only the copy is used.
  if (m) kept.Assign(*m);
  const TLogHistorySubject s = subject;
  RunCommand([this, &s] { ws_->LoadHistory(s); });
  if (m) SelectMessageLike(kept);
}

void TLogAnalyserMainForm::SelectMessageLike(const TDbLogMessage& m) {
  const TLogMessageList& list = ws_->List();
  // Compares by value, because the rows are new objects after a load. The first equal row is
  // selected.
  for (int row = 0; row < list.RowCount(); ++row)
    if (*list.Row(row) == m) return SelectRow(row);
}

void TLogAnalyserMainForm::SelectMessage(const TDbLogMessage* m) {
  const std::vector<TDbLogMessage*>& rows = ws_->List().Rows();
  // Compares by pointer, for the message Back returns from the restored list. A null or unlisted
  // pointer selects nothing.
  const auto it = std::find(rows.begin(), rows.end(), m);
  if (m && it != rows.end()) SelectRow(static_cast<int>(it - rows.begin()));
}

void TLogAnalyserMainForm::SelectRow(int row) {
  const QModelIndex index = LogMessagesTreeview->model()->index(row, 0);
  // Makes the row current and selects the whole row, then centres it in view.
  LogMessagesTreeview->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  LogMessagesTreeview->scrollTo(index, QAbstractItemView::PositionAtCenter);
}
