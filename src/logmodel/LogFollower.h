#pragma once
// Following a database: the messages appended to it after a starting point, read when asked.
// Only a log-files folder can be followed; the connection of another kind has no follower.

#include <functional>
#include <string>
#include <vector>

#include "logmodel/DbLogMessage.h"

class ILogFollower {
 public:
  virtual ~ILogFollower() = default;
  // The end of what the database holds now becomes the starting point.
  virtual void Start() = 0;
  // Calls sink for every selected message appended since the last read; returns their number.
  virtual int ReadAppended(const std::function<void(const TDbLogMessage&)>& sink) = 0;
  // Why parts could not be read at the last read, each naming its part.
  virtual const std::vector<std::string>& Problems() const = 0;
};
