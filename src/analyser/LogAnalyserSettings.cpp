/*
 * Loads and saves the analyser's settings through a settings store, filling a default width for
 * each column that has none stored.
 */
#include "analyser/LogAnalyserSettings.h"

#include "core/KrnError.h"
#include "core/KrnFormat.h"

int32_t DefaultColumnWidth(int column) {
  switch (column) {
    case lcFunctionID:
    case lcTimeStamp:
      return 150;
    case lcComputerName:
      return 100;
    default:
      // An ordinal below 0 or at or above kLogColumnCount raises, so every valid column without
      // its own case gets 70.
      if (column < 0 || column >= kLogColumnCount)
        throw EKrnError(Format("Unknown column flag %s", {LogColumnName(column)}));
      return 70;
  }
}

void TLogAnalyserSettings::SetColumnVisible(int column, bool on) {
  if (on)
    VisibleColumns |= (1 << column);
  else
    VisibleColumns &= ~(1 << column);
}

void TLogAnalyserSettings::LoadFromStorage(ISettingsStorage& s) {
  TypeID = s.ReadString("DB", "TypeID", "");
  LastExportDir = s.ReadString("general", "LastExportDir", "");
  // Bits above the last column are never set.
  VisibleColumns = s.ReadInteger("general", "VisibleColumns", kDefaultVisibleColumns) &
                   ((1 << kLogColumnCount) - 1);
  for (int c = 0; c < kLogColumnCount; ++c)
    ColumnWidths[c] = s.ReadInteger("columnwidths", LogColumnName(c), DefaultColumnWidth(c));
}

void TLogAnalyserSettings::SaveToStorage(ISettingsStorage& s) {
  s.WriteString("DB", "TypeID", TypeID);
  s.WriteString("general", "LastExportDir", LastExportDir);
  s.WriteInteger("general", "VisibleColumns", VisibleColumns);
  for (int c = 0; c < kLogColumnCount; ++c)
    s.WriteInteger("columnwidths", LogColumnName(c), ColumnWidths[c]);
}
