#pragma once
// The lists that Back returns to: each load puts the list it replaces on a short stack, with
// its records (never freed while kept), its request and outcome, the view's filters and span,
// the sort and the selected message. The stack is bounded by a count of lists and a count of
// kept messages; what falls off the bottom is handed back for freeing.

#include <cstddef>
#include <string>
#include <vector>

#include "analyser/connect/DbWorker.h"
#include "analyser/list/LogMessageList.h"
#include "analyser/list/LogView.h"
#include "analyser/load/LoadRequest.h"
#include "analyser/load/LogLoader.h"

struct TKeptList {
  TMessageBatch Messages;
  TLoadRequest Request;
  TLoadOutcome Outcome;
  std::string Caption;
  std::string Status;
  std::vector<std::string> Notes;
  TLogViewState View;
  int SortTag = -1;  // a TLogColumn, -1 for none
  TSortDirection SortDirection = TSortDirection::sdAscending;
  const TDbLogMessage* Selected = nullptr;  // one of Messages, or none
};

class TKeptLists {
 public:
  // Beyond maxMessages kept messages the oldest lists go (the newest one always stays).
  explicit TKeptLists(size_t maxLists = 5, size_t maxMessages = 2'000'000)
      : maxLists_(maxLists), maxMessages_(maxMessages) {}

  // Keeps list on top; returns the records of the lists dropped to stay within the bounds.
  std::vector<TMessageBatch> Push(TKeptList list);
  // The top list; the stack must not be empty.
  TKeptList Pop();
  // Every kept list's records.
  std::vector<TMessageBatch> Clear();
  bool Empty() const { return lists_.empty(); }
  size_t Size() const { return lists_.size(); }

 private:
  size_t maxLists_, maxMessages_;
  std::vector<TKeptList> lists_;  // the newest last
  size_t messages_ = 0;
};
