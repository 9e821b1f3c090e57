/*
 * The connection to a folder of log files. Settings give the folder, caption and file-name
 * pattern, and activation runs through the index. InsertMessage checks that the connection is
 * active and the pattern is valid, picks the file from the message, sweeps stale temporary files
 * on the first write after each activation change, then appends one CR LF line. SelectMessages and
 * followers read through the same index, and DeleteMessages drops whole files.
 */
#include "logfiles/OvLogFilesConnection.h"

#include <filesystem>
#include <utility>

#include "core/KrnDateUtils.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnUtils.h"
#include "logfiles/OvLogFileAppend.h"
#include "logfiles/OvLogFilesConnectionSettings.h"
#include "logfiles/OvLogFilesDataSet.h"
#include "logfiles/OvLogFilesFollower.h"
#include "settings/KrnMemStorage.h"

TOvLogFilesConnection::TOvLogFilesConnection(TSettingsObjectDependencies* dependencies)
    : TOvDbConnection(dependencies) {}

TOvLogFilesConnection::~TOvLogFilesConnection() noexcept(false) = default;

int32_t TOvLogFilesConnection::QueryInterface(const TGUID& iid, void** obj) {
  return QueryInterfaceOf<IV3DbLogConnection, IV3DbSelectProgress>(this, iid, obj);
}

void TOvLogFilesConnection::SettingsChanged() {
  // Settings of another kind leave everything unchanged.
  auto* s = CheckedCast<TOvLogFilesConnectionSettings>(Settings());
  if (!s) return;
  logFolder_ = s->LogFilesRoot;
  caption_ = MakeFileNameSafe(s->CaptionLabel);
  fileNameFormat_ = s->FnFormat.empty() ? DefaultFileNameFormat : s->FnFormat;
  // A new pattern must pass the check again before the next write.
  fileNameFormatChecked_ = false;
  index_.SetRoot(logFolder_);
  index_.SetAutoRescan(s->AutoRescanFiles);
}

void TOvLogFilesConnection::SetActive(bool active) {
  // Deactivating checks nothing. Either change resets sweptNewFiles_, so the next write sweeps the
  // folder again.
  if (active == IsConnected()) return;
  if (active) {
    if (logFolder_.empty()) RaiseError("Logs path is not set");
    if (!DirectoryExists(logFolder_)) RaiseError("Logs path does not exist: " + logFolder_);
  }
  index_.SetActive(active);
  sweptNewFiles_ = false;
}

void TOvLogFilesConnection::CheckActive() {
  if (!IsConnected()) RaiseError("Log files connection is not active");
}

void TOvLogFilesConnection::CheckFileNameFormat() {
  if (fileNameFormatChecked_) return;
  ::CheckFileNameFormat(fileNameFormat_);
  // Set only after the check returns, so a pattern that raised is checked again on the next call.
  fileNameFormatChecked_ = true;
}

void TOvLogFilesConnection::ChooseFile(const TDbLogMessage& message) {
  // Now() supplies the date for the pattern, so the message's own TimeStamp does not choose the
  // file.
  std::string name = LogFileNameOf(fileNameFormat_, message, caption_, Now());
  const std::string path = IncludeTrailingPathDelimiter(logFolder_) + name;
  // The folder is checked or created only when the target file changes, not on every write.
  if (path == currentFile_) return;
  currentFile_ = path;
  if (logFolder_.empty()) RaiseError("No log folder set");
  if (!DirectoryExists(logFolder_)) {
    std::error_code ec;
    // Errors are ignored here; the DirectoryExists test that follows decides whether to raise.
    std::filesystem::create_directories(Os::PathOf(logFolder_), ec);
    if (!DirectoryExists(logFolder_)) RaiseError("Unable to create logs folder: " + logFolder_);
  }
}

void TOvLogFilesConnection::InsertMessage(const TDbLogMessage& message) {
  CheckActive();
  CheckFileNameFormat();
  ChooseFile(message);
  if (currentFile_.empty()) return;
  // What writers killed half-way left behind goes when the folder is next written to.
  if (!std::exchange(sweptNewFiles_, true)) RemoveStaleNewFiles(logFolder_);
  // paramLines_ is working storage reused across writes, so the parameter line buffer is not
  // rebuilt per message.
  std::string line = WriteMessageLine(message, paramLines_);
  line += "\r\n";
  const std::string failure = AppendToLogFile(currentFile_, line);
  if (!failure.empty())
    RaiseError("Unexpected error: unable to write to log file:\r\n" + currentFile_ + "\r\n\r\n" +
               failure);
}

TIntf<IV3DbDataSet> TOvLogFilesConnection::SelectMessages(const TDbSelectFilters* filters,
                                                          int32_t maxCount, TSelectEnd end) {
  CheckActive();
  // Built on the first select and kept, so every dataset of this connection is handed the same
  // code table.
  if (!functionCodeMap_) functionCodeMap_ = std::make_unique<TFunctionCodeMap>();
  return KrnNewIntf<IV3DbDataSet, TOvLogFilesDataSet>(filters, *functionCodeMap_, index_, maxCount,
                                                      end, selectProgress_);
}

void TOvLogFilesConnection::DeleteMessages(TDateTime startTime, TDateTime /*endTime*/) {
  CheckActive();
  // Whole files only; files whose last message time is unknown are kept.
  for (int i = index_.Count() - 1; i >= 0; --i) {
    const TOvLogFileInfo* info = index_.Items(i);
    if (info->Last != 0 && startTime > info->Last) index_.DeleteLogFile(i);
  }
}

TSettingsObjectFactory* RegisterLogFilesKind(TSettingsObjectFactoryList& list,
                                             const TObjectSettingsFrameClass& frameClass) {
  return list.RegisterFactory(OvLogFilesTypeID, OvLogFilesCaption,
                              ObjectClassOf<TOvLogFilesConnection>(),
                              SettingsClassOf<TOvLogFilesConnectionSettings>(), frameClass);
}

std::unique_ptr<ILogFollower> TOvLogFilesConnection::NewFollower(const TDbSelectFilters* filters) {
  return std::make_unique<TOvLogFilesFollower>(Index(), filters);
}

TIntf<ISettingsStorage> LogFilesFolderStore(const std::string& folder) {
  // Filled from a settings object with no dependencies, carrying only LogFilesRoot.
  TIntf<ISettingsStorage> storage = KrnNewIntf<ISettingsStorage, TMemStorage>();
  TOvLogFilesConnectionSettings settings(nullptr);
  settings.LogFilesRoot = folder;
  settings.SaveToStorage(*storage);
  return storage;
}

TFolderKind LogFilesFolderKind(TSettingsObjectFactory* factory) {
  return TFolderKind{factory, &LogFilesFolderStore};
}
