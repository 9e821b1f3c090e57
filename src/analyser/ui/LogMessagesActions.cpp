/*
 * Offers copy and narrowing commands for the message list through Ctrl+C and a context menu. The
 * constructor builds the menu's actions, wires each one to a copy method or to one of the
 * OnValueFilter, OnAround and OnHistory callbacks, and installs itself as the view's event filter.
 * PopupAt records the cell under the point in row_ and column_, enables the actions that fit that
 * cell and shows the menu. The actions run later and read the message back through CellMessage, so
 * a list that changed while the menu was open yields no message instead of a stale one.
 */
#include "analyser/ui/LogMessagesActions.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

#include <set>

#include "analyser/output/ListRowsText.h"
#include "analyser/ui/LogMessagesView.h"

TLogMessagesActions::TLogMessagesActions(TLogMessagesTreeview* view)
    : QObject(view), Menu(new QMenu(view)), view_(view) {
  Menu->setObjectName("LogMessagesMenu");
  CopyRowsAction = NewAction("CopyRowsAction", "&Copy rows");
  // Shown in the menu; the key itself is taken in eventFilter.
  CopyRowsAction->setShortcut(QKeySequence::Copy);
  CopyRowsAction->setShortcutContext(Qt::WidgetShortcut);
  CopyCellAction = NewAction("CopyCellAction", "Copy c&ell");
  Menu->addSeparator();
  ShowOnlyAction = NewAction("ShowOnlyAction", "&Show only this value");
  HideAction = NewAction("HideAction", "&Hide this value");
  Menu->addSeparator();
  AroundAction = NewAction("AroundAction", "&Messages around this one");
  PatientHistoryAction = NewAction("PatientHistoryAction", "History of this &patient");
  ImageHistoryAction = NewAction("ImageHistoryAction", "History of this &image");

  connect(CopyRowsAction, &QAction::triggered, this, &TLogMessagesActions::CopyRows);
  connect(CopyCellAction, &QAction::triggered, this, &TLogMessagesActions::CopyCell);
  connect(ShowOnlyAction, &QAction::triggered, this, [this] { ValueFilter(false); });
  connect(HideAction, &QAction::triggered, this, [this] { ValueFilter(true); });
  // A null callback or a row that is no longer in the list makes the action do nothing.
  connect(AroundAction, &QAction::triggered, this, [this] {
    if (const TDbLogMessage* m = CellMessage(); m && OnAround) OnAround(*m);
  });
  connect(PatientHistoryAction, &QAction::triggered, this, [this] {
    if (const TDbLogMessage* m = CellMessage(); m && OnHistory)
      OnHistory(TLogHistorySubject::PatientOf(*m), *m);
  });
  connect(ImageHistoryAction, &QAction::triggered, this, [this] {
    if (const TDbLogMessage* m = CellMessage(); m && OnHistory)
      OnHistory(TLogHistorySubject::ImageOf(*m), *m);
  });

  // With the custom policy, right clicks arrive as customContextMenuRequested in viewport
  // coordinates, the same coordinates PopupAt takes.
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view, &QWidget::customContextMenuRequested, this, &TLogMessagesActions::PopupAt);
  view->installEventFilter(this);
}

QAction* TLogMessagesActions::NewAction(const char* name, const QString& text) {
  QAction* a = Menu->addAction(text);
  a->setObjectName(name);
  return a;
}

// Turning on only stores the flag; the three actions become enabled again at the next PopupAt.
// Turning off also disables them at once, because a menu that is already open stays usable.
void TLogMessagesActions::SetReloadEnabled(bool on) {
  reloadEnabled_ = on;
  if (!on)
    for (QAction* a : {AroundAction, PatientHistoryAction, ImageHistoryAction})
      a->setEnabled(false);
}

const TDbLogMessage* TLogMessagesActions::CellMessage() const {
  const TLogMessageList& list = view_->Model()->List();
  // The row is checked against the current list, so after a reload with fewer rows an old row_ of
  // 50 in a 10-row list gives nullptr.
  return row_ >= 0 && row_ < list.RowCount() ? list.Row(row_) : nullptr;
}

void TLogMessagesActions::PopupAt(const QPoint& viewportPos) {
  const QModelIndex index = view_->indexAt(viewportPos);
  // A click outside any cell leaves row_ and column_ at -1, so only Copy rows can be enabled.
  row_ = index.isValid() ? index.row() : -1;
  column_ = index.isValid() ? index.column() : -1;
  // A right click on a row outside the selection selects it, as file browsers do.
  if (index.isValid() && !view_->selectionModel()->isRowSelected(row_, {}))
    view_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  const TDbLogMessage* m = CellMessage();
  // Copy rows works from the selection or the current row, so it needs rows, not a cell.
  CopyRowsAction->setEnabled(view_->Model()->rowCount() > 0);
  for (QAction* a : {CopyCellAction, ShowOnlyAction, HideAction}) a->setEnabled(m != nullptr);
  AroundAction->setEnabled(m && reloadEnabled_);
  // The history commands are offered only when the message names a patient or an image.
  PatientHistoryAction->setEnabled(m && reloadEnabled_ &&
                                   !TLogHistorySubject::PatientOf(*m).Empty());
  ImageHistoryAction->setEnabled(m && reloadEnabled_ && !TLogHistorySubject::ImageOf(*m).Empty());
  Menu->popup(view_->viewport()->mapToGlobal(viewportPos));
}

void TLogMessagesActions::CopyRows() {
  // A set sorts and removes duplicates, so selected rows 7, 2, 7 are copied once each in list
  // order 2, 7.
  std::set<int> rows;
  for (const QModelIndex& i : view_->selectionModel()->selectedRows()) rows.insert(i.row());
  if (rows.empty() && view_->currentIndex().isValid()) rows.insert(view_->currentIndex().row());
  if (rows.empty()) return;
  const std::string text =
      ListRowsTsv(view_->Model()->List(), std::vector<int>(rows.begin(), rows.end()));
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void TLogMessagesActions::CopyCell() {
  // The cell is the one the menu was opened on, not the view's current cell.
  if (!CellMessage()) return;
  QGuiApplication::clipboard()->setText(
      QString::fromStdString(view_->Model()->List().CellText(row_, column_)));
}

void TLogMessagesActions::ValueFilter(bool exclude) {
  const TLogMessageList& list = view_->Model()->List();
  // The column is checked again because the columns may have been rebuilt since the menu opened.
  if (!CellMessage() || column_ < 0 || column_ >= list.ColumnCount() || !OnValueFilter) return;
  OnValueFilter({list.ColumnTag(column_), list.CellText(row_, column_), exclude});
}

bool TLogMessagesActions::eventFilter(QObject* watched, QEvent* event) {
  if (watched != view_) return false;
  // Returning true stops the view from handling the copy key itself.
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    CopyRows();
    return true;
  }
  // The menu key and Shift+F10 open the menu on the current cell, not where the mouse is.
  if (event->type() == QEvent::ContextMenu &&
      static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
    const QModelIndex current = view_->currentIndex();
    // With no current cell, the menu opens at the viewport's top-left corner.
    PopupAt(current.isValid() ? view_->visualRect(current).center() : QPoint(0, 0));
    return true;
  }
  return false;
}
