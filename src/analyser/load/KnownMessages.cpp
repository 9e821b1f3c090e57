/*
 * Groups the known messages by exact time stamp, so Take compares a read message only with those
 * of its own stamp and removes the one it matches.
 */
#include "analyser/load/KnownMessages.h"

#include <algorithm>

TKnownMessages::TKnownMessages(const std::vector<const TDbLogMessage*>& messages) {
  for (const TDbLogMessage* m : messages) byTime_[m->TimeStamp].push_back(m);
}

bool TKnownMessages::Take(const TDbLogMessage& m) {
  auto it = byTime_.find(m.TimeStamp);
  if (it == byTime_.end()) return false;
  auto& same = it->second;
  auto match =
      std::find_if(same.begin(), same.end(), [&](const TDbLogMessage* k) { return *k == m; });
  if (match == same.end()) return false;
  same.erase(match);
  // Erasing empty groups lets Empty report true once every known message is taken.
  if (same.empty()) byTime_.erase(it);
  return true;
}
