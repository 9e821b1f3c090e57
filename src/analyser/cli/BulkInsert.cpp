#include "analyser/cli/BulkInsert.h"

#include <exception>
#include <ostream>

TBulkInsert::TBulkInsert(TOvDbConnection& connection, IV3DbLogConnection& log, int batchSize,
                         std::ostream& err)
    : connection_(connection), log_(log), batchSize_(batchSize), err_(err) {}

void TBulkInsert::Begin(int lineNo) {
  firstLine_ = lineNo;
  failed_ = false;
  refused_ = 0;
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

void TBulkInsert::NotStored(const std::string& where, int count, const std::string& reason) {
  err_ << "error: " << where << ": " << count << (count == 1 ? " message" : " messages")
       << " not stored: " << reason << '\n';
  if (notStored_ == 0) firstReason_ = reason;
  notStored_ += count;
}

void TBulkInsert::Add(const TDbLogMessage& message, int lineNo) {
  if (inBatch_ == 0) Begin(lineNo);
  ++inBatch_;
  ++total_;
  lastLine_ = lineNo;
  // The rest of a batch that could not start is counted, not sent.
  if (!failed_) {
    try {
      log_.InsertMessage(message);
    } catch (const std::exception& e) {
      ++refused_;
      NotStored("line " + std::to_string(lineNo), 1, e.what());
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
      Fail(e.what(), true);
    }
  }
  const std::string lines =
      "lines " + std::to_string(firstLine_) + " to " + std::to_string(lastLine_);
  const int sent = inBatch_ - refused_;
  if (failed_) {
    NotStored(lines, sent, reason_);
  } else if (int dropped = connection_.NotStoredCount - droppedBefore_; dropped > 0) {
    NotStored(lines, dropped, connection_.FirstNotStoredReason);
    stored_ += sent - dropped;
  } else {
    stored_ += sent;
  }
  inBatch_ = 0;
}
