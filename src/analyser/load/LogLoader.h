#pragma once
// Reading the messages of a request on the connection's worker: the select and the walk run
// there; the records arrive here in batches, with the count read so far shown as "Loaded %d
// items". A cancel stops the walk at its next record. The records of the previous load are
// freed on a thread of their own while the next one reads.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analyser/connect/DbWorker.h"
#include "analyser/connect/WorkerWait.h"
#include "analyser/load/LoadRequest.h"

// Texts of the load's notes.
inline constexpr const char* SLimitReached = "Limit of %d reached: later messages were not loaded";
inline constexpr const char* SLimitReachedNewest =
    "Limit of %d reached: earlier messages were not loaded";
inline constexpr const char* SLoadCancelled = "Load cancelled: the messages read before are shown";
inline constexpr const char* SLoadFailed = "Load failed: the messages read before are shown";
inline constexpr const char* SIncompleteOne =
    "Incomplete: 1 file could not be read, its messages are missing";
inline constexpr const char* SIncompleteMany =
    "Incomplete: %d files could not be read, their messages are missing";
inline constexpr const char* SNotRead = "Not read: %s";
inline constexpr const char* SFromNotBeforeTo = "From is not before To: no message can match";

// How a load ended.
struct TLoadOutcome {
  int Count = 0;              // records read (up to the maximum count)
  bool LimitReached = false;  // more messages matched than the maximum count
  bool Cancelled = false;     // it did not reach the end (a cancel, a failure)
  // The parts of the source that could not be read, each with its reason.
  std::vector<std::string> Skipped;
  // What the source told beside its rows (a log folder without log files).
  std::vector<std::string> Notes;
};

class TLogLoader {
 public:
  TLogLoader(ILogAnalyserWindow& window, TWorkerWait& wait);
  ~TLogLoader();
  TLogLoader(const TLogLoader&) = delete;
  TLogLoader& operator=(const TLogLoader&) = delete;

  // Selects and walks on worker, appending the kept records to into. A failure raises after
  // into has what was read before it; outcome then holds what was known.
  void Read(TDbWorker& worker, const TLoadRequest& request, TMessageBatch& into,
            TLoadOutcome& outcome);
  // Empties messages; with a worker thread of its own, the records are freed there.
  void Dispose(TMessageBatch& messages);

 private:
  ILogAnalyserWindow& window_;
  TWorkerWait& wait_;
  std::unique_ptr<TDbWorker> disposer_;
};

// The note of a load that its limit cut, naming the end that was cut off.
std::string LimitNote(TSelectEnd end, int maxCount);
// The notes of a load that ended so: a cancel (cancelRequested and the walk did not reach the
// end), the limit, a range that cannot match, a failure, the parts not read, the source's own.
std::vector<std::string> LoadNotes(const TLoadRequest& request, const TLoadOutcome& outcome,
                                   bool cancelRequested, bool failed);
