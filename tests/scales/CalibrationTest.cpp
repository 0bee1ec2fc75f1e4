// Calibration from the scale editor's "Калибр": the picture dialog, segments
// drawn with the mouse on the reference picture, the measurement and
// computation dialogs answered as a user would, and the value written back.

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QMessageBox>
#include <functional>
#include <QWheelEvent>
#include <QScrollArea>

#include "DialogsFixture.h"
#include "workspace/ImageControl.h"

namespace {

// Counts the showings of a window.
class ShowCounter : public QObject {
 public:
  explicit ShowCounter(QWidget *w) { w->installEventFilter(this); }
  int shows = 0;

 protected:
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Show) ++shows;
    return false;
  }
};

class CalibrationTest : public DialogsTest {
 protected:
  QTemporaryDir dir;
  QString picturePath;
  QImage plain;  // the reference picture without any line

  void SetUp() override {
    DialogsTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(QColor(200, 200, 200));
    picturePath = dir.filePath(QStringLiteral("reference.bmp"));
    immtest::writeImageOrFail(picturePath, img);
    plain = img;
    // The editor holds 1 : 0,5000 мкм when "Калибр" is pressed.
    MstDialog->ShowEntry(Entry(QStringLiteral("Объектив"), 0.5f, -6));
    MstDialog->show();
  }

  // Presses "Калибр", picks the reference picture and hands the calibration
  // window to `inWindow`. Returns the window's result.
  int calibrate(const std::function<void()> &inWindow) {
    bool windowSeen = false;
    immtest::ModalAnswer window;
    auto picked = immtest::answerModal<QFileDialog>([&](QFileDialog *d) {
      EXPECT_EQ(d->windowTitle(), QStringLiteral("Открыть изображение"));
      window = immtest::answerModal<TKalibWin>([&](TKalibWin *w) {
        windowSeen = true;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Калибровка масштаба"));
        EXPECT_EQ(w->Image->size(), QSize(400, 300));
        EXPECT_EQ(w->Series.SampleCount(), 0);
        inWindow();
        if (w->isVisible()) {
          // The title bar's close button; lengths measured are given up.
          auto giveUp = immtest::answerModalWidget(
              [](QWidget *m) { return m->objectName() == QLatin1String("AbortCalibrationQuestion"); },
              [](QWidget *m) { qobject_cast<QMessageBox *>(m)->button(QMessageBox::Yes)->click(); }, 3000, false);
          w->close();
        }
      });
      // As a user would: the folder, then the name typed.
      d->setDirectory(dir.path());
      auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(edit, nullptr);
      edit->setText(QStringLiteral("reference.bmp"));
      QMetaObject::invokeMethod(d, "accept");
    });
    QTest::mouseClick(MstDialog->Button3, Qt::LeftButton);
    EXPECT_TRUE(*picked);
    EXPECT_TRUE(windowSeen);
    return KalibWin->result();
  }

  static void moveTo(QPoint p) { immtest::MoveMouse(KalibWin->Image, p); }

  // A press and release at p. (QTest::mouseClick takes the point (0, 0) for
  // "the middle of the widget".)
  static void click(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
    const QPointF global = KalibWin->Image->mapToGlobal(QPointF(p));
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(p), global, button, button, Qt::NoModifier);
    QApplication::sendEvent(KalibWin->Image, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(p), global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(KalibWin->Image, &up);
  }

  // A segment: click at a, move to b, click at b.
  static void segment(QPoint a, QPoint b) {
    click(a);
    moveTo(QPoint((a.x() + b.x()) / 2, a.y() + 3));
    moveTo(b);
    click(b);
  }

  struct Shown {
    QStringList values;  // column 1 of the measurement dialog
    QString screenSize;  // ScrSz while it is shown
    bool lineVisible = false;
  };

  // Answers the next measurement dialog with `button` after noting what it
  // shows; `before` runs just before the press (to schedule the next answer).
  immtest::ModalAnswer answerStat(Shown *shown, QPushButton *TCalibrStatForm::*button,
                                   std::function<void()> before = {}) {
    return immtest::answerModal<TCalibrStatForm>([=, this](TCalibrStatForm *f) {
      EXPECT_EQ(f->windowTitle(), QStringLiteral("Результат измерения"));
      for (int r = 0; r < 4; ++r) shown->values << f->StringGridCalibr->item(r, 1)->text();
      shown->screenSize = KalkMastDialog->ScrSz->text();
      shown->lineVisible = KalibWin->Image->markCount() == 1 && KalibWin->Image->renderDisplayed() != plain;
      if (before) before();
      (f->*button)->click();
    });
  }

  // Draws a horizontal segment of `length` pixels at row y and answers the
  // measurement dialog; the line is gone afterwards.
  Shown measure(int length, int y, QPushButton *TCalibrStatForm::*button, std::function<void()> before = {}) {
    Shown shown;
    auto answered = answerStat(&shown, button, std::move(before));
    segment(QPoint(50, y), QPoint(50 + length, y));
    EXPECT_TRUE(*answered);
    EXPECT_TRUE(shown.lineVisible);
    EXPECT_EQ(KalibWin->Image->markCount(), 0);
    EXPECT_EQ(KalibWin->Image->renderDisplayed(), plain);
    return shown;
  }
};

TEST_F(CalibrationTest, ThreeLengthsOnOneMillimetreGiveTheScale) {
  QStringList computation;
  int presetUnit = -1;
  immtest::ModalAnswer computed;
  const int result = calibrate([&] {
    EXPECT_EQ(measure(200, 100, &TCalibrStatForm::Button1).values, QStringList({"0", "200", "0,00", "0,00"}));
    EXPECT_EQ(measure(199, 150, &TCalibrStatForm::Button1).values, QStringList({"1", "199", "200,00", "0,00"}));
    const Shown third = measure(201, 200, &TCalibrStatForm::Button3, [&] {
      EXPECT_TRUE(CalibrStatForm->CheckBoxT->isChecked());
      EXPECT_EQ(CalibrStatForm->EditAlf->text(), QStringLiteral("5"));
      computed = immtest::answerModal<TKalkMastDialog>([&](TKalkMastDialog *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Вычисление масштаба"));
        computation << d->LabelAllCount->text() << d->LabelVerCount->text() << d->ScrSz->text()
                    << d->FSz->text() << d->LabelStdError->text();
        presetUnit = d->ComboRaz->currentIndex();
        EXPECT_EQ(KalibWin->Series.SampleCount(), 3);
        EXPECT_DOUBLE_EQ(KalibWin->Series.SampleMean, 200.0);
        EXPECT_NEAR(KalibWin->Series.StdError, 0.57735, 1e-5);
        d->FSz->setText(QStringLiteral("1"));
        d->ComboRaz->setCurrentIndex(luMillimetre);
        d->Button1->click();
      });
    });
    EXPECT_EQ(third.values, QStringList({"2", "201", "199,50", "0,50"}));
  });
  EXPECT_EQ(result, mrOk);
  EXPECT_TRUE(*computed);
  EXPECT_FALSE(KalibWin->isVisible());
  EXPECT_EQ(computation,
            QStringList({"Всего измерений\t3", "Значимых измерений\t3", "200,0", "200,0",
                         "Стандартная ошибка среднего: 0,58 пикс"}));
  EXPECT_EQ(presetUnit, luMicrometre);  // the editor's unit
  EXPECT_EQ(MstDialog->EditMst->text(), QStringLiteral("0,0050"));
  EXPECT_EQ(MstDialog->ComboRaz->currentText(), QStringLiteral("мм"));
  EXPECT_EQ(MstDialog->ScaleLabel->text(), QStringLiteral("мм"));
  const ScaleEntry e = MstDialog->ReadEntry();
  EXPECT_EQ(e.UnitsPerPixel, 0.005f);
  EXPECT_EQ(e.UnitCode, -3);
}

TEST_F(CalibrationTest, OutlierIsRejectedAndClosingLeavesTheEditorUnchanged) {
  QStringList computation;
  std::vector<double> kept;
  bool openAfterCancel = false;
  immtest::ModalAnswer computed;
  const int result = calibrate([&] {
    int y = 20;
    for (int length : {100, 101, 99, 100}) measure(length, y += 30, &TCalibrStatForm::Button1);
    const Shown last = measure(130, y += 30, &TCalibrStatForm::Button3, [&] {
      computed = immtest::answerModal<TKalkMastDialog>([&](TKalkMastDialog *d) {
        computation << d->LabelAllCount->text() << d->LabelVerCount->text() << d->ScrSz->text()
                    << d->LabelStdError->text();
        kept = KalibWin->Series.Samples;
        EXPECT_DOUBLE_EQ(KalibWin->Series.SampleMean, 100.0);
        EXPECT_NEAR(KalibWin->Series.StdError, 0.40825, 1e-5);
        d->Button2->click();
      });
    });
    EXPECT_EQ(last.values, QStringList({"4", "130", "100,00", "0,41"}));
    // The computation was cancelled: the window stays, so does the series,
    // and it takes more lengths.
    openAfterCancel = KalibWin->isVisible();
    EXPECT_EQ(KalibWin->Series.SampleCount(), 4);
    EXPECT_EQ(measure(102, y += 30, &TCalibrStatForm::Button1).values.value(0), QStringLiteral("4"));
    EXPECT_EQ(KalibWin->Series.SampleCount(), 5);
  });
  EXPECT_TRUE(*computed);
  // The error of the four lengths kept, not of the five measured.
  EXPECT_EQ(computation, QStringList({"Всего измерений\t5", "Значимых измерений\t4", "100,0",
                                      "Стандартная ошибка среднего: 0,41 пикс"}));
  EXPECT_EQ(kept, std::vector<double>({100, 101, 99, 100}));
  EXPECT_TRUE(openAfterCancel);
  EXPECT_EQ(result, mrCancel);
  EXPECT_EQ(MstDialog->EditMst->text(), QStringLiteral("0,5000"));
  EXPECT_EQ(MstDialog->ComboRaz->currentText(), QStringLiteral("мкм"));
  EXPECT_EQ(MstDialog->ScaleLabel->text(), QStringLiteral("мкм"));
}

// A computation cancelled and a later one confirmed: the editor gets the
// later one, its counts before and after the rejection, and the quotient by
// the exact mean (100.333, not the 100,3 the dialog shows).
TEST_F(CalibrationTest, TheConfirmedComputationIsWhatTheEditorGets) {
  QStringList computation;
  immtest::ModalAnswer cancelled, confirmed;
  const int result = calibrate([&] {
    int y = 20;
    for (int length : {100, 101, 99, 100}) measure(length, y += 30, &TCalibrStatForm::Button1);
    measure(130, y += 30, &TCalibrStatForm::Button3, [&] {
      cancelled = immtest::answerModal<TKalkMastDialog>([&](TKalkMastDialog *d) {
        d->FSz->setText(QStringLiteral("7"));
        d->ComboRaz->setCurrentIndex(luCentimetre);
        d->Button2->click();
      });
    });
    // 100, 101, 99, 100 and 102: mean 100.4, t * error 1.31, so 99 and 102 go.
    measure(102, y += 30, &TCalibrStatForm::Button3, [&] {
      confirmed = immtest::answerModal<TKalkMastDialog>([&](TKalkMastDialog *d) {
        computation << d->LabelAllCount->text() << d->LabelVerCount->text() << d->ScrSz->text();
        d->FSz->setText(QStringLiteral("50,15"));
        d->ComboRaz->setCurrentIndex(luMillimetre);
        d->Button1->click();
      });
    });
  });
  EXPECT_TRUE(*cancelled);
  EXPECT_TRUE(*confirmed);
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(computation, QStringList({"Всего измерений\t5", "Значимых измерений\t3", "100,3"}));
  const CalibrationResult &r = KalibWin->Result;
  EXPECT_EQ(r.MeasuredCount, 5);
  EXPECT_EQ(r.KeptCount, 3);
  EXPECT_DOUBLE_EQ(r.MeanLength, 301.0 / 3.0);
  EXPECT_EQ(r.PhysicalSize, 50.15f);
  EXPECT_EQ(r.UnitIndex, int(luMillimetre));
  EXPECT_FALSE(r.SizeIsTheMean);
  EXPECT_EQ(MstDialog->EditMst->text(), QStringLiteral("0,4998"));
  EXPECT_EQ(MstDialog->ComboRaz->currentText(), QStringLiteral("мм"));
  EXPECT_EQ(MstDialog->ScaleLabel->text(), QStringLiteral("мм"));
  EXPECT_EQ(MstDialog->ReadEntry().UnitsPerPixel, 0.4998f);
}

// 199, 200 and 200 pixels over 1 mm: the mean 199,667 gives 0,0050083 mm,
// which four decimals in mm would move by 0,17 %. The smaller unit is
// offered; taken, the editor stores 5,0083 мкм; refused, it shows 0,0050 мм.
TEST_F(CalibrationTest, ACalibrationKeepsThePrecisionOfItsMean) {
  for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
    SCOPED_TRACE(answer == QMessageBox::Yes ? "smaller unit taken" : "refused");
    MstDialog->ShowEntry(Entry(QStringLiteral("Объектив"), 0.5f, -6));
    QString told;
    auto question = immtest::answerModal<QMessageBox>([&](QMessageBox *b) {
      told = b->text();
      b->button(answer)->click();
    });
    const int result = calibrate([&] {
      measure(199, 50, &TCalibrStatForm::Button1);
      measure(200, 80, &TCalibrStatForm::Button1);
      immtest::ModalAnswer computed;
      measure(200, 110, &TCalibrStatForm::Button3, [&] {
        computed = immtest::answerModal<TKalkMastDialog>([&](TKalkMastDialog *d) {
          EXPECT_EQ(d->ScrSz->text(), QStringLiteral("199,7"));  // the caption keeps one decimal
          d->FSz->setText(QStringLiteral("1"));
          d->ComboRaz->setCurrentIndex(luMillimetre);
          d->Button1->click();
        });
      });
    });
    ASSERT_EQ(result, mrOk);
    ASSERT_TRUE(*question);
    EXPECT_TRUE(told.contains(QStringLiteral("Перейти к единице «мкм»"))) << told.toStdString();
    const double exactMm = 3.0 / 599.0;
    if (answer == QMessageBox::Yes) {
      EXPECT_EQ(MstDialog->EditMst->text(), QStringLiteral("5,0083"));
      EXPECT_EQ(MstDialog->ComboRaz->currentText(), QStringLiteral("мкм"));
      EXPECT_TRUE(immtest::noModalWhile([] { MstDialog->Button1->click(); }, 100));
      EXPECT_EQ(MstDialog->result(), mrOk);
      const ScaleEntry e = MstDialog->ReadEntry();
      EXPECT_EQ(e.UnitCode, -6);
      EXPECT_NEAR(e.UnitsPerPixel, exactMm * 1000.0, exactMm * 1000.0 * 0.0005);
    } else {
      EXPECT_EQ(MstDialog->EditMst->text(), QStringLiteral("0,0050"));
      EXPECT_EQ(MstDialog->ComboRaz->currentText(), QStringLiteral("мм"));
      EXPECT_FLOAT_EQ(KalibWin->Result.UnitsPerPixel(), float(exactMm));
    }
  }
}

// A pixel calibration whose physical size is left as the dialog wrote it
// gives exactly 1, also where the mean has more than one decimal.
TEST_F(CalibrationTest, AnUntouchedPixelCalibrationGivesOne) {
  const int result = calibrate([&] {
    measure(100, 50, &TCalibrStatForm::Button1);
    measure(101, 80, &TCalibrStatForm::Button1);
    immtest::ModalAnswer computed;
    measure(100, 110, &TCalibrStatForm::Button3, [&] {
      computed = immtest::answerModal<TKalkMastDialog>([&](TKalkMastDialog *d) {
        EXPECT_EQ(d->FSz->text(), QStringLiteral("100,3"));
        d->ComboRaz->setCurrentIndex(luPixel);
        d->Button1->click();
      });
    });
  });
  ASSERT_EQ(result, mrOk);
  EXPECT_TRUE(KalibWin->Result.SizeIsTheMean);
  EXPECT_EQ(KalibWin->Result.UnitsPerPixel(), 1.0f);
  EXPECT_EQ(MstDialog->EditMst->text(), QStringLiteral("1,0000"));
  EXPECT_EQ(MstDialog->ReadEntry().UnitsPerPixel, 1.0f);
  EXPECT_EQ(MstDialog->ReadEntry().UnitCode, 10);
}

// A series of lengths is not thrown away by a stray Escape or the close
// box: the window asks, naming how many lengths there are; No keeps the
// window and the series. Without lengths, and through «Применить», nothing
// is asked.
TEST_F(CalibrationTest, ClosingWithMeasuredLengthsAsksFirst) {
  struct Case {
    const char *what;
    int lengths;
    bool byEscape;
  };
  const Case cases[] = {{"two lengths, Escape", 2, true}, {"one length, close box", 1, false},
                        {"no length, Escape", 0, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QStringList asked;
    bool stillOpenAfterNo = false;
    int keptAfterNo = -1;
    auto answer = [&](QMessageBox::StandardButton button) {
      return immtest::answerModalWidget(
          [](QWidget *m) { return qobject_cast<QMessageBox *>(m) != nullptr; },
          [&asked, button](QWidget *m) {
            auto *box = qobject_cast<QMessageBox *>(m);
            asked << box->text();
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            box->button(button)->click();
          },
          2000, false);
    };
    auto leave = [&] {
      if (c.byEscape) QTest::keyClick(KalibWin, Qt::Key_Escape);
      else KalibWin->close();
    };
    const int result = calibrate([&] {
      for (int i = 0; i < c.lengths; ++i) measure(100 + i, 40 + 30 * i, &TCalibrStatForm::Button1);
      {
        auto no = answer(QMessageBox::No);
        leave();
      }
      stillOpenAfterNo = KalibWin->isVisible();
      keptAfterNo = KalibWin->Series.SampleCount();
      if (stillOpenAfterNo) {
        auto yes = answer(QMessageBox::Yes);
        leave();
      }
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_FALSE(KalibWin->isVisible());
    if (c.lengths > 0) {
      EXPECT_EQ(asked, QStringList(2, QStringLiteral("Прервать калибровку? Измерено длин: %1").arg(c.lengths)));
      EXPECT_TRUE(stillOpenAfterNo);
      EXPECT_EQ(keptAfterNo, c.lengths);
    } else {
      EXPECT_TRUE(asked.isEmpty()) << asked.join(' ').toStdString();
      EXPECT_FALSE(stillOpenAfterNo);
    }
    EXPECT_EQ(MstDialog->EditMst->text(), QStringLiteral("0,5000"));
  }

  // «Применить» closes the window with its lengths and asks nothing.
  QStringList asked;
  auto none = immtest::answerModalWidget([](QWidget *m) { return qobject_cast<QMessageBox *>(m) != nullptr; },
                                         [&](QWidget *m) {
                                           asked << qobject_cast<QMessageBox *>(m)->text();
                                           qobject_cast<QMessageBox *>(m)->button(QMessageBox::No)->click();
                                         },
                                         2000, false);
  immtest::ModalAnswer computed;
  const int result = calibrate([&] {
    measure(200, 100, &TCalibrStatForm::Button1);
    measure(200, 150, &TCalibrStatForm::Button3, [&] {
      computed = immtest::answerModal<TKalkMastDialog>([](TKalkMastDialog *d) {
        d->FSz->setText(QStringLiteral("1"));
        d->Button1->click();
      });
    });
  });
  EXPECT_TRUE(*computed);
  EXPECT_EQ(result, mrOk);
  EXPECT_TRUE(asked.isEmpty()) << asked.join(' ').toStdString();
}

// The reference may be a PNG or a TIFF: the picture dialog offers them in
// its first entry and in entries of their own, after the BMP and JPEG ones.
TEST_F(CalibrationTest, ThePictureDialogOffersEveryFormatTheProgramReads) {
  EXPECT_EQ(MstDialog->OpenPictureDialog->nameFilters(),
            QStringList({"Все изображения (*.bmp *.jpg *.jpeg *.png *.tif *.tiff)", "Точечные рисунки BMP (*.bmp)",
                         "Изображения JPEG (*.jpg *.jpeg)", "Изображения PNG (*.png)",
                         "Изображения TIFF (*.tif *.tiff)"}));
  // The first entry's patterns let the dialog list a PNG and a TIFF.
  const QString all = MstDialog->OpenPictureDialog->nameFilters().first();
  for (const char *suffix : {"*.png", "*.tif", "*.tiff", "*.bmp", "*.jpg", "*.jpeg"})
    EXPECT_TRUE(all.contains(QString::fromLatin1(suffix))) << suffix;
}

// The window zooms as the main window does; the lengths stay in image
// pixels whatever the zoom, also when the zoom changes between the clicks.
TEST_F(CalibrationTest, ZoomedWindowMeasuresInImagePixels) {
  auto ctrlWheel = [](int notches) {
    QWidget *vp = KalibWin->ScrollBox->viewport();
    const QPointF at(vp->width() / 2.0, vp->height() / 2.0);
    QWheelEvent e(at, vp->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::ControlModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(vp, &e);
  };
  QStringList lengths;
  QList<QSize> sizes;
  calibrate([&] {
    KalibWin->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(KalibWin));
    for (int i = 0; i < 4; ++i) QTest::keyClick(KalibWin, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(KalibWin->Zoom, 0.5f);
    sizes << KalibWin->Image->size();
    struct Step {
      QPoint a, b;  // display pixels
      std::function<void()> between;
    };
    const Step steps[] = {
        {{20, 50}, {120, 50}, {}},                                    // 100 on the screen at 0.5: 200
        {{8, 8}, {}, [&] { ctrlWheel(2); }},  // the first point is kept through the zoom
        {{}, {40, 100}, [&] {
           // The measurement dialog had the keyboard; back to the window, as a click gives it.
           KalibWin->activateWindow();
           EXPECT_TRUE(QTest::qWaitForWindowActive(KalibWin));
           QTest::keyClick(KalibWin, Qt::Key_0, Qt::ControlModifier);
         }},
    };
    // Step 2: the first click at (8, 8) of zoom 0.5 is image (16, 16); the
    // second, after two notches in, at image (176, 16). Step 3: the first at
    // image (40, 40) at that zoom, the second at (40, 100) pixel for pixel.
    for (int s = 0; s < 3; ++s) {
      Shown shown;
      auto answered = answerStat(&shown, &TCalibrStatForm::Button1);
      const float z = KalibWin->Zoom;
      click(s == 2 ? QPoint(int(40 * z), int(40 * z)) : steps[s].a);
      if (steps[s].between) steps[s].between();
      QPoint b = steps[s].b;
      if (s == 1) {
        sizes << KalibWin->Image->size();
        b = QPoint(int(176 * KalibWin->Zoom), int(16 * KalibWin->Zoom));
      }
      if (s == 2) sizes << KalibWin->Image->size();
      moveTo(b);
      click(b);
      EXPECT_TRUE(*answered);
      lengths << shown.values.value(1);
    }
  });
  EXPECT_EQ(lengths, QStringList({"200", "160", "60"}));
  // 0.5, then two notches in (0.5 -> 0.625 -> 0.75 on the wheel's grid), then 1.
  ASSERT_EQ(sizes.size(), 3);
  EXPECT_EQ(sizes[0], QSize(200, 150));
  EXPECT_GT(sizes[1].width(), 200);
  EXPECT_EQ(sizes[2], QSize(400, 300));
}

TEST_F(CalibrationTest, SlantedSegmentAndClicksOnOnePixel) {
  calibrate([&] {
    Shown shown;
    auto answered = answerStat(&shown, &TCalibrStatForm::Button2);
    segment(QPoint(0, 0), QPoint(10, 7));  // 12.2066 pixels
    EXPECT_TRUE(*answered);
    EXPECT_EQ(shown.values, QStringList({"0", "12", "0,00", "0,00"}));
    EXPECT_EQ(shown.screenSize, QStringLiteral("12,2"));
    EXPECT_EQ(KalkMastDialog->FSz->text(), QStringLiteral("12,2"));
    EXPECT_EQ(KalibWin->Series.SampleCount(), 0);  // "Отменить" drops the length

    // Two clicks on one pixel make no length and show nothing.
    EXPECT_TRUE(immtest::noModalWhile([&] {
      click(QPoint(30, 40));
      click(QPoint(30, 40), Qt::RightButton);
    }));
    EXPECT_EQ(KalibWin->ClickCount, 0);
    EXPECT_EQ(KalibWin->Series.SampleCount(), 0);
    EXPECT_EQ(KalibWin->Image->markCount(), 0);
    EXPECT_EQ(KalibWin->Image->renderDisplayed(), plain);
  });
  EXPECT_EQ(MstDialog->EditMst->text(), QStringLiteral("0,5000"));
}

TEST_F(CalibrationTest, BadLevelIsReportedAndTheLengthStays) {
  ShowCounter computations(KalkMastDialog);
  QStringList messages;
  QStringList counts;
  immtest::ModalAnswer told, computed;
  calibrate([&] {
    measure(100, 50, &TCalibrStatForm::Button1);
    int y = 50;
    for (const char *level : {"abc", "5.5"}) {
      measure(101, y += 40, &TCalibrStatForm::Button3, [&] {
        CalibrStatForm->EditAlf->setText(QString::fromLatin1(level));
        told = immtest::answerModal<QMessageBox>([&](QMessageBox *box) {
          messages << box->text();
          EXPECT_EQ(box->icon(), QMessageBox::Critical);
          box->button(QMessageBox::Ok)->click();
        });
      });
      EXPECT_TRUE(KalibWin->isVisible());
    }
    EXPECT_EQ(computations.shows, 0);
    EXPECT_EQ(KalibWin->Series.SampleCount(), 3);

    // Without the interval the level is not read at all, and nothing is dropped.
    measure(130, y += 40, &TCalibrStatForm::Button3, [&] {
      CalibrStatForm->CheckBoxT->click();
      EXPECT_FALSE(CalibrStatForm->EditAlf->isEnabled());
      computed = immtest::answerModal<TKalkMastDialog>([&](TKalkMastDialog *d) {
        counts << d->LabelAllCount->text() << d->LabelVerCount->text();
        d->Button2->click();
      });
    });
    CalibrStatForm->CheckBoxT->click();
    EXPECT_TRUE(CalibrStatForm->EditAlf->isEnabled());
  });
  EXPECT_EQ(messages, QStringList({"\"abc\" не является правильным числом", "\"5.5\" не является правильным числом"}));
  EXPECT_EQ(counts, QStringList({"Всего измерений\t4", "Значимых измерений\t4"}));
  EXPECT_EQ(computations.shows, 1);
}

// 95 typed as the level (meant as a 95 % interval) leaves no length: that is
// told, no scale is computed, the series stays, and level 5 then works.
TEST_F(CalibrationTest, ALevelThatRejectsEveryLengthIsToldAndKeepsTheSeries) {
  ShowCounter computations(KalkMastDialog);
  QString told;
  QStringList counts;
  immtest::ModalAnswer warned, computed;
  calibrate([&] {
    measure(199, 50, &TCalibrStatForm::Button1);
    measure(201, 90, &TCalibrStatForm::Button1);
    measure(198, 130, &TCalibrStatForm::Button3, [&] {
      CalibrStatForm->EditAlf->setText(QStringLiteral("95"));
      warned = immtest::answerModal<QMessageBox>([&](QMessageBox *box) {
        told = box->text();
        box->button(QMessageBox::Ok)->click();
      });
    });
    EXPECT_TRUE(*warned);
    EXPECT_TRUE(KalibWin->isVisible());
    EXPECT_EQ(computations.shows, 0);
    EXPECT_EQ(KalibWin->Series.Samples, (std::vector<double>{199, 201, 198}));
    // The same series with the level meant: nothing rejected.
    measure(200, 170, &TCalibrStatForm::Button3, [&] {
      CalibrStatForm->EditAlf->setText(QStringLiteral("5"));
      computed = immtest::answerModal<TKalkMastDialog>([&](TKalkMastDialog *d) {
        counts << d->LabelAllCount->text() << d->LabelVerCount->text() << d->ScrSz->text();
        d->Button2->click();
      });
    });
  });
  EXPECT_TRUE(told.contains(QStringLiteral("При уровне значимости 95\u00a0% ни одно из 3 измерений")))
      << told.toUtf8().constData();
  EXPECT_TRUE(told.contains(QStringLiteral("5\u00a0% для 95-процентного доверительного интервала")));
  EXPECT_TRUE(*computed);
  EXPECT_EQ(counts, QStringList({"Всего измерений\t4", "Значимых измерений\t4", "199,5"}));
  EXPECT_EQ(MstDialog->EditMst->text(), QStringLiteral("0,5000"));
  EXPECT_EQ(MstDialog->ComboRaz->currentText(), QStringLiteral("мкм"));
}

// A calibration whose result is too small for four decimals: told as it
// arrives, with the smaller unit offered and taken.
TEST_F(CalibrationTest, AResultTooSmallForFourDecimalsOffersTheSmallerUnit) {
  QString told;
  immtest::ModalAnswer computed, offered;
  const int result = calibrate([&] {
    measure(200, 100, &TCalibrStatForm::Button3, [&] {
      computed = immtest::answerModal<TKalkMastDialog>([&](TKalkMastDialog *d) {
        d->FSz->setText(QStringLiteral("0,004"));
        d->ComboRaz->setCurrentIndex(luMillimetre);
        offered = immtest::answerModal<QMessageBox>([&](QMessageBox *box) {
          told = box->text();
          box->button(QMessageBox::Yes)->click();
        });
        d->Button1->click();
      });
    });
  });
  EXPECT_EQ(result, mrOk);
  EXPECT_TRUE(*computed);
  EXPECT_TRUE(*offered);
  EXPECT_TRUE(told.contains(QStringLiteral("1\u00a0:\u00a00,00002\u00a0мм"))) << told.toUtf8().constData();
  EXPECT_TRUE(told.contains(QStringLiteral("«мкм»")));
  EXPECT_EQ(MstDialog->EditMst->text(), QStringLiteral("0,0200"));
  EXPECT_EQ(MstDialog->ComboRaz->currentText(), QStringLiteral("мкм"));
  EXPECT_EQ(MstDialog->ScaleLabel->text(), QStringLiteral("мкм"));
  const ScaleEntry e = MstDialog->ReadEntry();
  EXPECT_EQ(e.UnitsPerPixel, 0.02f);
  EXPECT_EQ(e.UnitCode, -6);
}

}  // namespace

namespace {

// The unit box of the computation dialog is as wide as Qt's style needs to
// show its longest unit whole beside the arrow ("пикс" was cut), and the
// dialog holds the box.
TEST_F(CalibrationTest, ComputationDialogShowsEveryUnitWhole) {
  QComboBox *box = KalkMastDialog->ComboRaz;
  EXPECT_GE(box->width(), box->sizeHint().width());
  EXPECT_LE(box->geometry().right(), KalkMastDialog->width() - 1);
}

}  // namespace
