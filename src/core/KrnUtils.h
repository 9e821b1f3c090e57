#pragma once
// Small utilities shared by the settings stores, the log files and the frames.

#include <string>
#include <string_view>

// Shortest general float text (15 significant digits) with "." as decimal separator.
std::string FloatToTextDot(double x);
// Parses with "." as decimal separator; reports "Invalid number:" and returns def on failure.
double TextToFloatDot(std::string_view text, double def);
// As TextToFloatDot, after replacing every "," by ".".
double TextToFloatLenient(std::string_view text, double def);
// Strict parse without any report; false when text is no number.
bool TryTextToFloatDot(std::string_view text, double& value);

// Text of a file-system error code.
std::string ErrorCodeText(int code);
// Text of a system error number (Os::TError): the file-system error code's text where there
// is one, else the system's own words.
std::string FileErrorText(int err);

// Each of * / : < > ? \ | becomes "_".
std::string MakeFileNameSafe(std::string_view text);
// folder with the system's path delimiter at its end (a "/" there counts too); "" stays "".
std::string IncludeTrailingPathDelimiter(const std::string& folder);

// "\\server\share" paths, paths on a drive the system reports as remote, and (on Linux)
// paths on a network mount (nfs, cifs, smb, sshfs).
bool IsNetworkPath(std::string_view path);

// An existing regular file; an existing folder.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// Windows-style integer text: blanks, sign, decimal, or hex after "$", "x", "X", "0x", "0X".
bool TryStrToInt(std::string_view text, int& value);
