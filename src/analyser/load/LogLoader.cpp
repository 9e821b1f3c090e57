/*
 * Runs a load's select and record walk as one job on the database worker, while the calling side
 * takes the job's news: it appends each batch of records, shows status and the count, and keeps
 * the walk's end. Once the job finishes, the end's count, cut record and skipped parts fill the
 * outcome. Dispose hands the old records to a worker of its own, and LoadNotes turns an outcome
 * into the texts shown to users.
 */
#include "analyser/load/LogLoader.h"

#include "analyser/load/MessageWalk.h"
#include "core/KrnFormat.h"

namespace {

// The select, telling the waiting thread where it is while it works before its first row.
TIntf<IV3DbDataSet> SelectWithProgress(IV3DbLogConnection& log, const TDbSelectFilters* filters,
                                       int32_t count, TSelectEnd end, TWorkerJob& job) {
  // A connection without select progress simply selects. Otherwise the status callback is set for
  // this select only.
  auto progress = Supports<IV3DbSelectProgress>(&log);
  if (!progress) return log.SelectMessages(filters, count, end);
  progress->SetSelectProgress([&job](const std::string& status) { job.DeliverStatus(status); });
  // The destructor clears the callback even when SelectMessages raises, so the connection keeps no
  // lambda holding a reference to a finished job.
  struct TReset {
    IV3DbSelectProgress* p;
    ~TReset() { p->SetSelectProgress(nullptr); }
  } reset{progress.get()};
  return log.SelectMessages(filters, count, end);
}

}  // namespace

TLogLoader::TLogLoader(ILogAnalyserWindow& window, TWorkerWait& wait)
    : window_(window), wait_(wait) {}

TLogLoader::~TLogLoader() = default;

void TLogLoader::Read(TDbWorker& worker, const TLoadRequest& request, TMessageBatch& into,
                      TLoadOutcome& outcome) {
  auto filters = std::make_shared<TDbSelectFilters>();
  AddRequestFilters(request, *filters);
  const int32_t ask = RequestedCount(request);
  // The known messages travel with the job: the walk takes them out on the worker.
  std::shared_ptr<TKnownMessages> known;
  if (request.Known && !request.Known->empty()) {
    // The raw pointers come from request.Known. keepAlive below holds that vector inside the job,
    // so they stay valid while the worker walks.
    std::vector<const TDbLogMessage*> shown;
    for (const auto& m : *request.Known) shown.push_back(m.get());
    known = std::make_shared<TKnownMessages>(shown);
  }
  const TWalkLimit limit{KeptCount(request), request.End, known.get()};
  const auto keepAlive = request.Known;
  const auto interval = wait_.ProgressInterval();
  std::optional<TWalkEnd> end;
  // Until the walk says it reached its end.
  outcome.Cancelled = true;
  wait_.Run(
      worker,
      [filters, ask, limit, known, keepAlive, interval](TDbWorker::TSession& s, TWorkerJob& job) {
        TIntf<IV3DbDataSet> rs = SelectWithProgress(*s.Log, filters.get(), ask, limit.End, job);
        WalkMessages(rs.get(), limit, interval, job);
      },
      [&](TJobNews& news) {
        if (!news.Status.empty()) window_.SetStatusText(news.Status);
        into.insert(into.end(), std::make_move_iterator(news.Records.begin()),
                    std::make_move_iterator(news.Records.end()));
        if (news.End) end = news.End;
        // Negative counts and news after the end carry no count to show; the end's own count is
        // taken after Run returns.
        if (news.Count < 0 || end) return;
        outcome.Count = news.Count;
        window_.SetStatusText(Format("Loaded %d items", {news.Count}));
      },
      true);
  if (end) {
    outcome.Count = end->Count;
    // The walk reads one record past the limit, and the record the limit leaves out may already
    // sit in into. For example, with a limit of 3 and kept indices 0 to 3, DropKeptIndex 1 erases
    // the second record. A value of -1 erases nothing.
    const int drop = end->DropKeptIndex;
    if (drop >= 0 && drop < static_cast<int>(into.size())) into.erase(into.begin() + drop);
    outcome.LimitReached = end->LimitReached;
    outcome.Cancelled = end->Cancelled;
    outcome.Skipped = end->Skipped;
    outcome.Notes = end->Notes;
  }
}

void TLogLoader::Dispose(TMessageBatch& messages) {
  // Only in thread mode are the records moved into a shared batch, which the disposer's job clears
  // off this thread; in other modes they are freed here.
  if (wait_.Mode() == TDbWorker::TMode::Thread && !messages.empty()) {
    if (!disposer_) disposer_ = std::make_unique<TDbWorker>(wait_.Mode());
    auto old = std::make_shared<TMessageBatch>(std::move(messages));
    disposer_->Post(disposer_->NewJob(),
                    [old](TDbWorker::TSession&, TWorkerJob&) { old->clear(); });
  }
  // Empties messages in both cases, including the moved-from batch.
  messages.clear();
}

std::string LimitNote(TSelectEnd end, int maxCount) {
  return Format(end == TSelectEnd::Newest ? SLimitReachedNewest : SLimitReached, {maxCount});
}

std::vector<std::string> LoadNotes(const TLoadRequest& request, const TLoadOutcome& outcome,
                                   bool cancelRequested, bool failed) {
  std::vector<std::string> notes;
  if (cancelRequested && outcome.Cancelled) notes.push_back(SLoadCancelled);
  if (outcome.LimitReached) notes.push_back(LimitNote(request.End, KeptCount(request)));
  if (!request.History && request.From != 0 && request.To != 0 && request.From >= request.To)
    notes.push_back(SFromNotBeforeTo);
  if (failed) notes.push_back(SLoadFailed);
  // One skipped part gives the single-file note, three give "Incomplete: 3 files ..."; each reason
  // then follows on its own "Not read:" line.
  if (const int n = static_cast<int>(outcome.Skipped.size()); n > 0) {
    notes.push_back(n == 1 ? std::string(SIncompleteOne) : Format(SIncompleteMany, {n}));
    for (const std::string& reason : outcome.Skipped) notes.push_back(Format(SNotRead, {reason}));
  }
  notes.insert(notes.end(), outcome.Notes.begin(), outcome.Notes.end());
  return notes;
}
