#pragma once
// What the workstations append to the files of a log folder after a starting point: per file
// only the complete lines added since the last read, and files that appear later from their
// start, selected as a query selects. The index finds new and grown files: it rescans after
// the folder watcher reported a change, and at every read where the watcher cannot see
// everything (a network folder, written by other computers, or a folder without auto rescan).

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "logfiles/OvLogFileFormat.h"
#include "logfiles/OvLogFilesIndex.h"
#include "logfiles/OvLogFilesSelection.h"
#include "logmodel/LogFollower.h"

class TOvLogFilesFollower : public ILogFollower {
 public:
  // index and filters must outlive the follower; the index stays active while it reads.
  TOvLogFilesFollower(TOvLogFilesIndex& index, const TDbSelectFilters* filters);
  TOvLogFilesFollower(const TOvLogFilesFollower&) = delete;
  TOvLogFilesFollower& operator=(const TOvLogFilesFollower&) = delete;

  // The end of every file's last complete line becomes its starting point.
  void Start() override;
  // Calls sink for every selected message in the complete lines appended since the last read
  // (files in index order, lines in file order) and returns their number. A line still being
  // written waits for its line break; a file that was replaced or cut shorter is read again
  // from its start. Files that cannot be read are passed over (Problems names them) and read
  // on from where they were once they can (one unreadable at Start: from its size then).
  int ReadAppended(const std::function<void(const TDbLogMessage&)>& sink) override;
  // Why files could not be read at the last ReadAppended, each naming its file.
  const std::vector<std::string>& Problems() const override { return problems_; }

 private:
  struct TFileState {
    int64_t Offset = 0;     // bytes read up to the end of a complete line
    int64_t SeenSize = -1;  // the index's size and time when the file was last read
    int64_t SeenTime = 0;
    uint64_t Inode = 0;
    bool Present = false;  // still in the index at this read
  };

  std::string FullName(const std::string& name) const;
  int ReadFile(const TOvLogFileInfo& info, TFileState& state,
               const std::function<void(const TDbLogMessage&)>& sink);
  int ReadLines(const std::string& lines, bool checkComputer,
                const std::function<void(const TDbLogMessage&)>& sink);

  TOvLogFilesIndex& index_;
  TOvLogFilesSelection selection_;
  TFunctionCodeMap codes_;
  TOvLogLineReader reader_;
  TDbLogMessage message_;
  std::unordered_map<std::string, TFileState> files_;  // by full file name
  bool rescanEveryRead_ = false;
  std::vector<std::string> problems_;
};
