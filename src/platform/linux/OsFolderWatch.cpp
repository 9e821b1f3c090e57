// Folder change notification on Linux: inotify, read without blocking.

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Os.h"

namespace Os {

namespace {
// Besides names, writes are watched too: a file appended to gets its range read again.
constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                           IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
}  // namespace

TFolderWatch::~TFolderWatch() {
  Stop();
}

TError TFolderWatch::Start(const std::string& folder) {
  Stop();
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return errno;
  handle_ = fd;
  folder_ = folder;
  if (Watch()) return 0;
  TError err = errno;
  Stop();
  return err;
}

bool TFolderWatch::Watch() {
  lost_ = inotify_add_watch(static_cast<int>(handle_), folder_.c_str(), kMask) < 0;
  return !lost_;
}

void TFolderWatch::Stop() {
  if (handle_ != kClosed) close(static_cast<int>(handle_));
  handle_ = kClosed;
  lost_ = false;
}

bool TFolderWatch::TakeChanges() {
  if (handle_ == kClosed) return false;
  bool any = false;
  alignas(inotify_event) char buf[8192];
  for (;;) {
    ssize_t n = read(static_cast<int>(handle_), buf, sizeof buf);
    if (n <= 0) break;  // EAGAIN: nothing more queued
    any = true;
    for (ssize_t i = 0; i < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + i);
      if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) lost_ = true;
      i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  if (lost_ && Watch()) any = true;
  return any;
}

}  // namespace Os
