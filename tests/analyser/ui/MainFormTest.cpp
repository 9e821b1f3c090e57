/*
 * Widget tests of the main window, run on the fixture's temporary settings and log folders:
 * start-up defaults and layout, loading with its status, cancel and close during a load, export,
 * the delayed text filter, header sorting with its tint, column widths and the column dialog, the
 * database kind selector with its edit dialogs, and a concurrent ovlog config command. Each test
 * drives the window with QTest clicks and keys and then reads widgets, the workspace's list and
 * messages, or the .ini files. A modal dialog is handled by a callback registered with OnNextModal
 * before the click that opens it, because that click returns only after the dialog closes. Message
 * box texts collect in dialogs.texts, and folder choices and folder openings go through the
 * fixture's shell.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <memory>

#include "MainFormFixture.h"
#include "analyser/ui/DbCfgView.h"
#include "analyser/ui/LogAnalyserCfgDlg.h"
#include "analyser/ui/LogAnalyserMain.h"
#include "analyser/ui/LogMessagesView.h"
#include "analyser/ui/MessageDetailPane.h"
#include "core/KrnDateUtils.h"
#include "core/KrnFormat.h"
#include "firebird/ui/FirebirdDbCfgFrame.h"
#include "logfiles/ui/LogFilesConnectionCfgFrame.h"
#include "settings/KrnClasses.h"
#include "settings/ui/KrnObjectSettingsEditDlg.h"
#include "sqlserver/ui/SqlServerDacCfgFrame.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The enabled states a widget goes through while it is watched.
class EnabledChanges : public QObject {
 public:
  // Installs itself as an event filter on the widget and removes itself in the destructor, so it
  // must not outlive the widget.
  explicit EnabledChanges(QWidget& w) : widget_(w) { w.installEventFilter(this); }
  ~EnabledChanges() override { widget_.removeEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    // Records the enabled state after each EnabledChange event; returning false lets the widget
    // handle the event as it normally would.
    if (e->type() == QEvent::EnabledChange) states.push_back(widget_.isEnabled());
    return false;
  }
  std::vector<bool> states;

 private:
  QWidget& widget_;
};

// ---------------------------------------------------------------- start-up

TEST_F(WindowMainForm, StartupDefaults) {
  // Built without being shown, on the fixture's empty settings folder, so every value checked
  // below is a default.
  TLogAnalyserMainForm form(files);
  EXPECT_EQ(form.windowTitle(), QString("Orvanta Log Analyser - ") + OV_VERSION_TEXT);
  EXPECT_EQ(form.MaxMessagesEdit->text(), "10000");
  EXPECT_EQ(form.ToDateTimeEdit->text(), "");
  EXPECT_EQ(form.TextFilterEdit->text(), "");
  TDateTime from = 0;
  ASSERT_TRUE(TryStrToDateTime(form.FromDateTimeEdit->text().toStdString(), from));
  // From defaults to one month before now, allowing five seconds (5.0 / 86400 of a day) for the
  // time the test takes.
  EXPECT_LT(std::fabs(from - IncMonth(Now(), -1)), 5.0 / 86400);
  // The form in letters users know.
  EXPECT_EQ(form.FromFormatLabel->text(), "yyyy-mm-dd hh:mm");
  EXPECT_EQ(form.ToFormatLabel->text(), "yyyy-mm-dd hh:mm");

  EXPECT_FALSE(form.ExportBtn->isEnabled());
  EXPECT_FALSE(form.CancelBtn->isEnabled());
  EXPECT_TRUE(form.LoadBtn->isEnabled());
  EXPECT_TRUE(form.SettingsBtn->isEnabled());
  EXPECT_EQ(form.LoadBtn->text(), "Load");
  EXPECT_EQ(form.ExportBtn->text(), "&Export");
  EXPECT_EQ(form.CancelBtn->text(), "&Cancel");
  EXPECT_EQ(form.SettingsBtn->text(), "Settings...");
  EXPECT_EQ(form.TimeRangeGroup->title(), "Timerange");
  EXPECT_EQ(form.FromDateLabel->text(), "From date:");
  EXPECT_EQ(form.ToDateLabel->text(), "To date:");
  EXPECT_EQ(form.TextFilterLabel->text(), "&Filter:");  // Alt+F
  EXPECT_EQ(form.MaxMessagesLabel->text(), "Max messages:");

  EXPECT_EQ(Status(form), "");
  EXPECT_TRUE(form.ShownLabel->isHidden());
  EXPECT_TRUE(form.NoteLabel->isHidden());

  // The text filter waits 1.5 s after typing; being single shot, it filters once per pause, and it
  // stays idle until something is typed.
  QTimer& timer = form.FilterTimer().Timer();
  EXPECT_EQ(timer.interval(), 1500);
  EXPECT_TRUE(timer.isSingleShot());
  EXPECT_FALSE(timer.isActive());

  // No settings file: the default columns with their default widths, nothing selected.
  const TLogMessageList& list = List(form);
  EXPECT_EQ(Captions(list),
            QStringList({"Action", "Clinic", "Patient", "Image", "Text", "Computer", "Time"}));
  QHeaderView* header = form.LogMessagesTreeview->horizontalHeader();
  // Widths follow the caption order above: Action 150, Computer 100, Time 150, the other four 70.
  const int widths[] = {150, 70, 70, 70, 70, 100, 150};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(header->sectionSize(i), widths[i]) << i;
  // Three database kinds are offered and none is chosen, so the summary shows empty brackets and
  // the edit button stays off.
  EXPECT_EQ(form.DbCfgFrame->DbSelector->count(), 3);
  EXPECT_EQ(form.DbCfgFrame->DbSelector->currentIndex(), -1);
  EXPECT_EQ(form.DbCfgFrame->DbSummaryLabel->text(), "[]");
  EXPECT_FALSE(form.DbCfgFrame->SelectDbBtn->isEnabled());
  EXPECT_TRUE(dialogs.texts.empty());
}

// At a larger and at a smaller size, the database and query panels keep the height they were first
// given, and the list area gets exactly the rest of the central widget.
TEST_F(WindowMainForm, StartupResizeGivesTheRestToTheList) {
  auto form = NewForm();
  QApplication::processEvents();
  const int db = form->DbPanel->height(), query = form->QueryPanel->height();
  for (QSize size : {QSize(900, 700), QSize(1200, 900), QSize(640, 400)}) {
    form->resize(size);
    QApplication::processEvents();
    EXPECT_EQ(form->DbPanel->height(), db);
    EXPECT_EQ(form->QueryPanel->height(), query);
    EXPECT_EQ(form->ListArea->height(), form->centralWidget()->height() - db - query);
    // The list shares the width with the detail pane, the larger part its own.
    EXPECT_EQ(form->ListSplitter->width(), form->centralWidget()->width());
    EXPECT_GT(form->LogMessagesTreeview->width(), 2 * form->DetailPane->width());
  }
}

// ---------------------------------------------------------------- load

TEST_F(WindowMainForm, LoadShowsKeptMessagesAndStatus) {
  // With withEmpty, every message whose index i has i % 3 == 2 has no function, text or error: i =
  // 2, 5, ..., 248, which is 83 of the 250.
  WriteMessages(250, true);
  SelectFolder(dir / "logs");
  auto form = NewForm();
  EXPECT_EQ(form->DbCfgFrame->DbSummaryLabel->text(),
            QString::fromStdString("[Log root: " + (dir / "logs") + "]"));
  // Cancel is offered for the load's duration: on when it starts, off when it ends, however
  // quickly it ends.
  EnabledChanges cancelChanges(*form->CancelBtn);
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);

  EXPECT_EQ(cancelChanges.states, (std::vector<bool>{true, false}));
  EXPECT_EQ(Status(*form), "Loaded 250 items");
  EXPECT_TRUE(form->ShownLabel->isHidden());
  EXPECT_TRUE(form->NoteLabel->isHidden());
  // 250 / 3 = 83 empty messages, so 250 - 83 = 167 rows are shown, while the status still counts
  // the 250 read.
  const int kept = 250 - 250 / 3;
  EXPECT_EQ(form->LogMessagesTreeview->model()->rowCount(), kept);
  EXPECT_TRUE(form->ExportBtn->isEnabled());
  EXPECT_FALSE(form->CancelBtn->isEnabled());
  EXPECT_TRUE(form->DbCfgFrame->isEnabled());
  // Cells come from the list on demand.
  QAbstractItemModel* model = form->LogMessagesTreeview->model();
  // Row 0 holds i = 0: text n0 and computer WS0(2 - 0) = WS02; the time cell shows only the date.
  EXPECT_EQ(model->data(model->index(0, 4)).toString(), "n0");
  EXPECT_EQ(model->data(model->index(0, 5)).toString(), "WS02");
  EXPECT_EQ(model->data(model->index(0, 6)).toString(), "2020-02-01");
  EXPECT_EQ(model->headerData(6, Qt::Horizontal).toString(), "Time");
  EXPECT_TRUE(dialogs.texts.empty());
}

TEST_F(WindowMainForm, LoadFailureGoesToAMessageBox) {
  // No settings file was written, so no kind is selected; the error goes both to a message box,
  // captured in dialogs.texts, and to the status.
  auto form = NewForm();
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
  EXPECT_EQ(dialogs.texts, std::vector<std::string>{"No database selected"});
  EXPECT_EQ(Status(*form), "No database selected");
  EXPECT_FALSE(form->CancelBtn->isEnabled());
  EXPECT_FALSE(form->ExportBtn->isEnabled());
}

TEST_F(WindowMainForm, LoadCancelByButtonOrEscapeShowsWhatWasRead) {
  // 200000 messages with a maximum of 1000000, so only the cancel can end the load early and the
  // count read stays below 200000.
  WriteMessages(200000, false);
  SelectFolder(dir / "logs");
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Cancel button");
    auto form = NewForm();
    form->MaxMessagesEdit->setText("1000000");
    // Once the first messages have arrived.
    QTimer watch;
    // A 1 ms timer polls while the load runs, since the Load click returns only after the load
    // ends; it cancels once the workspace holds a first message and stops itself so it cancels
    // only once.
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (form->Workspace()->Messages().empty()) return;
      watch.stop();
      if (escape)
        QTest::keyClick(form->TextFilterEdit, Qt::Key_Escape);
      else
        QTest::mouseClick(form->CancelBtn, Qt::LeftButton);
    });
    watch.start(1);
    QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
    // The messages read before the cancel are kept, and the list and status show that same count.
    const size_t read = form->Workspace()->Messages().size();
    EXPECT_GT(read, 0u);
    EXPECT_LT(read, 200000u);
    // What was read is shown, and the status says the load was cancelled.
    EXPECT_EQ(Rows(*form), static_cast<int>(read));
    EXPECT_EQ(Status(*form), Format("Loaded %d items", {read}));
    EXPECT_EQ(Note(*form), SLoadCancelled);
    EXPECT_TRUE(form->NoteLabel->isVisible());
    EXPECT_TRUE(form->ExportBtn->isEnabled());
    EXPECT_FALSE(form->CancelBtn->isEnabled());
  }
}

TEST_F(WindowMainForm, LoadClosingTheWindowDuringALoadEndsItAndCloses) {
  WriteMessages(200000, false);
  SelectFolder(dir / "logs");
  auto form = NewForm();
  form->MaxMessagesEdit->setText("1000000");
  // The zero timer fires once the load lets events run, so the window is closed in the middle of
  // the load; the load ends early and the window ends hidden.
  QTimer::singleShot(0, [&] { form->close(); });
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
  EXPECT_LT(form->Workspace()->Messages().size(), 200000u);
  EXPECT_FALSE(form->isVisible());
}

TEST_F(WindowMainForm, LoadExportGoesThroughTheFolderDialogAndOffersTheFolder) {
  WriteMessages(30, false);
  SelectFolder(dir / "logs");
  fs::create_directories(dir.path() / "out");
  auto form = NewForm();
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
  // The shell answers the folder dialog with out; noFileBrowser makes the later attempt to open a
  // folder fail.
  shell.answer = dir / "out";
  // The box names the folder; opening it in a file browser that is not there is an error.
  shell.noFileBrowser = true;
  QString told;
  // The message box that follows the export is read for its text and answered with Open folder,
  // which leads to the failed opening.
  OnNextModal<QMessageBox>([&](QMessageBox* box) {
    told = box->text();
    for (QAbstractButton* b : box->buttons())
      if (b->text() == "&Open folder") b->click();
  });
  QTest::mouseClick(form->ExportBtn, Qt::LeftButton);
  ASSERT_EQ(shell.captions, std::vector<std::string>{"Select log export root folder"});
  EXPECT_FALSE(shell.lastOptions.NewFolderButton);
  EXPECT_FALSE(shell.lastOptions.EditBox);
  ASSERT_EQ(shell.opened.size(), 1u);
  // The export writes into a new entry inside the chosen folder; that entry is both the path the
  // box names and the one the shell was asked to open.
  EXPECT_EQ(fs::path(shell.opened[0]).parent_path(), dir.path() / "out");
  EXPECT_TRUE(told.contains(QString::fromStdString(shell.opened[0]))) << told.toStdString();
  EXPECT_EQ(Status(*form), "Processed 30 items");
  // The failed opening is reported in its own message box naming the same path, while the status
  // still reports the 30 exported items.
  EXPECT_EQ(dialogs.texts,
            std::vector<std::string>{"The folder could not be shown in a file browser: " +
                                     shell.opened[0]});
}

// ---------------------------------------------------------------- text filter

TEST_F(WindowMainForm, FilterWaitsForTheTimer) {
  WriteMessages(250, true);
  SelectFolder(dir / "logs");
  auto form = NewForm();
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
  const int all = form->LogMessagesTreeview->model()->rowCount();
  QTimer& timer = form->FilterTimer().Timer();

  // Each typed letter restarts the 1.5 s timer, so just after typing more than 1000 ms remain and
  // the rows are still unfiltered.
  QTest::keyClicks(form->TextFilterEdit, "smith");
  EXPECT_TRUE(timer.isActive());
  EXPECT_GT(timer.remainingTime(), 1000);
  EXPECT_EQ(form->LogMessagesTreeview->model()->rowCount(), all);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !timer.isActive(); }, 5000));
  int smiths = 0;
  // Smith is the user of every odd index except the empty messages, which have no user, so
  // counting over all read messages gives the rows the filter must keep.
  for (const auto& m : form->Workspace()->Messages()) smiths += m->UserName == "Smith";
  EXPECT_GT(smiths, 0);
  EXPECT_LT(smiths, all);
  EXPECT_EQ(form->LogMessagesTreeview->model()->rowCount(), smiths);
  EXPECT_EQ(form->ShownLabel->text(), Format("%d of %d shown", {smiths, all}).c_str());
  EXPECT_TRUE(form->ShownLabel->isVisible());

  // Enter filters at once.
  form->TextFilterEdit->setText("jones");
  QTest::keyClick(form->TextFilterEdit, Qt::Key_Return);
  EXPECT_FALSE(timer.isActive());
  // Every kept row has user Smith or jones, so the jones filter leaves exactly the rows the smith
  // filter hid.
  EXPECT_EQ(form->LogMessagesTreeview->model()->rowCount(), all - smiths);

  // Loading again empties the filter, which starts the timer once more.
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
  // A new load empties the filter text, showing all rows again and hiding the "shown" count.
  EXPECT_EQ(form->TextFilterEdit->text(), "");
  EXPECT_EQ(form->LogMessagesTreeview->model()->rowCount(), all);
  EXPECT_TRUE(form->ShownLabel->isHidden());
}

// ---------------------------------------------------------------- header clicks

TEST_F(WindowMainForm, ListHeaderClicksSortAndTint) {
  WriteMessages(30, false);
  SelectFolder(dir / "logs");
  auto form = NewForm();
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
  QHeaderView* header = form->LogMessagesTreeview->horizontalHeader();
  QAbstractItemModel* model = form->LogMessagesTreeview->model();
  TLogMessageList& list = List(*form);
  const int computer = 5, time = 6;
  // On the light default palette the tint is the designed light grey.
  const QColor tint(247, 247, 247);
  ASSERT_EQ(form->LogMessagesTreeview->palette().color(QPalette::Base), QColor(Qt::white));
  auto click = [&](int section, Qt::MouseButton button) {
    QTest::mouseClick(header->viewport(), button, {}, SectionCentre(header, section));
  };
  auto cell = [&](int row, int col) { return model->data(model->index(row, col)).toString(); };

  // The 30 messages cycle their computers WS02, WS01, WS00, so ascending order puts WS00 at row 0
  // and WS02 at row 29.
  click(computer, Qt::LeftButton);
  EXPECT_EQ(list.SortColumn(), computer);
  EXPECT_EQ(list.SortDirection(), TSortDirection::sdAscending);
  EXPECT_TRUE(header->isSortIndicatorShown());
  EXPECT_EQ(header->sortIndicatorSection(), computer);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  EXPECT_EQ(cell(0, computer), "WS00");
  EXPECT_EQ(cell(29, computer), "WS02");
  // Only cells of the sorted column get a background; other columns return no background value at
  // all.
  EXPECT_EQ(model->data(model->index(3, computer), Qt::BackgroundRole).value<QColor>(), tint);
  EXPECT_FALSE(model->data(model->index(3, time), Qt::BackgroundRole).isValid());

  click(computer, Qt::LeftButton);
  EXPECT_EQ(list.SortDirection(), TSortDirection::sdDescending);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  EXPECT_EQ(cell(0, computer), "WS02");

  // Other buttons change nothing, the header's own arrow included.
  const QString first = cell(0, 4);
  // Right and middle clicks on Time leave the sort column, direction, indicator and row order
  // unchanged.
  for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) click(time, b);
  EXPECT_EQ(list.SortColumn(), computer);
  EXPECT_EQ(list.SortDirection(), TSortDirection::sdDescending);
  EXPECT_EQ(header->sortIndicatorSection(), computer);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  EXPECT_EQ(cell(0, 4), first);

  // A newly clicked column starts ascending; by time, the earliest message n0 comes first and the
  // tint moves to the Time column.
  click(time, Qt::LeftButton);
  EXPECT_EQ(list.SortColumn(), time);
  EXPECT_EQ(list.SortDirection(), TSortDirection::sdAscending);
  EXPECT_EQ(header->sortIndicatorSection(), time);
  EXPECT_EQ(model->data(model->index(0, time), Qt::BackgroundRole).value<QColor>(), tint);
  EXPECT_FALSE(model->data(model->index(0, computer), Qt::BackgroundRole).isValid());
  EXPECT_EQ(cell(0, 4), "n0");
}

TEST_F(WindowMainForm, ListWidthsGoBackIntoTheSettingsOnClose) {
  auto form = NewForm();
  QHeaderView* header = form->LogMessagesTreeview->horizontalHeader();
  // The width is set on logical section 5, Computer, which is then dragged to the first place; the
  // list still reports the width for its column 5.
  header->resizeSection(5, 133);
  // A dragged column keeps its tag.
  header->moveSection(5, 0);
  EXPECT_EQ(List(*form).ColumnWidth(5), 133);
  // Destroying the form writes widths, order and visible columns into the program's .ini.
  form.reset();
  const std::string ini = dir.Read("cfg/" + std::string(kAnalyserProgramName) + ".ini");
  EXPECT_NE(ini.find("lcComputerName=133"), std::string::npos) << ini;
  EXPECT_NE(ini.find("ColumnOrder=lcComputerName,lcFunctionID,lcClinicID,"), std::string::npos)
      << ini;
  EXPECT_NE(ini.find("lcTimeStamp=150"), std::string::npos) << ini;
  // 20511 has bits 0 to 4, 12 and 14 set, one for each of the seven default columns.
  EXPECT_NE(ini.find("VisibleColumns=20511"), std::string::npos) << ini;
}

// ---------------------------------------------------------------- column dialog

TEST_F(WindowMainForm, ColumnsDialogRoundTrip) {
  auto form = NewForm();
  // Cancel runs first, so the OK round sees check states unchanged by the cancelled round and the
  // final result comes from the OK round alone.
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    bool seen = false;
    OnNextModal<TLogAnalyserCfgForm>([&](TLogAnalyserCfgForm* dlg) {
      seen = true;
      EXPECT_EQ(dlg->windowTitle(), "Configuration");
      ExpectLaidOut(dlg);
      EXPECT_GE(dlg->width(), 335);
      EXPECT_EQ(dlg->VisibleColumnsLabel->text(), "Visible columns:");
      EXPECT_EQ(dlg->OkBtn->text(), "&OK");
      EXPECT_TRUE(dlg->OkBtn->isDefault());
      EXPECT_EQ(dlg->CancelBtn->text(), "&Cancel");
      QListWidget* lines = dlg->VisibleColumnsCheckListBox;
      ASSERT_EQ(lines->count(), 17);
      EXPECT_EQ(lines->item(16)->text(), "Location");
      for (int c = 0; c < 17; ++c)
        EXPECT_EQ(lines->item(c)->checkState() == Qt::Checked, ((20511 >> c) & 1) != 0) << c;
      lines->item(2)->setCheckState(Qt::Unchecked);  // Patient
      lines->item(10)->setCheckState(Qt::Checked);   // User
      QTest::mouseClick(ok ? dlg->OkBtn : dlg->CancelBtn, Qt::LeftButton);
    });
    QTest::mouseClick(form->SettingsBtn, Qt::LeftButton);
    EXPECT_TRUE(seen);
  }
  // Clearing Patient (bit 2, value 4) and ticking User (bit 10, value 1024) gives 20511 - 4 + 1024
  // = 21531.
  EXPECT_EQ(form->Workspace()->Settings().VisibleColumns, 20511 - 4 + 1024);
  EXPECT_EQ(Captions(List(*form)),
            QStringList({"Action", "Clinic", "Image", "Text", "User", "Computer", "Time"}));
  EXPECT_EQ(form->LogMessagesTreeview->model()->columnCount(), 7);
  // The new User column, at place 4, gets the default width of 70.
  EXPECT_EQ(form->LogMessagesTreeview->horizontalHeader()->sectionSize(4), 70);
}

// ---------------------------------------------------------------- selector and edit dialog

TEST_F(WindowMainForm, SelectorPickingAKindDropsTheLoadedMessages) {
  WriteMessages(30, false);
  SelectFolder(dir / "logs");
  auto form = NewForm();
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
  ASSERT_GT(form->LogMessagesTreeview->model()->rowCount(), 0);
  TDbCfgFrame& selector = *form->DbCfgFrame;
  EXPECT_EQ(selector.DbSelector->currentText(), "Log files folder");
  EXPECT_FALSE(form->Workspace()->Selector().Modified());

  // Emitting activated, as a user's pick does, selects index 0, the SQL Server kind; the loaded
  // messages, connection, status and Export button are all dropped.
  emit selector.DbSelector->activated(0);
  EXPECT_EQ(form->Workspace()->Selector().Factory()->TypeID(), "Ov3DbSqlServer");
  EXPECT_TRUE(form->Workspace()->Selector().Modified());
  EXPECT_EQ(selector.DbSelector->currentIndex(), 0);
  EXPECT_EQ(form->LogMessagesTreeview->model()->rowCount(), 0);
  EXPECT_TRUE(form->Workspace()->Messages().empty());
  EXPECT_EQ(form->Workspace()->Connection(), nullptr);
  // Nothing speaks of the dropped messages any more.
  EXPECT_EQ(Status(*form), "");
  EXPECT_FALSE(form->ExportBtn->isEnabled());
}

TEST_F(WindowMainForm, SelectorEditDialogOkWritesCancelAndEscapeDoNot) {
  auto form = NewForm();
  TDbCfgFrame& selector = *form->DbCfgFrame;
  TDbCfgModel& model = form->Workspace()->Selector();
  emit selector.DbSelector->activated(2);
  ASSERT_EQ(model.Factory()->TypeID(), "OvLogFiles");
  EXPECT_TRUE(selector.SelectDbBtn->isEnabled());
  EXPECT_EQ(selector.DbSummaryLabel->text(), "[Log root: ]");
  // Saving into a throwaway in-memory storage clears Modified, so Modified later reflects only
  // what the dialog does.
  model.SaveToStorage(form->Workspace()->Settings().TypeID,
                      *KrnNewIntf<ISettingsStorage, TMemStorage>());
  ASSERT_FALSE(model.Modified());

  enum Close { kCancel, kEscape, kOk, kEnter };
  for (Close how : {kCancel, kEscape, kOk, kEnter}) {
    SCOPED_TRACE(how);
    // Each round types its own folder, "/data/logs" followed by the case number, so a stored value
    // can be told apart from an earlier round's.
    const std::string folder = "/data/logs" + std::to_string(how);
    bool seen = false;
    OnNextModal<TObjectSettingsEditForm>([&](TObjectSettingsEditForm* dlg) {
      seen = true;
      EXPECT_EQ(dlg->windowTitle(), "Log files folder");
      EXPECT_EQ(dlg->OkBtn->text(), "OK");
      EXPECT_EQ(dlg->CancelBtn->text(), "Cancel");
      auto* frame = dynamic_cast<TLogFilesConnectionCfgFrame*>(dlg->Frame());
      ASSERT_NE(frame, nullptr);
      EXPECT_EQ(frame->parentWidget(), dlg->DbCfgPanel);
      ExpectLaidOut(dlg);
      frame->LogsFolderEdit->setText(QString::fromStdString(folder));
      switch (how) {
        case kCancel:
          QTest::mouseClick(dlg->CancelBtn, Qt::LeftButton);
          break;
        case kEscape:
          QTest::keyClick(frame->LogsFolderEdit, Qt::Key_Escape);
          break;
        case kOk:
          QTest::mouseClick(dlg->OkBtn, Qt::LeftButton);
          break;
        case kEnter:
          QTest::keyClick(frame->LogsFolderEdit, Qt::Key_Return);
          break;
      }
    });
    // Read just before opening the dialog, since an earlier OK or Enter round has already stored a
    // folder.
    const std::string before = model.Storage().ReadString("LogFiles", "LogFilesRoot", "");
    QTest::mouseClick(selector.SelectDbBtn, Qt::LeftButton);
    ASSERT_TRUE(seen);
    const bool written = how == kOk || how == kEnter;
    EXPECT_EQ(model.Storage().ReadString("LogFiles", "LogFilesRoot", ""),
              written ? folder : before);
    // OK stores at once, in DbCfg.ini; Cancel stores nothing.
    EXPECT_FALSE(model.Modified());
    // DbCfg.ini is read afresh from disk, showing that OK and Enter write the file itself and not
    // only the model's storage.
    TIntf<ISettingsStorage> file = IniFileStore(files.DbCfgFileName);
    EXPECT_EQ(file->ReadString("LogFiles", "LogFilesRoot", ""), written ? folder : before);
    EXPECT_EQ(selector.DbSummaryLabel->text().toStdString(),
              "[Log root: " + (written ? folder : before) + "]");
  }
}

TEST_F(WindowMainForm, SelectorEditsSqlServerAndFirebirdInTheirFrames) {
  auto form = NewForm();
  TDbCfgFrame& selector = *form->DbCfgFrame;
  TDbCfgModel& model = form->Workspace()->Selector();

  emit selector.DbSelector->activated(0);
  OnNextModal<TObjectSettingsEditForm>([](TObjectSettingsEditForm* dlg) {
    auto* frame = dynamic_cast<TSqlServerDacCfgFrame*>(dlg->Frame());
    EXPECT_NE(frame, nullptr);
    if (frame) {
      ExpectLaidOut(dlg);
      frame->ServerEdit->setText("imaging\\ORVANTA");
      frame->DatabaseEdit->setText("OrvantaDb");
    }
    QTest::mouseClick(dlg->OkBtn, Qt::LeftButton);
  });
  QTest::mouseClick(selector.SelectDbBtn, Qt::LeftButton);
  EXPECT_EQ(model.Storage().ReadString("SqlServerDac", "DataSource", ""), "imaging\\ORVANTA");
  // The SQL Server summary shows server and database; the Firebird one below shows server and file
  // path.
  EXPECT_EQ(selector.DbSummaryLabel->text(), "[imaging\\ORVANTA, OrvantaDb]");

  emit selector.DbSelector->activated(1);
  OnNextModal<TObjectSettingsEditForm>([](TObjectSettingsEditForm* dlg) {
    auto* frame = dynamic_cast<TFirebirdDbCfgFrame*>(dlg->Frame());
    EXPECT_NE(frame, nullptr);
    ExpectLaidOut(dlg);
    if (frame) {
      frame->ServerEdit->setText("imaging/30500");
      frame->DbPathEdit->setText("/db/orvanta.fdb");
    }
    QTest::mouseClick(dlg->OkBtn, Qt::LeftButton);
  });
  QTest::mouseClick(selector.SelectDbBtn, Qt::LeftButton);
  EXPECT_EQ(model.Storage().ReadString("FirebirdDb", "DbFilename", ""), "/db/orvanta.fdb");
  EXPECT_EQ(selector.DbSummaryLabel->text(), "[Server imaging/30500 (/db/orvanta.fdb)]");
}

TEST_F(WindowMainForm, SettingsDialogRefusesAValueTheKindCannotUseAndStaysOpen) {
  auto form = NewForm();
  TDbCfgFrame& selector = *form->DbCfgFrame;
  emit selector.DbSelector->activated(0);
  bool stayedOpen = false;
  // Port 0 is refused on OK: a message names the valid range and the dialog stays visible;
  // reject() closes it so that the click opening it can return.
  OnNextModal<TObjectSettingsEditForm>([&](TObjectSettingsEditForm* dlg) {
    auto* frame = dynamic_cast<TSqlServerDacCfgFrame*>(dlg->Frame());
    ASSERT_NE(frame, nullptr);
    frame->ServerEdit->setText("imaging");
    frame->PortEdit->setValue(0);
    QTest::mouseClick(dlg->OkBtn, Qt::LeftButton);
    stayedOpen = dlg->isVisible();
    dlg->reject();
  });
  QTest::mouseClick(selector.SelectDbBtn, Qt::LeftButton);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(dialogs.texts, std::vector<std::string>{"The port 0 is not a TCP port (1 to 65535)"});
  // The refused values never reach the storage, so the data source stays empty.
  EXPECT_EQ(form->Workspace()->Selector().Storage().ReadString("SqlServerDac", "DataSource", ""),
            "");
}

TEST_F(WindowMainForm, TheWindowAndOvlogConfigNeverUndoEachOther) {
  SelectFolder(dir / "logs");
  auto form = NewForm();
  // Runs the ovlog binary's config command on the same cfg folder, inserting the program and the
  // folder before the caller's own arguments.
  auto ovlogConfig = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {OVLOG_BIN, "config", "--config", dir / "cfg"});
    ProcessResult r = RunProcess(args);
    EXPECT_EQ(r.status, 0) << r.err;
  };
  auto stored = [&](const char* key) {
    // "(none)" as the default tells a key that is missing apart from one stored empty.
    return IniFileStore(files.DbCfgFileName)->ReadString("LogFiles", key, "(none)");
  };
  // Another program changes the configuration the window has loaded.
  ovlogConfig({"--set", "CaptionLabel=Reception", "--set", "AutoRescanFiles=off"});
  // The dialog shows what the file holds now, and OK stores the window's edit over it.
  OnNextModal<TObjectSettingsEditForm>([&](TObjectSettingsEditForm* dlg) {
    // The frame shows AutoRescanFiles off, the value ovlog wrote after the window had opened.
    auto* frame = dynamic_cast<TLogFilesConnectionCfgFrame*>(dlg->Frame());
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->AutoRescanFilesCk->isChecked());
    frame->LogsFolderEdit->setText(QString::fromStdString(dir / "other"));
    QTest::mouseClick(dlg->OkBtn, Qt::LeftButton);
  });
  QTest::mouseClick(form->DbCfgFrame->SelectDbBtn, Qt::LeftButton);
  // OK wrote the window's folder and kept CaptionLabel and AutoRescanFiles as ovlog left them, the
  // latter stored as "0".
  EXPECT_EQ(stored("LogFilesRoot"), dir / "other");
  EXPECT_EQ(stored("CaptionLabel"), "Reception");
  EXPECT_EQ(stored("AutoRescanFiles"), "0");
  // Changes made after that, the kind selected by ovlog included, outlive the window's close.
  ovlogConfig({"--type", "Ov3Firebird", "--set", "Server=db01"});
  ovlogConfig({"--type", "OvLogFiles", "--set", "FnFormat=%YEAR%.log"});
  ovlogConfig({"--type", "Ov3Firebird", "--set", "User=reader"});
  form.reset();
  EXPECT_EQ(stored("FnFormat"), "%YEAR%.log");
  EXPECT_EQ(stored("LogFilesRoot"), dir / "other");
  TIntf<ISettingsStorage> dbCfg = IniFileStore(files.DbCfgFileName);
  EXPECT_EQ(dbCfg->ReadString("FirebirdDb", "User", ""), "reader");
  TIntf<ISettingsStorage> own = IniFileStore(files.SettingsFileName);
  // The program's own .ini names Ov3Firebird, the kind ovlog selected last, not the log files kind
  // the window had open.
  EXPECT_EQ(own->ReadString("DB", "TypeID", ""), "Ov3Firebird");
}

}  // namespace
