#pragma once
// The language manager as its users see it: texts by number.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/KrnFormat.h"
#include "core/KrnObject.h"

class TKrnLangIntf : public TObject {
 public:
  virtual std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args);
  virtual std::string GetText(int number) = 0;
  virtual uint32_t GetLanguageID() = 0;
  std::string FormatTextByNumber(int number, std::initializer_list<FormatArg> args);
};
