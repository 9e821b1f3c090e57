/*
 * Holds the columns (tag, caption, width), their display order, the rows as message pointers and
 * the sort column and direction. Each change tells the observer with ColumnsReset, RowsReset or
 * SortChanged, unless it falls between BeginUpdate and EndUpdate. Inside an update the rows are
 * appended unsorted and the notices are held back; the outermost EndUpdate sorts once and sends
 * them. Sorting always uses the tag of the sort column.
 */
#include "analyser/list/LogMessageList.h"

#include <algorithm>
#include <utility>

#include "analyser/list/LogMessageCells.h"
#include "analyser/list/LogMessageSort.h"
#include "core/KrnClasses.h"
#include "core/KrnDateUtils.h"
#include "core/KrnError.h"

void TLogMessageList::SetPatientLinkMode(bool on) {
  // Setting the same mode again sends no reset.
  if (patientLinkMode_ == on) return;
  patientLinkMode_ = on;
  // The Patient cells now show another field; the order stays until the next sort.
  RowsChanged();
}

// ---------------------------------------------------------------- columns

int TLogMessageList::AddColumn(int tag, std::string caption, int width) {
  // A new column goes last in the display order.
  columns_.push_back({tag, std::move(caption), width});
  order_.push_back(ColumnCount() - 1);
  ColumnsChanged();
  return ColumnCount() - 1;
}

void TLogMessageList::ClearColumns() {
  columns_.clear();
  order_.clear();
  // The old sort index would name no column; the rows keep their current order.
  sortColumn_ = NoColumn;
  ColumnsChanged();
}

const TLogMessageList::TColumn& TLogMessageList::CheckedColumn(int column) const {
  if (column < 0 || column >= ColumnCount()) RaiseListIndexError(column);
  return columns_[static_cast<size_t>(column)];
}

int TLogMessageList::ColumnTag(int column) const {
  return CheckedColumn(column).Tag;
}

int TLogMessageList::ColumnWithTag(int tag) const {
  for (int i = 0; i < ColumnCount(); ++i)
    if (columns_[static_cast<size_t>(i)].Tag == tag) return i;
  return NoColumn;
}

const std::string& TLogMessageList::ColumnCaption(int column) const {
  return CheckedColumn(column).Caption;
}

int TLogMessageList::ColumnWidth(int column) const {
  return CheckedColumn(column).Width;
}

void TLogMessageList::SetColumnWidth(int column, int width) {
  // Raises for a bad index before anything is written.
  CheckedColumn(column);
  columns_[static_cast<size_t>(column)].Width = width;
}

// Only a permutation of 0 to ColumnCount() - 1 is taken: for three columns {2, 0, 1} is, while {0,
// 0, 2} or a list of another length is ignored.
void TLogMessageList::SetColumnOrder(std::vector<int> order) {
  std::vector<int> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < static_cast<int>(sorted.size()); ++i)
    if (sorted[static_cast<size_t>(i)] != i) return;
  if (static_cast<int>(order.size()) != ColumnCount()) return;
  order_ = std::move(order);
}

// ---------------------------------------------------------------- rows

void TLogMessageList::BeginUpdate() {
  // Updates nest; only the outermost EndUpdate acts.
  ++updateCount_;
}

void TLogMessageList::EndUpdate() {
  // An EndUpdate without a BeginUpdate does nothing.
  if (updateCount_ == 0) return;
  if (--updateCount_ > 0) return;
  // Rows added during the update were appended; this is their one sort.
  SortRows();
  // Reading the flag also clears it for the next update.
  bool columnsChanged = std::exchange(columnsChangedInUpdate_, false);
  if (observer_) {
    if (columnsChanged) observer_->ColumnsReset();
    // RowsReset is sent at the end of every update, whether or not anything changed.
    observer_->RowsReset();
  }
}

void TLogMessageList::Clear() {
  rows_.clear();
  RowsChanged();
}

void TLogMessageList::AddRow(TDbLogMessage* message) {
  if (message == nullptr) RaiseError(SInvalidPointer);
  rows_.push_back(message);
  RowsChanged();
}

void TLogMessageList::AddRowsSorted(const std::vector<TDbLogMessage*>& messages) {
  if (messages.empty()) return;
  for (TDbLogMessage* m : messages)
    if (m == nullptr) RaiseError(SInvalidPointer);
  // Without a sort column the rows stay in the order they came; inside an update EndUpdate sorts
  // them.
  if (sortColumn_ == NoColumn || Updating()) {
    rows_.insert(rows_.end(), messages.begin(), messages.end());
  } else {
    const int tag = columns_[static_cast<size_t>(sortColumn_)].Tag;
    const bool descending = sortDirection_ == TSortDirection::sdDescending;
    // After the rows it ties with, as the stable sort would place a row added last.
    auto before = [&](const TDbLogMessage* a, const TDbLogMessage* b) {
      const int c = CompareLogMessagesSorted(*a, *b, tag, patientLinkMode_);
      // Descending swaps the sense: a goes first when it compares greater.
      return descending ? c > 0 : c < 0;
    };
    for (TDbLogMessage* m : messages)
      rows_.insert(std::upper_bound(rows_.begin(), rows_.end(), m, before), m);
  }
  RowsChanged();
}

TDbLogMessage* TLogMessageList::Row(int row) const {
  if (row < 0 || row >= RowCount()) RaiseListIndexError(row);
  return rows_[static_cast<size_t>(row)];
}

std::string TLogMessageList::CellText(int row, int column) const {
  const TDbLogMessage& m = *Row(row);
  // An out-of-range column gives an empty cell instead of raising, unlike an out-of-range row.
  int tag = column >= 0 && column < ColumnCount() ? columns_[static_cast<size_t>(column)].Tag
                                                  : kNoLogColumn;
  return LogCellText(m, tag, patientLinkMode_, RegionalSettings());
}

// ---------------------------------------------------------------- sorting

void TLogMessageList::SetSort(int column, TSortDirection direction) {
  // NoColumn is accepted and clears the sort; any other index outside the columns is ignored.
  if (column != NoColumn && (column < 0 || column >= ColumnCount())) return;
  sortColumn_ = column;
  sortDirection_ = direction;
  // Inside an update the rows are sorted when it ends.
  if (!Updating()) SortRows();
  // SortChanged goes out at once, even inside an update.
  if (observer_) observer_->SortChanged();
}

void TLogMessageList::HeaderClick(int column, TMouseButton button) {
  // Only the left button sorts.
  if (button != TMouseButton::mbLeft) return;
  if (column < 0 || column >= ColumnCount()) return;
  TSortDirection direction = TSortDirection::sdAscending;
  // Only a click on the column already sorted ascending turns it descending; every other click
  // sorts ascending.
  if (column == sortColumn_ && sortDirection_ == TSortDirection::sdAscending)
    direction = TSortDirection::sdDescending;
  SetSort(column, direction);
}

void TLogMessageList::SortRows() {
  // With no sort column the rows keep the order they were added in.
  if (sortColumn_ == NoColumn) return;
  SortLogMessages(rows_, columns_[static_cast<size_t>(sortColumn_)].Tag, patientLinkMode_,
                  sortDirection_ == TSortDirection::sdDescending);
}

// ---------------------------------------------------------------- notifications

void TLogMessageList::RowsChanged() {
  // Inside an update the reset waits for EndUpdate, which always sends one.
  if (!Updating() && observer_) observer_->RowsReset();
}

void TLogMessageList::ColumnsChanged() {
  if (Updating()) {
    // EndUpdate then sends ColumnsReset before RowsReset.
    columnsChangedInUpdate_ = true;
  } else if (observer_) {
    observer_->ColumnsReset();
  }
}
