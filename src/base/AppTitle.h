#pragma once
// The program's title, as the class library's application object held it:
// the caption of its standard error boxes. It is not handed to Qt as the
// application's display name, since the window system would then append it
// to every window title ("Vizorta Mensur — Vizorta Mensur 1.0").

#include <QString>

inline QString ApplicationTitle() { return QStringLiteral("Vizorta Mensur 1.0"); }
