#pragma once
// The thread a database connection lives on. The workspace hands TDbWorker its jobs (activate
// the connection, select and read, free what a load no longer needs); they run one after
// another on the worker's thread, so a connection is only ever used by the thread that opened
// it (Qt SQL requires that), and a client library that blocks holds up that thread only. The
// thread that posted a job waits for its news (records, progress, reports, the end) while its
// window keeps processing events, and may give up on it at any time.
//
// Inline mode runs every job at once on the posting thread: the command line works that way.

#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/KrnApp.h"
#include "logmodel/DbLogMessage.h"
#include "logmodel/OvDbConnection.h"
#include "logmodel/V3DbLogConnection.h"

using TMessageBatch = std::vector<std::unique_ptr<TDbLogMessage>>;

// How a walk over a result set ended.
struct TWalkEnd {
  // Records read, kept or not, the one read beyond the limit left out.
  int Count = 0;
  // More messages matched than the limit let through.
  bool LimitReached = false;
  // The kept record (by its position among the kept ones) that the one read beyond the limit
  // pushed out; -1 for none.
  int DropKeptIndex = -1;
  // The job was cancelled before the result set ended.
  bool Cancelled = false;
  // The parts of the source that the result set left out, each as the reason, which names it.
  std::vector<std::string> Skipped;
  // What the result set told of its source beside its rows.
  std::vector<std::string> Notes;
};

// What a job tells the thread that waits for it, in the order it happened.
struct TJobNews {
  TMessageBatch Records;
  // Progress: records read (or written) so far; -1 when the news is not a count.
  int Count = -1;
  std::optional<TThreadReport> Report;
  std::optional<TWalkEnd> End;
  // Where the job is before it has records to count ("Indexing log files..."); empty for none.
  std::string Status;
};

// One job's state, shared by the worker that runs it and the thread that waits for it.
class TWorkerJob {
 public:
  using TNotify = std::function<void(TWorkerJob&)>;
  // notify is called whenever news arrives or the job ends: on the worker's thread, or on the
  // posting thread for a job that runs there (inline).
  TWorkerJob(TNotify notify, bool onPostingThread)
      : notify_(std::move(notify)), onPostingThread_(onPostingThread) {}

  // ---- the waiting thread
  bool Done() const;
  // The news since the last call, oldest first.
  std::deque<TJobNews> TakeNews();
  // Passes the job's failure on; nothing when it succeeded.
  void Rethrow() const;
  // Asks the job to stop at its next record.
  void Cancel() { cancelled_ = true; }
  // Gives up waiting: the job is cancelled, its later news dropped, nobody is notified again.
  void Abandon();
  bool Abandoned() const;

  // ---- the job itself
  bool Cancelled() const { return cancelled_; }
  void Deliver(TMessageBatch records, int count);
  void DeliverStatus(std::string status);
  void DeliverEnd(TMessageBatch records, const TWalkEnd& end);
  void AddReport(TThreadReport report);
  void Finish(std::exception_ptr error);

 private:
  void Push(TJobNews news);
  void Notify(std::unique_lock<std::mutex>& lock);

  mutable std::mutex m_;
  TNotify notify_;
  const bool onPostingThread_;
  std::deque<TJobNews> news_;
  std::exception_ptr error_;
  bool done_ = false;
  bool abandoned_ = false;
  std::atomic<bool> cancelled_{false};
};

class TDbWorker {
 public:
  enum class TMode { Thread, Inline };

  // What the jobs work on; touched only on the worker's thread.
  struct TSession {
    std::unique_ptr<TOvDbConnection> Connection;
    TIntf<IV3DbLogConnection> Log;
  };
  using TJobBody = std::function<void(TSession&, TWorkerJob&)>;

  explicit TDbWorker(TMode mode);
  // Never waits. The thread ends on its own once its running job is over (a connect blocked in
  // a client library ends within the kind's timeout): queued jobs are dropped, the session is
  // destroyed on the thread, and nothing it does reaches the caller any more.
  ~TDbWorker();
  TDbWorker(const TDbWorker&) = delete;
  TDbWorker& operator=(const TDbWorker&) = delete;

  // A job whose news is announced through notify, for Post.
  std::shared_ptr<TWorkerJob> NewJob(TWorkerJob::TNotify notify = {}) const;
  // Queues body to run as job. Inline: runs it before returning (notify is called on the
  // calling thread then).
  void Post(std::shared_ptr<TWorkerJob> job, TJobBody body);
  // Still running a job that its waiter abandoned (a server that stalls, say) after waiting up
  // to timeout for it to end.
  bool StuckOnAbandonedJob(std::chrono::milliseconds timeout) const;

  // Waits until the threads of every worker, destroyed ones included, have ended; false when
  // some still run after timeout. Programs call it before they end, tests after each case.
  static bool WaitForAllThreads(std::chrono::milliseconds timeout);

 private:
  struct TShared;
  static void Run(std::shared_ptr<TShared> shared);

  TMode mode_;
  std::shared_ptr<TShared> shared_;
};
