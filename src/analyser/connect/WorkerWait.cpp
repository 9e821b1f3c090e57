#include "analyser/connect/WorkerWait.h"

TWorkerWait::TWorkerWait(ILogAnalyserWindow& window, TDbWorker::TMode mode)
    : window_(window), mode_(mode) {}

TWorkerWait::~TWorkerWait() {
  AbandonJob();
}

std::chrono::milliseconds TWorkerWait::ProgressInterval() const {
  return mode_ == TDbWorker::TMode::Inline ? std::chrono::milliseconds(0) : progressInterval_;
}

bool TWorkerWait::TakeNews(TWorkerJob& job, const TNewsHandler& onNews) {
  bool progress = false;
  for (TJobNews& news : job.TakeNews()) {
    if (news.Report) {
      news.Report->Show();
      continue;
    }
    progress = progress || news.Count >= 0;
    if (onNews) onNews(news);
  }
  return progress;
}

TWorkerJob::TNotify TWorkerWait::Notifier(const TNewsHandler& onNews) {
  if (mode_ == TDbWorker::TMode::Thread) return [&w = window_](TWorkerJob&) { w.Wake(); };
  // Inline the news is taken at once, and the window breathes as it did every hundredth record.
  return [this, onNews](TWorkerJob& job) {
    if (TakeNews(job, onNews)) window_.ProcessPendingEvents();
  };
}

bool TWorkerWait::Run(TDbWorker& worker, TDbWorker::TJobBody body, const TNewsHandler& onNews,
                      bool cancellable) {
  std::shared_ptr<TWorkerJob> job = worker.NewJob(Notifier(onNews));
  // Set first: inline, a cancel arrives while the job runs in Post.
  waitingFor_ = job;
  struct Forget {
    std::shared_ptr<TWorkerJob>& w;
    // A wait that ends by a failure of its own gives the job up too.
    ~Forget() {
      if (!w->Done()) w->Abandon();
      w = nullptr;
    }
  } forget{waitingFor_};
  worker.Post(job, std::move(body));
  for (;;) {
    TakeNews(*job, onNews);
    if (job->Done()) {
      TakeNews(*job, onNews);
      job->Rethrow();
      return true;
    }
    if (cancellable && cancelRequested_) {
      job->Abandon();
      return false;
    }
    window_.WaitForEvents();
  }
}

void TWorkerWait::RequestCancel() {
  cancelRequested_ = true;
  if (waitingFor_) waitingFor_->Cancel();
  // A wait for the worker looks at the request at once.
  window_.Wake();
}

void TWorkerWait::AbandonJob() {
  if (waitingFor_) waitingFor_->Abandon();
}
