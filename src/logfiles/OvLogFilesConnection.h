#pragma once
// The database kind "Log files folder": queries and appends messages in a folder of log files.

#include <memory>
#include <string>
#include <vector>

#include "logfiles/OvLogFileFormat.h"
#include "logfiles/OvLogFilesIndex.h"
#include "logmodel/FolderKind.h"
#include "logmodel/OvDbConnection.h"
#include "logmodel/V3DbLogConnection.h"

class TSettingsObjectFactory;
class TSettingsObjectFactoryList;

class TOvLogFilesConnection : public TOvDbConnection,
                              public IV3DbLogConnection,
                              public IV3DbSelectProgress {
 public:
  explicit TOvLogFilesConnection(TSettingsObjectDependencies* dependencies);
  ~TOvLogFilesConnection() noexcept(false) override;

  int32_t QueryInterface(const TGUID& iid, void** obj) override;

  void SettingsChanged() override;
  bool IsConnected() override { return index_.Active(); }
  void SetActive(bool active) override;
  void CheckDbVersion(std::string& version) override { version.clear(); }
  bool UsesPatientLink() override { return false; }
  std::unique_ptr<ILogFollower> NewFollower(const TDbSelectFilters* filters) override;

  void InsertMessage(const TDbLogMessage& message) override;
  TIntf<IV3DbDataSet> SelectMessages(const TDbSelectFilters* filters, int32_t maxCount,
                                     TSelectEnd end = TSelectEnd::Earliest) override;
  void DeleteMessages(TDateTime startTime, TDateTime endTime) override;
  void SetSelectProgress(std::function<void(const std::string&)> progress) override {
    selectProgress_ = std::move(progress);
  }

  // Raises when the file-name pattern (FnFormat) cannot be expanded; InsertMessage checks it
  // before its first message, a writer may ask before it reads its input.
  void CheckFileNameFormat();

  TOvLogFilesIndex& Index() { return index_; }
  const std::string& CurrentFile() const { return currentFile_; }
  const std::string& LogFolder() const { return logFolder_; }

 private:
  void CheckActive();
  void ChooseFile(const TDbLogMessage& message);

  std::function<void(const std::string&)> selectProgress_;
  std::vector<std::string> paramLines_;
  std::string currentFile_;
  std::string logFolder_;
  std::string caption_;
  std::string fileNameFormat_;
  TOvLogFilesIndex index_;
  std::unique_ptr<TFunctionCodeMap> functionCodeMap_;
  bool sweptNewFiles_ = false;  // stale temporary files removed since the activation
  bool fileNameFormatChecked_ = false;
};

inline constexpr const char* OvLogFilesTypeID = "OvLogFiles";
inline constexpr const char* OvLogFilesCaption = "Log files folder";

// Registers the kind; frameClass may be empty (the command line has no frames).
TSettingsObjectFactory* RegisterLogFilesKind(TSettingsObjectFactoryList& list,
                                             const TObjectSettingsFrameClass& frameClass = {});
// The kind as others use it without linking it, from its registered factory.
TFolderKind LogFilesFolderKind(TSettingsObjectFactory* factory);
// A settings store of the kind with folder as its log folder and nothing else set.
TIntf<ISettingsStorage> LogFilesFolderStore(const std::string& folder);
