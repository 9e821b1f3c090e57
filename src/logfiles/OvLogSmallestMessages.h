#pragma once
// The capped query's choice: of the messages offered, keeps the count with the smallest
// TimeStamp (equal times: the one offered at the earlier position), or with the largest (equal
// times: the later position), and gives them back in position order. Memory grows with what is
// kept, never with what is offered.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/KrnDateTime.h"
#include "logmodel/DbLogMessage.h"
#include "logmodel/V3DbLogConnection.h"

class TOvSmallestMessages {
 public:
  explicit TOvSmallestMessages(size_t capacity, TSelectEnd end = TSelectEnd::Earliest)
      : capacity_(capacity), newest_(end == TSelectEnd::Newest) {}

  // Offers a message; positions grow with the order of delivery. The message is moved from
  // when it is kept.
  void Offer(TDbLogMessage& message, uint64_t position);
  // Messages beyond this (later for the earliest, earlier for the newest) can no longer be kept;
  // infinite until the count is reached.
  TDateTime Bound() const;
  // Whether a message of time t can no longer be kept by a choice of end, given its bound.
  static bool Beyond(TSelectEnd end, TDateTime t, TDateTime bound) {
    return end == TSelectEnd::Newest ? t < bound : t > bound;
  }
  // Ends the offers: the kept messages are then At(0) ... At(Count() - 1), in position order.
  void Finish();
  size_t Count() const { return heap_.size(); }
  const TDbLogMessage& At(size_t i) const { return store_[heap_[i].slot]; }
  // Drops the texts of message i (after it was handed out).
  void Release(size_t i) { store_[heap_[i].slot].Clear(); }

 private:
  struct TKey {
    TDateTime time;
    uint64_t position;
    size_t slot;
  };
  static bool Earlier(const TKey& a, const TKey& b) {
    return a.time != b.time ? a.time < b.time : a.position < b.position;
  }
  // Whether a is kept before b: the heap's order, the first to go on top.
  bool Before(const TKey& a, const TKey& b) const {
    return newest_ ? Earlier(b, a) : Earlier(a, b);
  }

  size_t capacity_;
  bool newest_;
  std::vector<TKey> heap_;  // the kept message that goes first on top
  std::deque<TDbLogMessage> store_;
};
