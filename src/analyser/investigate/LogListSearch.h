#pragma once
// The search bar's search: the rows of the message list with a cell (of every column shown,
// Action and Text included) that holds a text, ignoring case. The hits are found once per
// search text and per rebuild of the rows; next, previous and "3 of 120" are then a binary
// search in them.

#include <string>
#include <vector>

#include "analyser/list/LogMessageList.h"

class TLogListSearch {
 public:
  // The text to find; Find looks for it.
  void SetText(const std::string& text);
  const std::string& Text() const { return text_; }
  // Finds the hits among the rows list shows now.
  void Find(const TLogMessageList& list);
  void Clear();

  // Rows with a hit, in the list's order.
  const std::vector<int>& Hits() const { return hits_; }
  int HitCount() const { return static_cast<int>(hits_.size()); }
  // The first hit after row, or before it, going round at the ends; -1 when there is none.
  // row -1 asks for the first (the last) hit.
  int Next(int row) const;
  int Previous(int row) const;
  // The number of row among the hits, counted from 1; 0 when row is no hit.
  int HitNumber(int row) const;
  // Whether the cell holds the text; false without a text.
  bool CellHit(const TLogMessageList& list, int row, int column) const;

 private:
  bool MessageHit(const TLogMessageList& list, const TDbLogMessage& m) const;
  bool TagHit(const TDbLogMessage& m, int tag, bool patientLinkMode) const;

  std::string text_;
  std::string folded_;
  std::vector<int> hits_;
};
