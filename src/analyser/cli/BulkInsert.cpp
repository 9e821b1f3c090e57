/*
 * Add opens a batch with Begin on its first message, then queues or inserts each message. Finish
 * closes the batch once batchSize messages arrived, or when the caller ends it. A message refused
 * on its own is reported at once and counted in refused_. A failed start, group send or commit
 * sets failed_, after which nothing more of the batch is sent, and Finish reports the rest under
 * the batch's line range; stored_, notStored_ and firstReason_ add up over all batches.
 */
#include "analyser/cli/BulkInsert.h"

#include <exception>
#include <ostream>

namespace {

// Messages sent to a group insert at a time; the kind splits them as its round trips allow.
constexpr size_t kGroup = 1000;

// A reason on one line, so that every report is one line and the summary stays the last.
std::string OneLine(const std::string& text) {
  // Each CR or LF becomes "; " unless one was just added, and a trailing separator is trimmed, so
  // "a\r\nb\n" gives "a; b".
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') {
      out += text[i];
    } else if (!out.empty() && out.back() != ' ') {
      out += "; ";
    }
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == ';')) out.pop_back();
  return out;
}

}  // namespace

TBulkInsert::TBulkInsert(TOvDbConnection& connection, IV3DbLogConnection& log, int batchSize,
                         std::ostream& err)
    : connection_(connection),
      log_(log),
      groups_(Supports<IV3DbLogGroupInsert>(static_cast<IInterface*>(&log))),
      batchSize_(batchSize),
      err_(err) {}

void TBulkInsert::Begin(int lineNo) {
  firstLine_ = lineNo;
  failed_ = false;
  refused_ = 0;
  reason_.clear();
  // A snapshot, so that Finish counts only the drops of this batch.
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
  if (count <= 0) return;
  const std::string line = OneLine(reason);
  err_ << "error: " << where << ": " << count << (count == 1 ? " message" : " messages")
       << " not stored: " << line << '\n';
  if (notStored_ == 0) firstReason_ = line;
  notStored_ += count;
}

void TBulkInsert::SendGroup() {
  if (group_.empty()) return;
  std::vector<const TDbLogMessage*> messages;
  for (const TDbLogMessage& m : group_) messages.push_back(&m);
  // The rest of a batch that failed is counted, not sent.
  if (!failed_) {
    try {
      for (const auto& r : groups_->InsertMessages(messages)) {
        ++refused_;
        // r.Index is the position within the group, which groupLines_ maps back to its input line.
        NotStored("line " + std::to_string(groupLines_[r.Index]), 1, r.Reason);
      }
    } catch (const std::exception& e) {
      Fail(e.what(), true);
    }
  }
  group_.clear();
  groupLines_.clear();
}

void TBulkInsert::Add(const TDbLogMessage& message, int lineNo) {
  if (inBatch_ == 0) Begin(lineNo);
  ++inBatch_;
  ++total_;
  lastLine_ = lineNo;
  if (groups_) {
    group_.push_back(message);
    groupLines_.push_back(lineNo);
    if (group_.size() >= kGroup) SendGroup();
  } else if (!failed_) {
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
  SendGroup();
  if (!failed_) {
    try {
      connection_.Commit();
    } catch (const std::exception& e) {
      Fail(e.what(), true);
    }
  }
  const std::string lines =
      "lines " + std::to_string(firstLine_) + " to " + std::to_string(lastLine_);
  // Refused messages were already reported, so only the rest counts here: a batch of 1000 with 3
  // refused whose commit fails reports 997.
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
