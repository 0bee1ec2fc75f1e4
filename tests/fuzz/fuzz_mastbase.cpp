// Fuzz target for reading the scale file: whatever the bytes, reading ends
// within the catalogue's rules, a readable file writes back as read, and
// every operation and the overlay work on the result.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "scales/Mastmetods.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

void CheckRules(const MastBase &b) {
  Require(b.Capacity > 0);
  Require(b.Items.size() == b.Capacity);
  Require(b.Count <= b.Capacity);
  Require(b.Count == 0 ? b.Current == 0 : b.Current < b.Count);
  Require(b.Overlay >= okSegment && b.Overlay <= okGrid);
  Require(b.OverlayVisible <= 1);
  for (int i = b.Count; i < b.Capacity; ++i) {
    const ScaleEntry &e = b.Items[i];
    Require(e.Name[0] == 0 && e.UnitsPerPixel == 1.0f && e.UnitCode == 10 && e.BarLength == 100.0f);
  }
}

}  // namespace

// Fontconfig keeps its caches until exit; that is not ours to report.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_mastbase";
  static char *argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);  // fonts for the overlay's text
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  MastBase base;
  const MastLoadStatus st = base.FromBytes(bytes);
  CheckRules(base);
  if (st.outcome == MastLoadStatus::Loaded) {
    // Read as it stands: writes back the same bytes (trailing bytes aside).
    const QByteArray out = base.ToBytes();
    Require(out == bytes.left(out.size()));
  }
  if (st.outcome != MastLoadStatus::Damaged) {
    MastBase again;
    Require(again.FromBytes(base.ToBytes()).outcome == MastLoadStatus::Loaded);
  }

  (void)base.NameList();
  (void)base.ScaleRows();
  for (int i : {-1, 0, int(base.Count), int(base.Capacity), 70000}) {
    (void)base.LabelText(i);
    (void)base.UnitText(i);
    (void)base.UnitsPerPixelOf(i);
    (void)base.MetresPerPixel(i);
    (void)base.GetEntry(i);
  }
  (void)FormatGeneral15(double(base.GetEntry(-1).BarLength));

  // The overlay of every kind at a few zooms, on a small display.
  QImage img(48, 36, QImage::Format_RGB32);
  for (quint8 kind : {okSegment, okCrossHair, okGrid})
    for (float zoom : {0.125f, 1.0f, 8.0f}) {
      base.Overlay = kind;
      img.fill(Qt::gray);
      QPainter p(&img);
      base.DrawOverlay(p, img.size(), zoom, QRect(5, 3, 30, 20));
    }

  base.SortByPixelSizeAscending();
  base.SortByPixelSizeDescending();
  if (base.Count > 1) base.SwapEntries(0, base.Count - 1);
  base.DeleteCurrent();
  base.AddEntry(ScaleEntry());
  base.Overlay = okSegment;
  CheckRules(base);
  return 0;
}
