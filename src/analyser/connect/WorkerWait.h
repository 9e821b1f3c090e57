#pragma once
// How the window's thread waits for a database worker: it takes the job's news (batches of
// records, counts, reports) as they come, lets the window wait for its events meanwhile, and
// gives the job up at once when the user cancels.

#include <chrono>
#include <functional>
#include <memory>

#include "analyser/LogAnalyserWindow.h"
#include "analyser/connect/DbWorker.h"

class TWorkerWait {
 public:
  // Records with the count read so far (Count < 0: none), or the end of a walk. Reports are
  // shown by the wait itself.
  using TNewsHandler = std::function<void(TJobNews& news)>;

  TWorkerWait(ILogAnalyserWindow& window, TDbWorker::TMode mode);
  ~TWorkerWait();
  TWorkerWait(const TWorkerWait&) = delete;
  TWorkerWait& operator=(const TWorkerWait&) = delete;

  TDbWorker::TMode Mode() const { return mode_; }

  // Runs body on worker and waits for it, handing its news to onNews; false when a cancel came
  // first (cancellable only), which abandons the job. A failure of the job is raised here.
  bool Run(TDbWorker& worker, TDbWorker::TJobBody body, const TNewsHandler& onNews,
           bool cancellable);
  // Stops a walk at its next record; a wait ends at once.
  void RequestCancel();
  bool CancelRequested() const { return cancelRequested_; }
  void ClearCancel() { cancelRequested_ = false; }
  // Gives up the job waited for now, if any: its later news reaches nobody.
  void AbandonJob();

  // The least time between the count reports of a walk on a worker thread, which come at
  // hundredth records (25 ms for the window); 0: at every hundredth record. Inline always 0:
  // progress is where the command line's signals get through.
  std::chrono::milliseconds ProgressInterval() const;
  void SetProgressInterval(std::chrono::milliseconds interval) { progressInterval_ = interval; }

 private:
  // True when some news was progress.
  bool TakeNews(TWorkerJob& job, const TNewsHandler& onNews);
  TWorkerJob::TNotify Notifier(const TNewsHandler& onNews);

  ILogAnalyserWindow& window_;
  TDbWorker::TMode mode_;
  std::chrono::milliseconds progressInterval_{25};
  bool cancelRequested_ = false;
  // The job waited for now; a cancel reaches it.
  std::shared_ptr<TWorkerJob> waitingFor_;
};
