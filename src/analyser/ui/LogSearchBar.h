#pragma once
// The search bar below the list (Ctrl+F): finds a text in every cell the list shows, paints
// the cells that hold it, goes to the next or previous row with a hit (Enter, Shift+Enter,
// the arrows) and says "3 of 120". Escape closes it.

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "analyser/investigate/LogListSearch.h"

class QLabel;
class QLineEdit;
class QToolButton;
class TLogMessagesModel;
class TLogMessagesTreeview;

class TLogSearchBar : public QWidget {
  Q_OBJECT

 public:
  TLogSearchBar(TLogMessagesTreeview* view, QWidget* parent);
  ~TLogSearchBar() override;

  // Shows the bar with its text selected, ready for typing.
  void Open();
  void Close();
  void FindNext();
  void FindPrevious();
  const TLogListSearch& Search() const { return search_; }
  // Whether the cell is painted as a hit.
  bool Highlighted(int row, int column) const;

  QLabel* SearchLabel;
  QLineEdit* SearchEdit;
  QToolButton* PreviousBtn;
  QToolButton* NextBtn;
  QLabel* HitsLabel;
  QToolButton* CloseBtn;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Finds the text again; jump: go to the first hit from the current row on.
  void Find(bool jump);
  // Finds now, going to the first hit, when the text changed and the delay has not run out
  // yet; false when nothing was pending.
  bool FindPending();
  void GoTo(int row);
  void ShowCount();
  int CurrentRow() const;

  TLogMessagesTreeview* view_;
  // The view may go first.
  QPointer<TLogMessagesModel> model_;
  TLogListSearch search_;
  QTimer delay_;
};
