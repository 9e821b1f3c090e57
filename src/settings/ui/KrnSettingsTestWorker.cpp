#include "settings/ui/KrnSettingsTestWorker.h"

#include <QMetaObject>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace {

constexpr const char* SUnknownTestFailure = "The test failed for a reason it did not name";

// Test threads still running, those of given-up tests included.
std::mutex gThreadsMutex;
std::condition_variable gThreadsEnded;
int gThreads = 0;

}  // namespace

// One test, shared by its thread and the worker that started it.
struct TSettingsTestWorker::TRun {
  TTest test;
  // Touched only on the receiver's thread.
  TDone done;
  std::mutex m;
  // The worker gave the test up; then the thread posts nothing, and what it posted before is
  // dropped on arrival.
  bool abandoned = false;
  QObject* receiver = nullptr;
  // Lives while the test is not given up: its destructor gives it up.
  TSettingsTestWorker* worker = nullptr;
};

TSettingsTestWorker::TSettingsTestWorker(QObject* receiver) : receiver_(receiver) {}

TSettingsTestWorker::~TSettingsTestWorker() {
  Abandon();
}

bool TSettingsTestWorker::Running() const {
  return current_ != nullptr;
}

void TSettingsTestWorker::Abandon() {
  if (!current_) return;
  {
    std::lock_guard lock(current_->m);
    current_->abandoned = true;
  }
  current_->done = nullptr;
  current_ = nullptr;
}

void TSettingsTestWorker::Start(std::unique_ptr<TObjectSettingsObject> object, TTest test,
                                TDone done) {
  Abandon();
  auto run = std::make_shared<TRun>();
  run->test = std::move(test);
  run->done = std::move(done);
  run->receiver = receiver_;
  run->worker = this;
  std::lock_guard lock(gThreadsMutex);
  // A thread that cannot be made raises here, and no test is under way.
  std::thread(Run, run, std::move(object)).detach();
  ++gThreads;
  current_ = run;
}

void TSettingsTestWorker::Run(std::shared_ptr<TRun> run,
                              std::unique_ptr<TObjectSettingsObject> object) {
  TOutcome outcome;
  SetThreadReportSink([&outcome](TThreadReport r) { outcome.Reports.push_back(std::move(r)); });
  try {
    outcome.Text = run->test(*object);
  } catch (const std::exception& e) {
    outcome.Text = e.what();
    outcome.Failed = true;
  } catch (...) {
    outcome.Text = SUnknownTestFailure;
    outcome.Failed = true;
  }
  // Closed on the thread that opened it, its reports still kept.
  object.reset();
  SetThreadReportSink({});
  {
    std::lock_guard lock(run->m);
    // Under the lock: the receiver lives until the worker gave the test up, and posted events
    // of a destroyed receiver are dropped by Qt.
    if (!run->abandoned) {
      QObject* receiver = run->receiver;
      QMetaObject::invokeMethod(
          receiver,
          [run, outcome = std::move(outcome)] {
            {
              std::lock_guard again(run->m);
              if (run->abandoned) return;
            }
            run->worker->Finished(run, outcome);
          },
          Qt::QueuedConnection);
    }
  }
  run.reset();
  std::lock_guard lock(gThreadsMutex);
  --gThreads;
  gThreadsEnded.notify_all();
}

void TSettingsTestWorker::Finished(const std::shared_ptr<TRun>& run, const TOutcome& outcome) {
  TDone done = std::move(run->done);
  current_ = nullptr;
  if (done) done(outcome);
}

bool TSettingsTestWorker::WaitForAllThreads(std::chrono::milliseconds timeout) {
  std::unique_lock lock(gThreadsMutex);
  return gThreadsEnded.wait_for(lock, timeout, [] { return gThreads == 0; });
}
