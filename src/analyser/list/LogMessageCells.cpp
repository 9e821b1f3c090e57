/*
 * Looks each tag up in the columns' table and forwards to that column's cell functions, so an
 * unknown tag gives nullptr, 0 or empty text. Adds the time-stamp tie-break and the text filter's
 * test on top.
 */
#include "analyser/list/LogMessageCells.h"

#include <charconv>

#include "core/KrnText.h"

TLogTextField LogColumnTextField(int tag) {
  const TLogColumnInfo* c = FindLogColumn(tag);
  return c ? c->Cells.PlainText : nullptr;
}

int CompareLogColumn(const TDbLogMessage& a, const TDbLogMessage& b, int tag,
                     bool patientLinkMode) {
  const TLogColumnInfo* c = FindLogColumn(tag);
  return c ? c->Cells.Compare(a, b, patientLinkMode) : 0;
}

std::string LogCellText(const TDbLogMessage& m, int tag, bool patientLinkMode,
                        const TFormatSettings& fs) {
  const TLogColumnInfo* c = FindLogColumn(tag);
  return c ? c->Cells.Text(m, patientLinkMode, fs) : std::string();
}

int CompareLogMessages(const TDbLogMessage& a, const TDbLogMessage& b, int tag,
                       bool patientLinkMode) {
  // No column ties every pair, with no tie-break either.
  if (tag == kNoLogColumn) return 0;
  int r = CompareLogColumn(a, b, tag, patientLinkMode);
  // Equal cells order by time; the Time column is not compared a second time.
  if (r == 0 && tag != lcTimeStamp) r = CompareLogColumn(a, b, lcTimeStamp, patientLinkMode);
  return r;
}

bool MatchesTextFilter(const TDbLogMessage& m, std::string_view filterFolded,
                       bool patientLinkMode) {
  // The empty filter returns before ProcID is formatted.
  if (filterFolded.empty()) return true;
  char procID[16];
  // to_chars writes the digits without a terminator; end marks how many there are.
  char* end = std::to_chars(procID, procID + sizeof procID, m.ProcID).ptr;
  const TSharedText& patient = patientLinkMode ? m.PatLink : m.PatID;
  // The first field that holds the filter ends the test.
  return ContainsFolded(std::string_view(procID, static_cast<size_t>(end - procID)),
                        filterFolded) ||
         ContainsFolded(m.ComputerName, filterFolded) || ContainsFolded(patient, filterFolded) ||
         ContainsFolded(m.UserName, filterFolded) || ContainsFolded(m.ClientName, filterFolded) ||
         ContainsFolded(m.Version, filterFolded);
}
