#pragma once
// Appending one message line to a log file, safe against the faults of a shared folder:
// another writer appending at the same moment, a full disk, a pipe, device or symbolic link
// named like a log file, a file re-saved as UTF-16 by an editor, the temporary files of a
// writer that was killed.

#include <chrono>
#include <string>
#include <string_view>

#include "platform/Os.h"

// Appends line (its CR LF included) to the file at path; a missing file is created with its
// header line and the line, and appears whole. Returns an empty text on success, else the
// cause of the failure in words; a failed append leaves the file as it was whenever no other
// writer appended after it, and the next append always starts a fresh line. A UTF-16 file
// (with a byte-order mark, or recognised by its first line) gets the line in UTF-16.
std::string AppendToLogFile(const std::string& path, std::string_view line);

// Opens a log file for reading without waiting on a pipe or a device; raises "Cannot open
// file" with the cause, also when the name is no regular file.
void OpenLogFileForReading(const std::string& path, Os::TFile& file);
inline constexpr const char* SNotRegularFile = "Not a regular file.";
inline constexpr const char* SSymbolicLink =
    "A symbolic link: log files are written only as regular files, never through a link.";

// How old a temporary file of a log file's creation must be before it counts as left behind
// by a writer that was killed: a live writer has it for a moment only.
inline constexpr std::chrono::minutes kStaleNewFileAge{5};
// Removes the temporary files (Os::PublishNewFile's, "*.log.new-" and a suffix) in folder that
// are older than kStaleNewFileAge; failures to remove are ignored. Returns how many went.
int RemoveStaleNewFiles(const std::string& folder);
