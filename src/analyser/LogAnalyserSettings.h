#pragma once
// What the analyser keeps between runs: the selected database kind, the last export root,
// the visible columns and every column's width.

#include <array>
#include <cstdint>
#include <string>

#include "logmodel/DbLogMessage.h"
#include "settings/KrnSettingsStorageIntf.h"

inline constexpr int32_t kDefaultVisibleColumns = 20511;  // 0x501F

// 150 for Action and Time, 100 for Computer, 70 otherwise; raises "Unknown column flag %s".
int32_t DefaultColumnWidth(int column);

class TLogAnalyserSettings {
 public:
  void LoadFromStorage(ISettingsStorage& storage);
  void SaveToStorage(ISettingsStorage& storage);

  bool ColumnVisible(int column) const { return (VisibleColumns >> column) & 1; }
  void SetColumnVisible(int column, bool on);

  std::string TypeID;
  std::string LastExportDir;
  int32_t VisibleColumns = 0;  // bit n: the column of ordinal n is shown
  std::array<int32_t, kLogColumnCount> ColumnWidths{};
};
