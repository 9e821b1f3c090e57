#pragma once
// Rows of the message list as the clipboard gets them: tab-separated text with a header line.

#include <string>
#include <vector>

#include "analyser/list/LogMessageList.h"

// A header line of the captions of the list's columns in the order they stand on screen, then
// one line per row (indexes into list, in any order, each once) in the list's order.
std::string ListRowsTsv(const TLogMessageList& list, std::vector<int> rows);
