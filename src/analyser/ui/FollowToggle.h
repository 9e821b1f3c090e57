#pragma once
// "Follow" beside Load: while it is down, the lines that workstations append to the log files
// folder join the list within about a second (the load's selection, sort, filters and maximum
// count hold), without a reload. Only the log-files kind can be followed. A Load while
// following starts following afresh from what it reads; any other load (a history) stops it.

#include <QPushButton>
#include <QTimer>

#include "analyser/load/LogAnalyserFollow.h"

class ILogAnalyserWindow;
class TLogAnalyserWorkspace;

inline constexpr const char* SFollowAddedOne = "Following: 1 new message shown";
inline constexpr const char* SFollowAdded = "Following: %d new messages shown";
inline constexpr const char* SFollowReplaced = "Follow stopped: another load replaced the list";

class TFollowToggle : public QPushButton {
  Q_OBJECT

 public:
  TFollowToggle(TLogAnalyserWorkspace& workspace, ILogAnalyserWindow& window, QWidget* parent);

  bool Following() const { return follow_.Active(); }
  QTimer& PollTimer() { return poll_; }
  // Whether the selected kind can be followed; tells the user why not.
  bool CanFollow();
  // Starts following and loads request (the window runs it as a command); stops again when
  // the start or the load fails or is cancelled.
  void StartAndLoad(const TLoadRequest& request);
  // Before the window loads request while following: the follow starts afresh from it.
  void BeforeLoad(const TLoadRequest& request);
  void StopFollowing();
  // One poll now (the timer's work).
  void Poll();

 private:
  void Started();

  TLogAnalyserWorkspace& ws_;
  ILogAnalyserWindow& window_;
  TLogAnalyserFollow follow_;
  QTimer poll_;
  // The load the follow belongs to (LoadsStarted after it began).
  int load_ = 0;
};
