/*
 * Reads and writes the analyser's settings: the database kind under DB, the export folder and the
 * visible-column mask under general, one width per column under columnwidths, and the window state
 * under window. Column lists and the sort column are stored by column name, so a name that maps to
 * no column is dropped on load.
 */
#include "analyser/setup/LogAnalyserSettings.h"

#include "core/KrnText.h"
#include "settings/SettingsValues.h"

#include <algorithm>

void TLogAnalyserSettings::SetColumnVisible(int column, bool on) {
  if (on)
    VisibleColumns |= (1 << column);
  else
    VisibleColumns &= ~(1 << column);
}

namespace {

constexpr const char* kWindowSection = "window";

std::string ColumnListText(const std::vector<int>& tags) {
  std::string text;
  // Example: tags 2 and 0 become the two names joined by one comma, with no comma before the
  // first.
  for (int t : tags) text += (text.empty() ? "" : ",") + LogColumnName(t);
  return text;
}

// Names that are no column, and repeats, are left out.
std::vector<int> ColumnListOf(const std::string& text) {
  std::vector<int> tags;
  size_t start = 0;
  // The <= runs once more after the last comma, so the text after it is read too; an empty text
  // yields one empty name.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    auto c = LogColumnFromName(Trim(text.substr(start, comma - start)));
    if (c && std::find(tags.begin(), tags.end(), *c) == tags.end()) tags.push_back(*c);
    start = comma + 1;
  }
  return tags;
}

void LoadWindowState(ISettingsStorage& s, TWindowState& w) {
  w.Geometry = s.ReadString(kWindowSection, "Geometry", "");
  w.ColumnOrder = ColumnListOf(s.ReadString(kWindowSection, "ColumnOrder", ""));
  auto sort = LogColumnFromName(s.ReadString(kWindowSection, "SortColumn", ""));
  w.SortColumn = sort ? *sort : -1;
  // Anything but desc (case ignored), including a missing key, sorts ascending.
  w.SortDescending = SameText(s.ReadString(kWindowSection, "SortDirection", ""), "desc");
  w.MaxMessages = s.ReadString(kWindowSection, "MaxMessages", std::to_string(kDefaultMaxMessages));
  // A word that is no yes or no, typed by hand, leaves the default.
  bool newest = false;
  // True only when the text parses as a boolean and that boolean is true.
  w.KeepNewest = TryBoolText(s.ReadString(kWindowSection, "KeepNewest", ""), newest) && newest;
}

void SaveWindowState(ISettingsStorage& s, const TWindowState& w) {
  s.WriteString(kWindowSection, "Geometry", w.Geometry);
  s.WriteString(kWindowSection, "ColumnOrder", ColumnListText(w.ColumnOrder));
  s.WriteString(kWindowSection, "SortColumn", w.SortColumn >= 0 ? LogColumnName(w.SortColumn) : "");
  s.WriteString(kWindowSection, "SortDirection", w.SortDescending ? "desc" : "asc");
  s.WriteString(kWindowSection, "MaxMessages", w.MaxMessages);
  s.WriteString(kWindowSection, "KeepNewest", w.KeepNewest ? "1" : "0");
}

}  // namespace

std::string TLogAnalyserSettings::ReadTypeID(ISettingsStorage& s) {
  return s.ReadString("DB", "TypeID", "");
}

void TLogAnalyserSettings::WriteTypeID(ISettingsStorage& s, const std::string& typeID) {
  s.WriteString("DB", "TypeID", typeID);
}

void TLogAnalyserSettings::LoadFromStorage(ISettingsStorage& s) {
  TypeID = ReadTypeID(s);
  LastExportDir = s.ReadString("general", "LastExportDir", "");
  // Bits above the last column are never set.
  VisibleColumns = s.ReadInteger("general", "VisibleColumns", kDefaultVisibleColumns) &
                   ((1 << kLogColumnCount) - 1);
  for (int c = 0; c < kLogColumnCount; ++c)
    ColumnWidths[c] = s.ReadInteger("columnwidths", LogColumnName(c), DefaultColumnWidth(c));
  LoadWindowState(s, Window);
}

void TLogAnalyserSettings::SaveToStorage(ISettingsStorage& s) {
  WriteTypeID(s, TypeID);
  s.WriteString("general", "LastExportDir", LastExportDir);
  // The mask is written as held, so bits dropped above the last column on load stay dropped.
  s.WriteInteger("general", "VisibleColumns", VisibleColumns);
  for (int c = 0; c < kLogColumnCount; ++c)
    s.WriteInteger("columnwidths", LogColumnName(c), ColumnWidths[c]);
  SaveWindowState(s, Window);
}
