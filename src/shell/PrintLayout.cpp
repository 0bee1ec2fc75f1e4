/*
 * Computes where the picture and its name go on the page, and paints them there with the same
 * arithmetic that the fit check uses.
 */
#include "shell/PrintLayout.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

PrintPlacement ComputePrintPlacement(QSize displayed, QSize page, bool allW, bool cent,
                                     int textWidth) {
  const int w = displayed.width(), h = displayed.height();
  const int P = page.width(), Q = page.height();
  PrintPlacement r;
  r.scale = 3.0f;
  // The smaller ratio keeps both sides on the page: 800 x 600 on 4000 x 6000 gives min(5, 10) = 5,
  // so 4000 x 3000; centred, top is 1500 and the name's y is 4520.
  if (allW && w > 0 && h > 0) r.scale = float(std::min(double(P) / w, double(Q) / h));
  const int pw = int(std::trunc(w * double(r.scale)));
  const int ph = int(std::trunc(h * double(r.scale)));
  // Negative when the picture is wider than the page, so it overhangs both sides.
  const int left = (P - pw) / 2;
  const int top = cent ? (Q - ph) / 2 : 0;
  r.image = QRect(left, top, pw, ph);
  r.name = QPoint((P - textWidth) / 2, top + ph + 20);
  return r;
}

bool FitsOnPage(const PrintPlacement &at, QSize page) {
  return QRect(QPoint(0, 0), page).contains(at.image);
}

void PaintPrintedPage(QPainter &p, const QImage &copy, const QString &fileName, bool allW, bool cent,
                      bool withName) {
  const QSize page(p.device()->width(), p.device()->height());
  const QFontMetrics fm = p.fontMetrics();
  const PrintPlacement at = ComputePrintPlacement(copy.size(), page, allW, cent, fm.horizontalAdvance(fileName));
  // The bitmap straight into the target rectangle: resolution-independent,
  // unlike a recorded picture replayed on the printer.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(at.image, copy);
  // drawText places the baseline, so the ascent turns the top-left corner into one.
  if (withName) p.drawText(at.name + QPoint(0, fm.ascent()), fileName);
}
