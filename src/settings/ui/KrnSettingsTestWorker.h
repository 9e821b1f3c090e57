#pragma once
// Runs a test of entered settings (a connect, say) on a thread of its own, so that a server
// that never answers holds up that thread only and the dialog stays usable. The outcome comes
// back on the receiver's thread. A test given up (a new one started, the dialog closed, the
// worker destroyed) runs on until its own bounded time-out ends it; its outcome and reports
// then reach nobody.

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/KrnApp.h"
#include "settings/KrnObjectSettings.h"

class TSettingsTestWorker {
 public:
  // Opens the object and returns the text of an information box, or nothing to show.
  using TTest = std::function<std::string(TObjectSettingsObject&)>;
  struct TOutcome {
    std::string Text;
    bool Failed = false;
    // What the test reported while it ran, in order (warnings of a version check, say).
    std::vector<TThreadReport> Reports;
  };
  using TDone = std::function<void(const TOutcome&)>;

  // receiver is the object on whose thread done runs; it must outlive the worker.
  explicit TSettingsTestWorker(QObject* receiver);
  ~TSettingsTestWorker();
  TSettingsTestWorker(const TSettingsTestWorker&) = delete;
  TSettingsTestWorker& operator=(const TSettingsTestWorker&) = delete;

  // Gives up a running test and runs test on object on a new thread; the object is destroyed
  // there. done is called once with the outcome, unless the test is given up first.
  void Start(std::unique_ptr<TObjectSettingsObject> object, TTest test, TDone done);
  bool Running() const;
  // Gives up the running test, if any, at once.
  void Abandon();

  // Waits until every test thread, those of given-up tests included, has ended; false when
  // some still run after timeout. Programs call it before they end.
  static bool WaitForAllThreads(std::chrono::milliseconds timeout);

 private:
  struct TRun;
  static void Run(std::shared_ptr<TRun> run, std::unique_ptr<TObjectSettingsObject> object);
  void Finished(const std::shared_ptr<TRun>& run, const TOutcome& outcome);

  QObject* receiver_;
  std::shared_ptr<TRun> current_;
};
