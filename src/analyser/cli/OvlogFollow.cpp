// ovlog query --follow.

#include <unistd.h>

#include <ostream>

#include "analyser/cli/OvlogCommands.h"
#include "analyser/cli/OvlogOutput.h"
#include "analyser/cli/OvlogSession.h"
#include "analyser/cli/OvlogSignals.h"
#include "analyser/list/LogMessageSort.h"
#include "analyser/load/LogAnalyserFollow.h"
#include "core/KrnError.h"

namespace {

// How often the folder is looked at, and in what steps a signal is waited for meanwhile.
constexpr useconds_t kPollMicroseconds = 500000;
constexpr useconds_t kSignalStepMicroseconds = 50000;

void WaitForNextPoll() {
  for (useconds_t waited = 0; waited < kPollMicroseconds && !OvlogSignal();
       waited += kSignalStepMicroseconds)
    usleep(kSignalStepMicroseconds);
}

}  // namespace

void FollowRows(TSession& s, TLogAnalyserFollow& follow, TRowWriter& writer, std::ostream& err) {
  const TLogMessageList& list = s.ws.List();
  std::string lastWarning;
  for (;;) {
    WaitForNextPoll();
    ThrowIfCancelled();
    std::vector<TDbLogMessage*> rows;
    std::string problems;
    try {
      rows = follow.Poll();
      problems = follow.Problems();
    } catch (const EKrnError& e) {
      problems = e.what();
    }
    // A file that cannot be read now (held by another program, not ours to read): said once,
    // and followed on.
    if (!problems.empty() && problems != lastWarning) err << "warning: " << problems << std::endl;
    lastWarning = problems;
    if (rows.empty()) continue;
    // Each batch in the order of the rows printed before it.
    if (list.SortColumn() != TLogMessageList::NoColumn)
      SortLogMessages(rows, list.ColumnTag(list.SortColumn()), list.PatientLinkMode(),
                      list.SortDirection() == TSortDirection::sdDescending);
    for (const TDbLogMessage* m : rows) writer.Write(*m);
    writer.Finish();
  }
}
