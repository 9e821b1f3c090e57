#pragma once
// Narrowing the loaded messages by values seen in the list: "Show only this value" and "Hide
// this value" of a cell, shown as removable chips above the list. They act on the loaded
// messages only, in the same pass as the text filter; the database is not asked again.

#include <string>
#include <vector>

#include "core/KrnDateUtils.h"
#include "logmodel/DbLogMessage.h"

struct TLogValueFilter {
  int Tag = lcComputerName;  // a TLogColumn ordinal
  std::string Value;         // the cell's text as the list shows it
  bool Exclude = false;      // true: hide the messages with this value

  // "Computer = WS07", "User ≠ smith"; an empty value reads "(empty)".
  std::string Label() const;
  friend bool operator==(const TLogValueFilter&, const TLogValueFilter&) = default;
};

class TLogValueFilters {
 public:
  // Adds f; the same column and value with the other sense is replaced by it, and an equal
  // filter is not added twice. False when nothing changed.
  bool Add(const TLogValueFilter& f);
  // False for an index that names no filter.
  bool Remove(size_t index);
  void Clear() { items_.clear(); }
  bool Empty() const { return items_.empty(); }
  const std::vector<TLogValueFilter>& Items() const { return items_; }

  // Whether m passes: of each column with "=" filters one must hold (WS07 or WS08), and no
  // "≠" filter may hold. Cells are compared as the list shows them, exactly.
  bool Matches(const TDbLogMessage& m, bool patientLinkMode,
               const TFormatSettings& fs = RegionalSettings()) const;

 private:
  std::vector<TLogValueFilter> items_;
};
