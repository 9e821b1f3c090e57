// Errors, the process and file names on Linux.

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Os.h"
#include "platform/linux/LinuxMounts.h"

namespace Os {

// Returns the text strerror_r gives for err; a null or empty text falls back to "System error "
// followed by the number.
std::string ErrorText(TError err) {
  char buf[256];
  // The GNU strerror_r may return a static text instead of filling buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  return text && *text ? std::string(text) : "System error " + std::to_string(err);
}

// Maps errno values onto a shared numbering of file errors. Several values share one number:
// EACCES, EPERM and EISDIR all give 5, and ENOSPC, EDQUOT and EFBIG all give 112. Any value not
// listed gives 0.
int FileErrorCode(TError err) {
  switch (err) {
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
      return 5;
    case EBADF:
      return 6;
    case ENOMEM:
      return 14;
    case EROFS:
      return 19;
    case EIO:
      return 29;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 112;
    default:
      return 0;
  }
}

bool IsAlreadyExists(TError err) {
  return err == EEXIST;
}

bool IsAccessDenied(TError err) {
  return err == EACCES || err == EPERM;
}

std::string ProgramFileName() {
  char buf[PATH_MAX];
  // readlink writes no terminator, so the string is built from the returned length n. A failed or
  // empty read gives "".
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

std::string HostName() {
  char buf[256] = {};
  // Passing one byte less than the zeroed buffer keeps a terminator even when the name fills it. A
  // failed call or an empty name gives "host".
  if (gethostname(buf, sizeof buf - 1) != 0 || buf[0] == '\0') return "host";
  return buf;
}

long ProcessId() {
  return static_cast<long>(getpid());
}

bool ProcessIsGone(long pid) {
  // Signal 0 only checks that the process exists. Only ESRCH counts as gone, so EPERM (the process
  // exists but may not be signalled) gives false. A pid of 0 or less gives false before kill is
  // called.
  return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool LocalTime(std::time_t t, std::tm& out) {
  return localtime_r(&t, &out) != nullptr;
}

bool KeepOutOfDumps() {
  return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

bool Dumpable() {
  return prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0;
}

char PathDelimiter() {
  return '/';
}

bool FileNamesIgnoreCase() {
  return false;
}

bool IsOnNetworkDrive(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  std::ifstream mounts("/proc/self/mounts");
  std::stringstream table;
  table << mounts.rdbuf();
  return IsOnNetworkMount(path, table.str());
}

// The program's own folder is used only when it is not the installed bin folder and is writable.
// Otherwise the result is XDG_CONFIG_HOME, or HOME plus "/.config", followed by appFolder. For
// example, /opt/x/bin/app with installedBinFolder /opt/x/bin gives $HOME/.config/appFolder.
std::string SettingsFolder(const std::string& programFile, const std::string& installedBinFolder,
                           const std::string& appFolder) {
  const std::string folder = TextOf(PathOf(programFile).parent_path());
  std::error_code ec;
  const bool installed =
      !installedBinFolder.empty() &&
      std::filesystem::equivalent(PathOf(folder), PathOf(installedBinFolder), ec);
  if (!installed && access(folder.c_str(), W_OK) == 0) return folder;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // When both variables are unset, this gives "/.config".
  const std::string config = xdg && *xdg ? xdg : std::string(home ? home : "") + "/.config";
  const std::string own = config + "/" + appFolder;
  // A failure to create the folder is left in ec and the path is returned anyway.
  std::filesystem::create_directories(PathOf(own), ec);
  return own;
}

namespace {

std::string EnvText(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(PathOf(path), ec);
}

// The XDG_DESKTOP_DIR entry of the user's folder settings, "$HOME" expanded.
std::string UserDirsDesktop(const std::string& home) {
  const std::string xdg = EnvText("XDG_CONFIG_HOME");
  std::ifstream dirs(PathOf((xdg.empty() ? home + "/.config" : xdg) + "/user-dirs.dirs"));
  constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
  for (std::string line; std::getline(dirs, line);) {
    // rfind at position 0 tests only whether the line starts with the key.
    if (line.rfind(kKey, 0) != 0) continue;
    std::string value = line.substr(kKey.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // For example, "$HOME/Desktop" with home /home/u becomes /home/u/Desktop.
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    return value;
  }
  return {};
}

}  // namespace

// Tries the XDG_DESKTOP_DIR variable, then the user-dirs.dirs entry, then HOME plus "/Desktop".
// Each must be an existing folder; if none is, the result is "".
std::string DesktopFolder() {
  if (const std::string xdg = EnvText("XDG_DESKTOP_DIR"); IsFolder(xdg)) return xdg;
  const std::string home = EnvText("HOME");
  if (const std::string dirs = UserDirsDesktop(home); IsFolder(dirs)) return dirs;
  if (!home.empty() && IsFolder(home + "/Desktop")) return home + "/Desktop";
  return {};
}

// Gives "" when the variable is unset.
std::string SuiteProgramFile() {
  return EnvText("ORVANTA_SUITE_PROGRAM");
}

}  // namespace Os
