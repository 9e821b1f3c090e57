// Code pages on Linux: the Windows-1252 of Western workstations, other code pages through
// the C library's iconv.

#include <iconv.h>

#include <cerrno>

#include "platform/Os.h"

namespace Os {

namespace {

class TIconv {
 public:
  TIconv(const char* to, const std::string& from) : cd_(iconv_open(to, from.c_str())) {}
  ~TIconv() {
    if (Valid()) iconv_close(cd_);
  }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of in; a byte the conversion refuses is passed to refused, which returns
  // false to give up. False when it gave up.
  template <typename TRefused>
  bool Convert(std::string_view in, std::string& out, TRefused refused) {
    out.clear();
    out.reserve(in.size() * 2);
    char* next = const_cast<char*>(in.data());
    size_t left = in.size();
    char buf[4096];
    while (left > 0) {
      char* to = buf;
      size_t room = sizeof buf;
      const size_t done = iconv(cd_, &next, &left, &to, &room);
      out.append(buf, static_cast<size_t>(to - buf));
      if (done != static_cast<size_t>(-1) || errno == E2BIG) continue;
      if (!refused(out)) return false;
      ++next;
      --left;
    }
    return true;
  }

 private:
  iconv_t cd_;
};

std::string CodePageName(unsigned codePage) {
  return "CP" + std::to_string(codePage);
}

}  // namespace

unsigned AnsiCodePage() {
  return 1252;
}

bool DecodeCodePage(unsigned codePage, std::string_view bytes, std::string& utf8) {
  TIconv cd("UTF-8", CodePageName(codePage));
  if (!cd.Valid()) return false;
  return cd.Convert(bytes, utf8, [](std::string& out) {
    out += "\xEF\xBF\xBD";
    return true;
  });
}

bool EncodeCodePage(unsigned codePage, std::string_view utf8, std::string& bytes) {
  TIconv cd(CodePageName(codePage).c_str(), "UTF-8");
  return cd.Valid() && cd.Convert(utf8, bytes, [](std::string&) { return false; });
}

}  // namespace Os
