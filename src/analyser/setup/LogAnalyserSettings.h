#pragma once
// What the analyser keeps between runs: the selected database kind, the last export root,
// the visible columns and every column's width, and in a section of its own the state of the
// window (its place, the columns' order, the sort, the maximum count and its end).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analyser/load/LoadRequest.h"
#include "logmodel/DbLogMessage.h"
#include "settings/KrnSettingsStorageIntf.h"

// Section "window" of the settings file.
struct TWindowState {
  // The window's place and size as the window encodes it; empty: the designed size.
  std::string Geometry;
  // The shown columns' tags from left to right; columns missing here stand in ordinal order.
  std::vector<int> ColumnOrder;
  int SortColumn = -1;  // a tag, -1 for none
  bool SortDescending = false;
  std::string MaxMessages = std::to_string(kDefaultMaxMessages);
  // Max messages keeps the newest messages of the range, not the earliest.
  bool KeepNewest = false;
};

class TLogAnalyserSettings {
 public:
  void LoadFromStorage(ISettingsStorage& storage);
  void SaveToStorage(ISettingsStorage& storage);
  // The selected kind alone, for a program that changes nothing else of the file.
  static std::string ReadTypeID(ISettingsStorage& storage);
  static void WriteTypeID(ISettingsStorage& storage, const std::string& typeID);

  bool ColumnVisible(int column) const { return (VisibleColumns >> column) & 1; }
  void SetColumnVisible(int column, bool on);

  std::string TypeID;
  std::string LastExportDir;
  int32_t VisibleColumns = 0;  // bit n: the column of ordinal n is shown
  std::array<int32_t, kLogColumnCount> ColumnWidths{};
  TWindowState Window;
};
