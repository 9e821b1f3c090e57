// The way from a support question to its answer in the window: the list's first look (time
// order, width, failed results), the keyboard and the dialogs' defaults, a source change that
// leaves no stale rows, a history started from a typed identifier, the line that names what is
// shown and Back.

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>

#include <algorithm>

#include "MainFormFixture.h"
#include "analyser/HistoryLogs.h"
#include "analyser/ui/DbCfgView.h"
#include "analyser/ui/ListCaptionBar.h"
#include "analyser/ui/LogMessagesActions.h"
#include "analyser/ui/MessageDetailPane.h"
#include "analyser/ui/PaletteTints.h"
#include "analyser/ui/SaveRowsButton.h"
#include "analyser/ui/TimelineChart.h"
#include "analyser/ui/TimelineStrip.h"

namespace {

class InvestigationFlow : public WindowMainForm {
 protected:
  // A window as it first opens: no stored geometry, no open time range set by the fixture.
  std::unique_ptr<TLogAnalyserMainForm> FirstWindow() {
    auto form = std::make_unique<TLogAnalyserMainForm>(files);
    form->show();
    QApplication::setActiveWindow(form.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    return form;
  }
};

}  // namespace

// ---------------------------------------------------------------- the list

TEST_F(InvestigationFlow, TheFirstLoadIsInTimeOrderWithTheLastColumnFillingTheWidth) {
  // Two computers whose files interleave in time: file order would show all of WS08 first.
  dir.Write("logs/[WS08] 2020-02.log",
            "Log file created: 2020-02-01\r\n"
            "TS=2020-02-01 09:00:00\tCN=WS08\tOP=APPSTART\tTX=b1\tST=0\r\n"
            "TS=2020-02-01 11:00:00\tCN=WS08\tOP=APPSTART\tTX=b2\tST=1\r\n");
  dir.Write("logs/[WS07] 2020-02.log",
            "Log file created: 2020-02-01\r\n"
            "TS=2020-02-01 08:00:00\tCN=WS07\tOP=APPSTART\tTX=a1\r\n"
            "TS=2020-02-01 10:00:00\tCN=WS07\tOP=APPSTART\tTX=a2\r\n");
  SelectFolder(dir / "logs");
  auto form = FirstWindow();
  form->FromDateTimeEdit->clear();
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
  const TLogMessageList& list = List(*form);
  ASSERT_EQ(Rows(*form), 4);
  const int time = list.ColumnWithTag(lcTimeStamp), text = list.ColumnWithTag(lcText);
  EXPECT_EQ(list.SortColumn(), time);
  EXPECT_EQ(list.SortDirection(), TSortDirection::sdAscending);
  QHeaderView* header = form->LogMessagesTreeview->horizontalHeader();
  EXPECT_EQ(header->sortIndicatorSection(), time);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  std::string texts;
  for (int row = 0; row < 4; ++row) texts += list.CellText(row, text) + " ";
  EXPECT_EQ(texts, "a1 b1 a2 b2 ");

  // The first size is the designed one, or less where the screen is smaller; at that size
  // every column shows, Time included, and the last one reaches the right edge.
  const QSize designed(1024, 640);
  EXPECT_LE(form->width(), designed.width());
  EXPECT_GT(form->width(), 768);
  form->resize(designed);
  QApplication::processEvents();
  const int width = form->LogMessagesTreeview->viewport()->width();
  const int last = header->logicalIndex(header->count() - 1);
  EXPECT_LE(header->sectionViewportPosition(time) + header->sectionSize(time), width);
  EXPECT_EQ(header->sectionViewportPosition(last) + header->sectionSize(last), width);

  // Only the failed result is tinted, from the palette: towards red from the list's base.
  QAbstractItemModel* model = form->LogMessagesTreeview->model();
  const QColor failed = TLogMessagesTreeview::FailedTintOf(form->LogMessagesTreeview->palette());
  EXPECT_EQ(model->data(model->index(1, text), Qt::BackgroundRole).value<QColor>(), failed);
  for (int row : {0, 2, 3})
    EXPECT_FALSE(model->data(model->index(row, text), Qt::BackgroundRole).isValid()) << row;
  EXPECT_GT(failed.red(), failed.green());
  // A dark theme gets a dark tint, in which light text stays readable.
  QPalette dark;
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  const QColor darkFailed = TLogMessagesTreeview::FailedTintOf(dark);
  EXPECT_LT(darkFailed.lightness(), 100);
  EXPECT_GT(darkFailed.red(), darkFailed.green());
}

TEST_F(InvestigationFlow, ASortTheUserKeptOutlivesTheTimeOrderDefault) {
  WriteMessages(6, false);
  {
    auto form = Loaded();
    QHeaderView* header = form->LogMessagesTreeview->horizontalHeader();
    const int computer = List(*form).ColumnWithTag(lcComputerName);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, SectionCentre(header, computer));
    ASSERT_EQ(List(*form).SortColumn(), computer);
  }
  // The same settings again, the sort kept on closing included.
  auto form = NewForm();
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
  EXPECT_EQ(List(*form).SortColumn(), List(*form).ColumnWithTag(lcComputerName));
}

// ---------------------------------------------------------------- keyboard

TEST_F(InvestigationFlow, TabGoesThroughTheControlsAsTheyStandDatabaseFirst) {
  WriteMessages(3, false);
  auto form = Loaded();
  form->DbCfgFrame->DbSelector->setFocus();
  QApplication::processEvents();
  std::vector<std::string> visited;
  for (int i = 0; i < 40 && QApplication::focusWidget() != form->LogMessagesTreeview; ++i) {
    visited.push_back(QApplication::focusWidget()->objectName().toStdString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  visited.push_back(QApplication::focusWidget()->objectName().toStdString());
  auto at = [&](const char* name) {
    auto it = std::find(visited.begin(), visited.end(), name);
    EXPECT_NE(it, visited.end()) << name << " not reached";
    return it - visited.begin();
  };
  const char* order[] = {
      "DbSelector",     "SelectDbBtn",        "FromDateTimeEdit", "ToDateTimeEdit",
      "TextFilterEdit", "MaxMessagesEdit",    "LoadBtn",          "ExportBtn",
      "SettingsBtn",    "LogMessagesTreeview"};
  for (size_t i = 1; i < std::size(order); ++i)
    EXPECT_LT(at(order[i - 1]), at(order[i])) << order[i - 1] << " before " << order[i];
  EXPECT_EQ(visited.front(), "DbSelector");
}

TEST_F(InvestigationFlow, TheWindowAndItsDialogsOpenWithFocusInTheirFirstField) {
  SelectFolder(dir / "logs");
  auto form = NewForm();
  EXPECT_EQ(QApplication::focusWidget(), form->DbCfgFrame->DbSelector);

  // The log-files dialog: the folder edit has the focus, and Enter keeps what was typed.
  const std::string typed = dir / "other";
  OnNextModal<QDialog>([&](QDialog* dlg) {
    EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
    // The focus arrives with the window's activation, which a slow build may deliver later.
    auto* folderEdit = dlg->findChild<QLineEdit*>("LogsFolderEdit");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == folderEdit; }, 5000));
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!edit) return dlg->reject();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(typed));
    QTest::keyClick(edit, Qt::Key_Return);
  });
  QTest::mouseClick(form->DbCfgFrame->SelectDbBtn, Qt::LeftButton);
  EXPECT_NE(dir.Read("cfg/DbCfg.ini").find("LogFilesRoot=" + typed), std::string::npos)
      << dir.Read("cfg/DbCfg.ini");

  // The column dialog: its list.
  OnNextModal<QDialog>([&](QDialog* dlg) {
    EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
    auto* list = dlg->findChild<QWidget*>("VisibleColumnsCheckListBox");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == list; }, 5000));
    dlg->reject();
  });
  QTest::mouseClick(form->SettingsBtn, Qt::LeftButton);
}

// ---------------------------------------------------------------- another source

TEST_F(InvestigationFlow, AnotherSourceLeavesNoRowsOfTheOldOneUntilTheNextLoad) {
  enum How { kSelector, kDialog };
  for (How how : {kSelector, kDialog}) {
    SCOPED_TRACE(how);
    WriteMessages(20, false);
    auto form = Loaded();
    ASSERT_EQ(Rows(*form), 20);
    form->LogMessagesTreeview->selectRow(3);
    form->Timeline->Rebuild();
    ASSERT_GT(form->Timeline->Chart()->Timeline().MaxTotal, 0);
    ASSERT_FALSE(form->DetailPane->toPlainText().isEmpty());
    ASSERT_TRUE(form->ExportBtn->isEnabled());
    ASSERT_TRUE(form->SaveRowsBtn->isEnabled());

    QComboBox* selector = form->DbCfgFrame->DbSelector;
    if (how == kSelector) {
      const int other = selector->currentIndex() == 0 ? 1 : 0;
      selector->setCurrentIndex(other);
      emit selector->activated(other);
    } else {
      OnNextModal<QDialog>([&](QDialog* dlg) {
        auto* edit = dlg->findChild<QLineEdit*>("LogsFolderEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromStdString(dir / "other"));
        QTest::keyClick(edit, Qt::Key_Return);
      });
      QTest::mouseClick(form->DbCfgFrame->SelectDbBtn, Qt::LeftButton);
    }
    QApplication::processEvents();
    form->Timeline->Rebuild();
    EXPECT_EQ(Rows(*form), 0);
    EXPECT_EQ(Status(*form), "");
    EXPECT_EQ(Note(*form), "");
    EXPECT_TRUE(form->DetailPane->toPlainText().isEmpty());
    EXPECT_EQ(form->Timeline->Chart()->Timeline().MaxTotal, 0);
    EXPECT_FALSE(form->ExportBtn->isEnabled());
    EXPECT_FALSE(form->SaveRowsBtn->isEnabled());
  }
}

// ---------------------------------------------------------------- start from an identifier

TEST_F(InvestigationFlow, ATypedPatientOrImageLoadsItsWholeHistoryWhateverTheTimeRange) {
  WriteHistoryLogs(dir);
  SelectFolder(dir / "logs");
  auto form = NewForm();
  // A range and a maximum that would show none of it.
  form->FromDateTimeEdit->setText(QString::fromStdString(DateTimeToStr(EncodeDate(2021, 1, 1))));
  form->MaxMessagesEdit->setText("1");
  auto users = [&] {
    std::string r;
    for (const TDbLogMessage* m : List(*form).Rows())
      r += m->UserName.str() + " " + FormatDateTime("dd", m->TimeStamp) + ",";
    return r;
  };
  struct Case {
    int kind;  // 0 patient, 1 image
    const char* typed;
    bool enter;
    const char* expected;
  } cases[] = {
      {0, "1:4711", true, "anna 01,bert 02,anna 03,bert 06,"},
      {0, " 1 : 4711 ", false, "anna 01,bert 02,anna 03,bert 06,"},
      {1, "901", true, "anna 03,bert 04,bert 06,"},
      // The image wherever it went, as the list's image history has it.
      {1, "1:4711:901", false, "anna 03,bert 04,bert 06,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    form->HistoryKindCombo->setCurrentIndex(c.kind);
    form->HistoryIdEdit->setText(c.typed);
    if (c.enter)
      QTest::keyClick(form->HistoryIdEdit, Qt::Key_Return);
    else
      QTest::mouseClick(form->HistoryBtn, Qt::LeftButton);
    EXPECT_EQ(users(), c.expected);
    EXPECT_TRUE(form->HistoryIdEdit->toolTip().isEmpty());
  }
  EXPECT_TRUE(dialogs.texts.empty());
  form->resize(1024, 640);
  SavePicture(form.get(), "window-history-of-an-image.png");
}

TEST_F(InvestigationFlow, AnIdentifierThatCannotBeReadIsMarkedAndNamedAndLoadsNothing) {
  WriteHistoryLogs(dir);
  auto form = Loaded();
  const int rows = Rows(*form);
  ASSERT_GT(rows, 0);
  const QColor base = form->HistoryIdEdit->palette().color(QPalette::Base);
  struct Case {
    int kind;
    const char* typed;
    const char* status;
  } cases[] = {
      {0, "", "Not loaded: Patient not understood: \"\" (see the marked field)"},
      {0, "x:4711", "Not loaded: Patient not understood: \"x:4711\" (see the marked field)"},
      {0, "1: ", "Not loaded: Patient not understood: \"1: \" (see the marked field)"},
      {1, "1:2:3:4", "Not loaded: Image not understood: \"1:2:3:4\" (see the marked field)"},
      {1, "4711:", "Not loaded: Image not understood: \"4711:\" (see the marked field)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    form->HistoryKindCombo->setCurrentIndex(c.kind);
    form->HistoryIdEdit->setText(c.typed);
    QTest::keyClick(form->HistoryIdEdit, Qt::Key_Return);
    EXPECT_EQ(Status(*form), c.status);
    EXPECT_EQ(Rows(*form), rows);
    EXPECT_NE(form->HistoryIdEdit->palette().color(QPalette::Base), base);
    EXPECT_FALSE(form->HistoryIdEdit->toolTip().isEmpty());
    EXPECT_TRUE(form->HistoryIdEdit->hasFocus());
  }
  // Typing again takes the mark away.
  form->HistoryIdEdit->setText("1:4711");
  EXPECT_EQ(form->HistoryIdEdit->palette().color(QPalette::Base), base);
  EXPECT_TRUE(dialogs.texts.empty());
}

// ---------------------------------------------------------------- what is shown, and Back

TEST_F(InvestigationFlow, TheLineAboveTheListNamesWhatIsShownAndBackReturnsToIt) {
  WriteHistoryLogs(dir);
  auto form = Loaded();
  QLabel* caption = form->CaptionBar->CaptionLabel;
  QToolButton* back = form->CaptionBar->BackBtn;
  EXPECT_EQ(caption->text(), "All messages");
  EXPECT_FALSE(back->isEnabled());
  // The list left narrowed, sorted by computer descending, a message selected.
  form->TextFilterEdit->setText("ws0");
  QTest::keyClick(form->TextFilterEdit, Qt::Key_Return);
  TLogMessageList& list = List(*form);
  list.SetSort(list.ColumnWithTag(lcComputerName), TSortDirection::sdDescending);
  ASSERT_EQ(Rows(*form), 6);
  form->LogMessagesTreeview->setCurrentIndex(form->LogMessagesTreeview->model()->index(2, 0));
  const TDbLogMessage* selected = form->LogMessagesTreeview->CurrentMessage();
  const std::vector<TDbLogMessage*> rows = list.Rows();

  form->HistoryKindCombo->setCurrentIndex(1);
  form->HistoryIdEdit->setText("901");
  QTest::keyClick(form->HistoryIdEdit, Qt::Key_Return);
  EXPECT_EQ(caption->text(), "History of image 901: 3 messages");
  EXPECT_TRUE(back->isEnabled());
  form->resize(1024, 640);
  SavePicture(form.get(), "window-history-and-back.png");

  // Alt+Left from wherever the focus is.
  form->HistoryIdEdit->setFocus();
  QTest::keyClick(form->HistoryIdEdit, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(caption->text(), "All messages");
  EXPECT_EQ(list.Rows(), rows);
  EXPECT_EQ(form->TextFilterEdit->text(), "ws0");
  EXPECT_EQ(form->LogMessagesTreeview->CurrentMessage(), selected);
  QHeaderView* header = form->LogMessagesTreeview->horizontalHeader();
  EXPECT_EQ(header->sortIndicatorSection(), list.ColumnWithTag(lcComputerName));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  EXPECT_EQ(Status(*form), "Loaded 6 items");
  EXPECT_FALSE(back->isEnabled());

  // The minutes around a message name their time; Back puts the edits as they were.
  // The menu key on the selected row, then "&Messages around this one".
  QTableView* view = form->LogMessagesTreeview;
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), view->mapToGlobal(QPoint(0, 0)));
  QApplication::sendEvent(view, &key);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form->ListActions->Menu));
  QTest::keyClick(form->ListActions->Menu, Qt::Key_M);
  EXPECT_EQ(caption->text().toStdString(), "Messages around " +
                                               FormatDateTime("ddddd hh:nn", selected->TimeStamp) +
                                               ", 5 minutes either side");
  EXPECT_FALSE(form->FromDateTimeEdit->text().isEmpty());
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(caption->text(), "All messages");
  EXPECT_TRUE(form->FromDateTimeEdit->text().isEmpty());
  EXPECT_EQ(list.Rows(), rows);
  EXPECT_TRUE(dialogs.texts.empty());
}
