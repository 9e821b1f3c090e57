/*
 * Checks a stored schema version text against the required one. Each text is split at its dots
 * into a major and a minor decimal number. A different major number raises an error, and an older
 * minor number only writes a diagnostic line.
 */
#include "logmodel/OvDbVersion.h"

#include <vector>

#include "core/KrnApp.h"
#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"

namespace {

bool ToDecimal(const std::string& text, int& value) {
  // More than nine digits is refused, so value * 10 cannot overflow an int: 999999999 is the
  // largest value accepted.
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// Major and minor of a version text; blanks at the start of a part are skipped and empty
// parts dropped.
void SplitVersion(const std::string& text, const std::string& stored, int& major, int& minor) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = text.find('.', start);
    std::string part(TrimLeft(std::string_view(text).substr(
        start, dot == std::string::npos ? std::string::npos : dot - start)));
    if (!part.empty()) parts.push_back(part);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  // "6.0" and "6..0" both give the parts "6" and "0", and "6.0.1" raises. "6.0 " fails the decimal
  // test, since only leading blanks are trimmed.
  if (parts.size() != 2) RaiseError("Unknown Db version format: " + stored);
  if (!ToDecimal(parts[0], major) || !ToDecimal(parts[1], minor))
    RaiseError("Invalid Db version: " + stored);
}

}  // namespace

void CheckDbVersionText(const std::string& stored, const std::string& required) {
  if (stored.empty()) RaiseError("Please update the database");
  int reqMajor, reqMinor, major, minor;
  SplitVersion(required, stored, reqMajor, reqMinor);
  SplitVersion(stored, stored, major, minor);
  // Required 6.0 against stored 7.0 is too new, against 5.9 needs an upgrade, against 6.3 passes.
  // Required 6.1 against stored 6.0 is only logged.
  if (reqMajor < major)
    RaiseError(Format("The database version %s is to new for this version of Orvanta", {stored}));
  if (major < reqMajor)
    RaiseError(Format("Please upgrade the database (%s ==>%s)", {stored, required}));
  if (minor < reqMinor)
    DiagnosticLine(Format("Please upgrade the database (%s ==>%s)", {stored, required}), 1);
}
