#include "analyser/load/MessageWalk.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int kProgressStep = 100;

// Progress at every hundredth record, when interval has passed since the last report.
class TProgressPace {
 public:
  explicit TProgressPace(std::chrono::milliseconds interval)
      : interval_(interval), last_(std::chrono::steady_clock::now()) {}
  bool Due(int count) {
    if (count % kProgressStep != 0) return false;
    if (interval_.count() == 0) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < interval_) return false;
    last_ = now;
    return true;
  }

 private:
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point last_;
};

// Whether a record of time t, read after the one of time first, goes before it at the limit.
bool CutBefore(TSelectEnd end, TDateTime t, TDateTime first) {
  return end == TSelectEnd::Newest ? t < first : t >= first;
}

// The record that the one read beyond the limit competes with: the one the limit would leave
// out so far.
struct TCutCandidate {
  explicit TCutCandidate(TSelectEnd end)
      : TimeStamp((end == TSelectEnd::Newest ? 1 : -1) *
                  std::numeric_limits<TDateTime>::infinity()) {}
  TDateTime TimeStamp;
  int KeptIndex = -1;  // -1: it was not kept
};

}  // namespace

bool SaysSomething(const TDbLogMessage& m) {
  return m.FunctionID != 0 || !m.Text.empty() || !m.ErrorText.empty();
}

size_t CutIndex(const std::vector<TDateTime>& times, TSelectEnd end) {
  size_t cut = 0;
  for (size_t i = 1; i < times.size(); ++i)
    if (CutBefore(end, times[i], times[cut])) cut = i;
  return cut;
}

void WalkMessages(IV3DbDataSet* rs, const TWalkLimit& limit, std::chrono::milliseconds interval,
                  TWorkerJob& job) {
  const int maxCount = limit.MaxCount;
  TProgressPace pace(interval);
  TMessageBatch batch;
  TWalkEnd end;
  TCutCandidate cut(limit.End);
  int count = 0, kept = 0;
  try {
    while (rs && !rs->Eof() && count <= maxCount) {
      auto m = std::make_unique<TDbLogMessage>();
      rs->ReadInto(m.get());
      if (limit.Known && limit.Known->Take(*m)) {
        rs->Next();
        continue;
      }
      bool keep = SaysSomething(*m);
      const bool before = CutBefore(limit.End, m->TimeStamp, cut.TimeStamp);
      if (count == maxCount) {
        // Beyond the limit: it stays out when it goes first, else the candidate goes.
        end.LimitReached = true;
        if (before)
          keep = false;
        else
          end.DropKeptIndex = cut.KeptIndex;
      } else if (before) {
        cut.TimeStamp = m->TimeStamp;
        cut.KeptIndex = keep ? kept : -1;
      }
      if (keep) {
        batch.push_back(std::move(m));
        ++kept;
      }
      rs->Next();
      ++count;
      if (count <= maxCount && pace.Due(count)) job.Deliver(std::exchange(batch, {}), count);
      if (job.Cancelled()) {
        end.Cancelled = !rs->Eof();
        break;
      }
    }
  } catch (...) {
    job.Deliver(std::move(batch), std::min(count, maxCount));
    throw;
  }
  end.Count = std::min(count, maxCount);
  if (auto incomplete = Supports<IV3DbIncompleteDataSet>(rs))
    end.Skipped = incomplete->SkippedParts();
  if (auto notes = Supports<IV3DbResultNotes>(rs)) end.Notes = notes->ResultNotes();
  job.DeliverEnd(std::move(batch), end);
}

void WriteMessages(IV3DbLogConnection& log, const std::vector<const TDbLogMessage*>& messages,
                   std::chrono::milliseconds interval, TWorkerJob& job) {
  TProgressPace pace(interval);
  for (size_t i = 0; i < messages.size(); ++i) {
    if (i == 0 || pace.Due(static_cast<int>(i))) job.Deliver({}, static_cast<int>(i));
    log.InsertMessage(*messages[i]);
  }
}
