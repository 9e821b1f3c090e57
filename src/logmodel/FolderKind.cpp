/*
 * Builds an unopened connection of the registered folder kind from the settings store that
 * StoreFor gives for a folder.
 */
#include "logmodel/FolderKind.h"

#include "core/KrnError.h"
#include "settings/KrnObjectSettings.h"

std::unique_ptr<TOvDbConnection> TFolderKind::NewConnection(const std::string& folder) const {
  if (!Factory || !StoreFor) RaiseError("No log files database kind is registered");
  std::unique_ptr<TObjectSettingsObject> obj = Factory->CreateObjectFromStorage(*StoreFor(folder));
  std::unique_ptr<TOvDbConnection> connection(CheckedCast<TOvDbConnection>(obj.get()));
  // Released only once connection holds the pointer, so the object always has exactly one owner.
  obj.release();
  return connection;
}
