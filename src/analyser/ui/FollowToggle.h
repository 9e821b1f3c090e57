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
class TSettingsObjectFactory;

inline constexpr const char* SFollowAddedOne = "Following: 1 new message shown";
inline constexpr const char* SFollowAdded = "Following: %d new messages shown";
inline constexpr const char* SFollowReplaced = "Follow stopped: another load replaced the list";

class TFollowToggle : public QPushButton {
  Q_OBJECT

 public:
  // logFiles: the kind that can be followed.
  TFollowToggle(TLogAnalyserWorkspace& workspace, ILogAnalyserWindow& window,
                TSettingsObjectFactory* logFiles, QWidget* parent);

  bool Following() const { return follow_.Active(); }
  QTimer& PollTimer() { return poll_; }
  // Whether the selected kind can be followed; tells the user why not.
  bool CanFollow();
  // Starts following and loads (the window runs it as a command); stops again when the start
  // or the load fails or is cancelled.
  void StartAndLoad();
  // Before a Load of the window while following: the follow starts afresh from it.
  void BeforeLoad();
  void StopFollowing();
  // One poll now (the timer's work).
  void Poll();

 private:
  void Started();

  TLogAnalyserWorkspace& ws_;
  ILogAnalyserWindow& window_;
  TSettingsObjectFactory* logFiles_;
  TLogAnalyserFollow follow_;
  QTimer poll_;
  // The load the follow belongs to (LoadsStarted after it began).
  int load_ = 0;
};
