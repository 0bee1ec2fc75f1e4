// The user's results at 100 %, 150 % and 200 % screens (QT_SCALE_FACTOR):
// a measurement, the saved displayed copy with the overlay and a printed
// page are the same at every factor. The factor is fixed when the
// application starts, so each factor runs in a process of its own (this
// program again, its child case) and the parent compares what they wrote.
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "measure/MensurRezWind.h"
#include "scales/Mastmetods.h"
#include "ShellFixture.h"

namespace {

const char kOutEnv[] = "IMM_SCALE_FACTOR_OUT";

// Every pixel tells where it came from; no pixel is the overlay's red.
QImage CodedImage(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x & 255, 60 + (y & 127), (x * 7 + y * 13) & 255));
  return img;
}

class ScaleFactorChild : public MainWindowTest {};

// Run by the parent case below only, once per factor.
TEST_F(ScaleFactorChild, DISABLED_WritesWhatTheUserGets) {
  const QString out = qEnvironmentVariable(kOutEnv);
  ASSERT_FALSE(out.isEmpty());
  createWindow();
  const double factor = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
  EXPECT_DOUBLE_EQ(MainForm->devicePixelRatioF(), factor) << "the factor did not reach the window";
  QDir().mkpath(home + "Image");
  immtest::writeImageOrFail(imagePath("src.png"), CodedImage(300, 200));
  MainForm->AddImageFile(imagePath("src.png"));
  ScaleEntry e;
  e.SetName(QStringLiteral("Объектив"));
  e.UnitsPerPixel = 0.37f;
  e.UnitCode = UnitCodeOfIndex(luMicrometre);
  MainForm->MastBase.AddEntry(e);
  MainForm->MastBase.Current = quint16(MainForm->MastBase.Count - 1);
  MainForm->MastBoxChange();
  MainForm->Zoom = 1.5f;
  MainForm->MastBase.Overlay = okCrossHair;
  MainForm->MastBase.OverlayVisible = 1;
  MainForm->RedisplayImage(true);

  // A length and a circle, clicked as the user clicks them.
  QStringList rows;
  for (QToolButton *tool : {MainForm->LineButton, MainForm->CircButton}) {
    tool->click();
    auto answered = immtest::answerModal<TMensurRezForm>([&](TMensurRezForm *f) {
      for (int r = 1; r < f->RezTab->rowCount(); ++r)
        rows << f->RezTab->item(r, 0)->text() + QLatin1Char('\t') + f->RezTab->item(r, 1)->text();
      f->CloseButton->click();
    });
    const QList<QPoint> points = tool == MainForm->LineButton ? QList<QPoint>{{31, 47}, {407, 262}}
                                                              : QList<QPoint>{{200, 150}, {141, 93}, {103, 177}};
    for (const QPoint &p : points) QTest::mouseClick(MainForm->WorkImage, Qt::LeftButton, {}, p);
    ASSERT_TRUE(*answered);
  }
  QFile text(out + "/measure.txt");
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write(rows.join(QLatin1Char('\n')).toUtf8());
  text.close();

  // The displayed copy with the overlay, as Save As writes it.
  auto saved = answerSaveDialog(out + "/saved.png");
  MainForm->SaveAsButtonClick();
  ASSERT_TRUE(*saved);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out + "/saved.png"); }, 10000));

  QPrinter *printer = PrePrint->Printer();
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(out + "/page.pdf");
  auto options = immtest::answerModal<TPrePrint>([](TPrePrint *d) { d->Button1->click(); });
  MainForm->PrintButtonClick();
  ASSERT_TRUE(*options);
  EXPECT_TRUE(QFile::exists(out + "/page.pdf"));
}

QImage Rendered(const QString &pdf) {
  const QString prefix = pdf.chopped(4);
  if (QProcess::execute(QStringLiteral("pdftoppm"),
                        {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                         QStringLiteral("-singlefile"), pdf, prefix}) != 0)
    return {};
  return QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
}

TEST(ScaleFactors, MeasurementSavedCopyAndPrintedPageAreTheSameAtEveryFactor) {
  const bool poppler = !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Run {
    QString factor;
    QString measure;
    QImage saved, page;
  };
  std::vector<Run> runs;
  for (const char *f : {"1", "1.5", "2"}) {
    SCOPED_TRACE(f);
    Run run{QString::fromLatin1(f), {}, {}, {}};
    const QString out = dir.filePath(run.factor);
    ASSERT_TRUE(QDir().mkpath(out));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), run.factor);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QString::fromLatin1(kOutEnv), out);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=ScaleFactorChild.DISABLED_WritesWhatTheUserGets")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray log = child.readAll();
    ASSERT_EQ(child.exitCode(), 0) << log.toStdString();
    ASSERT_TRUE(log.contains("[  PASSED  ] 1 test")) << log.toStdString();
    run.measure = QString::fromUtf8(immtest::readFileOrFail(out + "/measure.txt"));
    run.saved = QImage(out + "/saved.png").convertToFormat(QImage::Format_RGB32);
    if (poppler) run.page = Rendered(out + "/page.pdf");
    runs.push_back(run);
  }
  // The first run's results are real ones: two tools' rows, the picture at
  // its zoom with the overlay's red on it, a page with the picture.
  const Run &base = runs.front();
  EXPECT_EQ(base.measure.count(QLatin1Char('\n')), 6) << base.measure.toStdString();
  EXPECT_TRUE(base.measure.contains(QStringLiteral("мкм"))) << base.measure.toStdString();
  ASSERT_EQ(base.saved.size(), QSize(450, 300));
  bool red = false;
  for (int x = 0; x < base.saved.width() && !red; ++x) red = base.saved.pixel(x, 150) == qRgb(255, 0, 0);
  EXPECT_TRUE(red) << "no overlay in the saved copy";
  if (poppler) {
    EXPECT_FALSE(base.page.isNull());
  }
  for (const Run &r : runs) {
    SCOPED_TRACE(r.factor.toStdString());
    EXPECT_EQ(r.measure, base.measure);
    EXPECT_TRUE(r.saved == base.saved) << "the saved copy differs";
    if (poppler) {
      EXPECT_TRUE(r.page == base.page) << "the printed page differs";
    }
  }
  if (!poppler) GTEST_SKIP() << "poppler-utils are not installed: the printed pages were not compared";
}

}  // namespace
