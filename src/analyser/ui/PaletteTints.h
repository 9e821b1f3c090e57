#pragma once
// Backgrounds derived from the palette, so that they stay readable in a dark theme too.

#include <QColor>
#include <QPalette>

// a moved towards b by share (0: a, 1: b).
QColor MixColors(const QColor& a, const QColor& b, double share);

// The background of a cell or an edit that shows something wrong (a failed result, a text
// that cannot be read): the palette's base moved towards red by share.
QColor MistakeTintOf(const QPalette& palette, double share);
