/*
 * Parses boolean setting texts and builds the error messages that name where an unreadable value
 * is stored.
 */
#include "settings/SettingsValues.h"

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"
#include "core/KrnUtils.h"

bool TryBoolText(std::string_view text, bool& value) {
  const std::string_view t = Trim(text);
  // Empty or blank text succeeds without touching value.
  if (t.empty()) return true;
  for (const char* yes : {"true", "yes", "on"}) {
    if (SameText(t, yes)) {
      value = true;
      return true;
    }
  }
  for (const char* no : {"false", "no", "off"}) {
    if (SameText(t, no)) {
      value = false;
      return true;
    }
  }
  int number = 0;
  // Other numbers: "2" or "-1" read as true and "0" as false, while non-numeric text fails.
  if (!TryStrToInt(t, number)) return false;
  value = number != 0;
  return true;
}

std::string SettingsValuePlace(std::string_view section, std::string_view key,
                               std::string_view where) {
  // Section Net, key Port and where app.ini give "key Port in section [Net] of app.ini".
  std::string place = "key " + std::string(key) + " in section [" + std::string(section) + "]";
  if (!where.empty()) place += " of " + std::string(where);
  return place;
}

void RaiseInvalidSettingsValue(std::string_view text, std::string_view section,
                               std::string_view key, std::string_view where,
                               std::string_view expected) {
  RaiseError(
      Format(SInvalidSettingsValue,
             {std::string(text), SettingsValuePlace(section, key, where), std::string(expected)}));
}
