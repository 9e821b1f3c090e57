#include "analyser/load/RequestInput.h"

#include <algorithm>

#include "core/KrnDateUtils.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"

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
