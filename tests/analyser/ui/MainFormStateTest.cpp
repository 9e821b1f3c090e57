// What the window says about a load (the limit, dates it could not read), the keyboard, the
// selection across sorting and filtering, and what it remembers across a restart.

#include <QItemSelectionModel>
#include <QPushButton>
#include <QScrollBar>

#include <cmath>

#include "MainFormFixture.h"
#include "core/KrnFormat.h"

namespace {

// Adds lookups by message text to the window fixture, so a test can find a message's row whatever
// order sorting or filtering has put the rows in.
class WindowState : public WindowMainForm {
 protected:
  // The row that shows the message with text, -1 when none does.
  int RowOf(TLogAnalyserMainForm& f, const std::string& text) {
    // Walks the list's rows in their current order, so the index found is where the message sits
    // now; with WriteMessages, text "nK" belongs to the message written K seconds after the start.
    const TLogMessageList& list = List(f);
    for (int r = 0; r < list.RowCount(); ++r)
      if (list.Row(r)->Text == text) return r;
    return -1;
  }
  // Maps each selected view row back to its message through the list, so the view's row numbers
  // must match the list's rows.
  std::vector<std::string> SelectedTexts(TLogAnalyserMainForm& f) {
    std::vector<std::string> texts;
    for (const QModelIndex& i : f.LogMessagesTreeview->selectionModel()->selectedRows())
      texts.push_back(List(f).Row(i.row())->Text.str());
    // Sorting makes the result independent of where sorting or filtering placed the selected rows,
    // so it can be compared with a fixed, ordered vector.
    std::sort(texts.begin(), texts.end());
    return texts;
  }
  // The row lies within the list's viewport.
  bool InView(TLogAnalyserMainForm& f, int row) {
    TLogMessagesTreeview* view = f.LogMessagesTreeview;
    // visualRect is invalid for a row the view cannot show, and a valid rectangle outside the
    // viewport means the row is scrolled away; either case gives false.
    const QRect r = view->visualRect(view->model()->index(row, 0));
    return r.isValid() && view->viewport()->rect().intersects(r);
  }
};

}  // namespace

// With 300 messages on disk, a maximum of 100 stops the load and names the limit; 300 equals the
// count exactly, so the load ends by reading everything and no note appears, the same as with
// 10000.
TEST_F(WindowState, TheLimitIsNamedOnlyWhenTheLoadStoppedAtIt) {
  WriteMessages(300, false);
  SelectFolder(dir / "logs");
  auto form = NewForm();
  struct Case {
    const char* max;
    int rows;
    std::string note;
  };
  for (const Case& c : {Case{"100", 100, Format(SLimitReached, {100})}, Case{"300", 300, ""},
                        Case{"10000", 300, ""}}) {
    SCOPED_TRACE(c.max);
    form->MaxMessagesEdit->setText(c.max);
    QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
    EXPECT_EQ(Rows(*form), c.rows);
    EXPECT_EQ(Status(*form), Format("Loaded %d items", {c.rows}));
    EXPECT_EQ(Note(*form), c.note);
    // The note label is visible exactly when the note has text, so an empty note leaves no empty
    // space in the window.
    EXPECT_EQ(form->NoteLabel->isVisible(), !c.note.empty());
  }
}

TEST_F(WindowState, InputThatCannotBeReadIsMarkedAndStopsTheLoadWithTheReason) {
  WriteMessages(30, false);
  SelectFolder(dir / "logs");
  auto form = NewForm();
  const QColor normal = form->FromDateTimeEdit->palette().color(QPalette::Base);
  struct Case {
    QLineEdit* edit;
    const char* text;
    const char* tip;
    std::string status;
  };
  // Each case types unreadable text into one field: the field is marked as soon as the text is
  // set, Load then shows no rows, names the field and value in the status and moves focus to that
  // field, and restoring the old text removes the mark and the tip.
  for (const Case& c :
       {Case{form->FromDateTimeEdit, "yesterday", "yyyy-mm-dd hh:mm",
             "Not loaded: From not understood: \"yesterday\" (see the marked field)"},
        Case{form->ToDateTimeEdit, "01/12/2026", "yyyy-mm-dd hh:mm",
             "Not loaded: To not understood: \"01/12/2026\" (see the marked field)"},
        Case{form->MaxMessagesEdit, "abc", "whole number",
             "Not loaded: Max messages is not a whole number: \"abc\" (see the marked field)"}}) {
    SCOPED_TRACE(c.text);
    const QString before = c.edit->text();
    c.edit->setText(c.text);
    EXPECT_NE(c.edit->palette().color(QPalette::Base), normal);
    EXPECT_TRUE(c.edit->toolTip().contains(c.tip));
    QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
    EXPECT_EQ(Rows(*form), 0);
    EXPECT_EQ(Status(*form), c.status);
    EXPECT_TRUE(c.edit->hasFocus());
    c.edit->setText(before);
    EXPECT_EQ(c.edit->palette().color(QPalette::Base), normal);
    EXPECT_EQ(c.edit->toolTip(), "");
  }
  // Dates that are both readable but put From after To are refused too, and this is reported in
  // the note rather than the status.
  form->FromDateTimeEdit->setText("2020-02-01 00:00");
  form->ToDateTimeEdit->setText("2020-01-01 00:00");
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
  EXPECT_EQ(Rows(*form), 0);
  EXPECT_EQ(Note(*form), SFromNotBeforeTo);
}

TEST_F(WindowState, EnterAndF5LoadAndAltFGoesToTheFilter) {
  WriteMessages(30, false);
  SelectFolder(dir / "logs");
  auto form = NewForm();
  int loads = 0;
  // The status is cleared before each key, so only a load started by that key can make it read
  // "Loaded 30 items" again.
  auto loaded = [&] { return Status(*form) == "Loaded 30 items"; };
  for (QLineEdit* edit : {form->FromDateTimeEdit, form->ToDateTimeEdit, form->MaxMessagesEdit}) {
    SCOPED_TRACE(edit->objectName().toStdString());
    form->StatusLabel->SetFullText("");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    // A bool adds as 0 or 1, so loads counts successful loads: Enter in each of the three edits
    // plus F5 gives 4.
    loads += loaded();
  }
  form->StatusLabel->SetFullText("");
  QTest::keyClick(form.get(), Qt::Key_F5);
  loads += loaded();
  EXPECT_EQ(loads, 4);

  QTest::keyClick(form.get(), Qt::Key_F, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), form->TextFilterEdit);
  // Tab leaves the list instead of moving from cell to cell.
  form->LogMessagesTreeview->setFocus();
  QTest::keyClick(form->LogMessagesTreeview, Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), form->LogMessagesTreeview);
}

TEST_F(WindowState, TheSelectedMessageStaysSelectedAndInViewAcrossSortingAndFiltering) {
  WriteMessages(3000, false);
  SelectFolder(dir / "logs");
  auto form = NewForm();
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
  TLogMessagesTreeview* view = form->LogMessagesTreeview;
  QItemSelectionModel* selection = view->selectionModel();
  // Two messages far apart, n2001 the current one.
  const int a = RowOf(*form, "n2001"), b = RowOf(*form, "n10");
  selection->setCurrentIndex(view->model()->index(a, 0),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  selection->select(view->model()->index(b, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // select() leaves the current index where it was; this restates n2001 as current without
  // changing which rows are selected.
  selection->setCurrentIndex(view->model()->index(a, 0), QItemSelectionModel::NoUpdate);
  const std::vector<std::string> both = {"n10", "n2001"};
  ASSERT_EQ(SelectedTexts(*form), both);

  QHeaderView* header = view->horizontalHeader();
  // Section 5 clicked twice sorts Computer ascending, then descending; section 6 then sorts by
  // Time, and after each click both messages stay selected and the current one stays in view.
  for (int column : {5, 5, 6}) {  // Computer up and down, Time
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, SectionCentre(header, column));
    SCOPED_TRACE(column);
    EXPECT_EQ(SelectedTexts(*form), both);
    EXPECT_EQ(view->CurrentMessage()->Text, "n2001");
    EXPECT_TRUE(InView(*form, view->currentIndex().row()));
  }
  // A filter that hides n10 keeps n2001; clearing it brings n10 back.
  form->TextFilterEdit->setText("smith");
  QTest::keyClick(form->TextFilterEdit, Qt::Key_Return);
  EXPECT_EQ(SelectedTexts(*form), std::vector<std::string>{"n2001"});
  EXPECT_TRUE(InView(*form, view->currentIndex().row()));
  form->TextFilterEdit->clear();
  QTest::keyClick(form->TextFilterEdit, Qt::Key_Return);
  EXPECT_EQ(SelectedTexts(*form), both);
  // A new load starts without a selection.
  QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
  EXPECT_TRUE(SelectedTexts(*form).empty());
}

TEST_F(WindowState, PlaceColumnsSortAndMaximumCountAreKeptAcrossARestart) {
  WriteMessages(30, false);
  SelectFolder(dir / "logs");
  QRect geometry;
  {
    // The form is destroyed at the end of this block, and the [window] section checked below shows
    // that settings were written to the program's .ini by then.
    auto form = NewForm();
    form->setGeometry(120, 90, 900, 640);
    QApplication::processEvents();
    geometry = form->geometry();
    QHeaderView* header = form->LogMessagesTreeview->horizontalHeader();
    // Moves the Time column to the first visual place; after the restart, logicalIndex(0) must be
    // 6 again.
    header->moveSection(6, 0);  // Time first
    // Two clicks on Computer leave it sorted descending, which is what the restarted window must
    // show.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, SectionCentre(header, 5));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, SectionCentre(header, 5));
    form->MaxMessagesEdit->setText("2500");
    // From is the one value here that is not kept: the restarted window sets it back to one month
    // before now.
    form->FromDateTimeEdit->setText("2020-01-01 00:00");
  }
  const std::string ini = dir.Read("cfg/" + std::string(kAnalyserProgramName) + ".ini");
  EXPECT_NE(ini.find("[window]"), std::string::npos) << ini;
  auto form = NewForm();
  QApplication::processEvents();
  // Only the size is compared, not the position given to setGeometry.
  EXPECT_EQ(form->size(), geometry.size());
  EXPECT_EQ(form->MaxMessagesEdit->text(), "2500");
  QHeaderView* header = form->LogMessagesTreeview->horizontalHeader();
  EXPECT_EQ(header->logicalIndex(0), 6);
  const TLogMessageList& list = List(*form);
  EXPECT_EQ(list.SortColumn(), 5);
  EXPECT_EQ(list.SortDirection(), TSortDirection::sdDescending);
  EXPECT_EQ(header->sortIndicatorSection(), 5);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  // From starts one month back again.
  TLogAnalyserMainForm fresh(files);
  TDateTime from = 0;
  ASSERT_TRUE(TryStrToDateTime(fresh.FromDateTimeEdit->text().toStdString(), from));
  EXPECT_LT(std::fabs(from - IncMonth(Now(), -1)), 5.0 / 86400);
}
