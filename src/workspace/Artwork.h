#pragma once
// Pictures the program draws itself: the splash picture and the tool icons.

#include <QIcon>
#include <QImage>

QImage SplashPicture();

// A 36 x 36 tool icon by name: "open", "close", "closeall", "video", "twain",
// "saveas", "print", "scale", "zoomminus", "zoomnormal", "zoomplus", "notool",
// "line", "angle", "guideangle", "circle", "quad", "twocircles", "about",
// "exit", "calibr", "add", "edit", "delete", "up", "down", "sortup",
// "sortdown". An unknown name gives an empty icon.
QIcon ToolIcon(const QString &name);
