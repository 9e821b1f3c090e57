#pragma once
// The two long walks that run on a database worker: reading a result set into records (the
// load) and writing records into a log connection (the export). Both report progress as news
// of their job at every hundredth record, at most once per interval (0: every time), and stop
// at the job's cancel.

#include <chrono>
#include <vector>

#include "analyser/connect/DbWorker.h"
#include "analyser/load/KnownMessages.h"

// The load's keep rule: a record that says nothing about an action (no function, text or
// error text) is dropped.
bool SaysSomething(const TDbLogMessage& m);

// How a walk keeps to its limit: the end that the maximum count keeps, and the messages read
// before, which are left out without being counted (none: nullptr).
struct TWalkLimit {
  int MaxCount = 0;
  TSelectEnd End = TSelectEnd::Earliest;
  TKnownMessages* Known = nullptr;
};

// Reads rs into new records and keeps those that say something (a function, a text or an
// error text), delivered in batches with the count read so far. The query asked for one record
// more than the maximum count: when it comes, the limit was reached, and of the records read
// one is left out: for the earliest end the latest (by time stamp; of equal ones, the last
// delivered), for the newest the earliest (of equal ones, the first delivered); the others stay
// in the order they came. A failure delivers what was kept before it. The end names the parts
// of the source that the result set left out.
void WalkMessages(IV3DbDataSet* rs, const TWalkLimit& limit, std::chrono::milliseconds interval,
                  TWorkerJob& job);
// The index of the record that the limit leaves out of records read with these time stamps, in
// the order read (see WalkMessages).
size_t CutIndex(const std::vector<TDateTime>& times, TSelectEnd end);

// Inserts every message through log, in the order given; progress counts the messages written.
void WriteMessages(IV3DbLogConnection& log, const std::vector<const TDbLogMessage*>& messages,
                   std::chrono::milliseconds interval, TWorkerJob& job);
