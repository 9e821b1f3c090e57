// Reading and narrowing the loaded messages in the window: the detail pane and the tips of
// cut-off cells, copying, the list's context menu with its value filters (chips), messages
// around one and a patient's or an image's history, and the search bar.

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QToolTip>

#include <sstream>

#include "MainFormFixture.h"
#include "analyser/HistoryLogs.h"
#include "analyser/ui/LogMessagesActions.h"
#include "analyser/ui/LogSearchBar.h"
#include "analyser/ui/MessageDetailPane.h"
#include "analyser/ui/ValueFilterChips.h"

namespace {

// Test helpers that work on one form: columns found by tag, cells clicked through the list's
// context menu, and the clipboard and chip texts read back as std::string.
class Investigation : public WindowMainForm {
 protected:
  // Goes through the columns in order and returns the first whose tag matches.
  int Column(TLogAnalyserMainForm& f, int tag) {
    for (int c = 0; c < List(f).ColumnCount(); ++c)
      if (List(f).ColumnTag(c) == tag) return c;
    // A tag that is not found is only a non-fatal failure; returning 0 lets the test go on against
    // the first column instead of an index out of range.
    ADD_FAILURE() << "no column " << tag;
    return 0;
  }
  // Scrolls to the cell first, so that its centre lies inside the viewport and an event sent at
  // that point reaches this cell.
  QPoint CellCentre(TLogAnalyserMainForm& f, int row, int column) {
    auto* view = f.LogMessagesTreeview;
    view->scrollTo(view->model()->index(row, column));
    return view->visualRect(view->model()->index(row, column)).center();
  }
  // Right-clicks the cell and clicks action in the menu that opens.
  void FromMenu(TLogAnalyserMainForm& f, int row, int column, QAction* action) {
    // The menu event goes to the viewport because visualRect gives the cell's place in viewport
    // coordinates; the global position is mapped from the same widget.
    QWidget* viewport = f.LogMessagesTreeview->viewport();
    const QPoint at = CellCentre(f, row, column);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &click);
    QMenu* menu = f.ListActions->Menu;
    // The menu may open after the event returns, so this waits until it is exposed. An ASSERT here
    // returns from this helper only, and the calling test keeps running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // A click on a disabled action would do nothing; this assertion names the action.
    ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    // Choosing an action is expected to close the menu.
    EXPECT_FALSE(menu->isVisible());
  }
  std::string Clipboard() { return QGuiApplication::clipboard()->text().toStdString(); }
  std::string Cell(TLogAnalyserMainForm& f, int row, int tag) {
    return List(f).CellText(row, Column(f, tag));
  }
  // Collects the chip texts in the order of the chips' indices.
  std::vector<std::string> Chips(TLogAnalyserMainForm& f) {
    std::vector<std::string> r;
    for (int i = 0; i < f.FilterChips->ChipCount(); ++i)
      r.push_back(f.FilterChips->Chip(i)->text().toStdString());
    return r;
  }
};

}  // namespace

TEST_F(Investigation, TheDetailPaneShowsEveryFieldOfTheCurrentMessageToSelectAndCopy) {
  // The second message has a failed result, an error text and two parameter fields. Its text holds
  // markup, which must come back as literal characters.
  dir.Write("logs/[WS07] 2020-02.log",
            "Log file created: 2020-02-01\r\n"
            "TS=2020-02-01 08:00:00\tCN=WS07\tUN=anna\tOP=APPSTART\tTX=first\r\n"
            "TS=2020-02-01 08:01:00\tCN=WS07\tUN=bert\tOP=APPSTART\tTX=second <b>x</b>\tST=0"
            "\tET=Access denied\tFile=a.dcm\tSize=12\r\n");
  auto form = Loaded();
  ASSERT_EQ(Rows(*form), 2);
  // Shown by default beside the list.
  EXPECT_TRUE(form->DetailPane->isVisible());
  // Index 1 means the pane sits after the list in the splitter.
  EXPECT_EQ(form->ListSplitter->indexOf(form->DetailPane), 1);
  // Nothing is selected yet, so the pane has nothing to show.
  EXPECT_TRUE(form->DetailPane->toPlainText().isEmpty());
  QTest::mouseClick(form->LogMessagesTreeview->viewport(), Qt::LeftButton, {},
                    CellCentre(*form, 1, 0));
  const QString shown = form->DetailPane->toPlainText();
  for (const char* part : {"User", "bert", "Text", "second <b>x</b>", "Result", "false", "Error",
                           "Access denied", "Parameters", "Computer", "WS07"})
    EXPECT_TRUE(shown.contains(part)) << part << " in " << shown.toStdString();
  // The parameters keep their lines.
  const qsizetype file = shown.indexOf("File=a.dcm");
  ASSERT_GE(file, 0);
  // 18 characters are "File=a.dcm" (10), the line break (1) and "Size=12" (7). This shows the two
  // parameters stay on separate lines.
  EXPECT_EQ(shown.mid(file, 18), "File=a.dcm\nSize=12");
  form->DetailPane->selectAll();
  form->DetailPane->copy();
  EXPECT_NE(Clipboard().find("Access denied"), std::string::npos);
  EXPECT_TRUE(form->DetailPane->isReadOnly());
  // Another current row, then a filter that hides every row.
  QTest::keyClick(form->LogMessagesTreeview, Qt::Key_Up);
  // Up moves from row 1 to row 0, anna's message.
  EXPECT_TRUE(form->DetailPane->toPlainText().contains("anna"));
  form->TextFilterEdit->setText("nobody");
  QTest::keyClick(form->TextFilterEdit, Qt::Key_Return);
  // With no row left there is no current message, so the pane is cleared.
  EXPECT_TRUE(form->DetailPane->toPlainText().isEmpty());
}

TEST_F(Investigation, ACellWhoseTextIsCutOffHasItWholeAsItsTip) {
  // 200 characters are far wider than the Text column, so the cell is cut off.
  const std::string longText(200, 'x');
  dir.Write("logs/[WS07] 2020-02.log",
            "Log file created: 2020-02-01\r\n"
            "TS=2020-02-01 08:00:00\tCN=WS07\tOP=APPSTART\tTX=" +
                longText + "\r\nTS=2020-02-01 08:01:00\tCN=WS07\tOP=APPSTART\tTX=<i>\r\n");
  auto form = Loaded();
  ASSERT_EQ(Rows(*form), 2);
  QWidget* viewport = form->LogMessagesTreeview->viewport();
  auto tipAt = [&](int row) {
    QToolTip::hideText();
    const QPoint at = CellCentre(*form, row, Column(*form, lcText));
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &help);
    // An empty QString stands for "no tip shown".
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  // (A hidden tip fades out: the cell that fits comes first.)
  EXPECT_EQ(tipAt(1), QString());  // "<i>" fits
  // The check is that the tip contains the text, so the tip may also carry more than the text.
  EXPECT_TRUE(tipAt(0).contains(QString::fromStdString(longText)));
  QToolTip::hideText();
}

TEST_F(Investigation, CtrlCCopiesTheSelectedRowsWithAHeaderInTheColumnsOrderOnScreen) {
  WriteMessages(6, false);
  auto form = Loaded();
  ASSERT_EQ(Rows(*form), 6);
  auto* view = form->LogMessagesTreeview;
  // Text first on screen, then the others in their order.
  view->horizontalHeader()->moveSection(
      view->horizontalHeader()->visualIndex(Column(*form, lcText)), 0);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, CellCentre(*form, 1, 0));
  // A Shift-click selects rows 1 to 3. The expected four lines are the header and these three
  // rows.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCentre(*form, 3, 0));
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  const std::string text = Clipboard();
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 4u) << text;
  EXPECT_EQ(lines[0].substr(0, 5), "Text\t");
  // The header holds ColumnCount() - 1 tabs, so every column is in it.
  EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), '\t'), List(*form).ColumnCount() - 1);
  for (int r = 1; r <= 3; ++r)
    EXPECT_EQ(lines[static_cast<size_t>(r)].substr(0, 3), "n" + std::to_string(r) + "\t");
  // The menu's Copy cell takes the cell right-clicked; Copy rows the selection.
  FromMenu(*form, 4, Column(*form, lcComputerName), form->ListActions->CopyCellAction);
  EXPECT_EQ(Clipboard(), Cell(*form, 4, lcComputerName));
  FromMenu(*form, 4, 0, form->ListActions->CopyRowsAction);
  const std::string rows = Clipboard();
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2);  // header and row 4
  // The menu key opens the menu on the current cell.
  view->setCurrentIndex(view->model()->index(2, Column(*form, lcComputerName)));
  // A keyboard menu event ignores its position, so the menu should follow the current cell, set on
  // the line above.
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), view->mapToGlobal(QPoint(0, 0)));
  QApplication::sendEvent(view, &key);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form->ListActions->Menu));
  QTest::keyClick(form->ListActions->Menu, Qt::Key_E);  // Copy c&ell
  EXPECT_EQ(Clipboard(), Cell(*form, 2, lcComputerName));
}

TEST_F(Investigation, ShowOnlyAndHideThisValueBecomeRemovableChipsWithTheTextFilter) {
  WriteMessages(30, false);  // computers WS02, WS01, WS00 in turn
  auto form = Loaded();
  ASSERT_EQ(Rows(*form), 30);
  EXPECT_FALSE(form->FilterChips->isVisible());
  const int computer = Column(*form, lcComputerName);
  // With the computers taken in turn, row 1 is WS01.
  const std::string ws01 = Cell(*form, 1, lcComputerName);
  ASSERT_EQ(ws01, "WS01");
  FromMenu(*form, 1, computer, form->ListActions->ShowOnlyAction);
  // 30 messages over three computers give 10 per computer.
  EXPECT_EQ(Rows(*form), 10);
  EXPECT_EQ(Chips(*form), (std::vector<std::string>{"Computer = WS01  \u00D7"}));
  EXPECT_TRUE(form->FilterChips->isVisible());
  EXPECT_EQ(form->ShownLabel->text().toStdString(), "10 of 30 shown");
  FromMenu(*form, 0, Column(*form, lcText), form->ListActions->HideAction);  // hides "n1"
  // The Text filter hides n1, one of WS01's ten, which leaves 9.
  EXPECT_EQ(Rows(*form), 9);
  // With the text filter: both narrow.
  form->TextFilterEdit->setText("WS02");
  QTest::keyClick(form->TextFilterEdit, Qt::Key_Return);
  // Every shown row is WS01, so no row also matches the text WS02, and none is left.
  EXPECT_EQ(Rows(*form), 0);
  form->TextFilterEdit->clear();
  QTest::keyClick(form->TextFilterEdit, Qt::Key_Return);
  EXPECT_EQ(Rows(*form), 9);
  // Removing the first chip leaves the other.
  QTest::mouseClick(form->FilterChips->Chip(0), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(Chips(*form), (std::vector<std::string>{"Text \u2260 n1  \u00D7"}));
  // Removing the computer chip leaves only Text ≠ n1: 30 - 1 = 29.
  EXPECT_EQ(Rows(*form), 29);
  FromMenu(*form, 0, computer, form->ListActions->HideAction);
  // Row 0 is now n0, on WS02. Hiding WS02 removes its 10 rows: 29 - 10 = 19.
  EXPECT_EQ(Rows(*form), 19);
  QTest::mouseClick(form->FilterChips->findChild<QToolButton*>("ClearValueFiltersBtn"),
                    Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(Rows(*form), 30);
  // With no value filter left, the chip bar and the "shown" count are hidden.
  EXPECT_FALSE(form->FilterChips->isVisible());
  EXPECT_FALSE(form->ShownLabel->isVisible());
}

TEST_F(Investigation, MessagesAroundThisOneReloadsMinutesAroundItAndKeepsItSelected) {
  std::string content = "Log file created: 2020-02-01\r\n";
  for (int i = 0; i < 30; ++i)  // two minutes apart from 08:00
    content +=
        "TS=" +
        FormatDateTime("yyyy-mm-dd hh:nn:ss", EncodeDate(2020, 2, 1) + (480 + 2 * i) / 1440.0) +
        "\tCN=WS07\tOP=APPSTART\tTX=m" + std::to_string(i) + "\r\n";
  dir.Write("logs/[WS07] 2020-02.log", content);
  auto form = Loaded();
  ASSERT_EQ(Rows(*form), 30);
  const int text = Column(*form, lcText);
  int row = 0;
  while (List(*form).CellText(row, text) != "m10") ++row;
  FromMenu(*form, row, text, form->ListActions->AroundAction);
  // 08:20 give or take five minutes: m8 to m12.
  EXPECT_EQ(Rows(*form), 5);
  // The reload writes its range into the edits: 08:20 minus five minutes, up to 08:20 plus five.
  EXPECT_EQ(form->FromDateTimeEdit->text().toStdString(),
            DateTimeToStr(EncodeDate(2020, 2, 1) + EncodeTime(8, 15, 0, 0)));
  EXPECT_EQ(form->ToDateTimeEdit->text().toStdString(),
            DateTimeToStr(EncodeDate(2020, 2, 1) + EncodeTime(8, 25, 0, 0)));
  ASSERT_NE(form->LogMessagesTreeview->CurrentMessage(), nullptr);
  EXPECT_EQ(form->LogMessagesTreeview->CurrentMessage()->Text.str(), "m10");
  EXPECT_TRUE(form->DetailPane->toPlainText().contains("m10"));
}

TEST_F(Investigation, HistoryOfThisPatientOrImageLoadsEveryMessageAboutItInTimeOrder) {
  WriteHistoryLogs(dir);
  // A message on another computer that names no patient or image. It is used at the end of the
  // test.
  dir.Write("logs/[WS09] 2020-02.log",
            "Log file created: 2020-02-01\r\nTS=2020-02-07 08:00:00\tCN=WS09\tOP=APPSTART\r\n");
  SelectFolder(dir / "logs");
  auto form = NewForm();
  auto users = [&] {
    std::string r;
    for (const TDbLogMessage* m : List(*form).Rows())
      r += m->UserName.str() + " " + FormatDateTime("dd", m->TimeStamp) + ",";
    return r;
  };
  // Only the image's arrival is loaded.
  form->FromDateTimeEdit->setText(QString::fromStdString(DateTimeToStr(EncodeDate(2020, 2, 3))));
  form->ToDateTimeEdit->setText(QString::fromStdString(DateTimeToStr(EncodeDate(2020, 2, 4))));
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
  ASSERT_EQ(Rows(*form), 1);
  FromMenu(*form, 0, 0, form->ListActions->PatientHistoryAction);
  // The history goes past the typed range: it reaches messages from the 1st to the 6th.
  EXPECT_EQ(users(), "anna 01,bert 02,anna 03,bert 06,");
  // The message it started from stays selected.
  ASSERT_NE(form->LogMessagesTreeview->CurrentMessage(), nullptr);
  EXPECT_EQ(FormatDateTime("dd", form->LogMessagesTreeview->CurrentMessage()->TimeStamp), "03");
  // The row is read again because the reload may have moved the kept message.
  const int row = form->LogMessagesTreeview->currentIndex().row();
  FromMenu(*form, row, 0, form->ListActions->ImageHistoryAction);
  EXPECT_EQ(users(), "anna 03,bert 04,bert 06,");
  // A message about no patient has no history to offer.
  form->FromDateTimeEdit->setText(QString::fromStdString(DateTimeToStr(EncodeDate(2020, 2, 7))));
  form->ToDateTimeEdit->clear();
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
  ASSERT_EQ(Rows(*form), 1);
  QWidget* viewport = form->LogMessagesTreeview->viewport();
  const QPoint at = CellCentre(*form, 0, 0);
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
  QApplication::sendEvent(viewport, &click);
  // The WS09 message carries no identifier, so both history actions are disabled. The menu is
  // still open from the event above.
  EXPECT_FALSE(form->ListActions->PatientHistoryAction->isEnabled());
  EXPECT_FALSE(form->ListActions->ImageHistoryAction->isEnabled());
  EXPECT_TRUE(form->ListActions->AroundAction->isEnabled());
  // Closes the menu that was left open, since no action was chosen from it.
  form->ListActions->Menu->close();
}

TEST_F(Investigation, CtrlFSearchesEveryShownCellGoesFromHitToHitAndCounts) {
  WriteMessages(30, false);  // texts n0..n29; the User column is not shown
  auto form = Loaded();
  ASSERT_EQ(Rows(*form), 30);
  TLogSearchBar* bar = form->SearchBar;
  EXPECT_FALSE(bar->isVisible());
  QTest::keyClick(form->LogMessagesTreeview, Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(bar->isVisible());
  EXPECT_TRUE(bar->SearchEdit->hasFocus());
  auto current = [&] {
    const TDbLogMessage* m = form->LogMessagesTreeview->CurrentMessage();
    return m ? m->Text.str() : std::string("none");
  };
  // The search ignores case: "N1" finds n1 and n10 to n19, which is 11 hits.
  QTest::keyClicks(bar->SearchEdit, "N1");
  QTest::keyClick(bar->SearchEdit, Qt::Key_Return);  // at once, without waiting
  EXPECT_EQ(current(), "n1");
  EXPECT_EQ(bar->HitsLabel->text().toStdString(), "1 of 11");
  QTest::keyClick(bar->SearchEdit, Qt::Key_Return);
  EXPECT_EQ(current(), "n10");
  EXPECT_EQ(bar->HitsLabel->text().toStdString(), "2 of 11");
  QTest::keyClick(bar->SearchEdit, Qt::Key_Return, Qt::ShiftModifier);
  // From hit 2, one Shift+Return goes back to hit 1, and the next wraps round to hit 11, n19.
  QTest::keyClick(bar->SearchEdit, Qt::Key_Return, Qt::ShiftModifier);  // round to the last
  EXPECT_EQ(current(), "n19");
  EXPECT_EQ(bar->HitsLabel->text().toStdString(), "11 of 11");
  // Next from the last hit wraps round to the first.
  QTest::mouseClick(bar->NextBtn, Qt::LeftButton);
  EXPECT_EQ(current(), "n1");
  // Hit cells are painted; the others not.
  auto* model = form->LogMessagesTreeview->model();
  const int row = form->LogMessagesTreeview->currentIndex().row();
  const QColor hit =
      model->index(row, Column(*form, lcText)).data(Qt::BackgroundRole).value<QColor>();
  EXPECT_TRUE(hit.isValid());
  // Only the cell that holds the hit is painted; the other cells of the same row have no
  // background.
  EXPECT_FALSE(model->index(row, Column(*form, lcComputerName)).data(Qt::BackgroundRole).isValid());
  // A sort keeps the hits counted and the current row.
  QHeaderView* header = form->LogMessagesTreeview->horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    SectionCentre(header, Column(*form, lcText)));
  EXPECT_EQ(current(), "n1");
  // The hit count stays 11 after the sort.
  EXPECT_EQ(bar->Search().HitCount(), 11);
  // The typing delay runs out on its own; a hidden column is not searched.
  bar->SearchEdit->setText("smith");
  // QTRY polls until the label changes, so this passes only after the typing delay ends without a
  // Return.
  QTRY_COMPARE_WITH_TIMEOUT(bar->HitsLabel->text(), QString("No hits"), 5000);
  // Escape closes the bar (no load to cancel) and the paint goes.
  QTest::keyClick(bar->SearchEdit, Qt::Key_Escape);
  EXPECT_FALSE(bar->isVisible());
  // The Text cell that was painted before no longer has the hit colour.
  EXPECT_NE(model->index(row, Column(*form, lcText)).data(Qt::BackgroundRole).value<QColor>(), hit);
}
