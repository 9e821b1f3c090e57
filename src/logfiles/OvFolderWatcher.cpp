#include "logfiles/OvFolderWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/KrnError.h"

TOvFolderWatcher::~TOvFolderWatcher() {
  Stop();
}

namespace {
// Besides names, writes are watched too: a file appended to gets its range read again.
constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                           IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
}  // namespace

void TOvFolderWatcher::Start(const std::string& folder) {
  Stop();
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) RaiseError("Unable to watch folder " + folder + ": " + std::strerror(errno));
  fd_ = fd;
  folder_ = folder;
  if (!AddWatch()) {
    int err = errno;
    Stop();
    RaiseError("Unable to watch folder " + folder + ": " + std::strerror(err));
  }
}

bool TOvFolderWatcher::AddWatch() {
  lost_ = inotify_add_watch(fd_, folder_.c_str(), kMask) < 0;
  return !lost_;
}

void TOvFolderWatcher::Stop() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  lost_ = false;
}

bool TOvFolderWatcher::TakeChanges() {
  if (fd_ < 0) return false;
  bool any = false;
  alignas(inotify_event) char buf[8192];
  for (;;) {
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) break;  // EAGAIN: nothing more queued
    any = true;
    for (ssize_t i = 0; i < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + i);
      if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) lost_ = true;
      i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  if (lost_ && AddWatch()) any = true;
  return any;
}
