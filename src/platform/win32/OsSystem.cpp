// Errors, the process and file names on Windows.

#include <shlobj.h>
#include <windows.h>

#include <cstdlib>

#include "platform/Os.h"
#include "platform/win32/Wide.h"

namespace Os {

std::string ErrorText(TError err) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(err), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
  LocalFree(text);
  while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' ||
                            words.back() == L' ' || words.back() == L'.'))
    words.pop_back();
  return words.empty() ? "System error " + std::to_string(err) : Narrow(words);
}

// The codes are the numbering already; these are the ones with a file-system text.
int FileErrorCode(TError err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_HANDLE:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_WRITE_PROTECT:
    case ERROR_NOT_READY:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
      return err;
    default:
      return 0;
  }
}

bool IsAlreadyExists(TError err) {
  return err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS;
}

bool IsAccessDenied(TError err) {
  return err == ERROR_ACCESS_DENIED;
}

std::string ProgramFileName() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return Narrow(std::wstring_view(buf.data(), n));
    buf.resize(buf.size() * 2);
  }
}

std::string HostName() {
  wchar_t buf[256];
  DWORD n = 256;
  if (!GetComputerNameExW(ComputerNameDnsHostname, buf, &n) || n == 0) return "host";
  return Narrow(std::wstring_view(buf, n));
}

long ProcessId() {
  return static_cast<long>(GetCurrentProcessId());
}

bool ProcessIsGone(long pid) {
  if (pid <= 0) return false;
  THandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
  if (!process.Valid()) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  return GetExitCodeProcess(process.get(), &code) && code != STILL_ACTIVE;
}

// Windows Error Reporting writes no full memory dumps unless an administrator configured
// LocalDumps; keeping this program out of those (WerAddExcludedApplication) is planned.
bool KeepOutOfDumps() {
  return false;
}

bool Dumpable() {
  return true;
}

bool LocalTime(std::time_t t, std::tm& out) {
  return localtime_s(&out, &t) == 0;
}

char PathDelimiter() {
  return '\\';
}

bool FileNamesIgnoreCase() {
  return true;
}

// The drive's root ("C:\", "\\server\share\") decides.
bool IsOnNetworkDrive(const std::string& path) {
  const std::wstring wide = Wide(path);
  wchar_t full[MAX_PATH], root[MAX_PATH];
  if (GetFullPathNameW(wide.c_str(), MAX_PATH, full, nullptr) == 0) return false;
  if (!GetVolumePathNameW(full, root, MAX_PATH)) return false;
  return GetDriveTypeW(root) == DRIVE_REMOTE;
}

// Always the program's folder, where the suite keeps its own settings (its installation lets
// the users write there).
std::string SettingsFolder(const std::string& programFile, const std::string&, const std::string&) {
  return TextOf(PathOf(programFile).parent_path());
}

std::string DesktopFolder() {
  wchar_t path[MAX_PATH];
  if (SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK)
    return {};
  return Narrow(path);
}

// The suite's registration in the registry is read by the Windows start-up (planned,
// docs/windows.md); until then the variable names the program file, as on Linux.
std::string SuiteProgramFile() {
  const wchar_t* program = _wgetenv(L"ORVANTA_SUITE_PROGRAM");
  return program ? Narrow(program) : std::string();
}

}  // namespace Os
