#pragma once
// One table for every kind: the messages to store and what a select of each end and maximum
// count gives. Three messages share the time at the newest end's cut; they are stored in the
// order t1, t2, t3 (so the databases give them rising LogIDs and a log file these lines in this
// order): the newest end keeps the later of them, the earliest end never cuts among them.

#include <string>
#include <utility>
#include <vector>

#include "core/KrnDateUtils.h"
#include "logmodel/DbLogMessage.h"
#include "logmodel/V3DbLogConnection.h"

struct TSelectEndCase {
  const char* what;
  TSelectEnd end;
  int max;
  // Ascending time, equal times in the order stored.
  std::vector<std::string> texts;
};

// The messages in the order to store them, each text with its time.
inline std::vector<std::pair<std::string, TDateTime>> SelectEndMessages() {
  const TDateTime day = EncodeDate(2024, 3, 1);
  const auto at = [&](int minute) { return day + EncodeTime(10, minute, 0, 0); };
  return {{"c", at(3)},  {"a", at(1)}, {"t1", at(4)}, {"e", at(6)},
          {"t2", at(4)}, {"d", at(5)}, {"t3", at(4)}, {"b", at(2)}};
}

inline const std::vector<TSelectEndCase>& SelectEndCases() {
  constexpr TSelectEnd kEarliest = TSelectEnd::Earliest, kNewest = TSelectEnd::Newest;
  static const std::vector<TSelectEndCase> cases = {
      {"earliest 3", kEarliest, 3, {"a", "b", "c"}},
      {"earliest, all", kEarliest, 100, {"a", "b", "c", "t1", "t2", "t3", "d", "e"}},
      {"newest 2", kNewest, 2, {"d", "e"}},
      {"newest 3: one of three equal times, the last stored", kNewest, 3, {"t3", "d", "e"}},
      {"newest 4: two of them", kNewest, 4, {"t2", "t3", "d", "e"}},
      {"newest 5: all three", kNewest, 5, {"t1", "t2", "t3", "d", "e"}},
      {"newest, all", kNewest, 100, {"a", "b", "c", "t1", "t2", "t3", "d", "e"}},
      {"newest 0", kNewest, 0, {}},
  };
  return cases;
}
