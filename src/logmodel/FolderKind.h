#pragma once
// The kind that is a folder of log files, as code that does not link it uses it: an export
// writes into a new folder through it.

#include <functional>
#include <memory>
#include <string>

#include "logmodel/OvDbConnection.h"
#include "settings/KrnSettingsStorageIntf.h"

class TSettingsObjectFactory;

struct TFolderKind {
  TSettingsObjectFactory* Factory = nullptr;
  // A settings store that names folder as the kind's log folder.
  std::function<TIntf<ISettingsStorage>(const std::string& folder)> StoreFor;

  // A connection of the kind on folder, made but not opened.
  std::unique_ptr<TOvDbConnection> NewConnection(const std::string& folder) const;
};
