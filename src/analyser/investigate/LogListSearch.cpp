/*
 * Keeps a search text in its given and case-folded forms, and the ascending row indices of the
 * list rows where any shown column holds the folded text. Find rebuilds hits_ from scratch and
 * SetText clears them, so after a new text Next, Previous and HitNumber see no hits until Find
 * runs again.
 */
#include "analyser/investigate/LogListSearch.h"

#include <algorithm>

#include "analyser/list/LogMessageCells.h"
#include "core/KrnText.h"

void TLogListSearch::SetText(const std::string& text) {
  text_ = text;
  folded_ = FoldCase(text);
  hits_.clear();
}

void TLogListSearch::Clear() {
  SetText({});
}

bool TLogListSearch::TagHit(const TDbLogMessage& m, int tag, bool patientLinkMode) const {
  // Plain text fields are searched where they are; the others as the cell shows them.
  if (TLogTextField field = LogColumnTextField(tag))
    return ContainsFolded((m.*field).view(), folded_);
  return ContainsFolded(LogCellText(m, tag, patientLinkMode), folded_);
}

bool TLogListSearch::MessageHit(const TLogMessageList& list, const TDbLogMessage& m) const {
  for (int c = 0; c < list.ColumnCount(); ++c)
    if (TagHit(m, list.ColumnTag(c), list.PatientLinkMode())) return true;
  return false;
}

void TLogListSearch::Find(const TLogMessageList& list) {
  hits_.clear();
  // An empty text matches no row.
  if (folded_.empty()) return;
  const std::vector<TDbLogMessage*>& rows = list.Rows();
  // Rows are scanned in order, so hits_ stays ascending, as the binary searches below need.
  for (size_t r = 0; r < rows.size(); ++r)
    if (MessageHit(list, *rows[r])) hits_.push_back(static_cast<int>(r));
}

int TLogListSearch::Next(int row) const {
  if (hits_.empty()) return -1;
  auto it = std::upper_bound(hits_.begin(), hits_.end(), row);
  // With hits {3, 8, 15}: Next(8) is 15, Next(15) goes round to 3, Next(-1) is 3.
  return it == hits_.end() ? hits_.front() : *it;
}

int TLogListSearch::Previous(int row) const {
  if (hits_.empty()) return -1;
  if (row < 0) return hits_.back();
  // With hits {3, 8, 15}: Previous(8) is 3, Previous(3) goes round to 15.
  auto it = std::lower_bound(hits_.begin(), hits_.end(), row);
  return it == hits_.begin() ? hits_.back() : *std::prev(it);
}

int TLogListSearch::HitNumber(int row) const {
  auto it = std::lower_bound(hits_.begin(), hits_.end(), row);
  // With hits {3, 8, 15}: HitNumber(8) is 2, HitNumber(9) is 0.
  return it != hits_.end() && *it == row ? static_cast<int>(it - hits_.begin()) + 1 : 0;
}

bool TLogListSearch::CellHit(const TLogMessageList& list, int row, int column) const {
  // Out-of-range rows or columns are no hit instead of reaching Row or ColumnTag.
  if (folded_.empty() || row < 0 || row >= list.RowCount() || column < 0 ||
      column >= list.ColumnCount())
    return false;
  return TagHit(*list.Row(row), list.ColumnTag(column), list.PatientLinkMode());
}
