#pragma once
// Pictures the program draws itself: the splash picture and the tool icons.

#include <QIcon>
#include <QImage>

class QPainter;

QImage SplashPicture();

// The program's own icon (the lens field with its graduated cross-hair of the
// splash picture) drawn into the square (0, 0, size, size): the window icon,
// and the icons and the SVG the install rules make from it.
void DrawAppIcon(QPainter &p, double size);
QImage AppIconImage(int size);

// A tool icon by name, drawn on demand at the size and device pixel ratio
// asked for (36 x 36 on the tool bars): "open", "close", "closeall", "video", "twain",
// "saveas", "print", "scale", "zoomminus", "zoomnormal", "zoomplus", "notool",
// "line", "angle", "guideangle", "circle", "quad", "twocircles", "about",
// "exit", "calibr", "add", "edit", "delete", "up", "down", "sortup",
// "sortdown", "log". An unknown name gives an empty icon.
QIcon ToolIcon(const QString &name);
