/*
 * Expands Delphi-style format patterns in one pass over the pattern: plain text is copied and each
 * "%" directive is parsed into a Directive (optional "n:" argument index, "-" for left alignment,
 * width, ".precision", type letter). Convert then turns one FormatArg into text for that type, and
 * Format pads it with blanks to the width. A missing argument, an argument of the wrong kind, an
 * unknown type or a pattern ending after "%" all throw EKrnError through Invalid.
 */
#include "core/KrnFormat.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <vector>

#include "core/KrnError.h"

namespace {

// Width and precision stay -1 when the directive gives none; type holds the lowercased letter.
struct Directive {
  bool left = false;
  int width = -1;
  int precision = -1;
  char type = 0;
};

[[noreturn]] void Invalid(std::string_view pattern) {
  throw EKrnError("Format '" + std::string(pattern) + "' invalid or incompatible with argument");
}

// to_chars writes lowercase hex digits; they are uppercased, so 255 in base 16 gives "FF".
std::string Digits(uint64_t v, int base) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v, base);
  std::string s(buf, r.ptr);
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Values that came from 32-bit signed numbers are shown as their unsigned 32-bit twin.
uint64_t AsUnsigned(const FormatArg& a) {
  // Only negative Int values within the 32-bit range are remapped, so -1 gives 4294967295; all
  // other values go through AsUInt.
  if (a.kind() == FormatArg::Kind::Int) {
    int64_t v = a.AsInt();
    if (v < 0 && v >= std::numeric_limits<int32_t>::min()) return static_cast<uint32_t>(v);
  }
  return a.AsUInt();
}

// std::to_chars, not printf: the decimal point must not follow the process locale (the window's
// toolkit switches it to the user's).
std::string FormatFloat(double v, char type, int precision) {
  char buf[512];
  std::to_chars_result r;
  switch (type) {
    case 'f':
      r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed,
                        precision < 0 ? 2 : precision);
      break;
    // Precision counts significant digits, so to_chars gets one fewer decimal: "%.3e" of 1234.5
    // gives "1.23E+03"; the default gives 15 digits.
    case 'e':
      r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific,
                        precision < 0 ? 14 : (precision > 0 ? precision - 1 : 0));
      break;
    default:  // 'g'
      r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general,
                        precision < 0 ? 15 : precision);
      break;
  }
  std::string out(buf, r.ptr);
  for (char& c : out)
    if (c == 'e') c = 'E';
  return out;
}

std::string Convert(const Directive& directive, const FormatArg& a, std::string_view pattern) {
  using K = FormatArg::Kind;
  switch (directive.type) {
    case 'd': {
      if (a.kind() == K::Float || a.kind() == K::Text) Invalid(pattern);
      bool neg = a.kind() == K::Int && a.AsInt() < 0;
      // Negating in unsigned arithmetic keeps the lowest 64-bit value: its magnitude becomes 2^63
      // without overflow.
      uint64_t mag = neg ? 0 - static_cast<uint64_t>(a.AsInt()) : a.AsUInt();
      std::string d = Digits(mag, 10);
      // Precision pads with zeros after the sign: "%.4d" of -5 gives "-0005".
      if (directive.precision > static_cast<int>(d.size()))
        d.insert(0, directive.precision - d.size(), '0');
      return neg ? "-" + d : d;
    }
    case 'u':
    case 'x': {
      if (a.kind() == K::Float || a.kind() == K::Text) Invalid(pattern);
      std::string d = Digits(AsUnsigned(a), directive.type == 'x' ? 16 : 10);
      if (directive.precision > static_cast<int>(d.size()))
        d.insert(0, directive.precision - d.size(), '0');
      return d;
    }
    case 's': {
      if (a.kind() != K::Text) Invalid(pattern);
      std::string_view s = a.AsText();
      // Precision cuts strings: "%.3s" of "abcdef" gives "abc".
      if (directive.precision >= 0 && static_cast<size_t>(directive.precision) < s.size())
        s = s.substr(0, directive.precision);
      return std::string(s);
    }
    case 'f':
    case 'g':
    case 'e': {
      double v;
      // Integers are rejected here; only Float arguments format as f, g or e.
      if (a.kind() == K::Float)
        v = a.AsFloat();
      else
        Invalid(pattern);
      return FormatFloat(v, directive.type, directive.precision);
    }
    default:
      Invalid(pattern);
  }
}

}  // namespace

std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args) {
  // Pointers in a vector let an "n:" index jump to any argument; they stay valid for the whole
  // call.
  std::vector<const FormatArg*> list;
  for (const FormatArg& a : args) list.push_back(&a);
  std::string out;
  out.reserve(pattern.size() + 16);
  size_t next = 0;
  size_t i = 0;
  // Takes arguments in order from next; running past the end throws.
  auto take = [&]() -> const FormatArg& {
    if (next >= list.size()) Invalid(pattern);
    return *list[next++];
  };
  // A "*" takes the value from an Int or UInt argument; with no digits the target keeps its value,
  // so width and precision stay -1.
  auto number = [&](int& target) {
    if (i < pattern.size() && pattern[i] == '*') {
      const FormatArg& a = take();
      if (a.kind() != FormatArg::Kind::Int && a.kind() != FormatArg::Kind::UInt) Invalid(pattern);
      target = static_cast<int>(a.AsInt());
      ++i;
      return;
    }
    int v = 0;
    bool any = false;
    while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9') {
      v = v * 10 + (pattern[i++] - '0');
      any = true;
    }
    if (any) target = v;
  };
  while (i < pattern.size()) {
    char c = pattern[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i < pattern.size() && pattern[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    Directive directive;
    // Optional argument index "n:".
    size_t digitsEnd = i;
    // Digits are read ahead and count as an index only when ":" follows, so "%1:d" uses argument 1
    // while "%10d" sets width 10.
    while (digitsEnd < pattern.size() && pattern[digitsEnd] >= '0' && pattern[digitsEnd] <= '9')
      ++digitsEnd;
    if (digitsEnd > i && digitsEnd < pattern.size() && pattern[digitsEnd] == ':') {
      int index = 0;
      number(index);
      // The index is zero-based and moves the cursor, so following directives continue after it.
      next = static_cast<size_t>(index);
      ++i;
    }
    if (i < pattern.size() && pattern[i] == '-') {
      directive.left = true;
      ++i;
    }
    number(directive.width);
    if (i < pattern.size() && pattern[i] == '.') {
      ++i;
      // Set before reading digits so that "%.f" means precision 0.
      directive.precision = 0;
      number(directive.precision);
    }
    if (i >= pattern.size()) Invalid(pattern);
    char t = pattern[i++];
    if (t >= 'A' && t <= 'Z') t = static_cast<char>(t - 'A' + 'a');
    directive.type = t;
    std::string piece = Convert(directive, take(), pattern);
    // Width only pads and never cuts: "%5d" of 42 gives "   42", "%-5d" gives "42   ".
    if (directive.width > static_cast<int>(piece.size())) {
      std::string pad(directive.width - piece.size(), ' ');
      piece = directive.left ? piece + pad : pad + piece;
    }
    out += piece;
  }
  return out;
}
