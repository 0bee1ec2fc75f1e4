// The report without a window: fifty pictures give fifty numbered pages,
// each with its file name and table, read back with poppler's tools; the
// picture of a section is read reduced and has its annotations burned in.
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "measure/MensurReport.h"
#include "support/TestSupport.h"

namespace {

// Runs one command-line tool to its end and hands back its standard output. A tool that can't be
// started, runs past two minutes or exits non-zero records a non-fatal failure and gives an empty
// array, so the text searches of the caller then fail as well instead of reading partial output.
QByteArray Poppler(const QString &tool, const QStringList &args) {
  QProcess p;
  p.start(tool, args);
  if (!p.waitForFinished(120000) || p.exitCode() != 0) {
    ADD_FAILURE() << tool.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  return p.readAllStandardOutput();
}

// The values are derived from n so that a page can be told from its neighbours: section 37 holds
// 37, 38 and 39, whose mean is 38, under record numbers 370 to 372. Three records per section keep
// the numbers n * 10 + k distinct between sections.
ReportPicture Section(const QString &path, int n) {
  ReportPicture pic;
  pic.Path = path;
  pic.FileName = QFileInfo(path).fileName();
  pic.ScaleName = QStringLiteral("x10");
  pic.UnitsPerPixel = 0.25;
  pic.Unit = QStringLiteral("мкм");
  pic.Date = QDateTime(QDate(2026, 3, 14), QTime(10, 0));
  for (int k = 0; k < 3; ++k) {
    MeasureRecord r;
    r.Number = n * 10 + k;
    r.When = pic.Date;
    r.FileName = pic.FileName;
    r.ScaleName = pic.ScaleName;
    r.Unit = pic.Unit;
    r.Tool = mtLine;
    r.Values = {double(n) + k, 0.0};
    pic.Records << r;
  }
  Annotation a;
  a.Number = n * 10;
  a.Tool = mtLine;
  // Given in pixels of the full 640x480 picture: a horizontal line at half height, with 64 pixels
  // left free at either side for the background checks.
  a.Shapes = {AnnotationShape{AnnotationShape::Segment, {QPointF(64, 240), QPointF(576, 240)}, 0}};
  a.LabelAt = QPointF(320, 240);
  a.Label = QStringLiteral("%1: 1,00 мкм").arg(a.Number);
  pic.Annotations = {a};
  return pic;
}

TEST(MensurReportTest, FiftyPicturesGiveFiftyNumberedPagesWithTheirTables) {
  QTemporaryDir dir;
  QImage img(640, 480, QImage::Format_RGB32);
  img.fill(QColor(90, 90, 90));
  QList<ReportPicture> sections;
  for (int n = 1; n <= 50; ++n) {
    const QString path = dir.filePath(QStringLiteral("кадр %1.jpg").arg(n));
    immtest::writeImageOrFail(path, img);
    sections << Section(path, n);
  }
  int reported = 0;
  const QByteArray pdf = ReportPdf(sections, QPageLayout(), [&](int done, int total) {
    EXPECT_EQ(total, 50);
    // Keeps only the latest count, so the later comparison with 50 shows that the last call
    // reported the whole job.
    reported = done;
    return true;
  });
  ASSERT_TRUE(pdf.startsWith("%PDF"));
  EXPECT_EQ(reported, 50);
  const QString path = dir.filePath(QStringLiteral("report.pdf"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(pdf);
  // Closing flushes the buffered bytes; the tools are separate processes and must find the
  // complete file on disk.
  f.close();
  const QString info = QString::fromUtf8(Poppler(QStringLiteral("pdfinfo"), {path}));
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+50\\n")))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("A4"))) << info.toStdString();
  // First, middle and last page. Equal -f and -l limit the text to that single page, so a match
  // can't come from another one, and the final dash sends it to standard output.
  for (int page : {1, 37, 50}) {
    const QString text = QString::fromUtf8(Poppler(
        QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                      QString::number(page), QStringLiteral("-layout"), path, QStringLiteral("-")}));
    SCOPED_TRACE(page);
    EXPECT_TRUE(text.contains(QStringLiteral("кадр %1.jpg").arg(page))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Масштаб: x10, 0,2500 мкм"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Страница %1 из 50").arg(page))) << text.toStdString();
    // The three rows and their mean.
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(text.contains(QStringLiteral("%1,00").arg(page + k)));
    EXPECT_TRUE(text.contains(QStringLiteral("Среднее")));
    EXPECT_TRUE(text.contains(QStringLiteral("%1,00").arg(page + 1)));
  }
}

TEST(MensurReportTest, ThePictureIsReadReducedWithItsAnnotationsBurnedIn) {
  QTemporaryDir dir;
  QImage img(640, 480, QImage::Format_RGB32);
  img.fill(QColor(90, 90, 90));
  // PNG is lossless, so untouched background pixels can be compared for exact equality.
  const QString path = dir.filePath(QStringLiteral("a.png"));
  immtest::writeImageOrFail(path, img);
  const ReportPicture pic = Section(path, 1);
  // The tighter side decides the scale: 320/640 is 0.5 and 320/480 is 0.67, so the result is
  // 320x240.
  const QImage small = ReportImage(pic, QSize(320, 320));
  ASSERT_EQ(small.size(), QSize(320, 240));
  // The segment at half the picture's place; the picture elsewhere.
  EXPECT_NE(small.pixelColor(100, 120), QColor(90, 90, 90));
  EXPECT_EQ(small.pixelColor(100, 60), QColor(90, 90, 90));
  EXPECT_EQ(small.pixelColor(10, 120), QColor(90, 90, 90));  // the segment starts at 32
  // Never enlarged past the picture.
  EXPECT_EQ(ReportImage(pic, QSize(2000, 2000)).size(), QSize(640, 480));
  ReportPicture missing = pic;
  // The copy still carries its annotations, yet without a readable file the result is a null
  // image.
  missing.Path = dir.filePath(QStringLiteral("нет.png"));
  EXPECT_TRUE(ReportImage(missing, QSize(100, 100)).isNull());
}

}  // namespace
