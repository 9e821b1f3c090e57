#pragma once
// Inserts messages in batches, each in one outer transaction level of the connection: the
// kinds' inserts nest in it, so only the batch's start and end reach the server. A kind that
// offers group inserts gets the messages in groups, many per round trip. A message the kind
// refuses (an identifier that is no number, say) is reported with its input line and the batch
// goes on without it. A batch that cannot start or commit, or whose group failed as a whole (a
// lock conflict, a lost connection), is rolled back and reported with its input lines, and the
// writing goes on with the next batch. Messages that an insert drops without raising (reported
// by the connection) are counted as well. Nothing that is not stored goes unnoticed.

#include <iosfwd>
#include <string>
#include <vector>

#include "logmodel/DbLogMessage.h"
#include "logmodel/OvDbConnection.h"
#include "logmodel/V3DbLogConnection.h"
#include "logmodel/V3DbLogGroupInsert.h"

class TBulkInsert {
 public:
  // Reports of failed batches go to err as "error: " lines.
  TBulkInsert(TOvDbConnection& connection, IV3DbLogConnection& log, int batchSize,
              std::ostream& err);
  TBulkInsert(const TBulkInsert&) = delete;
  TBulkInsert& operator=(const TBulkInsert&) = delete;

  // Inserts the message read from input line lineNo (or queues it for the next group).
  void Add(const TDbLogMessage& message, int lineNo);
  // Ends the open batch: sends what waits and commits, unless the batch failed. The writer
  // calls it at the end and whenever its input pauses, so that what arrived becomes visible.
  void Finish();

  int Total() const { return total_; }
  int Stored() const { return stored_; }
  int NotStored() const { return notStored_; }
  const std::string& FirstReason() const { return firstReason_; }

 private:
  void Begin(int lineNo);
  void Fail(const std::string& reason, bool rollback);
  // Sends the messages that wait for a group.
  void SendGroup();
  // Counts and reports count messages of the open batch that were not stored.
  void NotStored(const std::string& where, int count, const std::string& reason);

  TOvDbConnection& connection_;
  IV3DbLogConnection& log_;
  TIntf<IV3DbLogGroupInsert> groups_;
  int batchSize_;
  std::ostream& err_;
  // The open batch: its messages, those of them refused one by one.
  int inBatch_ = 0;
  int refused_ = 0;
  int firstLine_ = 0;
  int lastLine_ = 0;
  bool failed_ = false;
  std::string reason_;
  int droppedBefore_ = 0;
  // The messages waiting for their group, with their input lines.
  std::vector<TDbLogMessage> group_;
  std::vector<int> groupLines_;
  // The whole write.
  int total_ = 0;
  int stored_ = 0;
  int notStored_ = 0;
  std::string firstReason_;
};
