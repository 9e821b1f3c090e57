/*
 * Locale-independent conversion between numbers and text, fixed messages for file and I/O error
 * codes, and small file-name, path and integer-parsing helpers. Floats are written and read only
 * with a dot and the E exponent form through std::to_chars and std::from_chars, and a strict
 * pattern check comes before the parse. The failing float reader falls back to a caller-given
 * default after ErrorReport. The path checks go through Os.
 */
#include "core/KrnUtils.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/KrnApp.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "platform/Os.h"

std::string FloatToTextDot(double x) {
  // std::to_chars: independent of the process locale, which the window's toolkit changes.
  char buf[64];
  // General form with at most 15 significant digits, so 0.1 stays "0.1".
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
  std::string s(buf, r.ptr);
  for (char& c : s)
    if (c == 'e') c = 'E';
  // printf writes "1E+20" and "1E-05"; the general form here is "1E20" and "1E-5".
  size_t e = s.find('E');
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    bool neg = !exp.empty() && exp[0] == '-';
    if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) exp.erase(0, 1);
    while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
    s = mant + "E" + (neg ? "-" : "") + exp;
  }
  return s;
}

bool TryTextToFloatDot(std::string_view text, double& value) {
  std::string_view t = Trim(text);
  if (t.empty()) return false;
  // Accepts only [sign]digits[.digits][E[sign]digits] with at least one mantissa digit: ".5" and
  // "5." pass, while "1e", "inf", "nan" and hex forms fail before from_chars sees them.
  size_t i = 0;
  if (t[i] == '+' || t[i] == '-') ++i;
  bool digits = false;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, digits = true;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, digits = true;
  }
  if (!digits) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool expDigits = false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, expDigits = true;
    if (!expDigits) return false;
  }
  if (i != t.size()) return false;
  // std::from_chars: "." whatever the process locale; the whole text must be the number.
  if (t[0] == '+') t.remove_prefix(1);
  double v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // A value out of range leaves r.ec set, so false is returned and value is left as it was.
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  value = v;
  return true;
}

double TextToFloatDot(std::string_view text, double def) {
  double v;
  if (TryTextToFloatDot(text, v)) return v;
  // Reports the bad text, then returns def.
  ErrorReport("Invalid number:\r\n" + std::string(text));
  return def;
}

double TextToFloatLenient(std::string_view text, double def) {
  std::string t(text);
  // Every comma becomes a dot, so "1,5" reads as 1.5, while "1,000.5" becomes "1.000.5" and fails.
  for (char& c : t)
    if (c == ',') c = '.';
  return TextToFloatDot(t, def);
}

std::string ErrorCodeText(int code) {
  switch (code) {
    case 1:
      return "Invalid function.";
    case 2:
      return "File was not found.";
    case 3:
      return "Path was not found.";
    case 4:
      return "Too many open files.";
    case 5:
      return "File access denied.";
    case 6:
      return "Invalid file handle.";
    case 7:
    case 14:
      return "Not enough memory.";
    case 19:
    case 150:
      return "Disk is write-protected.";
    case 21:
    case 152:
      return "Drive not ready.";
    case 29:
      return "Device write fault.";
    case 30:
      return "Device read fault.";
    case 31:
      return "Hardware failure.";
    case 32:
      return "Sharing violation.";
    case 33:
      return "Lock violation.";
    case 39:
      return "Disk is full.";
    case 100:
      return "Error reading file.";
    case 101:
    case 112:
      return "Error writing file. Disk is probably full";
    case 103:
      return "File is not open.";
    case 106:
      return "Invalid numeric format";
    default:
      return Format("Unknown code: %d.", {code});
  }
}

std::string FileErrorText(int err) {
  // When Os::FileErrorCode gives 0, Os's own text is used with a full stop added.
  if (int code = Os::FileErrorCode(err)) return ErrorCodeText(code);
  return Os::ErrorText(err) + ".";
}

std::string MakeFileNameSafe(std::string_view text) {
  std::string r(text);
  for (char& c : r) {
    switch (c) {
      case '*':
      case '/':
      case ':':
      case '<':
      case '>':
      case '?':
      case '\\':
      case '|':
        c = '_';
        break;
      default:
        break;
    }
  }
  return r;
}

std::string IncludeTrailingPathDelimiter(const std::string& folder) {
  // Empty stays empty, and a trailing '/' counts as well as the platform's delimiter.
  if (folder.empty() || folder.back() == '/' || folder.back() == Os::PathDelimiter()) return folder;
  return folder + Os::PathDelimiter();
}

bool FileExists(const std::string& path) {
  return Os::KindOf(path) == Os::TPathKind::Regular;
}

bool DirectoryExists(const std::string& path) {
  return Os::KindOf(path) == Os::TPathKind::Folder;
}

bool IsNetworkPath(std::string_view path) {
  if (path.size() < 2) return false;
  // A leading double backslash counts as network without asking Os.
  if (path[0] == '\\' && path[1] == '\\') return true;
  return Os::IsOnNetworkDrive(std::string(path));
}

bool TryStrToInt(std::string_view text, int& value) {
  // Only leading blanks are trimmed, so a trailing space makes the text fail.
  std::string_view t = TrimLeft(text);
  bool neg = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    neg = t[0] == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  // The sign comes before a hex prefix of "$", "x" or "0x", as in "-$10".
  if (!t.empty() && t[0] == '$') {
    base = 16;
    t.remove_prefix(1);
  } else if (!t.empty() && (t[0] == 'x' || t[0] == 'X')) {
    base = 16;
    t.remove_prefix(1);
  } else if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  if (t.empty()) return false;
  uint64_t v = 0;
  for (char c : t) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    // Stopping as soon as the value passes 32 bits keeps the 64-bit accumulator from overflowing.
    if (v > 0xFFFFFFFFull) return false;
  }
  // "$FFFFFFFF" gives -1, and "-$1" gives 0xFFFFFFFF, which is also -1.
  if (base == 16) {
    // Hexadecimal texts give the 32-bit pattern, as the Windows conversion does.
    auto u = static_cast<uint32_t>(v);
    value = static_cast<int32_t>(neg ? 0u - u : u);  // unsigned negation: no overflow
    return true;
  }
  if (neg) {
    // The negative limit is one larger: "-2147483648" is accepted, "2147483648" is not.
    if (v > 2147483648ull) return false;
    value = static_cast<int>(-static_cast<int64_t>(v));
  } else {
    if (v > 2147483647ull) return false;
    value = static_cast<int>(v);
  }
  return true;
}
