#pragma once
// The user's language as a Windows language identifier (primary language in the low 10 bits,
// sub-language in the high 6), which is how the language records are named.

#include <cstdint>
#include <string_view>

inline constexpr uint16_t LangEnglishUS = 0x0409;

// The identifier of a POSIX locale name such as "nl_BE.UTF-8" or "de_DE@euro". A known
// language with an unknown or missing country takes sub-language 1 ("nl" is 0x0413);
// "C", "POSIX", empty and unknown languages give English (United States).
uint16_t LangIDFromLocale(std::string_view locale);

// From the environment: the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty.
uint16_t UserDefaultLangID();
