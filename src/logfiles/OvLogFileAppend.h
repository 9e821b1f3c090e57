#pragma once
// Appending one message line to a log file, safe against the faults of a shared folder:
// another writer appending at the same moment, a full disk, a pipe or device named like a
// log file, a file re-saved as UTF-16 by an editor.

#include <string>
#include <string_view>

#include "platform/Os.h"

// Appends line (its CR LF included) to the file at path; a missing file is created with its
// header line and the line, and appears whole. Returns an empty text on success, else the
// cause of the failure in words; a failed append leaves the file as it was whenever no other
// writer appended after it, and the next append always starts a fresh line. A file that
// begins with a UTF-16 byte-order mark gets the line in UTF-16.
std::string AppendToLogFile(const std::string& path, std::string_view line);

// Opens a log file for reading without waiting on a pipe or a device; raises "Cannot open
// file" with the cause, also when the name is no regular file.
void OpenLogFileForReading(const std::string& path, Os::TFile& file);
inline constexpr const char* SNotRegularFile = "Not a regular file.";
