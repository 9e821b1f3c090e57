#pragma once
// Tool tips on the list's cells whose text does not show whole: cut off at the column's edge,
// or more lines than the one a row shows.

#include <QObject>

class QAbstractItemView;
class QModelIndex;

class TCutOffCellTips : public QObject {
  Q_OBJECT

 public:
  // Watches view's tool-tip events until either goes.
  explicit TCutOffCellTips(QAbstractItemView* view);

  // Whether the cell's text does not show whole in view.
  static bool CutOff(const QAbstractItemView* view, const QModelIndex& index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAbstractItemView* view_;
};
