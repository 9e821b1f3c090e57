/*
 * Exports the loaded messages. Run asks the window for a root, remembers it, lets Write fill a
 * temporary folder, publishes that folder and shows it. Write makes a connection of the folder
 * kind and orders the messages by TimeStamp. It then hands both to a worker job, which writes them
 * while the wait reports progress in the status text.
 */
#include "analyser/output/LogExport.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "analyser/load/MessageWalk.h"
#include "analyser/output/ExportFolder.h"
#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnUtils.h"

TLogExport::TLogExport(ILogAnalyserWindow& window, TWorkerWait& wait, const TFolderKind& folderKind)
    : window_(window), wait_(wait), folderKind_(folderKind) {}

std::string TLogExport::Run(const TMessageBatch& messages, std::string& lastRoot) {
  if (messages.empty()) RaiseError("No log messages loaded.");
  std::string root;
  // A remembered root that no longer exists is not offered, so the choice starts empty.
  const std::string start = DirectoryExists(lastRoot) ? lastRoot : std::string();
  if (!window_.ChooseExportRoot(start, root)) return {};
  lastRoot = root;
  // Filled under a temporary name, named when whole; a failure removes what was written.
  TExportFolder folder(root, MakeFileNameSafe("OvLogs_" + DateTimeToStr(Now())));
  Write(messages, folder.Path());
  const std::string published = folder.Publish();
  window_.ShowFolder(published);
  return published;
}

void TLogExport::Write(const TMessageBatch& messages, const std::string& folder) {
  // The connection sits in a shared holder so the job lambda can carry it. The job moves it out,
  // so it is used and destroyed on the worker.
  auto db = std::make_shared<std::unique_ptr<TOvDbConnection>>(folderKind_.NewConnection(folder));
  // In time order, so that every file's lines (and so its index range) run forward.
  auto ordered = std::make_shared<std::vector<const TDbLogMessage*>>();
  ordered->reserve(messages.size());
  for (const auto& m : messages) ordered->push_back(m.get());
  // stable_sort keeps messages with equal TimeStamp in their loaded order.
  std::stable_sort(
      ordered->begin(), ordered->end(),
      [](const TDbLogMessage* a, const TDbLogMessage* b) { return a->TimeStamp < b->TimeStamp; });

  // The records stay untouched meanwhile, as nothing else runs.
  TDbWorker writer(wait_.Mode());
  const auto interval = wait_.ProgressInterval();
  wait_.Run(
      writer,
      [db, ordered, interval](TDbWorker::TSession&, TWorkerJob& job) {
        std::unique_ptr<TOvDbConnection> conn = std::move(*db);
        conn->Activate(true);
        TIntf<IV3DbLogConnection> log = conn->GetInterface<IV3DbLogConnection>();
        if (!log) RaiseError("Log files database does not implement IV3DbLogConnection");
        WriteMessages(*log, *ordered, interval, job);
      },
      [this](TJobNews& news) {
        // A negative count carries no item number and leaves the status text as it was.
        if (news.Count >= 0) window_.SetStatusText(Format("Processed %d items", {news.Count}));
      },
      false);
  // The final status gives the whole batch size, whatever the last progress count said.
  window_.SetStatusText(Format("Processed %d items", {messages.size()}));
}
