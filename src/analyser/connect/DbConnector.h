#pragma once
// The connection of the selected database, opened on a worker of its own: made from the
// kind's factory and a settings store on the window's thread (that only reads settings),
// activated and asked for its log interface on the worker. While it opens, the window keeps
// processing events and a cancel abandons it.

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

#include "analyser/connect/DbWorker.h"
#include "analyser/connect/WorkerWait.h"
#include "logmodel/OvDbConnection.h"
#include "logmodel/V3DbLogConnection.h"
#include "settings/KrnSettingsStorageIntf.h"

class TSettingsObjectFactory;

// The user cancelled while the workspace waited for the database; what() says what stopped.
class EWaitCancelled : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* SConnectCancelled = "Connect cancelled";

class TDbConnector {
 public:
  TDbConnector(ILogAnalyserWindow& window, TWorkerWait& wait);
  ~TDbConnector();
  TDbConnector(const TDbConnector&) = delete;
  TDbConnector& operator=(const TDbConnector&) = delete;

  // Whether the open connection still answers (its worker asks it). A worker still busy with
  // an abandoned job after a moment (a server that stalled) counts as closed. Fails with
  // EWaitCancelled when the user cancels the question.
  bool StillConnected();
  // Makes a connection of the factory's kind from store and opens it, "Connecting to" its
  // target meanwhile. Fails with EWaitCancelled on a cancel; on any failure nothing stays open.
  void Open(TSettingsObjectFactory& factory, ISettingsStorage& store);
  void Close();

  // The open connection; it lives on the worker's thread, so with a worker of its own thread
  // only that thread may use it (Inline: the caller's).
  TOvDbConnection* Connection() const { return connection_; }
  IV3DbLogConnection* Log() const { return log_; }
  TDbWorker* Worker() const { return worker_.get(); }
  bool PatientLinkMode() const { return patientLinkMode_; }
  // Waits up to timeout for the worker to end a job that a cancel abandoned; false when it is
  // still busy with one.
  bool WorkerSettled(std::chrono::milliseconds timeout) const {
    return !worker_ || !worker_->StuckOnAbandonedJob(timeout);
  }

 private:
  ILogAnalyserWindow& window_;
  TWorkerWait& wait_;
  std::unique_ptr<TDbWorker> worker_;
  TOvDbConnection* connection_ = nullptr;
  IV3DbLogConnection* log_ = nullptr;
  bool patientLinkMode_ = false;
};
