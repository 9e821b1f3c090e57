#pragma once
// `ovlog query --format json` without a text filter or a sort prints the loaded messages in
// load order: their rows are formatted and written on a thread of their own while the load
// still runs, instead of after it.

#include <condition_variable>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "logmodel/DbLogMessage.h"

class TOvlogJsonAhead {
 public:
  explicit TOvlogJsonAhead(std::ostream& out);
  // Stops the thread after the rows it holds.
  ~TOvlogJsonAhead();
  TOvlogJsonAhead(const TOvlogJsonAhead&) = delete;
  TOvlogJsonAhead& operator=(const TOvlogJsonAhead&) = delete;

  // On the loading thread, between records: the messages loaded so far (they only grow, and
  // stay unchanged once loaded).
  void Loaded(const std::vector<std::unique_ptr<TDbLogMessage>>& messages);
  // Writes what was handed over and ends the thread; returns the number of messages written,
  // the first ones of the load.
  size_t Finish();

 private:
  void Run();
  void Write(std::string& text);

  std::ostream& out_;
  std::vector<const TDbLogMessage*> staged_;  // handed over, not yet passed to the thread
  size_t handed_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<const TDbLogMessage*> pending_;
  bool done_ = false;
  std::thread thread_;
};
