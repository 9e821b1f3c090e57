#include "analyser/load/RequestInput.h"

#include <algorithm>
#include <vector>

#include "core/KrnDateUtils.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"
#include "logmodel/DbLogMessage.h"

bool ReadRegionalDateTime(const std::string& text, TDateTime& t) {
  t = 0;
  if (Trim(text).empty()) return true;
  return TryStrToDateTime(text, t, RegionalSettings());
}

std::string DateTimeFormHint() {
  const TFormatSettings& rs = RegionalSettings();
  // Minutes are "n" in the format letters, "m" to users.
  std::string hint = rs.ShortDateFormat + " " + rs.ShortTimeFormat;
  std::replace(hint.begin(), hint.end(), 'n', 'm');
  return hint;
}

bool ReadMaxCount(const std::string& text, int& count) {
  int value = 0;
  if (!TryStrToInt(std::string(Trim(text)), value) || value < 0) return false;
  count = value;
  return true;
}

namespace {

// The parts of an identifier text between its colons, each trimmed.
std::vector<std::string> IdParts(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t colon = text.find(':', start);
    parts.emplace_back(Trim(text.substr(start, colon - start)));
    if (colon == std::string::npos) return parts;
    start = colon + 1;
  }
}

}  // namespace

bool ReadPatientText(const std::string& text, bool anyClinic, int32_t& clinic, std::string& id) {
  // The clinic ends at the first colon; a patient identifier may hold colons of its own.
  const size_t colon = text.find(':');
  int value = 0;
  const std::string rest(Trim(colon == std::string::npos ? text : text.substr(colon + 1)));
  // An empty identifier would match nothing on one kind and fail on another.
  if (CompactID(rest).empty()) return false;
  if (colon == std::string::npos) {
    if (!anyClinic) return false;
    clinic = 0;
  } else {
    if (!TryStrToInt(std::string(Trim(text.substr(0, colon))), value)) return false;
    clinic = value;
  }
  id = rest;
  return true;
}

bool ReadImageText(const std::string& text, std::string& patient, std::string& image) {
  const std::vector<std::string> parts = IdParts(text);
  int clinic = 0;
  if (parts.size() > 3 || CompactID(parts.back()).empty()) return false;
  if (parts.size() == 3 && !TryStrToInt(parts[0], clinic)) return false;
  patient = parts.size() >= 2 ? parts[parts.size() - 2] : std::string();
  image = parts.back();
  return true;
}
