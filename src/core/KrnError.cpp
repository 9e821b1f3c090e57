/*
 * Builds the EKrnError message, writing each NUL byte as "<NUL>" before it reaches
 * std::runtime_error, and throws EKrnError from the shared raise helpers.
 */
#include "core/KrnError.h"

namespace {

std::string Shown(const std::string& message) {
  // A message without NUL is returned as is, skipping the copy.
  if (message.find('\0') == std::string::npos) return message;
  std::string r;
  for (char c : message) {
    if (c == '\0')
      r += "<NUL>";
    else
      r += c;
  }
  return r;
}

}  // namespace

EKrnError::EKrnError(const std::string& message) : std::runtime_error(Shown(message)) {}

void RaiseError(const std::string& message) {
  throw EKrnError(message);
}
void RaiseAbstractError() {
  throw EKrnError(SAbstractError);
}
void RaiseInvalidCast() {
  throw EKrnError(SInvalidCast);
}
