/*
 * Writes loaded messages as JSON Lines on a second thread while the load goes on. Loaded stages
 * each new message and, once kBatch are waiting, moves them under the mutex into pending_ and
 * wakes Run. Run swaps out pending_, formats it and writes it in chunks of about kWriteSize.
 * Finish hands over the remainder, sets done_ and joins the thread.
 */
#include "analyser/cli/OvlogJsonAhead.h"

#include <ostream>

#include "analyser/output/JsonLines.h"

namespace {

// Messages passed to the thread at a time: few wake-ups, little memory.
constexpr size_t kBatch = 4096;
// Text written at a time.
constexpr size_t kWriteSize = 1 << 20;

}  // namespace

// thread_ is the last member, so the thread starts only after the mutex, the condition and
// pending_ are built.
TOvlogJsonAhead::TOvlogJsonAhead(std::ostream& out) : out_(out), thread_([this] { Run(); }) {}

TOvlogJsonAhead::~TOvlogJsonAhead() {
  if (thread_.joinable()) Finish();
}

// handed_ counts the messages staged so far, so each call takes only the new tail of the growing
// vector.
void TOvlogJsonAhead::Loaded(const std::vector<std::unique_ptr<TDbLogMessage>>& messages) {
  for (; handed_ < messages.size(); ++handed_) staged_.push_back(messages[handed_].get());
  if (staged_.size() < kBatch) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.insert(pending_.end(), staged_.begin(), staged_.end());
  }
  staged_.clear();
  wake_.notify_one();
}

size_t TOvlogJsonAhead::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.insert(pending_.end(), staged_.begin(), staged_.end());
    done_ = true;
  }
  staged_.clear();
  wake_.notify_one();
  thread_.join();
  return handed_;
}

void TOvlogJsonAhead::Write(std::string& text) {
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  text.clear();
}

void TOvlogJsonAhead::Run() {
  std::vector<const TDbLogMessage*> batch;
  std::string text;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return done_ || !pending_.empty(); });
      // Reached only when done_ is set and pending_ is empty, so every row handed over before
      // Finish is still written.
      if (pending_.empty()) return;
      batch.swap(pending_);
    }
    for (const TDbLogMessage* m : batch) {
      AppendMessageJson(text, *m);
      text += '\n';
      if (text.size() >= kWriteSize) Write(text);
    }
    batch.clear();
    Write(text);
  }
}
