#pragma once
// Where the printed image and its file name go on the page, in printer
// pixels; no printer is needed to compute it.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

struct PrintPlacement {
  float scale = 0.0f;  // printer pixels per pixel of the displayed copy
  QRect image;         // may run off the page when the image is larger
  QPoint name;         // top-left corner of the file name's text
};

// `displayed` is the displayed copy (w x h), `page` the printable page (P x Q).
// Three printer pixels per pixel, or with `allW` the largest scale that still
// fits the page's width or height; always centred across the page, down it
// only with `cent` (else at the top). The name goes 20 printer pixels below
// the image, centred for a text `textWidth` wide.
PrintPlacement ComputePrintPlacement(QSize displayed, QSize page, bool allW, bool cent,
                                     int textWidth);

class QPainter;

// Whether the image placed so lies wholly on the page.
bool FitsOnPage(const PrintPlacement &at, QSize page);

// Paints the page that printing gives, on a painter begun on a printer (or
// its preview): the displayed copy placed by ComputePrintPlacement and,
// with `withName`, the file name under it in the printer's own font.
void PaintPrintedPage(QPainter &p, const QImage &copy, const QString &fileName, bool allW, bool cent,
                      bool withName);
