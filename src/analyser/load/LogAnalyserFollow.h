#pragma once
// Follow for a log-files folder: the messages that workstations append after a load join the
// workspace as the load's did (the same selection, keep rule and text filter, the list's sort)
// within the maximum count. The window's Follow toggle and `ovlog query --follow` poll it.

#include <memory>
#include <string>
#include <vector>

#include "analyser/load/LoadRequest.h"
#include "logmodel/DbSelectFilters.h"
#include "logmodel/LogFollower.h"

class TLogAnalyserWorkspace;
class TOvDbConnection;
class TDbLogMessage;

inline constexpr const char* SFollowNeedsLogFiles =
    "Only a log files folder can be followed; the selected database is of another kind";

class TLogAnalyserFollow {
 public:
  explicit TLogAnalyserFollow(TLogAnalyserWorkspace& workspace);
  ~TLogAnalyserFollow();
  TLogAnalyserFollow(const TLogAnalyserFollow&) = delete;
  TLogAnalyserFollow& operator=(const TLogAnalyserFollow&) = delete;

  // Connects (as Load does) and marks where every file of the folder ends, with the selection
  // of request. Call it right before the Load of request that it follows: the first Poll
  // then leaves out the lines that this load read as well, and misses none appended while it
  // ran. Fails with SFollowNeedsLogFiles for the other kinds.
  void Start(const TLoadRequest& request);
  void Stop();
  bool Active() const { return follower_ != nullptr; }

  // Reads what was appended since the last read into the workspace and returns the rows it
  // added to the view, in time order. Stops following, and raises, when the workspace no
  // longer holds the connection that Start found.
  std::vector<TDbLogMessage*> Poll();
  // Why files of the folder could not be read at the last Poll (they are read on once they
  // can), joined by line breaks; empty when every file was read.
  std::string Problems() const;

 private:
  void LeaveOutLoaded(std::vector<std::unique_ptr<TDbLogMessage>>& read) const;

  TLogAnalyserWorkspace& ws_;
  TOvDbConnection* connection_ = nullptr;
  TDbSelectFilters filters_;
  std::unique_ptr<ILogFollower> follower_;
  bool firstPoll_ = false;
};
