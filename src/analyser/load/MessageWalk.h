#pragma once
// The two long walks that run on a database worker: reading a result set into records (the
// load) and writing records into a log connection (the export). Both report progress as news
// of their job at every hundredth record, at most once per interval (0: every time), and stop
// at the job's cancel.

#include <chrono>
#include <vector>

#include "analyser/connect/DbWorker.h"

// The load's keep rule: a record that says nothing about an action (no function, text or
// error text) is dropped.
bool SaysSomething(const TDbLogMessage& m);

// Reads rs into new records and keeps those that say something (a function, a text or an
// error text), delivered in batches with the count read so far. The query asked for one record
// more than maxCount: when it comes, the limit was reached, and of the maxCount + 1 records the
// latest (by time stamp; of equal ones, the last delivered) is left out, so that the earliest
// maxCount stay, in the order they came. A failure delivers what was kept before it. The end
// names the parts of the source that the result set left out.
void WalkMessages(IV3DbDataSet* rs, int maxCount, std::chrono::milliseconds interval,
                  TWorkerJob& job);

// Inserts every message through log, in the order given; progress counts the messages written.
void WriteMessages(IV3DbLogConnection& log, const std::vector<const TDbLogMessage*>& messages,
                   std::chrono::milliseconds interval, TWorkerJob& job);
