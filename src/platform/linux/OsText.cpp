// Case folding, the user's regional forms and language on Linux: utf8proc and the locale of
// the environment.

#include <langinfo.h>
#include <locale.h>
#include <utf8proc.h>

#include <cstdlib>

#include "platform/Os.h"

namespace Os {

namespace {

// The first of the variables that is set, else "".
std::string FirstSet(std::initializer_list<const char*> vars) {
  for (const char* var : vars) {
    const char* value = std::getenv(var);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace

const char* TextLineEnd() {
  return "\n";
}

std::string FoldCase(std::string_view utf8) {
  utf8proc_uint8_t* out = nullptr;
  utf8proc_ssize_t n = utf8proc_map(
      reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
      static_cast<utf8proc_ssize_t>(utf8.size()), &out,
      static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_COMPOSE | UTF8PROC_STABLE));
  if (n < 0) return std::string(utf8);
  std::string r(reinterpret_cast<char*>(out), static_cast<size_t>(n));
  std::free(out);
  return r;
}

// The LC_TIME locale of the environment; the "C" and "POSIX" locales, and a locale that is
// not installed, give the neutral forms.
TRegionalForms UserRegionalForms() {
  TRegionalForms forms;
  const std::string name = FirstSet({"LC_ALL", "LC_TIME", "LANG"});
  if (name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0) return forms;
  locale_t loc = newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return forms;
  forms.Notation = TRegionalForms::TNotation::Strftime;
  forms.ShortDate = nl_langinfo_l(D_FMT, loc);
  forms.LongTime = nl_langinfo_l(T_FMT, loc);
  forms.Am = nl_langinfo_l(AM_STR, loc);
  forms.Pm = nl_langinfo_l(PM_STR, loc);
  for (int i = 0; i < 12; ++i) {
    forms.ShortMonthNames[i] = nl_langinfo_l(ABMON_1 + i, loc);
    forms.LongMonthNames[i] = nl_langinfo_l(MON_1 + i, loc);
  }
  for (int i = 0; i < 7; ++i) {
    forms.ShortDayNames[i] = nl_langinfo_l(ABDAY_1 + i, loc);
    forms.LongDayNames[i] = nl_langinfo_l(DAY_1 + i, loc);
  }
  freelocale(loc);
  return forms;
}

TUserLanguage UserLanguage() {
  return {0, FirstSet({"LC_ALL", "LC_MESSAGES", "LANG"})};
}

}  // namespace Os
