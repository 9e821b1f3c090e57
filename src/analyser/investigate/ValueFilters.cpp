#include "analyser/investigate/ValueFilters.h"

#include <algorithm>

#include "analyser/list/LogMessageCells.h"

namespace {

// The cell of m in tag's column equals value; plain text fields are compared without making
// a copy (a million messages pass here when a chip is added or removed).
bool CellEquals(const TDbLogMessage& m, int tag, const std::string& value, bool patientLinkMode,
                const TFormatSettings& fs) {
  if (TLogTextField field = LogColumnTextField(tag)) return (m.*field).view() == value;
  return LogCellText(m, tag, patientLinkMode, fs) == value;
}

}  // namespace

std::string TLogValueFilter::Label() const {
  return LogColumnCaption(Tag) + (Exclude ? " \u2260 " : " = ") +
         (Value.empty() ? std::string("(empty)") : Value);
}

bool TLogValueFilters::Add(const TLogValueFilter& f) {
  if (std::find(items_.begin(), items_.end(), f) != items_.end()) return false;
  auto opposite = std::find_if(items_.begin(), items_.end(), [&](const TLogValueFilter& g) {
    return g.Tag == f.Tag && g.Value == f.Value;
  });
  if (opposite != items_.end())
    *opposite = f;
  else
    items_.push_back(f);
  return true;
}

bool TLogValueFilters::Remove(size_t index) {
  if (index >= items_.size()) return false;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

bool TLogValueFilters::Matches(const TDbLogMessage& m, bool patientLinkMode,
                               const TFormatSettings& fs) const {
  if (items_.empty()) return true;
  // Columns with "=" filters, and whether one of each column's held.
  int required[kLogColumnCount] = {};
  int held[kLogColumnCount] = {};
  for (const TLogValueFilter& f : items_) {
    if (f.Tag < 0 || f.Tag >= kLogColumnCount) continue;
    const bool equal = CellEquals(m, f.Tag, f.Value, patientLinkMode, fs);
    if (f.Exclude) {
      if (equal) return false;
    } else {
      required[f.Tag] = 1;
      held[f.Tag] |= equal ? 1 : 0;
    }
  }
  for (int t = 0; t < kLogColumnCount; ++t)
    if (required[t] && !held[t]) return false;
  return true;
}
