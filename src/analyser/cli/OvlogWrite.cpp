// ovlog write.

#include <istream>
#include <ostream>

#include "analyser/cli/BulkInsert.h"
#include "analyser/cli/InputWait.h"
#include "analyser/cli/OvlogCommands.h"
#include "analyser/cli/OvlogSession.h"
#include "analyser/cli/OvlogSignals.h"
#include "analyser/output/JsonLines.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "logfiles/OvLogFilesConnection.h"

namespace {

constexpr int kDefaultBatch = 1000;
// Input that pauses this long has what arrived before committed; signals are looked at
// between the slices of the wait.
constexpr int kPauseMs = 1000;
constexpr int kWaitSliceMs = 200;

std::string StoredText(int stored) {
  return Format(stored == 1 ? "%d message was stored" : "%d messages were stored", {stored});
}

// Waits for the next input line; when none comes for a while, what arrived is committed, so
// that a slow producer's messages become visible and a kill loses none of them. False when a
// signal ends the waiting.
bool AwaitInput(TBulkInsert& bulk, std::istream& in) {
  for (int idleMs = 0; !InputWaiting(in, kWaitSliceMs);) {
    if (OvlogSignal()) return false;
    idleMs += kWaitSliceMs;
    if (idleMs == kPauseMs) bulk.Finish();
  }
  return true;
}

// Lines that are JSON but no message as written (EMessageRefused): each reported like a
// message the database refused, and counted with those.
struct TRefusedLines {
  int Count = 0;
  std::string FirstReason;  // when a refused line was the first message not stored
};

// Reads the input to its end (or to a signal) into bulk; a line that is no JSON ends the write
// there, after the batch before it is stored, so that an import can resume at that line.
void InsertAll(TBulkInsert& bulk, std::istream& in, std::ostream& err) {
  std::string line;
  TDbLogMessage m;
  TRefusedLines refused;
  for (int lineNo = 1; AwaitInput(bulk, in) && std::getline(in, line); ++lineNo) {
    if (OvlogSignal()) break;
    if (Trim(line).empty()) continue;
    try {
      ParseMessageJson(line, m);
    } catch (const EMessageRefused& e) {
      err << "error: line " << lineNo << ": 1 message not stored: " << e.what() << '\n';
      if (refused.Count++ == 0 && bulk.NotStored() == 0) refused.FirstReason = e.what();
      continue;
    } catch (const EKrnError& e) {
      bulk.Finish();
      RaiseError(
          Format("line %d: %s; %s before it", {lineNo, e.what(), StoredText(bulk.Stored())}));
    }
    bulk.Add(m, lineNo);
  }
  bulk.Finish();
  ThrowIfCancelled(StoredText(bulk.Stored()));
  if (const int notStored = bulk.NotStored() + refused.Count; notStored > 0)
    RaiseError(Format("%d of %d messages were not stored: %s",
                      {notStored, bulk.Total() + refused.Count,
                       refused.FirstReason.empty() ? bulk.FirstReason() : refused.FirstReason}));
}

}  // namespace

int CmdWrite(const TOvlogCall& c) {
  const TArgs& a = c.args;
  const int batch = a.GetInt("--batch", kDefaultBatch, 1);
  if (a.Has("--folder")) {
    try {
      CheckFileNameFormat(a.Get("--pattern"));
    } catch (const EKrnError& e) {
      throw TUsageError(std::string("--pattern: ") + e.what());
    }
    auto conn = c.host.OpenFolder(a.Get("--folder"), a.Get("--caption"), a.Get("--pattern"));
    TBulkInsert bulk(*conn, *conn->GetInterface<IV3DbLogConnection>(), batch, c.err);
    InsertAll(bulk, c.in, c.err);
    return 0;
  }
  if (!a.Has("--db-config"))
    throw TUsageError("write needs --folder PATH or --db-config FILE --type TYPEID");
  TSession s(c.host, a, c.err);
  s.ws.Connect();
  // A folder's file-name pattern (FnFormat) fails once, before the input is read.
  if (auto* folder = dynamic_cast<TOvLogFilesConnection*>(s.ws.Connection()))
    folder->CheckFileNameFormat();
  TBulkInsert bulk(*s.ws.Connection(), *s.ws.LogConnection(), batch, c.err);
  InsertAll(bulk, c.in, c.err);
  return 0;
}
