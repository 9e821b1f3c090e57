#pragma once
// Parses the pieces of a query's files on worker threads, a bounded number ahead of the
// reader, and hands the results out in piece order: the reader sees what a single thread
// reading file after file would see, errors included, at the place where they occurred.

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "logmodel/DbLogMessage.h"

// What one piece gave: its matching messages in line order, or the error that stopped it, or
// why its file could not be read (the query goes on without it).
struct TOvParsedChunk {
  std::vector<TDbLogMessage> Messages;
  std::exception_ptr Error;
  std::string Unread;
};

class TOvLogChunkPipeline {
 public:
  // Fills out with piece chunk; returns early (leaving out incomplete) once stop is set.
  using TParser =
      std::function<void(int chunk, TOvParsedChunk& out, const std::atomic<bool>& stop)>;
  // makeParser is called once per worker thread (each parser keeps its own working state).
  // threads 0 parses on the reader's thread, when a piece is taken. At most ahead pieces are
  // parsed or waiting beyond the one being read.
  TOvLogChunkPipeline(int chunks, std::function<TParser()> makeParser, int threads, int ahead);
  // Stops the workers within a few lines of their pieces and waits for them.
  ~TOvLogChunkPipeline();
  TOvLogChunkPipeline(const TOvLogChunkPipeline&) = delete;
  TOvLogChunkPipeline& operator=(const TOvLogChunkPipeline&) = delete;

  // The next piece in order, waiting for it; null after the last.
  std::unique_ptr<TOvParsedChunk> Take();
  // Gives a piece's storage back: a worker clears and reuses it, so the reader's thread
  // frees nothing and the memory stays warm.
  void Recycle(std::unique_ptr<TOvParsedChunk> chunk);

  // Worker threads for a query of chunks pieces on this machine.
  static int ThreadsFor(int chunks);

 private:
  void Work();
  std::unique_ptr<TOvParsedChunk> Spare();
  void Parse(const TParser& parse, int chunk, TOvParsedChunk& out);

  const int count_;
  const int ahead_;
  std::function<TParser()> makeParser_;
  TParser inlineParser_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable ready_;  // a piece was parsed
  std::condition_variable room_;   // the reader took a piece
  std::vector<std::unique_ptr<TOvParsedChunk>> done_;
  std::vector<std::unique_ptr<TOvParsedChunk>> spare_;
  int next_ = 0;   // the next piece a worker takes up
  int taken_ = 0;  // the next piece the reader takes
  std::vector<std::thread> workers_;
};
