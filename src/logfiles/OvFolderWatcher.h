#pragma once
// Change notification for one folder (no subfolders). The Linux implementation uses inotify
// and is read without blocking whenever asked, so no thread is needed and nothing races with
// a scan.

#include <string>

class TOvFolderWatcher {
 public:
  TOvFolderWatcher() = default;
  TOvFolderWatcher(const TOvFolderWatcher&) = delete;
  TOvFolderWatcher& operator=(const TOvFolderWatcher&) = delete;
  ~TOvFolderWatcher();

  // Watches folder for files and folders created, deleted, renamed or written to.
  // Raises when the folder cannot be watched.
  void Start(const std::string& folder);
  void Stop();
  bool Active() const { return fd_ >= 0; }
  // True when a change was reported since the last call.
  // A watched folder that was deleted is watched again once it exists again (reported as a
  // change).
  bool TakeChanges();

 private:
  bool AddWatch();

  int fd_ = -1;
  std::string folder_;
  bool lost_ = false;
};
