// The length units: their file codes, names and sizes in metres.
#include "scales/Mastmetods.h"

#include <QCoreApplication>

namespace {

struct UnitRow {
  int code;
  const char *listName;  // UTF-8, translated where a list shows it
  const char *textName;  // UTF-8; the journal and the pictures' notes keep it as it is
  double metres;
};

// Position order. The Angstrom is a Cyrillic "А" in lists and a Latin "A"
// in texts, as the files and printouts of earlier versions have it.
const UnitRow kUnits[kLengthUnitCount] = {
    {kPixelUnitCode, QT_TRANSLATE_NOOP("MastUnits", "пикс"), "пикс", 0.0},
    {-10, QT_TRANSLATE_NOOP("MastUnits", "А"), "A", 1e-10},
    {-8, QT_TRANSLATE_NOOP("MastUnits", "нм"), "нм", 1e-9},
    {-6, QT_TRANSLATE_NOOP("MastUnits", "мкм"), "мкм", 1e-6},
    {-3, QT_TRANSLATE_NOOP("MastUnits", "мм"), "мм", 1e-3},
    {-2, QT_TRANSLATE_NOOP("MastUnits", "см"), "см", 1e-2},
    {-1, QT_TRANSLATE_NOOP("MastUnits", "дм"), "дм", 1e-1},
    {0, QT_TRANSLATE_NOOP("MastUnits", "м"), "м", 1.0},
    {3, QT_TRANSLATE_NOOP("MastUnits", "км"), "км", 1e3},
};

// Position of a physical code, or 0.
int PhysicalPosition(int code) {
  for (int p = 1; p < kLengthUnitCount; ++p)
    if (kUnits[p].code == code) return p;
  return 0;
}

}  // namespace

int UnitCodeOfIndex(int position) {
  if (position >= 1 && position < kLengthUnitCount) return kUnits[position].code;
  return kPixelUnitCode;
}

int IndexOfUnitCode(int code) { return PhysicalPosition(code); }

QString UnitCodeName(int code) { return QString::fromUtf8(kUnits[PhysicalPosition(code)].textName); }

QString UnitListName(int position) {
  if (position < 0 || position >= kLengthUnitCount) position = 0;
  return QCoreApplication::translate("MastUnits", kUnits[position].listName);
}

QStringList UnitListNames() {
  QStringList names;
  for (int p = 0; p < kLengthUnitCount; ++p) names << UnitListName(p);
  return names;
}

double MetresPerUnit(int code) { return kUnits[PhysicalPosition(code)].metres; }
