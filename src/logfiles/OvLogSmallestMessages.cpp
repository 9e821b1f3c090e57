/*
 * Keeps the chosen messages in a heap of keys over a store of at most capacity slots. In a full
 * heap, the top is the kept message to drop next, and a better offer takes over its slot.
 */
#include "logfiles/OvLogSmallestMessages.h"

#include <algorithm>
#include <limits>

void TOvSmallestMessages::Offer(TDbLogMessage& message, uint64_t position) {
  if (capacity_ == 0) return;
  TKey key{message.TimeStamp, position, 0};
  const auto before = [this](const TKey& a, const TKey& b) { return Before(a, b); };
  if (heap_.size() < capacity_) {
    key.slot = store_.size();
    store_.emplace_back(std::move(message));
    heap_.push_back(key);
    std::push_heap(heap_.begin(), heap_.end(), before);
    return;
  }
  // Capacity 2, earliest end, times 5, 3, 4: the top is 5, and 4 goes before it, so 3 and 4 are
  // kept.
  if (!Before(key, heap_.front())) return;
  // The kept message that goes first makes room: its slot takes the new one.
  std::pop_heap(heap_.begin(), heap_.end(), before);
  key.slot = heap_.back().slot;
  store_[key.slot] = std::move(message);
  heap_.back() = key;
  std::push_heap(heap_.begin(), heap_.end(), before);
}

TDateTime TOvSmallestMessages::Bound() const {
  const TDateTime open = std::numeric_limits<TDateTime>::infinity();
  if (heap_.size() < capacity_ || heap_.empty()) return newest_ ? -open : open;
  return heap_.front().time;
}

// After the sort the heap order is gone, so no Offer may follow.
void TOvSmallestMessages::Finish() {
  std::sort(heap_.begin(), heap_.end(),
            [](const TKey& a, const TKey& b) { return a.position < b.position; });
}
