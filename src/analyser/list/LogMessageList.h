#pragma once
// TLogMessageList: the message list of the main window without its widgets. Columns, rows that
// refer to the workspace's records, the sort column and direction, and what a header click
// does. The window wraps it in a table model and paints cell texts on demand; the command line
// and the tests use it as it is.

#include <cstdint>
#include <string>
#include <vector>

#include "logmodel/DbLogMessage.h"

enum class TSortDirection { sdAscending, sdDescending };
enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// What the window learns of changes. Notifications come once per change of state, never once
// per row: a rebuild inside an update bracket reports when its outermost update ends.
struct ILogMessageListObserver {
  virtual ~ILogMessageListObserver() = default;
  // The rows changed as a whole (rebuilt, cleared, re-sorted by an update, cell texts changed).
  virtual void RowsReset() = 0;
  // Columns were added or removed.
  virtual void ColumnsReset() = 0;
  // The sort column or direction changed; the rows are in the new order.
  virtual void SortChanged() = 0;
};

class TLogMessageList {
 public:
  static constexpr int NoColumn = -1;

  TLogMessageList() = default;
  TLogMessageList(const TLogMessageList&) = delete;
  TLogMessageList& operator=(const TLogMessageList&) = delete;

  // Not owned; nullptr for none.
  void SetObserver(ILogMessageListObserver* observer) { observer_ = observer; }

  // Which patient field the Patient column shows and sorts by.
  bool PatientLinkMode() const { return patientLinkMode_; }
  void SetPatientLinkMode(bool on);

  // Columns; a column's index is its position in the order of adding. Tags are TLogColumn
  // ordinals. Removing the columns also forgets the sort column.
  int AddColumn(int tag, std::string caption, int width);
  void ClearColumns();
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  int ColumnTag(int column) const;
  // The column shown for tag; NoColumn when it is hidden.
  int ColumnWithTag(int tag) const;
  const std::string& ColumnCaption(int column) const;
  int ColumnWidth(int column) const;
  // The window reports a resize; nothing is notified.
  void SetColumnWidth(int column, int width);
  // The columns from left to right on screen, as column indexes; the order of adding until the
  // user drags one. The window reports a drag; nothing is notified. An order that is not one of
  // every column is ignored.
  const std::vector<int>& ColumnOrder() const { return order_; }
  void SetColumnOrder(std::vector<int> order);

  // Rows refer to records that the workspace owns; the list never frees one. Ending the
  // outermost update sorts the rows when a sort column is set.
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return updateCount_ > 0; }
  void Clear();
  void AddRow(TDbLogMessage* message);
  // Adds rows where the sort puts them (at the end without a sort column, or inside an update,
  // which sorts when it ends): messages followed into a long list are not sorted again whole.
  void AddRowsSorted(const std::vector<TDbLogMessage*>& messages);
  int RowCount() const { return static_cast<int>(rows_.size()); }
  TDbLogMessage* Row(int row) const;
  const std::vector<TDbLogMessage*>& Rows() const { return rows_; }

  // Text of a cell in the regional settings; empty for a column index that names no column.
  std::string CellText(int row, int column) const;

  // Sort state. SortColumn is a column index or NoColumn; its cells are tinted.
  int SortColumn() const { return sortColumn_; }
  TSortDirection SortDirection() const { return sortDirection_; }
  bool SortColumnTinted(int column) const { return column != NoColumn && column == sortColumn_; }
  // Sorts by column (NoColumn: none) in direction, as header clicks would leave it.
  void SetSort(int column, TSortDirection direction);
  // A left click on a column's header: that column becomes the sort column ascending, or the
  // direction flips when it is the sort column already, and the rows are sorted. Other buttons,
  // and an index that names no column, do nothing.
  void HeaderClick(int column, TMouseButton button);

 private:
  struct TColumn {
    int Tag;
    std::string Caption;
    int Width;
  };

  const TColumn& CheckedColumn(int column) const;
  void SortRows();
  void RowsChanged();
  void ColumnsChanged();

  ILogMessageListObserver* observer_ = nullptr;
  bool patientLinkMode_ = false;
  std::vector<TColumn> columns_;
  std::vector<int> order_;
  std::vector<TDbLogMessage*> rows_;
  int sortColumn_ = NoColumn;
  TSortDirection sortDirection_ = TSortDirection::sdAscending;
  int updateCount_ = 0;
  bool columnsChangedInUpdate_ = false;
};
