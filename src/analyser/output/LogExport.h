#pragma once
// Export: every loaded message, in time order, into a new folder of log files below a root the
// user chooses, through a private connection of the log-files kind that lives, and is written,
// on a worker of its own. The writing cannot be cancelled; "Processed %d items" follows it.

#include <string>

#include "analyser/LogAnalyserWindow.h"
#include "analyser/connect/DbWorker.h"
#include "analyser/connect/WorkerWait.h"
#include "logmodel/FolderKind.h"

class TLogExport {
 public:
  TLogExport(ILogAnalyserWindow& window, TWorkerWait& wait, const TFolderKind& folderKind);

  // Asks the window for the root, starting at lastRoot when it exists, and remembers the
  // choice there; returns the new folder, or empty when the user cancelled the choice.
  // Raises "No log messages loaded." when there is nothing to write.
  std::string Run(const TMessageBatch& messages, std::string& lastRoot);

 private:
  void Write(const TMessageBatch& messages, const std::string& folder);

  ILogAnalyserWindow& window_;
  TWorkerWait& wait_;
  const TFolderKind& folderKind_;
};
