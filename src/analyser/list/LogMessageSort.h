#pragma once
// Sorting the message list's rows by a column, fast enough for a million rows.

#include <vector>

#include "logmodel/DbLogMessage.h"

// Sorts rows stably in the order that CompareLogMessages gives for the column with tag `tag`
// (reversed when descending; equal rows keep their order either way). Instead of comparing
// records, every row gets its keys once: the column's value or the rank of its text among the
// rows' texts, and the time stamp in whole milliseconds for the tie-break. kNoLogColumn leaves
// the rows as they are.
void SortLogMessages(std::vector<TDbLogMessage*>& rows, int tag, bool patientLinkMode,
                     bool descending);

// Two rows in the order SortLogMessages gives them (ascending; equal rows compare 0): the column
// as CompareLogColumn has it, then the time stamps in whole milliseconds.
int CompareLogMessagesSorted(const TDbLogMessage& a, const TDbLogMessage& b, int tag,
                             bool patientLinkMode);
