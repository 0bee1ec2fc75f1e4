/*
 * Lays out picture sections with their measurement tables as numbered pages on a paged device and
 * wraps the same painting into PDF bytes. RunReport first turns each section into typed lines, a
 * picture size and column widths, then feeds them to a Pager that tracks the vertical position and
 * breaks pages. It is run twice with the same input: a pass that only measures yields the page
 * total, and a painting pass prints that total in the footers. Both passes must therefore advance
 * identically, so painting is switched off inside the Pager and never changes a height.
 */
#include "measure/MensurReport.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QFontMetricsF>
#include <QImageReader>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

#include "base/NumberText.h"
#include "base/UiLanguage.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(MensurReport)
};

}  // namespace

namespace {

// Pictures are read no finer than this on any device: enough for print,
// and a 12-megapixel camera file is decoded at a quarter of its size.
constexpr double kPictureDpi = 150.0;

// One printable line of a section. Title, Gap and column lines share the type so that Pager::Table
// can decide on page breaks by kind alone; a Gap has no cells and only moves the position down.
struct Line {
  enum Kind { Title, Header, Row, Summary, Gap } kind;
  QStringList cells;
  int table = -1;  // which table's column widths it uses
};

// The layout of one report section, prepared before anything is painted. The picture pointer is
// borrowed from the list given to RunReport, which must outlive the section. `widths` counts from
// zero within the section, while Line::table runs on through the whole report.
struct Section {
  const ReportPicture *picture;
  QSizeF pictureSize;  // device pixels, empty without a picture
  QList<Line> lines;
  QList<QList<double>> widths;  // per table, per column, device pixels
};

// The size as the viewer sees it, or an invalid size when the reader cannot tell it. Only the size
// is asked for here, the pixels are not decoded.
QSize FileSizeOriented(const QString &path) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  QSize s = reader.size();
  // The reader reports the stored size even with auto-transform on. The 90-degree flag is also a
  // bit of the 270-degree and mirrored quarter turns, so one test covers them: a stored 4000x3000
  // with such a turn becomes 3000x4000.
  if (reader.transformation() & QImageIOHandler::TransformationRotate90) s.transpose();
  return s;
}

// The tables of one section's records: per tool, a title, the header, the
// rows (number, time, values) and the summary rows.
QList<Line> TablesOf(const QList<MeasureRecord> &records, int firstTable, int *tables) {
  // A tool without records adds no lines and uses up no table number, so the numbers from
  // `firstTable` on have no holes and `tables` receives exactly how many were used.
  QList<Line> lines;
  int table = firstTable;
  for (MeasureTool tool : LoggedTools()) {
    QList<MeasureRecord> of;
    for (const MeasureRecord &r : records)
      if (r.Tool == tool) of << r;
    if (of.isEmpty()) continue;
    const LogTable t = BuildLogTable(tool, of);
    lines << Line{Line::Title, {ShownToolName(tool)}, table};
    // Of the lead columns only the first two are kept. With LeadColumns at 4, columns 2 and 3 are
    // dropped and column 4 becomes cell 2; the rows below must be cut the same way to stay under
    // their headers.
    lines << Line{Line::Header, QStringList{t.Header[0], t.Header[1]} << t.Header.mid(t.LeadColumns), table};
    for (const QStringList &row : t.Rows)
      lines << Line{Line::Row, QStringList{row[0], row[1]} << row.mid(t.LeadColumns), table};
    // The empty second cell pads the label to two columns, so the first summary value falls into
    // cell 2, under the first measured value.
    for (int s = 0; s < t.SummaryLabels.size(); ++s)
      lines << Line{Line::Summary, QStringList{t.SummaryLabels[s], QString()} << t.Summary[s], table};
    lines << Line{Line::Gap, {}, table};
    ++table;
  }
  *tables = table - firstTable;
  return lines;
}

// A cursor down the page. Each drawing method reserves its height first, paints only when `paint_`
// is set, and then moves `y_` by the same amount in either mode; a height that depended on
// `paint_` would make the page total wrong.
class Pager {
 public:
  Pager(QPainter &p, QPagedPaintDevice &device, bool paint, int total)
      : p_(p), device_(device), paint_(paint), total_(total) {
    const double dpi = device.logicalDpiY();
    mm_ = dpi / 25.4;
    page_ = QRectF(0, 0, device.width(), device.height());
    body_ = page_.adjusted(0, 0, 0, -8 * mm_);  // room for the page number
    font_ = QFont();
    font_.setPointSizeF(9);
    bold_ = font_;
    bold_.setBold(true);
    title_ = font_;
    title_.setPointSizeF(12);
    title_.setBold(true);
    if (paint_) p_.setFont(font_);
    // Heights come from the font's metrics on this device, not on the screen, so they are in the
    // same units as `page_` and hold for the measuring pass as well.
    lineH_ = QFontMetricsF(font_, &device).height() * 1.35;
    y_ = body_.top();
  }

  int pages() const { return page_number_; }
  double width() const { return body_.width(); }
  double mm() const { return mm_; }
  QPagedPaintDevice &device() { return device_; }
  const QFont &font() const { return font_; }
  const QFont &bold() const { return bold_; }

  // The footer goes first, while the painter is still on the old page and `page_number_` still
  // names it. Without painting the device is not advanced, but the page is counted.
  void NewPage() {
    Footer();
    if (paint_) device_.newPage();
    ++page_number_;
    y_ = body_.top();
  }
  // Puts the footer on the last page, which no NewPage follows; call it once after the last line.
  void Finish() { Footer(); }
  // The half unit absorbs rounding, so a line that ends exactly at the bottom does not open a page
  // of its own.
  bool Fits(double h) const { return y_ + h <= body_.bottom() + 0.5; }
  // A new page unless the top of one is here already.
  void Ensure(double h) {
    // An item taller than a whole page is left to overflow when it already starts at the top;
    // breaking there would only leave an empty page behind.
    if (!Fits(h) && y_ > body_.top()) NewPage();
  }

  void Text(const QString &text, const QFont &font) {
    const double h = QFontMetricsF(font, &device_).height() * 1.3;
    Ensure(h);
    if (paint_) {
      p_.setFont(font);
      p_.drawText(QRectF(body_.left(), y_, body_.width(), h), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    y_ += h;
  }
  void Picture(const ReportPicture &pic, QSizeF size) {
    Ensure(size.height());
    if (paint_) {
      const QRectF at(body_.left() + (body_.width() - size.width()) / 2, y_, size.width(), size.height());
      // Caps the resolution of the decoded picture, not its size on paper. On a 600 dpi printer
      // the factor is 150 / 600 = 0.25, so a picture 4000 units wide is read 1000 pixels wide and
      // stretched over the full rectangle; below 150 dpi the factor stays 1.
      const double toRead = std::min(1.0, kPictureDpi / device_.logicalDpiX());
      const QImage img = ReportImage(pic, (size * toRead).toSize());
      if (!img.isNull()) {
        p_.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p_.drawImage(at, img);
      }
    }
    y_ += size.height() + 3 * mm_;
  }
  void Table(const Line &line, const QList<double> &widths, const Line *header) {
    // Handled before the fit test, so a gap at the bottom never opens a page; the next line finds
    // that it does not fit and breaks instead.
    if (line.kind == Line::Gap) {
      y_ += lineH_ * 0.6;
      return;
    }
    // A table's title keeps its header and a first row with it; a page
    // that breaks a table repeats its header.
    if (line.kind == Line::Title) Ensure(3 * lineH_ + QFontMetricsF(bold_, &device_).height() * 1.3);
    else if (!Fits(lineH_)) {
      NewPage();
      // A header line that itself caused the break is drawn once by the normal path below;
      // repeating it here as well would print it twice.
      if (header && line.kind != Line::Header) Row(*header, widths);
    }
    if (line.kind == Line::Title) {
      Text(line.cells.value(0), bold_);
      return;
    }
    Row(line, widths);
  }

 private:
  void Row(const Line &line, const QList<double> &widths) {
    if (paint_) {
      const bool strong = line.kind == Line::Header || line.kind == Line::Summary;
      p_.setFont(strong ? bold_ : font_);
      if (line.kind != Line::Row) {
        p_.fillRect(QRectF(body_.left(), y_, body_.width(), lineH_), QColor(235, 235, 235));
      }
      double x = body_.left();
      for (int c = 0; c < line.cells.size() && c < widths.size(); ++c) {
        // The summary's label spans the number and time columns.
        double w = widths[c];
        // With widths 30 and 60 the label gets 90, and `x` moves on by 90. The skipped cell 1 then
        // adds nothing, so cell 2 starts where it does in the other rows.
        if (line.kind == Line::Summary && c == 0 && widths.size() > 1) w += widths[1];
        if (line.kind == Line::Summary && c == 1) continue;  // under the label
        const Qt::Alignment align = (c == 0 && line.kind == Line::Summary) || line.kind == Line::Header || c == 1
                                        ? Qt::AlignLeft | Qt::AlignVCenter
                                        : Qt::AlignRight | Qt::AlignVCenter;
        p_.drawText(QRectF(x + 0.8 * mm_, y_, w - 1.6 * mm_, lineH_), align, line.cells[c]);
        x += w;
      }
      p_.setPen(QPen(QColor(150, 150, 150), 0));
      p_.drawLine(QPointF(body_.left(), y_ + lineH_), QPointF(body_.right(), y_ + lineH_));
      // Back to black after the grey rule, since the pen also colours the text of the following
      // rows and footers.
      p_.setPen(Qt::black);
    }
    y_ += lineH_;
  }
  void Footer() {
    if (!paint_) return;
    p_.setFont(font_);
    const QString text = Texts::tr("Страница %1 из %2").arg(page_number_).arg(total_);
    p_.drawText(QRectF(page_.left(), page_.bottom() - 7 * mm_, page_.width(), 7 * mm_), Qt::AlignCenter, text);
  }

  QPainter &p_;
  QPagedPaintDevice &device_;
  bool paint_;
  int total_;
  double mm_ = 1;
  QRectF page_, body_;
  QFont font_, bold_, title_;
  double lineH_ = 10;
  double y_ = 0;
  int page_number_ = 1;

 public:
  const QFont &titleFont() const { return title_; }
};

// The scale line under a section's title. Pixel units are tested first, because lengths in pixels
// need no factor; a factor that is not finite, such as the default NaN, leaves just the unit's
// name, and an empty unit then adds nothing.
QString ScaleText(const ReportPicture &pic) {
  QString s = Texts::tr("Масштаб: ") + (pic.ScaleName.isEmpty() ? Texts::tr("не задан") : pic.ScaleName);
  if (pic.Unit == QStringLiteral("пикс"))
    s += Texts::tr(", длины в пикселях");
  else if (std::isfinite(pic.UnitsPerPixel))
    s += QStringLiteral(", ") + FormatFixed(pic.UnitsPerPixel, 4) + QLatin1Char(' ') + base::ShownUnitName(pic.Unit) +
         Texts::tr(" в пикселе");
  else if (!pic.Unit.isEmpty())
    s += QStringLiteral(", ") + base::ShownUnitName(pic.Unit);
  if (pic.Date.isValid())
    s += Texts::tr("; дата: ") + QLocale().toString(pic.Date, QStringLiteral("dd.MM.yyyy HH:mm"));
  return s;
}

int RunReport(QPainter &p, QPagedPaintDevice &device, const QList<ReportPicture> &pictures, bool paint, int total,
              const std::function<bool(int, int)> &progress) {
  Pager pager(p, device, paint, total);
  QList<Section> sections;
  int tables = 0;
  for (const ReportPicture &pic : pictures) {
    Section s{&pic, QSizeF(), {}, {}};
    if (!pic.Path.isEmpty()) {
      const QSize full = FileSizeOriented(pic.Path);
      if (full.isValid() && !full.isEmpty()) {
        // At most the full width and 55% of the page height, which leaves room for text on the
        // same page. A 1000x1400 page gives a 1000x770 box, and a 4000x3000 picture becomes
        // 1000x750. Small pictures are enlarged to the box too.
        const QSizeF box(pager.width(), device.height() * 0.55);
        QSizeF fit = QSizeF(full).scaled(box, Qt::KeepAspectRatio);
        s.pictureSize = fit;
      }
    }
    int n = 0;
    s.lines = TablesOf(pic.Records, tables, &n);
    // Column widths from the texts, shrunk to the page where they pass it.
    const QFontMetricsF fm(pager.bold(), &device);
    for (int t = tables; t < tables + n; ++t) {
      QList<double> w;
      for (const Line &l : s.lines) {
        if (l.table != t || l.kind == Line::Title || l.kind == Line::Gap) continue;
        for (int c = 0; c < l.cells.size(); ++c) {
          if (w.size() <= c) w << 0.0;
          // The label is left out here, since it may run over two columns and would otherwise
          // widen the number column alone.
          if (l.kind == Line::Summary && c == 0) continue;
          // Measured in the bold font, so plain rows fit as well. Of the 2.4 mm added, Row uses
          // 1.6 mm as side padding.
          w[c] = std::max(w[c], fm.horizontalAdvance(l.cells[c]) + 2.4 * pager.mm());
        }
      }
      // The summary's labels span the number and time columns.
      double label = 0;
      for (const Line &l : s.lines)
        if (l.table == t && l.kind == Line::Summary) label = std::max(label, fm.horizontalAdvance(l.cells[0]) + 2.4 * pager.mm());
      // The time column takes up what the label lacks: with widths 30 and 60 and a label of 120,
      // it grows to 90.
      if (w.size() >= 2 && w[0] + w[1] < label) w[1] = label - w[0];
      double sum = 0;
      for (double x : w) sum += x;
      // Columns shrink in proportion while the font stays as it is: a sum of 1250 on a page 1000
      // wide scales each column by 0.8. Narrower tables are not stretched.
      const double k = sum > pager.width() ? pager.width() / sum : 1.0;
      for (double &x : w) x *= k;
      s.widths << w;
    }
    tables += n;
    sections << s;
  }
  int done = 0;
  const int first = sections.isEmpty() ? 0 : sections.first().lines.value(0).table;
  for (const Section &s : sections) {
    if (done > 0) pager.NewPage();
    pager.Text(s.picture->FileName, pager.titleFont());
    pager.Text(ScaleText(*s.picture), pager.font());
    if (!s.pictureSize.isEmpty()) pager.Picture(*s.picture, s.pictureSize);
    const Line *header = nullptr;
    for (const Line &l : s.lines) {
      // Turns the running table number into an index into this section's widths. If the first
      // section used tables 0 and 1, the second starts at 2, and its first table gets index 0.
      const int t = l.table - (s.lines.isEmpty() ? 0 : s.lines.first().table);
      if (l.kind == Line::Header) header = &l;
      if (l.kind == Line::Title) header = nullptr;
      pager.Table(l, s.widths.value(t), header);
    }
    ++done;
    // Stopping early still leaves the loop through Finish, so the page in progress gets its footer
    // and the count returned is that of the pages begun.
    if (paint && progress && !progress(done, int(sections.size()))) break;
  }
  Q_UNUSED(first);
  pager.Finish();
  return pager.pages();
}

}  // namespace

QList<ReportPicture> SectionsByFileName(const QList<MeasureRecord> &records) {
  QList<ReportPicture> out;
  QHash<QString, int> at;
  for (const MeasureRecord &r : records) {
    if (!at.contains(r.FileName)) {
      // The index the new section is about to get, taken before it is appended. An index stays
      // right when the list grows, where a pointer into it might not.
      at.insert(r.FileName, int(out.size()));
      ReportPicture pic;
      pic.FileName = r.FileName.isEmpty() ? Texts::tr("Без изображения") : r.FileName;
      // Scale, unit and date come from the first record of a file name; later records join the
      // section without changing them. Path stays empty, so no picture is looked for.
      pic.ScaleName = r.ScaleName;
      pic.UnitsPerPixel = r.UnitsPerPixel;
      pic.Unit = r.Unit;
      pic.Date = r.When;
      out << pic;
    }
    out[at.value(r.FileName)].Records << r;
  }
  return out;
}

QImage ReportImage(const ReportPicture &picture, QSize box) {
  QImageReader reader(picture.Path);
  reader.setAutoTransform(true);
  const QSize raw = reader.size();
  if (!raw.isValid()) return {};
  const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
  const QSize full = turned ? raw.transposed() : raw;
  QSize target = full.scaled(box, Qt::KeepAspectRatio);
  // Never decoded larger than the file: enlarging is left to the painter that draws the result.
  if (target.width() > full.width()) target = full;
  // The scaled size is in the file's own orientation.
  reader.setScaledSize(turned ? target.transposed() : target);
  QImage img = reader.read();
  if (img.isNull()) return {};
  // A painter cannot draw on an indexed image, and a reader may return one, so the format is
  // changed before the annotations go on.
  img = img.convertToFormat(QImage::Format_RGB32);
  if (!picture.Annotations.isEmpty()) {
    QPainter p(&img);
    // Annotations are in full-size pixels, so they are scaled by the reduction actually reached:
    // 1000 pixels read from 4000 give 0.25. The width after turning is used on both sides.
    PaintAnnotations(p, picture.Annotations, double(img.width()) / full.width(), BurnedStyle(img.size()));
  }
  return img;
}

int PaintReport(QPainter &p, QPagedPaintDevice &device, const QList<ReportPicture> &pictures,
                const std::function<bool(int, int)> &progress) {
  // A pass that only measures gives the page count for the page numbers.
  const int total = RunReport(p, device, pictures, false, 0, {});
  // The measured total only enters the footer text and does not affect the layout, which is why 0
  // served in the first pass. Progress is reported from this pass alone.
  return RunReport(p, device, pictures, true, total, progress);
}

QByteArray ReportPdf(const QList<ReportPicture> &pictures, const QPageLayout &layoutIn,
                     const std::function<bool(int, int)> &progress) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setCreator(QStringLiteral("ImMensur"));
    writer.setTitle(Texts::tr("Отчёт об измерениях"));
    // Resolution and page layout are set before the painter begins, so that they hold for the
    // first page and for the sizes the Pager reads from the device.
    writer.setResolution(int(kPictureDpi));
    QPageLayout layout = layoutIn;
    if (!layout.isValid())
      layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 12),
                           QPageLayout::Millimeter);
    writer.setPageLayout(layout);
    QPainter p;
    if (!p.begin(&writer)) return {};
    PaintReport(p, writer, pictures, progress);
    // Ending the painter completes the document in the buffer, so the bytes are whole only after
    // this. The inner scope also destroys painter and writer before the buffer they write to is
    // closed.
    if (!p.end()) return {};
  }
  buffer.close();
  return bytes;
}
