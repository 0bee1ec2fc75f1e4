#pragma once
// The main window's scale overlay (segment, cross-hair, grid) over the live
// picture, placed so that it spans in the preview what it will span in the
// saved frame: the saved frame is the crop of the camera frame at the save
// percent, so the overlay is that frame's drawing at preview ÷ save percent,
// moved by the crop. No widget header here.

#include <QPoint>
#include <QRect>
#include <QSize>

#include "base/PictureScale.h"
#include "scales/Mastmetods.h"

class QPainter;

struct LiveOverlayPlace {
  QPoint origin;     // the saved frame's corner, in preview pixels
  QSize display;     // the saved frame's size, in preview pixels
  QSize saved;       // the saved frame's size, in its own pixels
  float zoom = 1.0f; // preview pixels per saved pixel
};

// Where the saved frame lies in the preview of a `frame`-sized camera frame.
// The crop takes `cropWidth` + 1 pixels from each edge (as the save does).
LiveOverlayPlace PlaceLiveOverlay(QSize frame, float previewPercent, float savePercent, bool crop, int cropWidth);

// The catalogue the overlay draws with: `catalogue`'s colour, the kind
// `kind` (okSegment, okCrossHair, okGrid), and as its one scale
// `savedFrameScale` (the scale the saved frame gets, in its pixels) with the
// bar length of the catalogue's entry of `frameScale` (the same scale in
// camera pixels), else the editor's default bar.
::MastBase LiveOverlayCatalogue(const ::MastBase &catalogue, const base::PictureScale &frameScale,
                                const base::PictureScale &savedFrameScale, quint8 kind);

// Draws `shown`'s overlay at `place` on a painter in preview pixels, within
// `exposed` only. The painter's state is left as it was.
void DrawLiveOverlay(QPainter &painter, const ::MastBase &shown, const LiveOverlayPlace &place, const QRect &exposed);
