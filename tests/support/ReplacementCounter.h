#pragma once
// Linux: counts the replacements of a file by its folder's inotify events (renames onto its
// name, and writes closed on it in place), to see that a save is one replacement or none.

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

// Replacements of a file: renames onto its name, and writes closed on it in place.
class TReplacementCounter {
 public:
  TReplacementCounter(const std::filesystem::path& folder, std::string name)
      : fd_(inotify_init1(IN_NONBLOCK)), name_(std::move(name)) {
    inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
  }
  ~TReplacementCounter() { close(fd_); }
  int Count() {
    int n = 0;
    alignas(inotify_event) char buf[65536];
    for (ssize_t len; (len = read(fd_, buf, sizeof buf)) > 0;)
      for (char* p = buf; p < buf + len;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if (e->len > 0 && name_ == e->name) ++n;
        p += sizeof(inotify_event) + e->len;
      }
    return n;
  }

 private:
  int fd_;
  std::string name_;
};
