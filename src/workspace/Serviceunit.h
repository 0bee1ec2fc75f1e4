#pragma once
// Helpers of the image workspace: the program folder, centring an image in
// its scroll box, the album layout and the thumbnail tiles.

#include <QColor>
#include <QImage>
#include <QString>

class QScrollArea;
class QWidget;
class TDrawGrid;

// The size of the album's thumbnail tiles.
constexpr int kTileW = 120;
constexpr int kTileH = 90;

// The folder the program keeps "Config", "Image" and its records in, with a
// trailing separator: $IMMENSUR_HOME when set; else the folder of the
// executable when it is writable and not an installed copy (a portable
// installation, a build tree); else the per-user data folder.
QString ResolveProgramFolder();
// The same choice from the given values: `home` when not empty, else
// `executableFolder` when it is writable and no installed copy, else the
// per-user data folder (created when missing).
QString ResolveProgramFolder(const QString &home, const QString &executableFolder);
// True when the install rules put their marker beside the executable's
// folder (share/ImMensur/installed under the same prefix).
bool IsInstalledCopy(const QString &executableFolder);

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
