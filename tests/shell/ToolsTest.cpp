// The measuring tools driven with the mouse on the displayed image.
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QLabel>
#include <QLocale>
#include <QAction>

#include "support/ScaleFixtures.h"
#include "ShellFixture.h"

namespace {

class ToolsTest : public MainWindowTest {
protected:
  QImage plain;  // what the image control shows without any mark

  void openFlat(int w = 400, int h = 300) {
    createWindow();
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 200, 200));
    const QString path = imagePath("flat.png");
    immtest::writeImageOrFail(path, img);
    MainForm->AddImageFile(path);
    plain = MainForm->WorkImage->renderDisplayed();
  }

  static void click(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseClick(MainForm->WorkImage, b, {}, p);
  }
  static void moveTo(QPoint p) { immtest::MoveMouse(MainForm->WorkImage, p); }

  // Clicks the points; the last click opens the result window, whose rows
  // are returned (label, value) after pressing "Закрыть".
  QList<QPair<QString, QString>> measure(const QList<QPoint> &pts, Qt::MouseButton b = Qt::LeftButton) {
    QList<QPair<QString, QString>> rows;
    auto answered = immtest::answerModal<TMensurRezForm>([&](TMensurRezForm *f) {
      EXPECT_EQ(f->windowTitle(), QStringLiteral("Результат измерения"));
      // The figure is on the image while the result is shown.
      EXPECT_GT(MainForm->WorkImage->markCount(), 0);
      for (int r = 1; r < f->RezTab->rowCount(); ++r)
        rows.append({f->RezTab->item(r, 0)->text(), f->RezTab->item(r, 1)->text()});
      f->CloseButton->click();
    });
    for (const QPoint &p : pts) click(p, b);
    EXPECT_TRUE(*answered);
    return rows;
  }

  bool showsNoTrace() const { return MainForm->WorkImage->renderDisplayed() == plain; }
  static QRgb pixel(QPoint p) { return MainForm->WorkImage->renderDisplayed().pixel(p); }
};

using Rows = QList<QPair<QString, QString>>;

TEST_F(ToolsTest, EachToolShowsItsResultAndStaysReady) {
  openFlat();
  struct Case {
    QToolButton *TMainForm::*button;
    MeasureTool tool;
    QList<QPoint> points;
    Rows rows;
  };
  const Case cases[] = {
      {&TMainForm::LineButton, mtLine, {{10, 100}, {110, 100}},
       {{"Длина, пикс", "100,00"}, {"Угол, град", "0,00"}}},
      {&TMainForm::UgolButton, mtAngle, {{200, 50}, {100, 150}, {200, 150}},
       {{"Угол, град", "45°0'"}}},
      {&TMainForm::VectorButton, mtGuideAngle, {{10, 10}, {110, 10}, {10, 60}, {10, 160}},
       {{"Угол, град", "90°0'"}}},
      // Three points on the circle of radius 50 about (150, 150).
      {&TMainForm::CircButton, mtCircle, {{200, 150}, {150, 100}, {100, 150}},
       {{"Радиус, пикс", "50,00"}, {"Диаметр, пикс", "100,00"}, {"Площадь круга, пикс2", "7853,75"},
        {"Длина окружности, пикс", "314,15"}, {"Координаты центра, пикс", "150;150"}}},
      // A 40 x 30 rectangle clicked in a crossing order.
      {&TMainForm::PolyButton, mtQuad, {{100, 100}, {140, 130}, {140, 100}, {100, 130}},
       {{"Большая диагональ, пикс", "50,00"}, {"Меньшая диагональ, пикс", "50,00"},
        {"Средняя диагональ, пикс", "50,00"}, {"Площадь, пикс2", "1200,00"}, {"Периметр, пикс", "140,00"}}},
      // Centres (100, 100) and (130, 140): 50 apart.
      {&TMainForm::ToolButtonDoubleR, mtTwoCircles,
       {{120, 100}, {100, 80}, {80, 100}, {150, 140}, {130, 120}, {110, 140}},
       {{"Длина, пикс", "50,00"}, {"Угол, град", "-53,13"}}},
  };
  for (const Case &c : cases) {
    (MainForm->*c.button)->click();
    EXPECT_EQ(MainForm->Tool, c.tool);
    Rows expected;
    for (const auto &r : c.rows) expected.append({r.first, r.second});
    EXPECT_EQ(measure(c.points), expected) << int(c.tool);
    EXPECT_EQ(MainForm->Tool, c.tool);
    EXPECT_EQ(MainForm->PointCount, 0);
    EXPECT_FALSE(MainForm->Measuring);
    EXPECT_TRUE(showsNoTrace()) << int(c.tool);
    EXPECT_TRUE((MainForm->*c.button)->isChecked());
  }
}

// The second status panel tells what the next click does, click by click,
// and the zoom; panel 0 keeps the path.
TEST_F(ToolsTest, TheStatusPanelTellsTheNextClickAndTheZoom) {
  openFlat();
  struct Case {
    QToolButton *TMainForm::*button;
    QStringList hints;  // before each click of one figure
  };
  const Case cases[] = {
      {&TMainForm::LineButton, {"Длина: щёлкните начало отрезка", "Длина: щёлкните конец отрезка"}},
      {&TMainForm::UgolButton,
       {"Угол: щёлкните точку на первой стороне", "Угол: щёлкните вершину", "Угол: щёлкните точку на второй стороне"}},
      {&TMainForm::VectorButton,
       {"Угол по направляющим: щёлкните начало первой линии", "Угол по направляющим: щёлкните конец первой линии",
        "Угол по направляющим: щёлкните начало второй линии", "Угол по направляющим: щёлкните конец второй линии"}},
      {&TMainForm::CircButton,
       {"Окружность: щёлкните точку 1 из 3 на окружности", "Окружность: щёлкните точку 2 из 3 на окружности",
        "Окружность: щёлкните точку 3 из 3 на окружности"}},
      {&TMainForm::PolyButton,
       {"Четырёхугольник: щёлкните вершину 1 из 4", "Четырёхугольник: щёлкните вершину 2 из 4",
        "Четырёхугольник: щёлкните вершину 3 из 4", "Четырёхугольник: щёлкните вершину 4 из 4"}},
      {&TMainForm::ToolButtonDoubleR,
       {"Две окружности: щёлкните точку 1 из 3 на первой окружности",
        "Две окружности: щёлкните точку 2 из 3 на первой окружности",
        "Две окружности: щёлкните точку 3 из 3 на первой окружности",
        "Две окружности: щёлкните точку 1 из 3 на второй окружности",
        "Две окружности: щёлкните точку 2 из 3 на второй окружности",
        "Две окружности: щёлкните точку 3 из 3 на второй окружности"}},
  };
  const QList<QPoint> pts = {{50, 50}, {150, 60}, {120, 160}, {40, 170}, {250, 80}, {300, 200}};
  const QString path = MainForm->StatusPanel0->text();
  EXPECT_TRUE(path.endsWith(QStringLiteral("flat.png"))) << path.toStdString();
  for (const Case &c : cases) {
    QToolButton *b = MainForm->*c.button;
    SCOPED_TRACE(b->objectName().toStdString());
    QTest::mouseClick(b, Qt::LeftButton);
    for (int i = 0; i < c.hints.size(); ++i) {
      EXPECT_EQ(MainForm->StatusToolPanel->text(), c.hints[i] + QStringLiteral("   ·   Масштаб на экране 100 %"));
      if (i + 1 < c.hints.size()) click(pts[i]);
    }
    // The last click completes the figure; afterwards the first hint again.
    auto shown = immtest::answerModal<TMensurRezForm>([](TMensurRezForm *f) { f->CloseButton->click(); });
    click(pts[c.hints.size() - 1]);
    EXPECT_TRUE(*shown);
    EXPECT_EQ(MainForm->StatusToolPanel->text(), c.hints[0] + QStringLiteral("   ·   Масштаб на экране 100 %"));
    EXPECT_EQ(MainForm->StatusPanel0->text(), path);
  }
  // The zoom, as the zoom buttons change it; the tool starts over.
  click(pts[0]);
  MainForm->DiopPlusAction->trigger();
  EXPECT_EQ(MainForm->StatusToolPanel->text(),
            QStringLiteral("Две окружности: щёлкните точку 1 из 3 на первой окружности   ·   Масштаб на экране 112,5 %"));
  QTest::mouseClick(MainForm->NoToolButton, Qt::LeftButton);
  EXPECT_EQ(MainForm->StatusToolPanel->text(), QStringLiteral("Масштаб на экране 112,5 %"));
  for (int i = 0; i < 10; ++i) MainForm->DiopMinusAction->trigger();
  EXPECT_EQ(MainForm->StatusToolPanel->text(), QStringLiteral("Масштаб на экране 12,5 %"));
  MainForm->CloseAllPicButtonClick();
  EXPECT_EQ(MainForm->StatusToolPanel->text(), QString());
}

// What the overlay cannot show in the picture is told in the panel: a bar
// longer than the picture (still drawn in full), the step of the grid and
// of the cross-hair's ticks in the scale's units.
TEST_F(ToolsTest, TheStatusPanelTellsWhatTheOverlayCannotShow) {
  openFlat(400, 300);
  MainForm->MastBase.AddEntry(immtest::MakeScale(QStringLiteral("Объектив"), 0.5f, -6, 150.0f));
  MainForm->MastBase.Current = 0;
  struct Case {
    OverlayKind kind;
    float zoom;
    float bar;
    QString told;  // after the zoom
  };
  const Case cases[] = {
      {okSegment, 1.0f, 150.0f, {}},  // 300 pixels on a 400-pixel picture
      {okSegment, 1.0f, 250.0f, "Шкала длиннее изображения: 500 пикс при ширине 400 пикс"},
      {okSegment, 0.5f, 250.0f, "Шкала длиннее изображения: 250 пикс при ширине 200 пикс"},
      {okGrid, 1.0f, 10.0f, "Шаг сетки 10 мкм"},
      {okGrid, 1.125f, 10.0f, "Шаг сетки 9,77778 мкм"},  // 20 pixels become 22 on the screen
      {okCrossHair, 2.0f, 7.0f, "Шаг делений 7 мкм"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.told.toStdString());
    MainForm->MastBase.Items[0].BarLength = c.bar;
    MainForm->MastBase.Overlay = c.kind;
    MainForm->MastBase.OverlayVisible = 1;
    MainForm->Zoom = c.zoom;
    MainForm->RedisplayImage(true);
    const QString zoom = QStringLiteral("Масштаб на экране %1 %").arg(QLocale().toString(c.zoom * 100.0, 'f', c.zoom == 1.125f ? 1 : 0));
    EXPECT_EQ(MainForm->StatusToolPanel->text(), c.told.isEmpty() ? zoom : zoom + QStringLiteral("   ·   ") + c.told);
    // The picture itself carries no such text: only what the overlay draws.
    EXPECT_EQ(MainForm->WorkImage->displaySize(), QSize(int(400 * c.zoom), int(300 * c.zoom)));
  }
  MainForm->MastBase.OverlayVisible = 0;
  MainForm->RedisplayImage(true);
  EXPECT_EQ(MainForm->StatusToolPanel->text(), QStringLiteral("Масштаб на экране 200 %"));
}

// A first start with an empty catalogue says in the picture area how to
// begin; a scale or a picture takes the text away.
TEST_F(ToolsTest, AFirstStartWithAnEmptyCatalogueSaysHowToBegin) {
  createWindow();
  ASSERT_EQ(MainForm->MastBase.Count, 0);
  ASSERT_TRUE(MainForm->StartHint->isVisible());
  const QString text = MainForm->StartHint->text();
  for (const char *part : {"Каталог масштабов пуст", "«Калибровка»", "«Добавить масштаб»", "«Калибр»",
                           "«Открыть изображения с диска»"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
  // Within the picture area, whole.
  const QRect area = MainForm->ImageBox->viewport()->rect();
  EXPECT_TRUE(area.contains(MainForm->StartHint->geometry())) << MainForm->StartHint->geometry().width();
  EXPECT_GE(MainForm->StartHint->height(), MainForm->StartHint->heightForWidth(MainForm->StartHint->width()));

  const QString path = makeImage(QStringLiteral("a.png"), 100, 80);
  MainForm->AddImageFile(path);
  EXPECT_FALSE(MainForm->StartHint->isVisible());
  MainForm->CloseAllPicButtonClick();
  EXPECT_TRUE(MainForm->StartHint->isVisible());

  // A scale made in the scale list: the text goes.
  auto added = immtest::answerModal<TMastForm>([](TMastForm *f) {
    MainForm->MastBase.AddEntry(immtest::MakeScale(QStringLiteral("Объектив"), 0.5f, -6));
    f->CloseButton->click();
  });
  MainForm->SpeedButton1Click();
  EXPECT_TRUE(*added);
  EXPECT_FALSE(MainForm->StartHint->isVisible());
}

TEST_F(ToolsTest, LengthFollowsScaleAndZoom) {
  openFlat();
  MainForm->MastBase.AddEntry(immtest::MakeScale(QStringLiteral("Объектив"), 0.5f, -3));  // mm
  MainForm->DiopPlusActionExecute();
  for (int i = 0; i < 7; ++i) MainForm->DiopPlusActionExecute();
  ASSERT_FLOAT_EQ(MainForm->Zoom, 2.0f);
  MainForm->ImageBox->horizontalScrollBar()->setValue(0);
  MainForm->ImageBox->verticalScrollBar()->setValue(0);
  MainForm->LineButton->click();
  // 100 display pixels at zoom 2 on 0.5 mm per pixel.
  EXPECT_EQ(measure({{20, 300}, {20, 200}}), (Rows{{"Длина, мм", "25,00"}, {"Угол, град", "90,00"}}));
}

TEST_F(ToolsTest, TwoClicksOnOnePlaceGiveNoResultAndLeaveTheMarker) {
  openFlat();
  MainForm->LineButton->click();
  EXPECT_TRUE(immtest::noModalWhile([] {
    click({50, 60});
    moveTo({50, 60});
    click({50, 60});
  }));
  EXPECT_EQ(MainForm->PointCount, 0);
  EXPECT_EQ(qRed(pixel({50, 58})), 255);  // the marker's ring stays
  EXPECT_FALSE(showsNoTrace());
  // The next click starts a new segment.
  EXPECT_EQ(measure({{50, 60}, {80, 60}}), (Rows{{"Длина, пикс", "30,00"}, {"Угол, град", "0,00"}}));
}

TEST_F(ToolsTest, RubberBandFollowsThePointerWithoutTrace) {
  openFlat();
  MainForm->LineButton->click();
  click({20, 150});
  moveTo({200, 150});
  const QImage first = MainForm->WorkImage->renderDisplayed();
  EXPECT_NE(first.pixel(120, 150), plain.pixel(120, 150));  // the line is drawn
  moveTo({20, 250});
  const QImage second = MainForm->WorkImage->renderDisplayed();
  EXPECT_EQ(second.pixel(120, 150), plain.pixel(120, 150));  // the old line is gone
  EXPECT_NE(second.pixel(20, 200), plain.pixel(20, 200));
  EXPECT_EQ(MainForm->WorkImage->markCount(), 2);  // the marker and one rubber line
}

TEST_F(ToolsTest, PressingTheToolAgainStartsOver) {
  openFlat();
  MainForm->UgolButton->click();
  click({10, 10});
  moveTo({60, 60});
  click({60, 60});
  EXPECT_EQ(MainForm->PointCount, 2);
  MainForm->UgolButton->click();
  EXPECT_EQ(MainForm->PointCount, 0);
  EXPECT_FALSE(MainForm->Measuring);
  EXPECT_TRUE(showsNoTrace());
  EXPECT_EQ(MainForm->Tool, mtAngle);
}

TEST_F(ToolsTest, ZoomingDiscardsThePoints) {
  openFlat();
  MainForm->LineButton->click();
  click({10, 10});
  MainForm->DiopPlusActionExecute();
  EXPECT_EQ(MainForm->PointCount, 0);
  EXPECT_TRUE(MainForm->Measuring);
  moveTo({100, 100});
  EXPECT_EQ(MainForm->WorkImage->markCount(), 0);  // no rubber band until the next click
  MainForm->DiopNormalActionExecute();
  MainForm->ImageBox->horizontalScrollBar()->setValue(0);
  EXPECT_EQ(measure({{10, 10}, {10, 40}}), (Rows{{"Длина, пикс", "30,00"}, {"Угол, град", "-90,00"}}));
}

TEST_F(ToolsTest, GuideAngleHasNoRubberLineBetweenTheLines) {
  openFlat();
  MainForm->VectorButton->click();
  click({10, 10});
  moveTo({100, 10});
  click({100, 10});
  const int marks = MainForm->WorkImage->markCount();  // two markers and the first line
  EXPECT_EQ(marks, 3);
  moveTo({150, 150});
  EXPECT_EQ(MainForm->WorkImage->markCount(), marks);
  EXPECT_NE(pixel({50, 10}), plain.pixel(50, 10));  // the first guide line stays drawn
  click({10, 100});
  moveTo({100, 100});
  EXPECT_EQ(MainForm->WorkImage->markCount(), marks + 2);  // third marker, second rubber line
}

TEST_F(ToolsTest, RightAndMiddleButtonsAddPoints) {
  openFlat();
  MainForm->CircButton->click();
  EXPECT_EQ(measure({{200, 150}, {150, 100}, {100, 150}}, Qt::RightButton).first().second, QStringLiteral("50,00"));
  EXPECT_EQ(measure({{200, 150}, {150, 100}, {100, 150}}, Qt::MiddleButton).first().second, QStringLiteral("50,00"));
}

TEST_F(ToolsTest, CircleToolsOnlyMarkClicksAndCollinearGivesNothing) {
  openFlat();
  MainForm->ToolButtonDoubleR->click();
  const QList<QPoint> pts = {{10, 10}, {20, 20}, {30, 30}, {100, 150}, {150, 100}, {200, 150}};
  const bool none = immtest::noModalWhile([&] {
    for (int i = 0; i < 5; ++i) {
      click(pts[i]);
      moveTo(pts[i] + QPoint(40, 5));
      EXPECT_EQ(MainForm->WorkImage->markCount(), i + 1);  // markers only, no rubber band
    }
    click(pts[5]);
  });
  EXPECT_TRUE(none);  // the first triple is collinear
  EXPECT_EQ(MainForm->PointCount, 0);
}

TEST_F(ToolsTest, PanFollowsThePointerAndStopsAtTheLimits) {
  createWindow(QSize(900, 700));
  MainForm->AddImageFile(makeImage("wide.png", 3000, 2000));
  MainForm->NoToolButton->click();
  QScrollBar *hs = MainForm->ImageBox->horizontalScrollBar();
  QScrollBar *vs = MainForm->ImageBox->verticalScrollBar();
  hs->setValue(500);
  vs->setValue(400);
  TImageControl *img = MainForm->WorkImage;
  const QPoint grab(800, 700);  // in image coordinates
  QTest::mousePress(img, Qt::LeftButton, {}, grab);
  EXPECT_TRUE(MainForm->Measuring);
  QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(-30, 20)), img->mapToGlobal(QPointF(grab + QPoint(-30, 20))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(img, &move);
  EXPECT_EQ(hs->value(), 530);  // dragged left by 30: the view scrolls right
  EXPECT_EQ(vs->value(), 380);
  QMouseEvent far(QEvent::MouseMove, QPointF(grab + QPoint(5000, 5000)), img->mapToGlobal(QPointF(grab)),
                  Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(img, &far);
  EXPECT_EQ(hs->value(), 0);
  EXPECT_EQ(vs->value(), 0);
  QTest::mouseRelease(img, Qt::LeftButton, {}, grab);
  EXPECT_FALSE(MainForm->Measuring);
}

}  // namespace
