/*
 * Fills patterns with Format; by number, the pattern first comes from the derived GetText.
 */
#include "core/KrnLangIntf.h"

std::string TKrnLangIntf::FormatText(std::string_view format, std::initializer_list<FormatArg> args) {
  return Format(format, args);
}

std::string TKrnLangIntf::FormatTextByNumber(int number, std::initializer_list<FormatArg> args) {
  return FormatText(GetText(number), args);
}
