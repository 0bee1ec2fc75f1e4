// Annotations on the pictures of the working list: one per tool at its
// place, kept per picture, gone with their log records, shown and hidden
// with the setting kept; never in the working bitmap or the displayed copy.
// The annotated copy and the report (read back with poppler's tools).
#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QImage>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "measure/MensurLogWind.h"
#include "measure/MensurRezWind.h"
#include "workspace/ImageControl.h"
#include "imagelib/FileTags.h"
#include "scales/ScaleOfPicture.h"
#include "support/ScaleFixtures.h"
#include "ShellFixture.h"

namespace {

const QColor kGrey(200, 200, 200);

class AnnotationsTest : public MainWindowTest {
 protected:
  QString openFlat(const QString &name, QSize size = QSize(400, 300)) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(kGrey);
    img.setDotsPerMeterX(5000);
    img.setDotsPerMeterY(5000);
    QDir().mkpath(home + QStringLiteral("Image"));
    const QString path = imagePath(name);
    immtest::writeImageOrFail(path, img);
    MainForm->AddImageFile(path);
    return path;
  }

  static void measure(const QList<QPoint> &pts) {
    auto answered = immtest::answerModal<TMensurRezForm>([](TMensurRezForm *f) { f->CloseButton->click(); });
    for (const QPoint &p : pts) QTest::mouseClick(MainForm->WorkImage, Qt::LeftButton, {}, p);
    EXPECT_TRUE(*answered);
  }

  static const QList<Annotation> &current() { return MainForm->AnnotationsOf(MainForm->SelectedIndex()); }

  static QColor screenAt(QPoint p) {
    QApplication::processEvents();
    return MainForm->WorkImage->grab().toImage().pixelColor(p);
  }

  // A file of the list exists: the program, not the dialog, is to say no.
  void answerSave(const QString &path) { answered_ = answerSaveDialog(path, true); }
  immtest::ModalAnswer answered_;
};

bool Near(QPointF a, QPointF b, double tolerance = 0.51) { return QLineF(a, b).length() <= tolerance; }

TEST_F(AnnotationsTest, EachToolLeavesItsFigureInPicturePixelsWithItsLabel) {
  createWindow();
  openFlat(QStringLiteral("a.png"));
  MainForm->MastBase.AddEntry(immtest::MakeScale(QStringLiteral("x10"), 0.5f, -3));  // mm
  MainForm->Zoom = 2.0f;
  MainForm->RedisplayImage(true);
  struct Case {
    QToolButton *TMainForm::*button;
    MeasureTool tool;
    QList<QPoint> clicks;  // display pixels at zoom 2
    QList<AnnotationShape::Kind> kinds;
    QList<QList<QPointF>> points;  // picture pixels
    QPointF label;
    QString text;
    double radius = 0;  // of the first circle
  };
  using K = AnnotationShape;
  const Case cases[] = {
      {&TMainForm::LineButton, mtLine, {{20, 40}, {220, 40}}, {K::Segment}, {{{10, 20}, {110, 20}}}, {60, 20},
       "1: 50,00 мм"},
      {&TMainForm::UgolButton, mtAngle, {{300, 100}, {100, 100}, {100, 300}}, {K::Segment, K::Segment},
       {{{150, 50}, {50, 50}}, {{50, 50}, {50, 150}}}, {50, 50}, "2: 90°0'"},
      {&TMainForm::VectorButton, mtGuideAngle, {{2, 2}, {202, 2}, {2, 102}, {202, 302}}, {K::Segment, K::Segment},
       {{{1, 1}, {101, 1}}, {{1, 51}, {101, 151}}}, {51, 1}, "3: 45°0'"},
      {&TMainForm::CircButton, mtCircle, {{300, 200}, {200, 100}, {100, 200}}, {K::Circle}, {{{100, 100}}},
       {100, 100}, "4: ⌀ 50,00 мм", 50},
      {&TMainForm::PolyButton, mtQuad, {{100, 100}, {180, 100}, {180, 160}, {100, 160}}, {K::Polygon},
       {{{50, 50}, {90, 50}, {90, 80}, {50, 80}}}, {70, 65}, "5: 25,00 мм"},
      {&TMainForm::ToolButtonDoubleR, mtTwoCircles,
       {{140, 100}, {100, 60}, {60, 100}, {440, 100}, {400, 60}, {360, 100}}, {K::Circle, K::Circle, K::Segment},
       {{{50, 50}}, {{200, 50}}, {{50, 50}, {200, 50}}}, {125, 50}, "6: 75,00 мм", 20},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(ToolName(c.tool).toStdString());
    (MainForm->*c.button)->click();
    measure(c.clicks);
    ASSERT_FALSE(current().isEmpty());
    const Annotation &a = current().last();
    EXPECT_EQ(a.Tool, c.tool);
    EXPECT_EQ(a.Label, c.text);
    ASSERT_EQ(a.Shapes.size(), c.kinds.size());
    for (int s = 0; s < a.Shapes.size(); ++s) {
      EXPECT_EQ(a.Shapes[s].kind, c.kinds[s]) << s;
      ASSERT_EQ(a.Shapes[s].points.size(), c.points[s].size()) << s;
      for (int k = 0; k < c.points[s].size(); ++k)
        EXPECT_TRUE(Near(a.Shapes[s].points[k], c.points[s][k]))
            << s << "/" << k << ": " << a.Shapes[s].points[k].x() << "," << a.Shapes[s].points[k].y();
    }
    if (c.kinds.first() == K::Circle) EXPECT_NEAR(a.Shapes.first().radius, c.radius, 0.51);
    EXPECT_TRUE(Near(a.LabelAt, c.label)) << a.LabelAt.x() << "," << a.LabelAt.y();
  }
  EXPECT_EQ(current().size(), 6);
  // A failed measurement leaves none.
  MainForm->LineButton->click();
  QTest::mouseClick(MainForm->WorkImage, Qt::LeftButton, {}, QPoint(30, 30));
  QTest::mouseClick(MainForm->WorkImage, Qt::LeftButton, {}, QPoint(30, 30));
  EXPECT_EQ(current().size(), 6);
}

TEST_F(AnnotationsTest, KeptPerPictureAndGoneWithTheirRecords) {
  createWindow();
  openFlat(QStringLiteral("a.png"));
  MainForm->LineButton->click();
  measure({{10, 10}, {110, 10}});
  measure({{10, 50}, {110, 50}});
  openFlat(QStringLiteral("b.png"));
  EXPECT_TRUE(current().isEmpty());
  measure({{10, 90}, {60, 90}});
  MainForm->SelectEntry(0);
  MainForm->LoadSelectedImage();
  ASSERT_EQ(current().size(), 2);
  EXPECT_EQ(current()[0].Number, 1);
  EXPECT_EQ(MainForm->AnnotationsOf(1).size(), 1);

  // Deleting the first record in the log window takes its annotation only.
  QTableWidget *table = MensurLogForm->TableOf(mtLine);
  table->selectRow(0);
  MensurLogForm->DeleteButtonClick();
  ASSERT_EQ(current().size(), 1);
  EXPECT_EQ(current()[0].Number, 2);
  EXPECT_EQ(MainForm->AnnotationsOf(1).size(), 1);

  // Closing a picture drops its annotations; clearing the log drops all.
  MainForm->SelectEntry(1);
  MainForm->ClosePicButtonClick();
  EXPECT_EQ(MainForm->Images.Count(), 1);
  EXPECT_EQ(MainForm->AnnotationsOf(0).size(), 1);
  auto yes = immtest::answerModal<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
  MensurLogForm->ClearButton->click();
  EXPECT_TRUE(*yes);
  EXPECT_TRUE(MainForm->AnnotationsOf(0).isEmpty());
}

TEST_F(AnnotationsTest, TheLayerIsHiddenAtFirstShownOnTheScreenOnlyAndItsStateKept) {
  createWindow();
  const QString path = openFlat(QStringLiteral("a.png"));
  EXPECT_FALSE(MainForm->AnnotButton->isChecked());
  EXPECT_FALSE(MainForm->AnnotButton->toolTip().isEmpty());
  MainForm->LineButton->click();
  measure({{20, 100}, {380, 100}});
  const QPoint onLine(100, 100);
  // Hidden: after the result window the picture shows no trace (as ever).
  EXPECT_EQ(screenAt(onLine), kGrey);
  MainForm->AnnotButton->click();
  ASSERT_TRUE(MainForm->AnnotationsShown());
  const QColor shown = screenAt(onLine);
  EXPECT_NE(shown, kGrey);
  EXPECT_GT(shown.blue(), 200);
  // At zoom 2 the line is at twice the place, as wide on the screen.
  MainForm->Zoom = 2.0f;
  MainForm->RedisplayImage(false);
  EXPECT_NE(screenAt(QPoint(200, 200)), kGrey);
  EXPECT_EQ(screenAt(QPoint(200, 190)), kGrey);
  // Neither the working bitmap nor the displayed copy that saving and
  // printing use has it.
  QImage file(path);
  EXPECT_EQ(MainForm->WorkBitmap.convertToFormat(QImage::Format_RGB32), file.convertToFormat(QImage::Format_RGB32));
  EXPECT_EQ(MainForm->WorkImage->renderDisplayed().pixelColor(QPoint(200, 200)), kGrey);
  EXPECT_EQ(MainForm->WorkImage->displayedCopyRenderer({})(QRect(190, 190, 20, 20)).pixelColor(10, 10), kGrey);

  // Kept in the program's settings file, and back at the next start.
  QSettings ini(home + QStringLiteral("Config/ImMensur.ini"), QSettings::IniFormat);
  EXPECT_TRUE(ini.value(QStringLiteral("View/AnnotationsShown")).toBool());
  DestroyWindows();
  createWindow();
  EXPECT_TRUE(MainForm->AnnotButton->isChecked());
  MainForm->AnnotButton->click();
  DestroyWindows();
  createWindow();
  EXPECT_FALSE(MainForm->AnnotButton->isChecked());
}

TEST_F(AnnotationsTest, TheAnnotatedCopyHasThePicturesSizeResolutionAndTheFiguresBurnedIn) {
  createWindow();
  const QString path = openFlat(QStringLiteral("a.png"), QSize(1600, 1200));
  MainForm->LineButton->click();
  measure({{100, 300}, {1500, 300}});
  MainForm->CircButton->click();
  measure({{900, 700}, {800, 600}, {700, 700}});  // centre (800, 700), radius 100
  const QString target = home + QStringLiteral("Image/a разметка.png");
  answerSave(target);
  MainForm->SaveAnnotatedButtonClick();
  ASSERT_TRUE(*answered_);
  QImage copy(target);
  ASSERT_FALSE(copy.isNull());
  EXPECT_EQ(copy.size(), QSize(1600, 1200));
  EXPECT_EQ(copy.dotsPerMeterX(), 5000);
  EXPECT_EQ(copy.dotsPerMeterY(), 5000);
  const struct {
    QPoint at;
    bool marked;
  } samples[] = {{{400, 300}, true}, {{1400, 300}, true}, {{900, 700}, true}, {{800, 600}, true},
                 {{400, 330}, false}, {{800, 650}, false}, {{1500, 1100}, false}, {{50, 50}, false}};
  for (const auto &s : samples) {
    const QColor c = copy.pixelColor(s.at);
    if (s.marked) {
      EXPECT_NE(c, kGrey) << s.at.x() << "," << s.at.y();
    } else {
      EXPECT_EQ(c, kGrey) << s.at.x() << "," << s.at.y();
    }
  }
  // The picture's own file and bitmap are as they were.
  EXPECT_EQ(QImage(path).pixelColor(400, 300), kGrey);
  EXPECT_EQ(MainForm->WorkBitmap.pixelColor(400, 300), kGrey);
  EXPECT_EQ(MainForm->ImagePaths.first(), path);

  // With the overlay on, it is burned in too, as drawn on the picture at
  // its own size; without, the copy holds the annotations only.
  auto differing = [](const QImage &a, const QImage &b) {
    int n = 0;
    for (int y = 0; y < a.height(); y += 2)
      for (int x = 0; x < a.width(); x += 2) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  };
  const QImage plain = MainForm->AnnotatedCopy();
  EXPECT_EQ(differing(plain, copy), 0);
  MainForm->MastBase.Overlay = okCrossHair;
  MainForm->MastBase.OverlayVisible = 1;
  const QImage withOverlay = MainForm->AnnotatedCopy();
  QImage overlayOnly(MainForm->WorkBitmap.convertToFormat(QImage::Format_RGB32));
  {
    QPainter p(&overlayOnly);
    MainForm->MastBase.DrawOverlay(p, overlayOnly.size(), 1.0f, overlayOnly.rect());
  }
  ASSERT_GT(differing(overlayOnly, MainForm->WorkBitmap.convertToFormat(QImage::Format_RGB32)), 0);
  // Away from the annotations, the copy is the picture with the overlay.
  EXPECT_EQ(withOverlay.copy(0, 900, 1600, 300), overlayOnly.copy(0, 900, 1600, 300));
  EXPECT_EQ(withOverlay.pixelColor(400, 300), plain.pixelColor(400, 300));
  MainForm->MastBase.OverlayVisible = 0;

  // A picture taken with a scale gives its copy that scale's note and
  // resolution, whatever scale is active.
  {
    QImage taken(800, 600, QImage::Format_RGB32);
    taken.fill(kGrey);
    const QString takenPath = home + QStringLiteral("Image/кадр.png");
    immtest::writeImageOrFail(takenPath, taken);
    base::PictureScale scale;
    scale.name = QStringLiteral("Объектив 40x");
    scale.unitsPerPixel = 0.25;
    scale.unitCode = -6;  // µm
    MainForm->Images.AddImage(takenPath, taken, scale);
    ASSERT_EQ(MainForm->Images.ScaleAt(MainForm->SelectedIndex()), scale);
    MainForm->LineButton->click();
    measure({{100, 100}, {700, 100}});
    const QString takenCopy = home + QStringLiteral("Image/кадр разметка.png");
    answerSave(takenCopy);
    MainForm->SaveAnnotatedButtonClick();
    ASSERT_TRUE(*answered_);
    const imagelib::FileTags tags = imagelib::ReadFileTags(takenCopy);
    EXPECT_NEAR(tags.DotsPerMetreX(), 4e6, 1.0);  // 0.25 µm a pixel
    const std::optional<base::PictureScale> noted = ParseScaleNote(tags.texts);
    ASSERT_TRUE(noted.has_value());
    EXPECT_EQ(noted->name, scale.name);
    EXPECT_EQ(noted->unitCode, -6);
    EXPECT_NEAR(noted->unitsPerPixel, 0.25, 1e-9);
    // The report names the picture's own scale too.
    const QList<ReportPicture> sections = MainForm->ReportPictures();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[1].FileName, QStringLiteral("кадр.png"));
    EXPECT_EQ(sections[1].ScaleName, scale.name);
    EXPECT_EQ(sections[1].Unit, QStringLiteral("мкм"));
    EXPECT_NEAR(sections[1].UnitsPerPixel, 0.25, 1e-9);
    EXPECT_EQ(sections[1].Annotations.size(), 1);
    EXPECT_EQ(sections[0].Annotations.size(), 2);
    MainForm->SelectEntry(0);
    MainForm->LoadSelectedImage();
  }

  // A file of the list is refused, and left alone.
  const QByteArray before = immtest::readFileOrFail(path);
  QString told;
  auto refused = immtest::answerModal<QMessageBox>([&](QMessageBox *box) {
    told = box->text();
    box->accept();
  });
  answerSave(path);
  MainForm->SaveAnnotatedButtonClick();
  EXPECT_TRUE(*refused);
  EXPECT_TRUE(told.contains(QStringLiteral("открыт в списке"))) << told.toStdString();
  EXPECT_EQ(immtest::readFileOrFail(path), before);
}


// Runs one of poppler's tools; its standard output.
QByteArray Poppler(const QString &tool, const QStringList &args) {
  QProcess p;
  p.start(tool, args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    ADD_FAILURE() << tool.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  return p.readAllStandardOutput();
}

int PdfPages(const QString &pdf) {
  const QString info = QString::fromUtf8(Poppler(QStringLiteral("pdfinfo"), {pdf}));
  for (const QString &line : info.split(QLatin1Char('\n')))
    if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
  return -1;
}

QString PdfText(const QString &pdf, int page) {
  return QString::fromUtf8(Poppler(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page),
                                                                  QStringLiteral("-l"), QString::number(page),
                                                                  QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
}

QImage PdfPage(const QString &pdf, int page, const QString &prefix) {
  Poppler(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                                       QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                       QString::number(page), QStringLiteral("-singlefile"), pdf, prefix});
  return QImage(prefix + QStringLiteral(".png"));
}

TEST_F(AnnotationsTest, TheReportHasAPagePerPictureItsTableAndTheAnnotationInPlace) {
  createWindow();
  openFlat(QStringLiteral("первый.png"));
  MainForm->LineButton->click();
  measure({{40, 100}, {360, 100}});  // 320 pixels, a third down the picture
  measure({{40, 250}, {140, 250}});
  openFlat(QStringLiteral("второй.png"));
  MainForm->CircButton->click();
  measure({{300, 150}, {200, 50}, {100, 150}});
  // A line read back from a journal: no picture, a section of its own.
  MeasureRecord old;
  old.Number = 90;
  old.When = QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5));
  old.FileName = QStringLiteral("старый.jpg");
  old.Unit = QStringLiteral("мкм");
  old.Tool = mtAngle;
  old.Values = {30.5};
  MensurLogForm->AddRecords({old});

  const QString pdf = home + QStringLiteral("Отчёт.pdf");
  QString error;
  ASSERT_TRUE(MensurLogForm->WriteReport(pdf, &error)) << error.toStdString();
  ASSERT_EQ(PdfPages(pdf), 3);
  const QString first = PdfText(pdf, 1), second = PdfText(pdf, 2), third = PdfText(pdf, 3);
  EXPECT_TRUE(first.contains(QStringLiteral("первый.png"))) << first.toStdString();
  EXPECT_TRUE(first.contains(QStringLiteral("Длина"))) << first.toStdString();
  EXPECT_TRUE(first.contains(QStringLiteral("320,00"))) << first.toStdString();
  EXPECT_TRUE(first.contains(QStringLiteral("100,00"))) << first.toStdString();
  EXPECT_TRUE(first.contains(QStringLiteral("210,00"))) << first.toStdString();  // the mean
  EXPECT_TRUE(first.contains(QStringLiteral("Среднее"))) << first.toStdString();
  EXPECT_TRUE(first.contains(QStringLiteral("Страница 1 из 3"))) << first.toStdString();
  EXPECT_FALSE(first.contains(QStringLiteral("Окружность")));
  EXPECT_TRUE(second.contains(QStringLiteral("второй.png")));
  EXPECT_TRUE(second.contains(QStringLiteral("Окружность")));
  EXPECT_TRUE(second.contains(QStringLiteral("200,00"))) << second.toStdString();  // the diameter
  EXPECT_TRUE(third.contains(QStringLiteral("старый.jpg")));
  EXPECT_TRUE(third.contains(QStringLiteral("30°30'"))) << third.toStdString();
  EXPECT_TRUE(third.contains(QStringLiteral("Страница 3 из 3")));

  // Printed, the same pages (here on a printer that writes PDF).
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString printed = home + QStringLiteral("printed.pdf");
  printer.setOutputFileName(printed);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageMargins(QMarginsF(15, 15, 15, 12), QPageLayout::Millimeter);
  ASSERT_TRUE(MensurLogForm->PrintReport(printer, &error)) << error.toStdString();
  ASSERT_EQ(PdfPages(printed), 3);
  for (int page = 1; page <= 3; ++page)
    EXPECT_EQ(PdfText(printed, page).simplified(), PdfText(pdf, page).simplified()) << page;
  QPrinter noFile;
  noFile.setOutputFormat(QPrinter::PdfFormat);
  EXPECT_FALSE(MensurLogForm->PrintReport(noFile, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("Принтер не выбран")));

  // On the first page: the grey picture, and the annotation's line a third
  // down it from a tenth to nine tenths across.
  const QImage page = PdfPage(pdf, 1, home + QStringLiteral("page1"));
  ASSERT_FALSE(page.isNull());
  // The picture: the rows and columns with long runs of its grey (text
  // edges have a few such pixels, never a run).
  auto isGrey = [](QColor c) {
    return qAbs(c.red() - 200) <= 2 && qAbs(c.green() - 200) <= 2 && qAbs(c.blue() - 200) <= 2;
  };
  QRect grey;
  for (int y = 0; y < page.height(); ++y) {
    int run = 0, best = 0, end = 0;
    for (int x = 0; x < page.width(); ++x) {
      run = isGrey(page.pixelColor(x, y)) ? run + 1 : 0;
      if (run > best) {
        best = run;
        end = x;
      }
    }
    if (best > 100) grey = grey.united(QRect(end - best + 1, y, best, 1));
  }
  // The line's colour, inside the picture.
  QRect cyan;
  for (int y = grey.top(); y <= grey.bottom(); ++y)
    for (int x = grey.left(); x <= grey.right(); ++x) {
      const QColor c = page.pixelColor(x, y);
      if (c.blue() > 200 && c.green() > 180 && c.red() < 90) cyan = cyan.united(QRect(x, y, 1, 1));
    }
  ASSERT_GT(grey.width(), 300);
  EXPECT_NEAR(double(grey.height()) / grey.width(), 0.75, 0.02);
  ASSERT_FALSE(cyan.isEmpty());
  auto across = [&](int x) { return double(x - grey.left()) / grey.width(); };
  auto down = [&](int y) { return double(y - grey.top()) / grey.height(); };
  EXPECT_NEAR(across(cyan.left()), 0.1, 0.02);
  EXPECT_NEAR(across(cyan.right()), 0.9, 0.02);
  EXPECT_NEAR(down(cyan.top()), 100.0 / 300, 0.03);
  EXPECT_NEAR(down(cyan.bottom()), 250.0 / 300, 0.03);
}

}  // namespace
