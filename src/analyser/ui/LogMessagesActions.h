#pragma once
// What the user can do with the list's rows and cells: Ctrl+C and a right-click menu with
// Copy rows, Copy cell, Show only this value, Hide this value, Messages around this one and
// the history of the message's patient or image. Copying happens here; what narrows or
// reloads goes to the window through the callbacks.

#include <QObject>

#include <functional>

#include "analyser/investigate/ValueFilters.h"
#include "analyser/load/LogHistorySubject.h"

class QAction;
class QMenu;
class TLogMessagesTreeview;

class TLogMessagesActions : public QObject {
  Q_OBJECT

 public:
  explicit TLogMessagesActions(TLogMessagesTreeview* view);

  // The menu of the cell at a point of the view's viewport, shown there (it does not block).
  void PopupAt(const QPoint& viewportPos);
  // Commands that reload are disabled while the database is busy.
  void SetReloadEnabled(bool on);

  // The selected rows, or else the current one, as tab-separated text with a header line.
  void CopyRows();
  void CopyCell();

  std::function<void(const TLogValueFilter&)> OnValueFilter;
  // The message the menu was opened on (it goes with the next load: copy what is needed).
  std::function<void(const TDbLogMessage& m)> OnAround;
  std::function<void(const TLogHistorySubject&, const TDbLogMessage& m)> OnHistory;

  QMenu* Menu;
  QAction* CopyRowsAction;
  QAction* CopyCellAction;
  QAction* ShowOnlyAction;
  QAction* HideAction;
  QAction* AroundAction;
  QAction* PatientHistoryAction;
  QAction* ImageHistoryAction;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* NewAction(const char* name, const QString& text);
  void ValueFilter(bool exclude);
  const TDbLogMessage* CellMessage() const;

  TLogMessagesTreeview* view_;
  // The cell the menu was opened on.
  int row_ = -1;
  int column_ = -1;
  bool reloadEnabled_ = true;
};
