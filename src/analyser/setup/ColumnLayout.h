#pragma once
// The list's columns as the settings keep them: which are shown, their widths, their order and
// the sort.

class TLogMessageList;
class TLogAnalyserSettings;

// Builds the list's columns from the settings: the visible ones with their widths, in the
// stored order (columns missing there after the last placed one of a lower ordinal), sorted as
// stored.
void ApplyColumnLayout(const TLogAnalyserSettings& settings, TLogMessageList& list);
// The list's widths, order and sort into the settings.
void StoreColumnWidths(const TLogMessageList& list, TLogAnalyserSettings& settings);
// The order and the sort only (the widths stay as stored).
void StoreColumnLayout(const TLogMessageList& list, TLogAnalyserSettings& settings);
