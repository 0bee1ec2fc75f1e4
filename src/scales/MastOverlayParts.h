#pragma once
// Pieces of the scale overlay that its line-by-line reference drawing in the
// tests shares with the program's banded drawing.

#include <QColor>
#include <QPen>

// Half length of a cross-hair tick with index i; also the fixed half length
// of the ticks when the segment falls back to the axes on a low image.
inline int CrossTick(int i) { return i % 10 == 0 ? 6 : i % 5 == 0 ? 4 : 2; }
constexpr int kFallbackTick = 2;

inline QPen OverlayPen(const QColor &color) { return QPen(color, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin); }
