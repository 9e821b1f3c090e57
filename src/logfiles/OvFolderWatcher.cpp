/*
 * Starts the watch; a failure raises an error naming the folder and its cause.
 */
#include "logfiles/OvFolderWatcher.h"

#include "core/KrnError.h"

void TOvFolderWatcher::Start(const std::string& folder) {
  if (Os::TError err = watch_.Start(folder))
    RaiseError("Unable to watch folder " + folder + ": " + Os::ErrorText(err));
}
