/*
 * Workers claim piece numbers in order from next_, parse each into storage taken from spare_, and
 * store the result in done_ at its number. Take waits for done_[taken_], moves it out and wakes
 * the workers waiting on room_. A worker never claims more than ahead_ pieces beyond taken_. With
 * no threads, Take parses each piece itself.
 */
#include "logfiles/OvLogChunkPipeline.h"

#include <algorithm>

TOvLogChunkPipeline::TOvLogChunkPipeline(int chunks, std::function<TParser()> makeParser,
                                         int threads, int ahead)
    : count_(chunks),
      ahead_(std::max(1, ahead)),
      makeParser_(std::move(makeParser)),
      done_(static_cast<size_t>(chunks)) {
  if (threads <= 0) {
    inlineParser_ = makeParser_();
    return;
  }
  workers_.reserve(static_cast<size_t>(threads));
  try {
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  } catch (...) {
    // Threads that could not start: those running stop, and the error goes on.
    stop_ = true;
    room_.notify_all();
    for (auto& w : workers_) w.join();
    throw;
  }
}

TOvLogChunkPipeline::~TOvLogChunkPipeline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Setting stop_ under the lock means no worker can check its wait condition and then miss the
    // wake-up below.
    stop_ = true;
  }
  room_.notify_all();
  for (auto& w : workers_) w.join();
}

int TOvLogChunkPipeline::ThreadsFor(int chunks) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // One piece is parsed on the reader's thread: no thread to start for it.
  if (chunks <= 1) return 0;
  // One thread per piece, at most the core count and at most eight; for example, 3 pieces on 16
  // cores gives 3 threads.
  return std::min({cores, chunks, 8});
}

void TOvLogChunkPipeline::Parse(const TParser& parse, int chunk, TOvParsedChunk& out) {
  try {
    parse(chunk, out, stop_);
  } catch (...) {
    // The error is kept in the piece rather than thrown, so the reader meets it at that piece, in
    // order.
    out.Error = std::current_exception();
  }
}

std::unique_ptr<TOvParsedChunk> TOvLogChunkPipeline::Spare() {
  std::unique_ptr<TOvParsedChunk> chunk;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!spare_.empty()) {
      chunk = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  // With no spare storage, a new piece is allocated; reused storage is emptied so nothing from an
  // earlier piece is carried over.
  if (!chunk) return std::make_unique<TOvParsedChunk>();
  chunk->Messages.clear();
  chunk->Error = nullptr;
  chunk->Unread.clear();
  return chunk;
}

void TOvLogChunkPipeline::Work() {
  TParser parse;
  try {
    parse = makeParser_();
  } catch (...) {
    // A worker whose parser could not be made still claims pieces and puts the construction error
    // into each one.
    parse = [e = std::current_exception()](int, TOvParsedChunk&, const std::atomic<bool>&) {
      std::rethrow_exception(e);
    };
  }
  for (;;) {
    int chunk;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // A worker waits while next_ > taken_ + ahead_; with ahead 2 and taken_ 3, pieces up to 5
      // are claimed and 6 waits.
      room_.wait(lock, [this] { return stop_ || next_ >= count_ || next_ <= taken_ + ahead_; });
      if (stop_ || next_ >= count_) return;
      chunk = next_++;
    }
    std::unique_ptr<TOvParsedChunk> out = Spare();
    Parse(parse, chunk, *out);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_[static_cast<size_t>(chunk)] = std::move(out);
    }
    ready_.notify_one();
  }
}

std::unique_ptr<TOvParsedChunk> TOvLogChunkPipeline::Take() {
  // After the last piece, returns null without waiting.
  if (taken_ >= count_) return nullptr;
  if (workers_.empty()) {
    auto out = std::make_unique<TOvParsedChunk>();
    Parse(inlineParser_, taken_++, *out);
    return out;
  }
  std::unique_ptr<TOvParsedChunk> out;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Waits for exactly the piece at taken_, so pieces come out in order even when later ones
    // finish first.
    ready_.wait(lock, [this] { return done_[static_cast<size_t>(taken_)] != nullptr; });
    out = std::move(done_[static_cast<size_t>(taken_)]);
    ++taken_;
  }
  room_.notify_all();
  return out;
}

void TOvLogChunkPipeline::Recycle(std::unique_ptr<TOvParsedChunk> chunk) {
  // In inline mode Spare is never called, so storage given back there is simply freed.
  if (!chunk || workers_.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  spare_.push_back(std::move(chunk));
}
