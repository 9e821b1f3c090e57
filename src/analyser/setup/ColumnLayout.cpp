/*
 * Turns the stored column settings into the list's columns and back. ApplyColumnLayout rebuilds
 * the visible columns, their order and the sort from TLogAnalyserSettings, and the two store
 * functions read width, order and sort back from the list. Order and sort are kept as column tags,
 * not positions, so they stay valid when columns are hidden or shown.
 */
#include "analyser/setup/ColumnLayout.h"

#include <algorithm>
#include <vector>

#include "analyser/list/LogMessageCells.h"
#include "analyser/list/LogMessageList.h"
#include "analyser/setup/LogAnalyserSettings.h"

namespace {

// The visual order of list's columns: those named in stored first, in that order; each other
// one after the last placed column of a lower ordinal (so, with nothing stored, in ordinal
// order).
std::vector<int> ColumnOrderOf(const TLogMessageList& list, const std::vector<int>& stored) {
  std::vector<int> order;
  for (int tag : stored)
    for (int c = 0; c < list.ColumnCount(); ++c)
      if (list.ColumnTag(c) == tag) order.push_back(c);
  for (int c = 0; c < list.ColumnCount(); ++c) {
    if (std::find(order.begin(), order.end(), c) != order.end()) continue;
    // Example: the stored order holds tags 3 and 1, and tag 2 is unplaced. Searching from the
    // right, tag 1 is the last one lower than 2, so 2 goes right after it, giving 3,1,2. When no
    // lower tag is found, base() of rend is the start, so the column goes first.
    auto lower = std::find_if(order.rbegin(), order.rend(),
                              [&](int o) { return list.ColumnTag(o) < list.ColumnTag(c); });
    order.insert(lower.base(), c);
  }
  return order;
}

}  // namespace

void ApplyColumnLayout(const TLogAnalyserSettings& settings, TLogMessageList& list) {
  const TWindowState& w = settings.Window;
  list.BeginUpdate();
  // Ends the update on every way out, including an exception from AddColumn or SetSort.
  struct EndUpdate {
    TLogMessageList& l;
    ~EndUpdate() { l.EndUpdate(); }
  } end{list};
  list.ClearColumns();
  for (int c = 0; c < kLogColumnCount; ++c)
    if (settings.ColumnVisible(c)) list.AddColumn(c, LogColumnCaption(c), settings.ColumnWidths[c]);
  list.SetColumnOrder(ColumnOrderOf(list, w.ColumnOrder));
  for (int i = 0; i < list.ColumnCount(); ++i)
    if (list.ColumnTag(i) == w.SortColumn)
      list.SetSort(i,
                   w.SortDescending ? TSortDirection::sdDescending : TSortDirection::sdAscending);
}

void StoreColumnWidths(const TLogMessageList& list, TLogAnalyserSettings& settings) {
  for (int i = 0; i < list.ColumnCount(); ++i) {
    const int tag = list.ColumnTag(i);
    if (tag >= 0 && tag < kLogColumnCount) settings.ColumnWidths[tag] = list.ColumnWidth(i);
  }
  StoreColumnLayout(list, settings);
}

void StoreColumnLayout(const TLogMessageList& list, TLogAnalyserSettings& settings) {
  TWindowState& w = settings.Window;
  w.ColumnOrder.clear();
  for (int i : list.ColumnOrder()) w.ColumnOrder.push_back(list.ColumnTag(i));
  const int sort = list.SortColumn();
  w.SortColumn = sort == TLogMessageList::NoColumn ? -1 : list.ColumnTag(sort);
  w.SortDescending = list.SortDirection() == TSortDirection::sdDescending;
}
