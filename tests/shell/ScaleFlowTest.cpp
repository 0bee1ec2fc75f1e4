// The scale catalogue and the overlay as the main window uses them.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QtEndian>

#include "support/DiskLimits.h"
#include "base/NumberText.h"
#include "ShellFixture.h"

namespace {

ScaleEntry Scale(const char *name, float upp, int code, float bar) {
  ScaleEntry e;
  e.SetName(QString::fromUtf8(name));
  e.UnitsPerPixel = upp;
  e.UnitCode = code;
  e.BarLength = bar;
  return e;
}

class ScaleFlowTest : public MainWindowTest {
protected:
  // A catalogue on disk before the window starts.
  void storeCatalogue(const std::function<void(MastBase &)> &fill) {
    MastBase base;
    base.Load(home + "Mast.dat");
    fill(base);
    ASSERT_TRUE(base.Save(home + "Mast.dat").ok);
  }
  // Saves the catalogue as the user would: by leaving the program (answering
  // its question with Yes) or by closing the scale list.
  static void saveThroughWindow(bool atExit) {
    if (atExit) {
      auto leave = answerByText(QStringLiteral("завершить работу"), QMessageBox::Yes);
      MainForm->close();
      EXPECT_TRUE(*leave);
    } else {
      auto list = immtest::answerModal<TMastForm>([](TMastForm *f) { f->CloseButton->click(); });
      QTest::mouseClick(MainForm->SpeedButton1, Qt::LeftButton);
      EXPECT_TRUE(*list);
    }
  }
  // Presses `button` in the next message box whose text holds `part`;
  // `text` gets the box's whole text.
  static immtest::ModalAnswer answerByText(const QString &part, QMessageBox::StandardButton button,
                                           QString *text = nullptr) {
    return immtest::answerModalWidget(
        [part](QWidget *w) {
          auto *b = qobject_cast<QMessageBox *>(w);
          return b && b->text().contains(part);
        },
        [button, text](QWidget *w) {
          auto *b = qobject_cast<QMessageBox *>(w);
          if (text) *text = b->text();
          b->button(button)->click();
        });
  }
  static QString cell(int c, int r) { return MainForm->PropGrid->item(r, c)->text(); }
  static void choose(int index) {
    MainForm->MastBox->setCurrentIndex(index);
    emit MainForm->MastBox->activated(index);
  }
};

TEST_F(ScaleFlowTest, ClosingInEmptyFolderWritesTheDefaultFileByteForByte) {
  createWindow();
  QByteArray expected(14020, '\0');
  auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, expected.data() + at); };
  expected[0] = 'M', expected[1] = 'S', expected[2] = 'D', expected[3] = 0;
  expected[4] = 1;    // version
  put16(6, 355);      // screen diagonal
  put16(8, 100);      // capacity
  expected[14] = 1;   // overlay: segment
  expected[16] = char(255);  // red
  for (int i = 0; i < 100; ++i) {
    char *slot = expected.data() + 20 + 140 * i;
    qToLittleEndian(1.0f, slot + 128);
    qToLittleEndian(qint32(10), slot + 132);
    qToLittleEndian(100.0f, slot + 136);
  }
  auto yes = immtest::answerModal<QMessageBox>([](QMessageBox *b) { b->button(QMessageBox::Yes)->click(); });
  MainForm->close();
  ASSERT_TRUE(*yes);
  QFile f(home + "Mast.dat");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray written = f.readAll();
  ASSERT_EQ(written.size(), expected.size());
  for (int i = 0; i < expected.size(); ++i) ASSERT_EQ(written[i], expected[i]) << "byte " << i;
}

TEST_F(ScaleFlowTest, StoredCatalogueFillsTheListLabelAndInformation) {
  storeCatalogue([](MastBase &b) {
    b.AddEntry(Scale("Объектив 10x", 0.5f, -6, 100));
    b.AddEntry(Scale("Лупа", 0.02f, -3, 1));
    b.Current = 0;
    b.Overlay = okGrid;
  });
  createWindow();
  EXPECT_EQ(MainForm->MastBox->count(), 2);
  EXPECT_EQ(MainForm->MastBox->itemText(0), QStringLiteral("Объектив 10x"));
  EXPECT_EQ(MainForm->MastBox->currentIndex(), 0);
  EXPECT_EQ(MainForm->MastLabel->text(), QStringLiteral("1 : 0,5000 мкм"));
  EXPECT_TRUE(MainForm->pm3->isChecked());
  MainForm->AddImageFile(makeImage("scaled.png", 640, 480));
  EXPECT_EQ(cell(1, 0), QStringLiteral("640x480"));
  EXPECT_EQ(cell(0, 1), QStringLiteral("Ширина, мкм"));
  EXPECT_EQ(cell(1, 1), QStringLiteral("320,00"));
  EXPECT_EQ(cell(0, 2), QStringLiteral("Высота, мкм"));
  EXPECT_EQ(cell(1, 2), QStringLiteral("240,00"));
  EXPECT_EQ(cell(0, 3), QStringLiteral("Площадь, мкм2"));
  EXPECT_EQ(cell(1, 3), QStringLiteral("76800,00"));
  // Magnification: one image pixel on the screen over its physical size.
  const QSize s = MainForm->screen()->size();
  const double d = std::sqrt(double(s.width()) * s.width() + double(s.height()) * s.height());
  EXPECT_EQ(cell(1, 4), FormatFixed(355.0 / (d * 1000.0 * 0.5e-6), 2));
  choose(1);
  EXPECT_EQ(MainForm->MastBase.Current, 1);
  EXPECT_EQ(MainForm->MastLabel->text(), QStringLiteral("1 : 0,0200 мм"));
  EXPECT_EQ(cell(1, 1), QStringLiteral("12,80"));
  EXPECT_EQ(cell(0, 1), QStringLiteral("Ширина, мм"));
}

TEST_F(ScaleFlowTest, OverlayFollowsButtonMenuAndScale) {
  storeCatalogue([](MastBase &b) {
    b.AddEntry(Scale("A", 1.0f, -6, 20));   // 20 px step
    b.AddEntry(Scale("B", 1.0f, -6, 50));   // 50 px step
    b.Current = 0;
    b.Overlay = okCrossHair;
    b.OverlayRed = 0, b.OverlayGreen = 0, b.OverlayBlue = 255;
  });
  createWindow();
  QImage flat(400, 300, QImage::Format_RGB32);
  flat.fill(Qt::white);
  immtest::writeImageOrFail(imagePath("w.png"), flat);
  MainForm->AddImageFile(imagePath("w.png"));
  const QImage plain = MainForm->WorkImage->renderDisplayed();
  const QRgb blue = qRgb(0, 0, 255);
  // Choosing a kind while the overlay is off changes nothing on the screen.
  MainForm->pm3->trigger();
  EXPECT_EQ(MainForm->MastBase.Overlay, okGrid);
  EXPECT_EQ(MainForm->WorkImage->renderDisplayed(), plain);
  // The button part shows the grid: lines every 20 px from the centre (200, 150).
  MainForm->ScaleButton->click();
  EXPECT_EQ(MainForm->MastBase.OverlayVisible, 1);
  QImage shown = MainForm->WorkImage->renderDisplayed();
  EXPECT_EQ(shown.pixel(220, 15), blue);
  EXPECT_EQ(shown.pixel(230, 15), qRgb(255, 255, 255));
  // Another scale redraws it with its own step.
  choose(1);
  ASSERT_EQ(MainForm->MastBase.Current, 1);
  ASSERT_EQ(MainForm->MastBase.OverlayStep(1.0f), 50);
  shown = MainForm->WorkImage->renderDisplayed();
  EXPECT_EQ(shown.pixel(250, 15), blue);
  EXPECT_EQ(shown.pixel(220, 15), qRgb(255, 255, 255));
  // Off again: the plain picture.
  MainForm->ScaleButton->click();
  EXPECT_EQ(MainForm->WorkImage->renderDisplayed(), plain);
}

TEST_F(ScaleFlowTest, DamagedFileIsReportedOnceAndKept) {
  QFile f(home + "Mast.dat");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a scale file");
  f.close();
  QString text;
  auto told = immtest::answerModal<QMessageBox>([&](QMessageBox *b) {
    text = b->text();
    b->button(QMessageBox::Ok)->click();
  });
  createWindow();
  QTest::qWaitFor([&] { return *told; }, 3000);
  ASSERT_TRUE(*told);
  EXPECT_TRUE(text.contains(home + "Mast.dat.bad")) << text.toStdString();
  QFile kept(home + "Mast.dat.bad");
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("not a scale file"));
  EXPECT_EQ(MainForm->MastBox->count(), 0);
}

TEST_F(ScaleFlowTest, FailedSaveAtExitIsReportedAndTheProgramStillCloses) {
  createWindow();
  // A folder where the file should be: no one can write the file there.
  QDir().mkpath(home + "Mast.dat");
  QStringList texts;
  auto yes = immtest::answerModal<QMessageBox>([&](QMessageBox *b) {
    b->button(QMessageBox::Yes)->click();
  });
  auto told = immtest::answerModal<QMessageBox>([&](QMessageBox *b) {
    texts << b->text();
    b->button(QMessageBox::Ok)->click();
  }, 8000);
  MainForm->close();
  QTest::qWaitFor([&] { return *told; }, 3000);
  EXPECT_TRUE(*yes);
  ASSERT_TRUE(*told);
  ASSERT_EQ(texts.size(), 1);
  EXPECT_TRUE(texts[0].contains(home + "Mast.dat"));
  EXPECT_FALSE(MainForm->isVisible());
}

TEST_F(ScaleFlowTest, ScaleListAddsAScaleThatReachesListLabelAndFile) {
  createWindow();
  MainForm->AddImageFile(makeImage("p.png", 640, 480));
  auto listShown = immtest::answerModal<TMastForm>([](TMastForm *list) {
    auto editorShown = immtest::answerModal<TMstDialog>([](TMstDialog *editor) {
      editor->EditName->setText(QStringLiteral("Новый"));
      editor->Button1->click();
    });
    list->AddMastButton->click();  // returns when the editor has closed
    EXPECT_TRUE(*editorShown);
    list->CloseButton->click();
  });
  QTest::mouseClick(MainForm->SpeedButton1, Qt::LeftButton);
  ASSERT_TRUE(*listShown);
  EXPECT_EQ(MainForm->MastBox->count(), 1);
  EXPECT_EQ(MainForm->MastBox->itemText(0), QStringLiteral("Новый"));
  EXPECT_EQ(MainForm->MastLabel->text(), QStringLiteral("1 : 1,0000 пикс"));
  // Written as soon as the list closes.
  MastBase stored;
  EXPECT_EQ(stored.Load(home + "Mast.dat").outcome, MastLoadStatus::Loaded);
  EXPECT_EQ(stored.Count, 1);
  EXPECT_EQ(stored.Items[0].NameText(), QStringLiteral("Новый"));
}

TEST_F(ScaleFlowTest, AboutBoxOpensFromTheToolbar) {
  createWindow();
  auto shown = immtest::answerModal<TAboutMensur>([](TAboutMensur *about) {
    EXPECT_EQ(about->windowTitle(), QStringLiteral("О программе"));
    about->accept();
  });
  QTest::mouseClick(MainForm->ToolButton8, Qt::LeftButton);
  EXPECT_TRUE(*shown);
}

// A disk that runs full while the catalogue is written, at exit and when the
// scale list closes: the disk's reason is told, the file stays as it was.
TEST_F(ScaleFlowTest, AFullDiskKeepsTheScaleFileAndTellsWhy) {
  for (bool atExit : {true, false}) {
    SCOPED_TRACE(atExit ? "at exit" : "scale list closed");
    home = immtest::freshProgramFolder() + QLatin1Char('/');
    storeCatalogue([](MastBase &b) { b.AddEntry(Scale("Объектив 10x", 0.5f, -6, 100)); });
    const QByteArray before = immtest::readFileOrFail(home + "Mast.dat");
    createWindow();
    MainForm->MastBase.AddEntry(Scale("Объектив 40x", 0.125f, -6, 10));
    QString told;
    auto failed = answerByText(QStringLiteral("Не удалось записать файл масштабов"), QMessageBox::Ok, &told);
    {
      immtest::FileSizeLimit full(8192);
      saveThroughWindow(atExit);
    }
    EXPECT_TRUE(*failed);
    EXPECT_TRUE(told.contains(home + "Mast.dat"));
    EXPECT_TRUE(told.contains(QStringLiteral("файл превышает допустимый размер"))) << told.toUtf8().constData();
    EXPECT_EQ(immtest::readFileOrFail(home + "Mast.dat"), before);
    EXPECT_EQ(QDir(home).entryList(QDir::Files), QStringList{"Mast.dat"});
    DestroyWindows();
  }
}

// Another copy of the program saved its scales after this one started:
// this copy asks before replacing them, at exit and when the scale list
// closes; Yes keeps the other version beside the file, No leaves the file.
TEST_F(ScaleFlowTest, AFileChangedByAnotherCopyIsReplacedOnlyWhenTheUserSaysSo) {
  for (bool atExit : {true, false}) {
    for (QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
      SCOPED_TRACE(atExit ? "at exit" : "scale list closed");
      SCOPED_TRACE(answer == QMessageBox::Yes ? "yes" : "no");
      home = immtest::freshProgramFolder() + QLatin1Char('/');
      createWindow();  // in an empty folder
      MainForm->MastBase.AddEntry(Scale("Этой копии", 0.5f, -6, 100));
      MastBase other;
      other.Load(home + "Mast.dat");
      other.AddEntry(Scale("Другой копии", 2.0f, -3, 1));
      ASSERT_TRUE(other.Save(home + "Mast.dat").ok);
      const QByteArray otherBytes = other.ToBytes();
      QString question;
      auto asked = answerByText(QStringLiteral("изменён другой копией"), answer, &question);
      saveThroughWindow(atExit);
      EXPECT_TRUE(*asked);
      EXPECT_TRUE(question.contains(home + "Mast.dat.other")) << question.toUtf8().constData();
      const QByteArray mine = MainForm->MastBase.ToBytes();
      if (answer == QMessageBox::Yes) {
        EXPECT_EQ(immtest::readFileOrFail(home + "Mast.dat"), mine);
        EXPECT_EQ(immtest::readFileOrFail(home + "Mast.dat.other"), otherBytes);
      } else {
        EXPECT_EQ(immtest::readFileOrFail(home + "Mast.dat"), otherBytes);
        EXPECT_FALSE(QFileInfo::exists(home + "Mast.dat.other"));
      }
      DestroyWindows();
    }
  }
}

}  // namespace
