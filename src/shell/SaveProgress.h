#pragma once
// Writing a picture on a worker thread behind a modal progress window: the
// program's windows keep painting and its timers keep running, while the
// user can do nothing but wait or cancel. Nothing of the program changes
// until the file is complete; the caller takes the result.

#include <QSize>
#include <QString>

#include "imagelib/BandedWriter.h"

class QWidget;

struct SaveOutcome {
  bool ok = false;
  bool cancelled = false;  // by the user: no message is due
  QString error;           // why it failed, when not ok
};

// Saves the picture of `size` that `render` paints (band by band, on the
// worker) to `path`, showing the progress over `parent`.
SaveOutcome SaveWithProgress(QWidget *parent, const QString &path, QSize size,
                             const imagelib::BandRenderer &render, double dotsPerMetre,
                             const QString &note = {});
