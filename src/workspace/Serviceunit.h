#pragma once
// Helpers of the image workspace: centring an image in its scroll box, the
// album layout and the thumbnail tiles.

#include <QColor>
#include <QImage>
#include <QString>

class QScrollArea;
class QWidget;
class TDrawGrid;

// The size of the album's thumbnail tiles.
constexpr int kTileW = 120;
constexpr int kTileH = 90;

// Both scroll positions to 0; an image smaller than the box's client area is
// centred, a larger one scrolled to its middle.
void CentreInScrollBox(QScrollArea *box, QWidget *control);

// Lays out `count` thumbnails of tileW x tileH in the grid: hidden when there
// are none, else as many columns of the grid's cells as fit the client width
// whole (at least one).
void LayoutAlbum(TDrawGrid *grid, int count, int tileW, int tileH);
// Selects the cell of thumbnail `index`.
void SelectAlbumCell(TDrawGrid *grid, int index);

// The background colour of tiles and empty cells.
QColor ButtonFaceColour();

// A new a x b tile filled with the button face colour, `graphic` scaled (up
// or down) into a centred rectangle with its proportions kept. A null
// graphic (a file that could not be read) gives a tile that says so.
QImage MakeThumbnailTile(const QImage &graphic, int a, int b);
// Loads the file at full size and makes a 120 x 90 tile of it; a file that
// cannot be read gives a tile that says so.
QImage LoadTileFromFile(const QString &path);
// An a x b tile with the reduced picture (from the decoder's reduced
// decoding) drawn unscaled at its centre; one that says so when the file
// cannot be read.
QImage LoadThumbnailFromFile(const QString &path, int a, int b);
// Centres an already reduced picture on an a x b tile of colour `face` (a
// null picture: the tile says the file could not be read).
QImage TileOfThumbnail(const QImage &reduced, int a, int b, const QColor &face);
