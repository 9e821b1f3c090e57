#pragma once
// What differs by platform on purpose, for the tests that expect it: the system's error
// numbers (errno on Linux, GetLastError codes on Windows), whether file names ignore case,
// how a file is hidden (Linux: a leading "."; Windows: the hidden attribute), the line end of
// new text files, and case folding (full Unicode folding on Linux, where "ß" folds to "ss";
// the user locale's lower case on Windows), and the code page of text that is not UTF-8 (the
// system's on Windows; Linux has none and always takes Windows-1252), and where a program keeps
// its settings files (next to it on Windows, always).

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

#include <cstdlib>
#include <string>

#ifdef _WIN32
inline constexpr int kErrDiskFull = ERROR_DISK_FULL;
inline constexpr int kErrAccessDenied = ERROR_ACCESS_DENIED;
inline constexpr int kErrNameTooLong = ERROR_FILENAME_EXCED_RANGE;
inline constexpr int kErrFileNotFound = ERROR_FILE_NOT_FOUND;
inline constexpr bool kFileNamesIgnoreCase = true;
inline constexpr const char* kNewFileLineEnd = "\r\n";
inline constexpr bool kFullCaseFolding = false;
inline constexpr unsigned kFixedAnsiCodePage = 0;  // the system's, whatever it is
inline constexpr bool kSettingsAlwaysNextToProgram = true;
#else
inline constexpr int kErrDiskFull = ENOSPC;
inline constexpr int kErrAccessDenied = EACCES;
inline constexpr int kErrNameTooLong = ENAMETOOLONG;
inline constexpr int kErrFileNotFound = ENOENT;
inline constexpr bool kFileNamesIgnoreCase = false;
inline constexpr const char* kNewFileLineEnd = "\n";
inline constexpr bool kFullCaseFolding = true;
inline constexpr unsigned kFixedAnsiCodePage = 1252;
inline constexpr bool kSettingsAlwaysNextToProgram = false;
#endif

// Sets (nullptr: removes) an environment variable of this process.
inline void SetTestEnv(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");
#else
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
#endif
}

// Hides the file at path (whose name begins with ".") the way the system hides files.
inline void MakeHidden(const std::string& path) {
#ifdef _WIN32
  const std::wstring wide(path.begin(), path.end());  // the tests' paths are ASCII
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN);
#else
  (void)path;
#endif
}
