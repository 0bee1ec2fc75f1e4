#pragma once
// The report: per picture, the annotated picture fitted to the page, its
// file name, scale and date, then the tables of its measurements with their
// summary rows in the log's formats; measurements with no picture at hand
// (read back from a journal, or whose picture was closed) follow by file
// name. Paged for A4 by default, pages numbered. Painted by one function on
// any paged device (a PDF, a printer). No widget header here.

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <functional>

#include "measure/Annotations.h"
#include "measure/MensurLog.h"

class QPagedPaintDevice;
class QPainter;

struct ReportPicture {
  QString Path;      // the picture's file; empty: a section without a picture
  QString FileName;  // as the section's title
  QString ScaleName;
  double UnitsPerPixel = std::numeric_limits<double>::quiet_NaN();
  QString Unit;
  QDateTime Date;
  QList<Annotation> Annotations;  // in the picture's own pixels
  QList<MeasureRecord> Records;   // in log order
};

// Sections without a picture: the records by file name, in the order the
// names first come.
QList<ReportPicture> SectionsByFileName(const QList<MeasureRecord> &records);

// The picture of a section reduced to fit `box` device pixels, with its
// annotations burned in: read reduced where the decoder can (JPEG). Null
// when the file cannot be read.
QImage ReportImage(const ReportPicture &picture, QSize box);

// Paints the report on a painter begun on `device`, starting a new page
// between pages. Returns the number of pages. `progress` (if set) is told
// each finished section and may return false to stop.
int PaintReport(QPainter &p, QPagedPaintDevice &device, const QList<ReportPicture> &pictures,
                const std::function<bool(int done, int total)> &progress = {});

// The PDF of the report (Qt's own PDF writer), A4 portrait unless `layout`
// says otherwise. Empty when painting failed.
QByteArray ReportPdf(const QList<ReportPicture> &pictures, const QPageLayout &layout = QPageLayout(),
                     const std::function<bool(int done, int total)> &progress = {});
