#pragma once
// Messages that were read before and may come again: each read message equal to a known one
// takes that one out, so that equal messages count as often as they were written.

#include <unordered_map>
#include <vector>

#include "logmodel/DbLogMessage.h"

class TKnownMessages {
 public:
  // The messages must outlive this.
  explicit TKnownMessages(const std::vector<const TDbLogMessage*>& messages);
  // True when m equals a known message not taken yet, which it then takes.
  bool Take(const TDbLogMessage& m);
  bool Empty() const { return byTime_.empty(); }

 private:
  std::unordered_map<double, std::vector<const TDbLogMessage*>> byTime_;
};
