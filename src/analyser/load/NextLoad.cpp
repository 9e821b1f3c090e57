#include "analyser/load/NextLoad.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSecondsPerDay = 86400.0;

// The whole second at or before t.
TDateTime SecondAtOrBefore(TDateTime t) {
  TDateTime s = std::floor(t * kSecondsPerDay) / kSecondsPerDay;
  // The division may round up past t.
  if (s > t) s = (std::floor(t * kSecondsPerDay) - 1) / kSecondsPerDay;
  return s;
}

// The whole second after t.
TDateTime SecondAfter(TDateTime t) {
  TDateTime s = (std::floor(t * kSecondsPerDay) + 1) / kSecondsPerDay;
  if (s <= t) s = (std::floor(t * kSecondsPerDay) + 2) / kSecondsPerDay;
  return s;
}

}  // namespace

bool CanLoadNext(const TLoadRequest& last, bool limitReached, const TMessageBatch& loaded) {
  return limitReached && !last.History && !loaded.empty();
}

TLoadRequest NextLoadRequest(const TLoadRequest& last, const TMessageBatch& loaded) {
  TLoadRequest next = last;
  const auto byTime = [](const auto& a, const auto& b) { return a->TimeStamp < b->TimeStamp; };
  const bool newest = last.End == TSelectEnd::Newest;
  // The new bound stays inside the last range.
  if (newest) {
    next.To = SecondAfter((*std::min_element(loaded.begin(), loaded.end(), byTime))->TimeStamp);
    if (last.To != 0) next.To = std::min(next.To, last.To);
  } else {
    next.From =
        SecondAtOrBefore((*std::max_element(loaded.begin(), loaded.end(), byTime))->TimeStamp);
    next.From = std::max(next.From, last.From);
  }
  // Known: what this load and the ones before it showed of the new range (a second of many
  // messages may span several loads).
  auto known = std::make_shared<std::vector<std::unique_ptr<TDbLogMessage>>>();
  const auto keep = [&](const TMessageBatch& shown) {
    for (const auto& m : shown) {
      if (newest ? m->TimeStamp >= next.To : m->TimeStamp < next.From) continue;
      known->push_back(std::make_unique<TDbLogMessage>());
      known->back()->Assign(*m);
    }
  };
  keep(loaded);
  if (last.Known) keep(*last.Known);
  next.Known = std::move(known);
  return next;
}
