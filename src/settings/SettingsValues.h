#pragma once
// How stored texts read as typed values, the same in every store, and the messages that name
// a value that does not read: its key, its section and where it is stored.

#include <string>
#include <string_view>

inline constexpr const char* SInvalidSettingsValue = "Invalid value \"%s\" of %s: %s";
inline constexpr const char* SBooleanExpected =
    "a boolean is 1 or 0, true or false, yes or no, on or off";
inline constexpr const char* SWholeNumberExpected = "a whole number is expected";

// A boolean's text: 1/0, true/false, yes/no, on/off in any case, or any other integer (true
// when not 0). An empty text leaves value as it is; any other text gives false.
bool TryBoolText(std::string_view text, bool& value);

// "key K in section [S] of W", or without " of W" when where is empty.
std::string SettingsValuePlace(std::string_view section, std::string_view key,
                               std::string_view where);
// Raises SInvalidSettingsValue for the text of the key; expected says what would read.
[[noreturn]] void RaiseInvalidSettingsValue(std::string_view text, std::string_view section,
                                            std::string_view key, std::string_view where,
                                            std::string_view expected);
