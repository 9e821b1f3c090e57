/*
 * Blends colours channel by channel with rounding; the mistake tint blends the palette's base
 * towards pure red.
 */
#include "analyser/ui/PaletteTints.h"

#include <cmath>

QColor MixColors(const QColor& a, const QColor& b, double share) {
  auto mix = [share](int x, int y) { return x + static_cast<int>(std::lround((y - x) * share)); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

QColor MistakeTintOf(const QPalette& palette, double share) {
  return MixColors(palette.color(QPalette::Base), Qt::red, share);
}
