// Folder change notification on Windows: a change notification handle, asked without waiting.

#include <windows.h>

#include "platform/Os.h"
#include "platform/win32/Wide.h"

namespace Os {

namespace {
constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                          FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
}  // namespace

TFolderWatch::~TFolderWatch() {
  Stop();
}

TError TFolderWatch::Start(const std::string& folder) {
  Stop();
  folder_ = folder;
  if (Watch()) return 0;
  const TError err = LastError();
  Stop();  // a folder that was never watched is not watched later either
  return err;
}

bool TFolderWatch::Watch() {
  HANDLE h = FindFirstChangeNotificationW(Wide(folder_).c_str(), FALSE, kFilter);
  lost_ = h == INVALID_HANDLE_VALUE;
  if (!lost_) handle_ = reinterpret_cast<intptr_t>(h);
  return !lost_;
}

void TFolderWatch::Stop() {
  if (handle_ != kClosed) FindCloseChangeNotification(reinterpret_cast<HANDLE>(handle_));
  handle_ = kClosed;
  lost_ = false;
}

bool TFolderWatch::TakeChanges() {
  if (handle_ == kClosed && !lost_) return false;
  bool any = false;
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  while (!lost_ && WaitForSingleObject(h, 0) == WAIT_OBJECT_0) {
    any = true;
    if (!FindNextChangeNotification(h)) lost_ = true;
  }
  // A deleted folder: watched again once it is back.
  if (!lost_ && any && KindOf(folder_) != TPathKind::Folder) lost_ = true;
  if (lost_) {
    if (handle_ != kClosed) FindCloseChangeNotification(h);
    handle_ = kClosed;
    if (KindOf(folder_) == TPathKind::Folder && Watch()) any = true;
  }
  return any;
}

}  // namespace Os
