#pragma once
// A log file read in pieces of about a megabyte, cut at line breaks, so that several threads
// parse one file and nobody holds more than a piece of it at a time.

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int64_t kLogChunkBytes = int64_t{1} << 20;

// The number of pieces of a file of size bytes (at least one).
int LogChunkCount(int64_t size, int64_t chunkBytes = kLogChunkBytes);

// The text of piece part of a file planned in parts pieces: the whole lines that start in the
// piece's byte range (the last piece reads to the file's current end). Lines are found as a
// reader of the whole file finds them, up to empty lines at the cuts. A UTF-8 byte-order mark
// is left out; a UTF-16 file (with a byte-order mark, or without one when its first line says so)
// is read whole by piece 0, as UTF-8, and its other pieces are empty. buffer is working storage
// that the returned text points into. Raises "Cannot open file" and "Error reading file" with the
// file's name and the cause.
std::string_view ReadLogChunk(const std::string& fileName, int part, int parts, std::string& buffer,
                              int64_t chunkBytes = kLogChunkBytes);

// The next line of text from pos (lines end at CR, LF or CR LF); false at the end.
bool NextLogLine(std::string_view text, size_t& pos, std::string_view& line);
