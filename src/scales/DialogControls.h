#pragma once
// Placing a dialog's control: its name (as scripts and tests find it) and
// its fixed geometry in one step.

#include <QLatin1String>
#include <QRect>

template <class T>
T *Named(T *w, const char *name, QRect geometry) {
  w->setObjectName(QLatin1String(name));
  w->setGeometry(geometry);
  return w;
}
