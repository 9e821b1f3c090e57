/*
 * Runs database jobs either on one detached thread per worker or directly in the caller (Inline).
 * TWorkerJob is the mutex-guarded mailbox between a job and its waiter: the body pushes news and
 * then Finish, and each push calls notify_. The waiter drains the news with TakeNews and may
 * Abandon, after which pushes are dropped and notify_ is not called again. The thread holds its
 * own reference to a TShared block, so it can outlive its TDbWorker. A global count of running
 * threads lets WaitForAllThreads tell when every thread has ended.
 */
#include "analyser/connect/DbWorker.h"

#include <condition_variable>
#include <thread>

namespace {

// Worker threads still running, destroyed workers' included.
std::mutex gThreadsMutex;
// Notified each time a thread ends and gThreads drops.
std::condition_variable gThreadsEnded;
int gThreads = 0;

}  // namespace

// ---------------------------------------------------------------- TWorkerJob

bool TWorkerJob::Done() const {
  std::lock_guard lock(m_);
  return done_;
}

std::deque<TJobNews> TWorkerJob::TakeNews() {
  std::lock_guard lock(m_);
  // Hands over the whole deque and leaves it empty in one locked step.
  return std::exchange(news_, {});
}

void TWorkerJob::Rethrow() const {
  std::lock_guard lock(m_);
  if (error_) std::rethrow_exception(error_);
}

void TWorkerJob::Abandon() {
  // cancelled_ is atomic, so a running body sees the cancel without taking m_.
  cancelled_ = true;
  // Declared before the lock, so the dropped news and its records are destroyed after m_ is
  // released.
  std::deque<TJobNews> dropped;
  std::lock_guard lock(m_);
  abandoned_ = true;
  // Worker-thread notifications run under m_ too, so once Abandon returns no notify call is under
  // way and none follows.
  notify_ = nullptr;
  dropped.swap(news_);
}

bool TWorkerJob::Abandoned() const {
  std::lock_guard lock(m_);
  return abandoned_;
}

void TWorkerJob::Push(TJobNews news) {
  std::unique_lock lock(m_);
  if (abandoned_) return;  // the records go with news, on this thread
  news_.push_back(std::move(news));
  Notify(lock);
}

void TWorkerJob::Notify(std::unique_lock<std::mutex>& lock) {
  if (!notify_) return;
  if (!onPostingThread_) {
    // Under the lock, so that no call is still under way once Abandon has returned.
    notify_(*this);
    return;
  }
  // Inline the notifier takes news from this job, which locks m_ again, so the copied function is
  // called unlocked.
  TNotify notify = notify_;
  lock.unlock();
  notify(*this);
}

void TWorkerJob::Deliver(TMessageBatch records, int count) {
  TJobNews news;
  news.Records = std::move(records);
  news.Count = count;
  Push(std::move(news));
}

void TWorkerJob::DeliverStatus(std::string status) {
  TJobNews news;
  news.Status = std::move(status);
  Push(std::move(news));
}

void TWorkerJob::DeliverEnd(TMessageBatch records, const TWalkEnd& end) {
  TJobNews news;
  news.Records = std::move(records);
  news.End = end;
  Push(std::move(news));
}

void TWorkerJob::AddReport(TThreadReport report) {
  TJobNews news;
  news.Report = std::move(report);
  Push(std::move(news));
}

// done_ and error_ are set together under the lock, so a waiter that sees Done also sees the
// failure in Rethrow.
void TWorkerJob::Finish(std::exception_ptr error) {
  std::unique_lock lock(m_);
  error_ = std::move(error);
  done_ = true;
  Notify(lock);
}

// ---------------------------------------------------------------- TDbWorker

struct TDbWorker::TShared {
  std::mutex m;
  // Wakes the thread when a job is queued or stop is set.
  std::condition_variable cv;
  // Signalled after every job, for StuckOnAbandonedJob.
  std::condition_variable jobEnded;
  struct TQueued {
    TJobBody body;
    std::shared_ptr<TWorkerJob> job;
  };
  std::deque<TQueued> queue;
  // The job the thread runs now; null between jobs.
  std::shared_ptr<TWorkerJob> current;
  bool stop = false;
  TSession session;
};

TDbWorker::TDbWorker(TMode mode) : mode_(mode), shared_(std::make_shared<TShared>()) {
  // No thread: the session stays in shared_ and is used by the caller.
  if (mode_ == TMode::Inline) return;
  std::lock_guard lock(gThreadsMutex);
  // The thread gets its own copy of shared_. The count goes up while gThreadsMutex is held, and
  // the thread's decrement also needs that mutex, so the count cannot drop before it has risen.
  std::thread(Run, shared_).detach();
  ++gThreads;
}

TDbWorker::~TDbWorker() {
  if (mode_ == TMode::Inline) {
    // The interface is released before the connection it came from; Run keeps the same order.
    shared_->session.Log = nullptr;
    shared_->session.Connection.reset();
    return;
  }
  std::deque<TShared::TQueued> dropped;
  std::lock_guard lock(shared_->m);
  // The running job is not abandoned here; the thread sees stop at its next wait, after that job.
  shared_->stop = true;
  dropped.swap(shared_->queue);
  // Their waiters learn nothing more, and the bodies are destroyed after the lock is released.
  for (auto& q : dropped) q.job->Abandon();
  shared_->cv.notify_one();
}

std::shared_ptr<TWorkerJob> TDbWorker::NewJob(TWorkerJob::TNotify notify) const {
  // Inline jobs notify on the posting thread, which makes Notify unlock before calling.
  return std::make_shared<TWorkerJob>(std::move(notify), mode_ == TMode::Inline);
}

void TDbWorker::Post(std::shared_ptr<TWorkerJob> job, TJobBody body) {
  // The body's exception is caught and handed to Finish as on the thread, so Rethrow behaves the
  // same in both modes.
  if (mode_ == TMode::Inline) {
    std::exception_ptr error;
    try {
      body(shared_->session, *job);
    } catch (...) {
      error = std::current_exception();
    }
    job->Finish(error);
    return;
  }
  std::lock_guard lock(shared_->m);
  shared_->queue.push_back({std::move(body), std::move(job)});
  shared_->cv.notify_one();
}

bool TDbWorker::StuckOnAbandonedJob(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(shared_->m);
  // The wait returns false only when the timeout passes with the predicate still false, so this is
  // true only when an abandoned job is still current after timeout. The worker's mutex is taken
  // before the job's.
  return !shared_->jobEnded.wait_for(
      lock, timeout, [this] { return !shared_->current || !shared_->current->Abandoned(); });
}

void TDbWorker::Run(std::shared_ptr<TShared> shared) {
  for (;;) {
    TShared::TQueued next;
    {
      std::unique_lock lock(shared->m);
      // stop is tested first, so a stopped worker leaves the loop without taking another job.
      shared->cv.wait(lock, [&] { return shared->stop || !shared->queue.empty(); });
      if (shared->stop) break;
      next = std::move(shared->queue.front());
      shared->queue.pop_front();
      // Set under the same lock as the pop, so StuckOnAbandonedJob cannot miss a job that has left
      // the queue.
      shared->current = next.job;
    }
    // Reports of the job reach the waiting thread as news, in order with its records.
    TWorkerJob& job = *next.job;
    SetThreadReportSink([&job](TThreadReport r) { job.AddReport(std::move(r)); });
    std::exception_ptr error;
    try {
      // A job abandoned before it started is skipped but still finished, so Done turns true for
      // it.
      if (!job.Abandoned()) next.body(shared->session, job);
    } catch (...) {
      error = std::current_exception();
    }
    next.body = nullptr;  // what the job holds is freed here, on this thread
    // Finished before current is cleared, so a job seen as ended is already done.
    job.Finish(error);
    std::lock_guard lock(shared->m);
    shared->current = nullptr;
    // Wakes every StuckOnAbandonedJob waiting for this job to end.
    shared->jobEnded.notify_all();
  }
  // Nobody listens any more: the session goes quietly, on the thread that opened it.
  SetThreadReportSink([](TThreadReport) {});
  // Errors while tearing the session down are swallowed: no waiter is left to hear of them.
  try {
    shared->session.Log = nullptr;
    shared->session.Connection.reset();
  } catch (...) {
  }
  SetThreadReportSink({});
  // The thread's share of the state is released before the count drops, so a true
  // WaitForAllThreads finds nothing of it left.
  shared.reset();
  std::lock_guard lock(gThreadsMutex);
  --gThreads;
  gThreadsEnded.notify_all();
}

bool TDbWorker::WaitForAllThreads(std::chrono::milliseconds timeout) {
  std::unique_lock lock(gThreadsMutex);
  // True when the count reached zero within timeout.
  return gThreadsEnded.wait_for(lock, timeout, [] { return gThreads == 0; });
}
