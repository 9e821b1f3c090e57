/*
 * Builds the clipboard text by copying the list's on-screen column tags and captions into a TSV
 * writer, then writing the requested rows in ascending index order.
 */
#include "analyser/output/ListRowsText.h"

#include <algorithm>
#include <sstream>

#include "analyser/output/LogRowsWriter.h"

std::string ListRowsTsv(const TLogMessageList& list, std::vector<int> rows) {
  TLogRowsColumns columns;
  for (int c : list.ColumnOrder()) {
    columns.Tags.push_back(list.ColumnTag(c));
    columns.Captions.push_back(list.ColumnCaption(c));
  }
  // Sorting by index puts the rows in list order. Indexes outside the list are skipped below, not
  // raised.
  std::sort(rows.begin(), rows.end());
  std::ostringstream out;
  TLogRowsWriter writer(out, TLogRowsForm::Tsv, std::move(columns), list.PatientLinkMode());
  for (int r : rows)
    if (r >= 0 && r < list.RowCount()) writer.Write(*list.Row(r));
  writer.Finish();
  return std::move(out).str();
}
