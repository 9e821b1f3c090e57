#pragma once
// Change notification for one folder (no subfolders), read without blocking whenever asked,
// so no thread is needed and nothing races with a scan.

#include <string>

#include "platform/Os.h"

class TOvFolderWatcher {
 public:
  // Watches folder for files and folders created, deleted, renamed or written to.
  // Raises when the folder cannot be watched.
  void Start(const std::string& folder);
  void Stop() { watch_.Stop(); }
  bool Active() const { return watch_.Active(); }
  // True when a change was reported since the last call.
  // A watched folder that was deleted is watched again once it exists again (reported as a
  // change).
  bool TakeChanges() { return watch_.TakeChanges(); }

 private:
  Os::TFolderWatch watch_;
};
