#include "workspace/Serviceunit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>

#include "workspace/DrawGrid.h"
#include "imagelib/ImageLib.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(Serviceunit)
};

}  // namespace

void CentreInScrollBox(QScrollArea *box, QWidget *control) {
  box->setAlignment(Qt::AlignCenter);  // keeps a smaller control centred on later resizes
  box->horizontalScrollBar()->setValue(0);
  box->verticalScrollBar()->setValue(0);
  // Bring the scroll ranges up to date with the control's new size now, not at
  // the next layout pass.
  QResizeEvent ev(box->size(), box->size());
  QCoreApplication::sendEvent(box, &ev);
  const int cw = box->viewport()->width();
  const int ch = box->viewport()->height();
  int left = 0, top = 0;
  if (control->width() < cw) left = (cw - control->width()) / 2;
  else box->horizontalScrollBar()->setValue((control->width() - cw) / 2);
  if (control->height() < ch) top = (ch - control->height()) / 2;
  else box->verticalScrollBar()->setValue((control->height() - ch) / 2);
  control->move(control->width() < cw ? left : -box->horizontalScrollBar()->value(),
                control->height() < ch ? top : -box->verticalScrollBar()->value());
}

void LayoutAlbum(TDrawGrid *grid, int count, int tileW, int /*tileH*/) {
  if (count == 0) {
    grid->setVisible(false);
    return;
  }
  grid->setVisible(true);
  // As many whole cells (a tile with its margin, and the grid lines between
  // them) as the client width holds: dividing by the tile width alone let
  // the last column run under a horizontal scroll bar.
  const int pitch = grid->defaultColWidth() + grid->gridLineWidth();
  const int c = qMax(1, (grid->clientWidth() + grid->gridLineWidth()) / qMax(1, pitch));
  Q_UNUSED(tileW);
  grid->setColCount(qMin(count, c));
  grid->setRowCount(count / c + (count % c != 0 ? 1 : 0));
}

void SelectAlbumCell(TDrawGrid *grid, int index) {
  const int cols = qMax(1, grid->colCount());
  grid->setCurrentCell(index % cols, index / cols);
}

QColor ButtonFaceColour() { return QApplication::palette().color(QPalette::Button); }

// The tile of a file that could not be read says so.
static void MarkUnreadable(QImage &tile) {
  QPainter p(&tile);
  p.setPen(QColor(150, 0, 0));
  QFont font = p.font();
  font.setPixelSize(12);
  p.setFont(font);
  p.drawRect(tile.rect().adjusted(0, 0, -1, -1));
  p.drawText(tile.rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap,
             Texts::tr("Не удалось прочитать файл"));
}

QImage MakeThumbnailTile(const QImage &graphic, int a, int b) {
  QImage tile(a, b, QImage::Format_RGB32);
  tile.fill(ButtonFaceColour());
  if (graphic.isNull() || graphic.width() <= 0 || graphic.height() <= 0) {
    MarkUnreadable(tile);
    return tile;
  }
  const double scale = qMin(double(a) / graphic.width(), double(b) / graphic.height());
  const int w = int(graphic.width() * scale);
  const int h = int(graphic.height() * scale);
  QPainter p(&tile);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRect((a - w) / 2, (b - h) / 2, w, h), graphic);
  return tile;
}

QImage LoadTileFromFile(const QString &path) {
  QImage full;
  imagelib::LoadImageFile(path, full);
  return MakeThumbnailTile(full, 120, 90);
}

QImage TileOfThumbnail(const QImage &reduced, int a, int b, const QColor &face) {
  QImage tile(a, b, QImage::Format_RGB32);
  tile.fill(face);
  if (reduced.isNull()) {
    MarkUnreadable(tile);
    return tile;
  }
  QPainter p(&tile);
  p.drawImage((a - reduced.width()) / 2, (b - reduced.height()) / 2, reduced);
  return tile;
}

QImage LoadThumbnailFromFile(const QString &path, int a, int b) {
  return TileOfThumbnail(imagelib::LoadImageThumbnail(path, a, b), a, b, ButtonFaceColour());
}
