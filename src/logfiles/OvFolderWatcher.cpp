#include "logfiles/OvFolderWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/KrnError.h"

TOvFolderWatcher::~TOvFolderWatcher() {
  Stop();
}

void TOvFolderWatcher::Start(const std::string& folder) {
  Stop();
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) RaiseError("Unable to watch folder " + folder + ": " + std::strerror(errno));
  // Besides names, writes are watched too: a file appended to gets its range read again.
  const uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                        IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
  if (inotify_add_watch(fd, folder.c_str(), mask) < 0) {
    int err = errno;
    close(fd);
    RaiseError("Unable to watch folder " + folder + ": " + std::strerror(err));
  }
  fd_ = fd;
}

void TOvFolderWatcher::Stop() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool TOvFolderWatcher::TakeChanges() {
  if (fd_ < 0) return false;
  bool any = false;
  alignas(inotify_event) char buf[8192];
  for (;;) {
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) break;  // EAGAIN: nothing more queued
    any = true;
  }
  return any;
}
