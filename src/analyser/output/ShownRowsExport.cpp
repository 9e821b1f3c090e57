/*
 * Saves the list's shown rows by writing them to fileName plus ".part". That file is renamed over
 * fileName only after the stream has closed without error.
 */
#include "analyser/output/ShownRowsExport.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/KrnError.h"
#include "platform/Os.h"

namespace fs = std::filesystem;

TLogRowsColumns ShownColumns(const TLogMessageList& list) {
  std::vector<int> tags;
  for (int column : list.ColumnOrder()) tags.push_back(list.ColumnTag(column));
  return TLogRowsColumns::Of(tags);
}

int SaveShownRows(const TLogMessageList& list, TLogRowsForm form, const std::string& fileName) {
  const std::string part = fileName + ".part";
  // Removes the partial file, ignoring any removal failure, before raising, so no ".part" file is
  // left behind.
  auto fail = [&](const std::string& reason) {
    std::error_code ignored;
    fs::remove(Os::PathOf(part), ignored);
    RaiseError("Could not save the rows to " + fileName + ": " + reason);
  };
  {
    std::ofstream out(Os::PathOf(part), std::ios::binary | std::ios::trunc);
    if (!out) fail(std::strerror(errno));
    TLogRowsWriter writer(out, form, ShownColumns(list), list.PatientLinkMode());
    writer.SetReadableJson(true);
    for (const TDbLogMessage* m : list.Rows()) writer.Write(*m);
    writer.Finish();
    out.close();
    // Closing flushes the stream, so this check also catches a failed final write.
    if (!out) fail(std::strerror(errno));
  }
  std::error_code ec;
  fs::rename(Os::PathOf(part), Os::PathOf(fileName), ec);
  if (ec) fail(ec.message());
  return list.RowCount();
}
