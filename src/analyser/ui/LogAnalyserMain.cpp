#include "analyser/ui/LogAnalyserMain.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>

#include <exception>

#include "analyser/OvDatabaseKinds.h"
#include "analyser/ui/DbCfgView.h"
#include "analyser/ui/LogAnalyserCfgDlg.h"
#include "analyser/ui/LogMessagesView.h"
#include "core/KrnApp.h"
#include "core/KrnDateUtils.h"
#include "core/KrnLang.h"
#include "firebird/ui/FirebirdDbCfgFrame.h"
#include "logfiles/ui/LogFilesConnectionCfgFrame.h"
#include "logmodel/OrvantaBasicCore.h"
#include "settings/ui/KrnShellDialogs.h"
#include "sqlserver/ui/SqlServerDacCfgFrame.h"

#ifndef OV_VERSION_TEXT
#define OV_VERSION_TEXT "0.0.0.0"
#endif

namespace {

constexpr const char* kDesignedCaption = "Orvanta Log Analyser";
constexpr int kFilterDelayMs = 1500;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

QLabel* NewLabel(const char* name, const QString& text, QWidget* parent, int x, int y, int w,
                 Qt::Alignment align = Qt::AlignLeft) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setAlignment(align | Qt::AlignVCenter);
  if (w > 0)
    l->setGeometry(x, y - 2, w, 17);
  else
    l->move(x, y - 2);
  return l;
}

QLineEdit* NewEdit(const char* name, QWidget* parent, int x, int y, int w) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setGeometry(x, y, w, 22);
  return e;
}

QPushButton* NewButton(const char* name, const QString& text, QWidget* parent, int x, int y) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setGeometry(x, y, 75, 25);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// ---------------------------------------------------------------- TQtTimer

TQtTimer::TQtTimer() {
  timer_.setSingleShot(true);
  timer_.setInterval(kFilterDelayMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (OnTimer) OnTimer();
  });
}

void TQtTimer::Start(int milliseconds) {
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
    : QMainWindow(parent) {
  setObjectName("LogAnalyserMainForm");
  setWindowTitle(kDesignedCaption);
  QFont f = font();
  f.setPointSize(8);
  setFont(f);
  BuildControls();
  try {
    FormCreate(files);
  } catch (const std::exception& e) {
    // The steps after the failing one have not run.
    ShowMessageDialog(e.what(), TMsgDlgType::mtError);
  }
}

TLogAnalyserMainForm::~TLogAnalyserMainForm() {
  try {
    FormDestroy();
  } catch (const std::exception& e) {
    ShowMessageDialog(e.what(), TMsgDlgType::mtError);
  }
  // The widgets that show the workspace go before it.
  delete LogMessagesTreeview;
  LogMessagesTreeview = nullptr;
  delete DbCfgFrame;
  DbCfgFrame = nullptr;
  ws_.reset();
  if (BasicCore() == basicCore_.get()) SetBasicCore(nullptr);
  basicCore_.reset();
  if (ApplicationCore() == appCore_.get()) SetApplicationCore(nullptr);
  appCore_.reset();
}

void TLogAnalyserMainForm::BuildControls() {
  auto* client = new QWidget(this);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  setCentralWidget(client);

  DbPanel = new QWidget(client);
  DbPanel->setObjectName("DbPanel");
  DbPanel->setFixedHeight(51);
  DbCfgFrame = new TDbCfgFrame(DbPanel);
  auto* dbLayout = new QVBoxLayout(DbPanel);
  dbLayout->setContentsMargins(0, 0, 0, 0);
  dbLayout->addWidget(DbCfgFrame);
  layout->addWidget(DbPanel);

  QueryPanel = new QWidget(client);
  QueryPanel->setObjectName("QueryPanel");
  QueryPanel->setFixedHeight(134);
  layout->addWidget(QueryPanel);

  TimeRangeGroup = new QGroupBox("Timerange", QueryPanel);
  TimeRangeGroup->setObjectName("TimeRangeGroup");
  TimeRangeGroup->setGeometry(4, 6, 370, 82);
  const auto right = Qt::AlignRight;
  FromDateLabel = NewLabel("FromDateLabel", "From date:", TimeRangeGroup, 2, 25, 60, right);
  FromDateTimeEdit = NewEdit("FromDateTimeEdit", TimeRangeGroup, 68, 22, 121);
  FromFormatLabel = NewLabel("FromFormatLabel", {}, TimeRangeGroup, 195, 25, 0);
  ToDateLabel = NewLabel("ToDateLabel", "To date:", TimeRangeGroup, 2, 53, 60, right);
  ToDateTimeEdit = NewEdit("ToDateTimeEdit", TimeRangeGroup, 68, 50, 121);
  ToFormatLabel = NewLabel("ToFormatLabel", {}, TimeRangeGroup, 195, 53, 0);
  FromDateLabel->setBuddy(FromDateTimeEdit);
  ToDateLabel->setBuddy(ToDateTimeEdit);

  TextFilterLabel = NewLabel("TextFilterLabel", "Filter:", QueryPanel, 392, 49, 102, right);
  TextFilterEdit = NewEdit("TextFilterEdit", QueryPanel, 500, 46, 121);
  MaxMessagesLabel = NewLabel("MaxMessagesLabel", "Max messages:", QueryPanel, 392, 73, 102, right);
  MaxMessagesEdit = NewEdit("MaxMessagesEdit", QueryPanel, 500, 70, 121);
  MaxMessagesEdit->setText("10000");
  TextFilterLabel->setBuddy(TextFilterEdit);
  MaxMessagesLabel->setBuddy(MaxMessagesEdit);

  LoadBtn = NewButton("LoadBtn", "Load", QueryPanel, 4, 101);
  ExportBtn = NewButton("ExportBtn", "&Export", QueryPanel, 85, 101);
  CancelBtn = NewButton("CancelBtn", "&Cancel", QueryPanel, 166, 101);
  SettingsBtn = NewButton("SettingsBtn", "Settings...", QueryPanel, 500, 97);

  stbMain = new QStatusBar(this);
  stbMain->setObjectName("stbMain");
  stbMain->setFixedHeight(22);
  const int widths[3] = {22, 300, 220};
  for (int i = 0; i < 3; ++i) {
    StatusPanels[i] = new QLabel(stbMain);
    StatusPanels[i]->setFixedWidth(widths[i]);
    stbMain->addWidget(StatusPanels[i]);
  }
  setStatusBar(stbMain);

  connect(LoadBtn, &QPushButton::clicked, this, &TLogAnalyserMainForm::LoadBtnClick);
  connect(ExportBtn, &QPushButton::clicked, this, &TLogAnalyserMainForm::ExportBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TLogAnalyserMainForm::CancelBtnClick);
  connect(SettingsBtn, &QPushButton::clicked, this, &TLogAnalyserMainForm::SettingsBtnClick);
  connect(TextFilterEdit, &QLineEdit::textChanged, this, [this] {
    if (ws_) ws_->TextFilterChanged();
  });
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &TLogAnalyserMainForm::CancelBtnClick);

  resize(768, 560);
}

void TLogAnalyserMainForm::FormCreate(const TAnalyserFiles& files) {
  // The application core with the program's language families, switched on.
  TKrnLangImpl& lang = KrnLangManager();
  appCore_ = std::make_unique<TApplicationBaseCore>(&lang, false);
  SetApplicationCore(appCore_.get());
  lang.AddResourceName("glob");
  lang.AddResourceName("remotexray");
  lang.SetActive(true);

  // The basic core and its registry of the database kinds, with their frames.
  basicCore_ = std::make_unique<TOrvantaBasicCore>(&lang, TIntf<IInterface>());
  SetBasicCore(basicCore_.get());
  TDatabaseKindFrames frames;
  frames.SqlServer = FrameClassOf<TSqlServerDacCfgFrame>();
  frames.Firebird = FrameClassOf<TFirebirdDbCfgFrame>();
  frames.LogFiles = FrameClassOf<TLogFilesConnectionCfgFrame>();
  TSettingsObjectFactory* logFiles = RegisterDatabaseKinds(basicCore_->Factories(), frames);
  ws_ = std::make_unique<TLogAnalyserWorkspace>(*this, filterTimer_, files, logFiles);

  setWindowTitle(QString(kDesignedCaption) + " - " + OV_VERSION_TEXT);

  // The list view over the workspace's list, and the selector over its model.
  LogMessagesTreeview = new TLogMessagesTreeview(ws_->List(), centralWidget());
  centralWidget()->layout()->addWidget(LogMessagesTreeview);
  DbCfgFrame->SetModel(&ws_->Selector());
  ws_->Selector().SetFactoryList(&basicCore_->Factories());

  const TFormatSettings& rs = RegionalSettings();
  const QString pattern = Q(rs.ShortDateFormat + " " + rs.ShortTimeFormat);
  FromFormatLabel->setText(pattern);
  FromFormatLabel->adjustSize();
  ToFormatLabel->setText(pattern);
  ToFormatLabel->adjustSize();
  FromDateTimeEdit->setText(Q(DateTimeToStr(IncMonth(Now(), -1))));
  ToDateTimeEdit->clear();

  ExportBtn->setEnabled(false);
  CancelBtn->setEnabled(false);

  ws_->LoadSettings(true);
  ws_->ApplyColumns();
}

void TLogAnalyserMainForm::FormDestroy() {
  if (!ws_) return;
  ws_->SaveSettings();
  ws_->Disconnect();
}

void TLogAnalyserMainForm::closeEvent(QCloseEvent* event) {
  if (loading_) {
    // The load ends at its next breath; the window closes then.
    if (ws_) ws_->RequestCancel();
    closePending_ = true;
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

template <class F>
void TLogAnalyserMainForm::RunCommand(F&& command) {
  // The other commands wait while a load lets events through.
  if (!ws_ || loading_) return;
  try {
    command();
  } catch (const std::exception& e) {
    ShowMessageDialog(e.what(), TMsgDlgType::mtError);
  }
}

// ---------------------------------------------------------------- commands

void TLogAnalyserMainForm::LoadBtnClick() {
  RunCommand([this] {
    struct Loading {
      TLogAnalyserMainForm& f;
      explicit Loading(TLogAnalyserMainForm& form) : f(form) {
        f.loading_ = true;
        f.DbCfgFrame->setEnabled(false);
      }
      ~Loading() {
        f.loading_ = false;
        f.DbCfgFrame->setEnabled(true);
      }
    } loading(*this);
    ws_->Load();
  });
  if (closePending_) {
    closePending_ = false;
    close();
  }
}

void TLogAnalyserMainForm::ExportBtnClick() {
  RunCommand([this] { ws_->Export(); });
}

void TLogAnalyserMainForm::CancelBtnClick() {
  if (ws_) ws_->RequestCancel();
}

void TLogAnalyserMainForm::SettingsBtnClick() {
  RunCommand([this] { EditColumns(); });
}

void TLogAnalyserMainForm::EditColumns() {
  TLogAnalyserCfgForm dlg(this);
  if (dlg.Execute(ws_->Settings())) ws_->ApplyColumns();
}

// ---------------------------------------------------------------- ILogAnalyserWindow

void TLogAnalyserMainForm::SetStatusText(const std::string& text) {
  StatusPanels[1]->setText(Q(text));
  StatusPanels[1]->repaint();
}

void TLogAnalyserMainForm::SetCancelEnabled(bool on) {
  CancelBtn->setEnabled(on);
  CancelBtn->repaint();
}

void TLogAnalyserMainForm::SetExportEnabled(bool on) {
  ExportBtn->setEnabled(on);
}

void TLogAnalyserMainForm::ProcessPendingEvents() {
  QCoreApplication::processEvents();
}

std::string TLogAnalyserMainForm::FromText() {
  return FromDateTimeEdit->text().toStdString();
}

std::string TLogAnalyserMainForm::ToText() {
  return ToDateTimeEdit->text().toStdString();
}

std::string TLogAnalyserMainForm::MaxCountText() {
  return MaxMessagesEdit->text().toStdString();
}

std::string TLogAnalyserMainForm::FilterText() {
  return TextFilterEdit->text().toStdString();
}

void TLogAnalyserMainForm::SetFilterText(const std::string& text) {
  // setText raises textChanged only when the text differs.
  TextFilterEdit->setText(Q(text));
}

bool TLogAnalyserMainForm::ChooseExportRoot(const std::string& startFolder, std::string& root) {
  TSelectFolderOptions options;
  options.NewFolderButton = false;
  options.EditBox = false;
  return SelectFolder(this, "Select log export root folder", startFolder, options, root);
}

void TLogAnalyserMainForm::ShowFolder(const std::string& folder) {
  OpenFolderInFileBrowser(folder);
}
