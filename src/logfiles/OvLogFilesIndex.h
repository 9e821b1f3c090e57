#pragma once
// The index of one log folder: its files with the time range each covers, so that queries
// skip files without opening them. Rescans lazily and opens only new or changed files.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/KrnClasses.h"
#include "core/KrnDateTime.h"
#include "logfiles/OvFolderWatcher.h"

class TOvLogFileInfo {
 public:
  std::string FileName;  // root with a trailing delimiter, then the name
  bool HasRange = false;
  TDateTime First = 0;
  TDateTime Last = 0;
  int64_t FileTime = 0;  // last-write time in nanoseconds since the epoch
  int64_t FileSize = 0;
  std::string Station;
  bool Seen = false;

  void SetRange(TDateTime first, TDateTime last);
  // Whether the file may hold messages of [from, to); 0 is an open end. Files without a
  // usable range (unknown, or lines out of time order) may hold anything.
  bool Overlaps(TDateTime from, TDateTime to) const;
};

// Station of a file name: the text between a leading "[" and the first "]" after it.
std::string StationOfFileName(const std::string& name);
// The time of a line: the text before its first TAB, without a leading "TS=", parsed.
TDateTime LogLineTime(std::string_view line);

class TOvLogFilesIndex {
 public:
  TOvLogFilesIndex();
  virtual ~TOvLogFilesIndex();
  TOvLogFilesIndex(const TOvLogFilesIndex&) = delete;
  TOvLogFilesIndex& operator=(const TOvLogFilesIndex&) = delete;

  void SetActive(bool on);
  bool Active() const { return active_; }
  void SetRoot(std::string root) { root_ = std::move(root); }
  const std::string& Root() const { return root_; }
  void SetAutoRescan(bool on) { autoRescan_ = on; }
  bool AutoRescan() const { return autoRescan_; }
  bool Scanned() const { return scanned_; }

  // Number of files, after rescanning when needed (may raise "Errors loading log files:").
  int Count();
  // The same without raising, for a query that goes on without the files it cannot read: the
  // files that the last scan could not read are tried again by a new scan.
  int Update();
  // The files that the last scan listed and could not read (they have no entry), each with
  // the reason, which names the file.
  struct TUnreadable {
    std::string Name;
    std::string Reason;
    int64_t Size = 0;  // as the folder listing gave it
  };
  const std::vector<TUnreadable>& Unreadable() const { return unreadable_; }
  // Scans the folder now, whatever the watcher reported (a follower on a folder whose writes
  // the watcher cannot see). Raises nothing: the files it cannot read are in Unreadable().
  void Rescan();
  // Number of files as last scanned, without looking at the folder.
  int KnownCount() const { return files_.Count(); }
  TOvLogFileInfo* Items(int index) const { return files_.Objects(index); }
  // Deletes the file of entry index from the disk (failures ignored) and drops the entry.
  void DeleteLogFile(int index);

 protected:
  // Reads the first two lines and the last line of a file into its range; raises on failure.
  virtual void ReadRange(TOvLogFileInfo& info);

 private:
  // Scans when needed; true when it did.
  bool ScanIfDue(bool retryUnreadable);
  // Scans the folder; files it cannot read go to unreadable_.
  void Scan();
  // "Errors loading log files:" and the unreadable files, when there are any.
  void RaiseUnreadable() const;

  bool active_ = false;
  bool scanned_ = false;
  bool changed_ = false;
  bool autoRescan_ = true;
  std::string root_;
  TObjStringList<TOvLogFileInfo> files_{true};
  std::vector<TUnreadable> unreadable_;
  TOvFolderWatcher watcher_;
};
