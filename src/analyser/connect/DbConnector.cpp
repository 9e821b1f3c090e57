/*
 * Opens, probes and closes one database connection through a TDbWorker, with TWorkerWait doing
 * every wait so the window keeps processing events. Open builds the connection object on the
 * calling thread, then hands its ownership to a job that activates it and fetches its log
 * interface on the worker; only raw pointers come back, kept in connection_ and log_ while the
 * worker's session owns the objects. Close abandons the job waited for before it clears those
 * pointers and drops the worker. StillConnected asks the worker in a job of its own.
 */
#include "analyser/connect/DbConnector.h"

#include "core/KrnError.h"
#include "settings/KrnObjectSettings.h"

namespace {

// How long StillConnected lets a worker finish an abandoned job before the connection counts as
// closed.
constexpr std::chrono::milliseconds kAbandonedJobGrace(100);

}  // namespace

TDbConnector::TDbConnector(ILogAnalyserWindow& window, TWorkerWait& wait)
    : window_(window), wait_(wait) {}

TDbConnector::~TDbConnector() {
  Close();
}

void TDbConnector::Close() {
  // Abandoning first stops the job's later news and notifications before the pointers it produced
  // are cleared.
  wait_.AbandonJob();
  log_ = nullptr;
  connection_ = nullptr;
  // The connection and its interface belong to the worker's session, so they go with the worker:
  // on its thread in Thread mode, here in Inline mode.
  worker_.reset();
}

bool TDbConnector::StillConnected() {
  if (!worker_ || !connection_) return false;
  // A cancelled load ends at its next record; a worker still busy with it after a moment
  // (a server that stalled) is not waited for.
  if (worker_->StuckOnAbandonedJob(kAbandonedJobGrace)) return false;
  // Shared so the flag outlives this call if the job is abandoned and still runs afterwards.
  auto connected = std::make_shared<bool>(false);
  const bool answered = wait_.Run(
      *worker_,
      [connected](TDbWorker::TSession& s, TWorkerJob&) {
        *connected = s.Connection && s.Connection->IsConnected();
      },
      {}, true);
  // With cancellable set, Run returns false only when a cancel came first.
  if (!answered) throw EWaitCancelled(SConnectCancelled);
  return *connected;
}

void TDbConnector::Open(TSettingsObjectFactory& factory, ISettingsStorage& store) {
  Close();
  try {
    std::unique_ptr<TObjectSettingsObject> obj = factory.CreateObjectFromStorage(store);
    // obj is released only after the cast has returned, so if it throws obj still frees the object
    // and nothing is deleted twice.
    std::unique_ptr<TOvDbConnection> connection(CheckedCast<TOvDbConnection>(obj.get()));
    obj.release();
    worker_ = std::make_unique<TDbWorker>(wait_.Mode());
    const TObjectSettings* settings = connection->Settings();
    window_.SetStatusText("Connecting to " +
                          (settings ? settings->ConnectTarget() : std::string("the database")) +
                          "...");
    // What the job hands back; raw pointers, because ownership stays in the worker's session.
    struct TOpened {
      TOvDbConnection* Connection = nullptr;
      IV3DbLogConnection* Log = nullptr;
      bool PatientLink = false;
    };
    auto opened = std::make_shared<TOpened>();
    // Held by a shared_ptr because the body is a copyable std::function; if the job never runs,
    // the connection is freed when its body is.
    auto handed = std::make_shared<std::unique_ptr<TOvDbConnection>>(std::move(connection));
    const bool done = wait_.Run(
        *worker_,
        [opened, handed](TDbWorker::TSession& s, TWorkerJob&) {
          s.Connection = std::move(*handed);
          s.Connection->Activate(true);
          opened->PatientLink = s.Connection->UsesPatientLink();
          s.Log = s.Connection->GetInterface<IV3DbLogConnection>();
          // A throw here reaches Run through the job's Rethrow and then the catch below.
          if (!s.Log) RaiseError("Database does not implement IV3DbLogConnection");
          opened->Connection = s.Connection.get();
          opened->Log = s.Log.get();
        },
        {}, true);
    if (!done) throw EWaitCancelled(SConnectCancelled);
    // Set only once the job has completed, so a cancel or failure leaves them null.
    connection_ = opened->Connection;
    log_ = opened->Log;
    patientLinkMode_ = opened->PatientLink;
  } catch (...) {
    Close();
    throw;
  }
}
