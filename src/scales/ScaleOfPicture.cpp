/*
 * Carries a scale between the catalogue and a picture file. A catalogue entry becomes a
 * PictureScale, which can be written as a one-line text note or turned into dots per metre.
 * Reading back tries the note first and then matches the file's resolution against the catalogue,
 * and the result can be looked up in the catalogue or made into a new entry.
 */
#include "scales/ScaleOfPicture.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

#include "base/NumberText.h"
#include "base/UiLanguage.h"

namespace {

// The pattern in ParseScaleNote repeats this text literally, so change both together or written
// notes will no longer be found.
const QString kNoteHead = QStringLiteral("ImMensur scale:");

}  // namespace

base::PictureScale PictureScaleOf(const ScaleEntry &e) {
  base::PictureScale s;
  s.name = e.NameText();
  s.unitsPerPixel = e.UnitsPerPixel;
  s.unitCode = IndexOfUnitCode(e.UnitCode) > 0 ? e.UnitCode : kPixelUnitCode;
  // The negated comparison also catches NaN, which a plain "<= 0" test would let through.
  if (!(s.unitsPerPixel > 0.0) || !std::isfinite(s.unitsPerPixel)) s.unitsPerPixel = 0.0;
  return s;
}

base::PictureScale ActivePictureScale(const MastBase &base) {
  // Without this check an empty catalogue would yield the blank slot's 1 pixel unit per pixel as
  // if it were a chosen scale.
  if (base.Count == 0) return {};
  return PictureScaleOf(base.GetEntry(-1));
}

double DotsPerMetreOf(const base::PictureScale &s) {
  // 0.5 micrometres per pixel gives 1 / 0.0000005 = 2000000 dots per metre; pixel units have 0
  // metres and so give 0.
  const double m = MetresPerUnit(s.unitCode) * s.unitsPerPixel;
  return s.Known() && m > 0.0 ? 1.0 / m : 0.0;
}

QString ScaleNoteText(const base::PictureScale &s) {
  if (!s.Known()) return {};
  // Nine significant digits are enough to restore a float exactly, which the equality test in
  // CatalogueIndexOf relies on.
  return kNoteHead + QStringLiteral(" value=%1; unit=%2 (%3); name=%4")
                         .arg(QString::number(s.unitsPerPixel, 'g', 9))
                         .arg(s.unitCode)
                         .arg(UnitCodeName(s.unitCode), s.name);
}

std::optional<base::PictureScale> ParseScaleNote(const QStringList &texts) {
  static const QRegularExpression re(
      QStringLiteral("ImMensur scale: value=([-+0-9.eE]+); unit=(-?[0-9]+)[^;]*; name=([^\\r\\n]*)"));
  for (const QString &t : texts) {
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch()) continue;
    bool okValue = false, okUnit = false;
    base::PictureScale s;
    s.unitsPerPixel = m.captured(1).toDouble(&okValue);  // C locale: the note is ours
    s.unitCode = m.captured(2).toInt(&okUnit);
    s.name = m.captured(3);
    // A note with an unusable value is skipped and the search goes on with the next text.
    if (!okValue || !okUnit || !(s.unitsPerPixel > 0.0) || !std::isfinite(s.unitsPerPixel)) continue;
    if (IndexOfUnitCode(s.unitCode) == 0) s.unitCode = kPixelUnitCode;
    return s;
  }
  return std::nullopt;
}

base::PictureScale ScaleOfFile(const imagelib::FileTags &tags, const MastBase &base) {
  if (const auto noted = ParseScaleNote(tags.texts)) return *noted;
  if (!tags.HasResolution()) return {};
  const double fx = tags.DotsPerMetreX(), fy = tags.DotsPerMetreY();
  for (int i = 0; i < base.Count; ++i) {
    const base::PictureScale s = PictureScaleOf(base.GetEntry(i));
    const double dpm = DotsPerMetreOf(s);
    if (dpm <= 0.0) continue;
    const double stored = tags.AsStored(dpm);
    // The field's own rounding is the whole tolerance: a float32 or a whole
    // number either equals what this scale would have written or not.
    const auto same = [&](double field) { return std::abs(field - stored) <= 1e-9 * std::max(1.0, stored); };
    // When several scales fit the resolution, the first in catalogue order wins.
    if (same(fx) && same(fy)) return s;
  }
  return {};
}

int CatalogueIndexOf(const MastBase &base, const base::PictureScale &s) {
  if (!s.Known()) return -1;
  int byValue = -1;
  for (int i = 0; i < base.Count; ++i) {
    const ScaleEntry e = base.GetEntry(i);
    const int code = IndexOfUnitCode(e.UnitCode) > 0 ? e.UnitCode : kPixelUnitCode;
    // Compared as float because 0.1f is noted as 0.100000001, which as a double differs from the
    // widened float.
    if (code != s.unitCode || e.UnitsPerPixel != float(s.unitsPerPixel)) continue;
    if (e.NameText() == s.name) return i;
    // Remembers the first scale equal in value and unit, used only if no name matches too.
    if (byValue < 0) byValue = i;
  }
  return byValue;
}

ScaleEntry EntryOfPictureScale(const base::PictureScale &s) {
  // BarLength keeps the blank entry's 100.
  ScaleEntry e;
  e.SetName(s.name.left(127));
  e.UnitsPerPixel = float(s.unitsPerPixel);
  e.UnitCode = s.unitCode;
  return e;
}

QString PictureScaleText(const base::PictureScale &s) {
  if (!s.Known()) return {};
  const QString value = ShortNumberText(s.unitsPerPixel) + QLatin1Char(' ') + base::ShownUnitName(UnitCodeName(s.unitCode));
  return s.name.isEmpty() ? value : s.name + QStringLiteral(", ") + value;
}
