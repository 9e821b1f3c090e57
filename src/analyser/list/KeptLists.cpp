/*
 * Keeps the replaced lists on a bounded stack with a running count of their messages, so that a
 * push can drop the oldest lists and return their records for the caller to free.
 */
#include "analyser/list/KeptLists.h"

#include <cassert>

std::vector<TMessageBatch> TKeptLists::Push(TKeptList list) {
  messages_ += list.Messages.size();
  lists_.push_back(std::move(list));
  std::vector<TMessageBatch> dropped;
  // The size above one keeps the newest list even when it alone exceeds maxMessages.
  while (lists_.size() > 1 && (lists_.size() > maxLists_ || messages_ > maxMessages_)) {
    messages_ -= lists_.front().Messages.size();
    dropped.push_back(std::move(lists_.front().Messages));
    lists_.erase(lists_.begin());
  }
  return dropped;
}

TKeptList TKeptLists::Pop() {
  assert(!lists_.empty());
  TKeptList top = std::move(lists_.back());
  lists_.pop_back();
  messages_ -= top.Messages.size();
  return top;
}

std::vector<TMessageBatch> TKeptLists::Clear() {
  std::vector<TMessageBatch> all;
  for (TKeptList& l : lists_) all.push_back(std::move(l.Messages));
  lists_.clear();
  messages_ = 0;
  return all;
}
