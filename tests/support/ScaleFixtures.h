#pragma once
// Scale entries for the tests of programs that link the scale catalogue.

#include "scales/Mastmetods.h"

namespace immtest {

inline ScaleEntry MakeScale(const QString &name, float unitsPerPixel, int unitCode, float barLength = 100.0f) {
  ScaleEntry e;
  e.SetName(name);
  e.UnitsPerPixel = unitsPerPixel;
  e.UnitCode = unitCode;
  e.BarLength = barLength;
  return e;
}

}  // namespace immtest
