#include "logfiles/OvLogSmallestMessages.h"

#include <algorithm>
#include <limits>

void TOvSmallestMessages::Offer(TDbLogMessage& message, uint64_t position) {
  if (capacity_ == 0) return;
  TKey key{message.TimeStamp, position, 0};
  if (heap_.size() < capacity_) {
    key.slot = store_.size();
    store_.emplace_back(std::move(message));
    heap_.push_back(key);
    std::push_heap(heap_.begin(), heap_.end(), Earlier);
    return;
  }
  if (!Earlier(key, heap_.front())) return;
  // The latest kept message makes room: its slot takes the new one.
  std::pop_heap(heap_.begin(), heap_.end(), Earlier);
  key.slot = heap_.back().slot;
  store_[key.slot] = std::move(message);
  heap_.back() = key;
  std::push_heap(heap_.begin(), heap_.end(), Earlier);
}

TDateTime TOvSmallestMessages::Bound() const {
  if (heap_.size() < capacity_ || heap_.empty()) return std::numeric_limits<TDateTime>::infinity();
  return heap_.front().time;
}

void TOvSmallestMessages::Finish() {
  std::sort(heap_.begin(), heap_.end(),
            [](const TKey& a, const TKey& b) { return a.position < b.position; });
}
