#pragma once
// The rows the list shows, saved to a file as CSV (the visible columns in view order, a header
// line first, cells that a spreadsheet would run as formulas made harmless) or as JSON Lines
// (every field of each message, with readable time, action and result beside the stored
// fields), with the writers that ovlog prints with.

#include <string>

#include "analyser/list/LogMessageList.h"
#include "analyser/output/LogRowsWriter.h"

// The list's visible columns in the order the view shows them.
TLogRowsColumns ShownColumns(const TLogMessageList& list);

// Writes the shown rows in the list's order into fileName and returns their count. The file
// is written beside its place under a temporary name and renamed over it when complete, so a
// failure leaves an existing file as it was; a failure raises "Could not save the rows to "
// with the file name and the reason.
int SaveShownRows(const TLogMessageList& list, TLogRowsForm form, const std::string& fileName);
