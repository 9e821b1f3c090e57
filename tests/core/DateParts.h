#pragma once
// A date and time by its parts, for tests that compare them readably.

#include <ostream>

#include "core/KrnDateUtils.h"

struct TParts {
  int y, m, d, h, n, s, ms;
  bool operator==(const TParts&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const TParts& p) {
  return os << p.y << '-' << p.m << '-' << p.d << ' ' << p.h << ':' << p.n << ':' << p.s << '.'
            << p.ms;
}

inline TParts Decode(TDateTime dt) {
  TParts p{};
  DecodeDate(dt, p.y, p.m, p.d);
  DecodeTime(dt, p.h, p.n, p.s, p.ms);
  return p;
}

inline TDateTime Encode(const TParts& p) {
  return ComposeDateTime(EncodeDate(p.y, p.m, p.d), EncodeTime(p.h, p.n, p.s, p.ms));
}
