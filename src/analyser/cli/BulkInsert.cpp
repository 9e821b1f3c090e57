#include "analyser/cli/BulkInsert.h"

#include <exception>
#include <ostream>

TBulkInsert::TBulkInsert(TOvDbConnection& connection, IV3DbLogConnection& log, int batchSize,
                         std::ostream& err)
    : connection_(connection), log_(log), batchSize_(batchSize), err_(err) {}

void TBulkInsert::Begin(int lineNo) {
  firstLine_ = lineNo;
  failed_ = false;
  reason_.clear();
  droppedBefore_ = connection_.NotStoredCount;
  try {
    connection_.StartTransaction();
  } catch (const std::exception& e) {
    Fail(e.what(), false);
  }
}

void TBulkInsert::Fail(const std::string& reason, bool rollback) {
  failed_ = true;
  reason_ = reason;
  if (!rollback) return;
  try {
    connection_.Rollback();
  } catch (const std::exception&) {
    // The batch is lost either way; its first error is the one to report.
  }
}

void TBulkInsert::Add(const TDbLogMessage& message, int lineNo) {
  if (inBatch_ == 0) Begin(lineNo);
  ++inBatch_;
  ++total_;
  lastLine_ = lineNo;
  // The rest of a failed batch is counted, not sent: the batch is the unit that is reported.
  if (!failed_) {
    try {
      log_.InsertMessage(message);
    } catch (const std::exception& e) {
      Fail(e.what(), true);
    }
  }
  if (inBatch_ >= batchSize_) Finish();
}

void TBulkInsert::Finish() {
  if (inBatch_ == 0) return;
  if (!failed_) {
    try {
      connection_.Commit();
    } catch (const std::exception& e) {
      Fail(e.what(), false);
    }
  }
  const int dropped = failed_ ? inBatch_ : connection_.NotStoredCount - droppedBefore_;
  const std::string& reason = failed_ ? reason_ : connection_.FirstNotStoredReason;
  if (dropped > 0) {
    err_ << "error: lines " << firstLine_ << " to " << lastLine_ << ": " << dropped << " of "
         << inBatch_ << " messages not stored: " << reason << '\n';
    if (notStored_ == 0) firstReason_ = reason;
    notStored_ += dropped;
  }
  stored_ += inBatch_ - dropped;
  inBatch_ = 0;
}
