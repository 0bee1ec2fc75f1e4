#pragma once
// The scale a picture was taken or opened with, kept with its entry in the
// working list and in its file: a copy of the catalogue's scale at that
// moment (its later edits or deletion do not change it), or none.

#include <QString>

namespace base {

struct PictureScale {
  QString name;
  double unitsPerPixel = 0.0;  // 0: the picture has no known scale
  int unitCode = 10;           // a LengthUnit file code (10: pixels)

  bool Known() const { return unitsPerPixel > 0.0; }
  // The same scale for a copy zoomed by `zoom` (each pixel of the copy is
  // 1/zoom of the original's).
  PictureScale Zoomed(double zoom) const {
    PictureScale s = *this;
    if (zoom > 0.0) s.unitsPerPixel /= zoom;
    return s;
  }
  bool operator==(const PictureScale &o) const = default;
};

}  // namespace base
