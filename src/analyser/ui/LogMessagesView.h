#pragma once
// The message list on screen: a table model that shows TLogMessageList (rows and cell texts
// asked on demand, one reset per rebuild) and the table view LogMessagesTreeview with its
// header (sort arrows, left clicks sort, resizes and drags go back into the list). The
// selected messages stay selected, and the current one in view, across sorting and filtering.

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>

#include <QColor>

#include <functional>
#include <unordered_set>

#include "analyser/list/LogMessageList.h"

class TLogMessagesModel : public QAbstractTableModel, private ILogMessageListObserver {
  Q_OBJECT

 public:
  // Observes list until destroyed.
  explicit TLogMessagesModel(TLogMessageList& list, QObject* parent = nullptr);
  ~TLogMessagesModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  TLogMessageList& List() const { return list_; }
  // The background of the sort column's cells.
  void SetSortTint(const QColor& tint) { sortTint_ = tint; }
  const QColor& SortTint() const { return sortTint_; }
  // The background of the rows whose result failed.
  void SetFailedTint(const QColor& tint) { failedTint_ = tint; }
  const QColor& FailedTint() const { return failedTint_; }
  // The background of the cells that CellHighlighted names (the search bar's hits).
  void SetHitTint(const QColor& tint) { hitTint_ = tint; }
  std::function<bool(int row, int column)> CellHighlighted;

  // Told after the columns were rebuilt (the view sets widths and order) and after the sort
  // state changed (the view shows the arrow).
  std::function<void()> OnColumnsReset;
  std::function<void()> OnSortChanged;

 private:
  void RowsReset() override;
  void ColumnsReset() override;
  void SortChanged() override;

  TLogMessageList& list_;
  QColor sortTint_;
  QColor failedTint_;
  QColor hitTint_;
};

// A header that tells which mouse button clicked a section.
class TLogMessagesHeader : public QHeaderView {
  Q_OBJECT

 public:
  explicit TLogMessagesHeader(QWidget* parent);

 signals:
  void HeaderClicked(int logicalIndex, TMouseButton button);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int pressedSection_ = -1;
  Qt::MouseButton pressedButton_ = Qt::NoButton;
};

class TLogMessagesTreeview : public QTableView {
  Q_OBJECT

 public:
  TLogMessagesTreeview(TLogMessageList& list, QWidget* parent);
  ~TLogMessagesTreeview() override;

  TLogMessagesModel* Model() const { return model_; }
  TLogMessagesHeader* Header() const { return header_; }
  // The message of the current row, nullptr for none.
  TDbLogMessage* CurrentMessage() const;

  // The sort column's tint: the list's background moved a little towards its text colour, so
  // that it stays readable in a dark theme too.
  static QColor SortTintOf(const QPalette& palette);
  // A failed result's tint: the list's background moved towards red.
  static QColor FailedTintOf(const QPalette& palette);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void ColumnsReset();
  void ShowPaletteTints();
  void ShowSortIndicator();
  void HeaderClick(int logicalIndex, TMouseButton button);
  void ColumnMoved();
  // The user's selection, by message, so that a rebuild of the rows can select them again.
  void RememberSelection();
  void RestoreSelection();

  TLogMessagesModel* model_;
  TLogMessagesHeader* header_;
  bool settingColumns_ = false;
  bool restoring_ = false;
  std::unordered_set<const TDbLogMessage*> selected_;
  const TDbLogMessage* current_ = nullptr;
};
