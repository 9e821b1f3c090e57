// Case folding, the user's regional forms and language on Windows: the user's locale.

#include <windows.h>

#include "platform/Os.h"
#include "platform/win32/Wide.h"

namespace Os {

namespace {

std::string LocaleText(LCTYPE what) {
  wchar_t buf[128];
  // GetLocaleInfoEx counts the terminating null in n, so n - 1 characters are kept; it returns 0
  // when the call fails, which, like a text of only the null, gives an empty string.
  const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, what, buf, 128);
  return n > 1 ? Narrow(std::wstring_view(buf, static_cast<size_t>(n - 1))) : std::string();
}

}  // namespace

const char* TextLineEnd() {
  return "\r\n";
}

std::string FoldCase(std::string_view utf8) {
  const std::wstring wide = Wide(utf8);
  if (wide.empty()) return {};
  const DWORD flags = LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING;
  const int size = static_cast<int>(wide.size());
  // The first call, with no output buffer and size 0, asks for the length of the mapped text; the
  // second fills a buffer of that length. When sizing fails the text comes back unfolded.
  int n = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, wide.data(), size, nullptr, 0, nullptr,
                        nullptr, 0);
  if (n <= 0) return std::string(utf8);
  std::wstring lower(static_cast<size_t>(n), L'\0');
  LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, wide.data(), size, lower.data(), n, nullptr,
                nullptr, 0);
  return Narrow(lower);
}

TRegionalForms UserRegionalForms() {
  TRegionalForms forms;
  forms.ShortDate = LocaleText(LOCALE_SSHORTDATE);
  forms.LongTime = LocaleText(LOCALE_STIMEFORMAT);
  // Without both patterns nothing of the locale is returned, not even the names.
  if (forms.ShortDate.empty() || forms.LongTime.empty()) return TRegionalForms();
  forms.Notation = TRegionalForms::TNotation::WindowsPicture;
  forms.Am = LocaleText(LOCALE_S1159);
  forms.Pm = LocaleText(LOCALE_S2359);
  for (int i = 0; i < 12; ++i) {
    forms.ShortMonthNames[i] = LocaleText(LOCALE_SABBREVMONTHNAME1 + i);
    forms.LongMonthNames[i] = LocaleText(LOCALE_SMONTHNAME1 + i);
  }
  // Windows counts the days from Monday (DAYNAME1) to Sunday (DAYNAME7).
  for (int i = 0; i < 7; ++i) {
    // Index 0 of the arrays is Sunday: i = 0 gives 6 (DAYNAME7), i = 1 gives 0 (Monday, DAYNAME1).
    const int windowsDay = (i + 6) % 7;
    forms.ShortDayNames[i] = LocaleText(LOCALE_SABBREVDAYNAME1 + windowsDay);
    forms.LongDayNames[i] = LocaleText(LOCALE_SDAYNAME1 + windowsDay);
  }
  return forms;
}

TUserLanguage UserLanguage() {
  return {GetUserDefaultUILanguage(), {}};
}

}  // namespace Os
