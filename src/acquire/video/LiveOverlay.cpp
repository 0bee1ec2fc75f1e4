#include "acquire/video/LiveOverlay.h"

#include <QPainter>

#include <cmath>

#include "scales/ScaleOfPicture.h"

LiveOverlayPlace PlaceLiveOverlay(QSize frame, float previewPercent, float savePercent, bool crop, int cropWidth) {
  LiveOverlayPlace place;
  const int c = crop ? cropWidth + 1 : 0;
  QSize cropped(frame.width() - 2 * c, frame.height() - 2 * c);
  // A frame too small for the crop is saved whole.
  if (cropped.width() <= 0 || cropped.height() <= 0)
    cropped = frame;
  const float k = 0.01f * previewPercent, s = 0.01f * savePercent;
  const bool cut = cropped != frame;
  if (cut)
    place.origin = QPoint(int(std::lround(c * k)), int(std::lround(c * k)));
  // The save's truncated sizes (as the frame is reduced).
  place.saved = savePercent == 100.0f
                    ? cropped
                    : QSize(int(std::trunc(float(cropped.width()) * s)), int(std::trunc(float(cropped.height()) * s)));
  if (place.saved.isEmpty())
    place.saved = cropped;
  place.zoom = s > 0.0f ? k / s : k;
  // The drawing centres its lines on the middle pixel of the saved frame
  // (half its size, cut): that pixel's place in the preview decides the
  // size handed to the drawing, whose centre is again half of it.
  const auto across = [&](int n) { return 2 * int(std::lround((n / 2) * double(place.zoom))) + n % 2; };
  place.display = QSize(across(place.saved.width()), across(place.saved.height()));
  return place;
}

::MastBase LiveOverlayCatalogue(const ::MastBase &catalogue, const base::PictureScale &frameScale,
                                const base::PictureScale &savedFrameScale, quint8 kind) {
  ::MastBase shown = catalogue;
  ScaleEntry e = EntryOfPictureScale(savedFrameScale);
  const int slot = CatalogueIndexOf(catalogue, frameScale);
  if (slot >= 0)
    e.BarLength = catalogue.GetEntry(slot).BarLength;
  shown.Count = 1;
  shown.Current = 0;
  shown.Items.assign(std::max<size_t>(1, catalogue.Items.size()), ScaleEntry());
  shown.Items[0] = e;
  shown.Overlay = kind;
  shown.OverlayVisible = 1;
  return shown;
}

void DrawLiveOverlay(QPainter &painter, const ::MastBase &shown, const LiveOverlayPlace &place, const QRect &exposed) {
  const QRect area = exposed & QRect(place.origin, place.display);
  if (area.isEmpty())
    return;
  painter.save();
  painter.translate(place.origin);
  shown.DrawOverlay(painter, place.display, place.zoom, area.translated(-place.origin));
  painter.restore();
}
