// Each picture's own scale in the main window: the second status panel's
// notice and its one-click switch, «Масштаб следует за снимком» on and off,
// and the active scale that "Mast.dat" keeps after each.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>
#include <QtEndian>

#include "base/AppSettings.h"
#include "imagelib/ImageLib.h"
#include "scales/MastabDialog.h"
#include "scales/ScaleOfPicture.h"
#include "support/ScaleFixtures.h"
#include "ShellFixture.h"

namespace {

using immtest::MakeScale;

class PictureScaleFlow : public MainWindowTest {
protected:
  // The catalogue: 0 "Объектив 10x" 0,5 мкм, 1 "Объектив 40x" 0,125 мкм,
  // the second active. Pictures: a.png taken with the first, b.png with the
  // second, c.png with one the catalogue lacks.
  void SetUp() override {
    MainWindowTest::SetUp();
    MastBase base;
    base.Load(home + "Mast.dat");
    base.AddEntry(MakeScale(QStringLiteral("Объектив 10x"), 0.5f, -6));
    base.AddEntry(MakeScale(QStringLiteral("Объектив 40x"), 0.125f, -6));
    base.Current = 1;
    ASSERT_TRUE(base.Save(home + "Mast.dat").ok);
    a = picture("a.png", QStringLiteral("Объектив 10x"), 0.5);
    b = picture("b.png", QStringLiteral("Объектив 40x"), 0.125);
    c = picture("c.png", QStringLiteral("Объектив 63x"), 0.0794);
  }
  QString picture(const char *name, const QString &scale, double value) {
    QDir().mkpath(home + "Image");
    base::PictureScale s;
    s.name = scale;
    s.unitsPerPixel = value;
    s.unitCode = -6;
    const QString path = imagePath(QString::fromLatin1(name));
    EXPECT_TRUE(imagelib::SaveImageFile(path, immtest::makePhotoLike(80, 60), nullptr, DotsPerMetreOf(s),
                                        ScaleNoteText(s)));
    return path;
  }
  static void show(int row) {
    MainForm->WorkImageList->setCurrentRow(row);
    QApplication::processEvents();
  }
  static bool noticeShown() {
    return MainForm->StatusPanel1->isVisible() && MainForm->PictureScaleButton->isVisible();
  }
  static void choose(int index) {
    MainForm->MastBox->setCurrentIndex(index);
    emit MainForm->MastBox->activated(index);
  }
  quint16 storedCurrent() {
    QFile f(home + "Mast.dat");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    return bytes.size() >= 14 ? qFromLittleEndian<quint16>(bytes.constData() + 12) : 0xFFFF;
  }
  QString a, b, c;
};

TEST_F(PictureScaleFlow, TheNoticeTellsBothScalesAndOneClickMakesThePicturesActive) {
  createWindow();
  openFiles({a, b});
  show(0);
  ASSERT_TRUE(noticeShown());
  EXPECT_EQ(MainForm->StatusPanel1->text(), QStringLiteral("Снимок: Объектив 10x, 0,5 мкм; активен: Объектив 40x"));
  // Panel 0 stays the path.
  EXPECT_TRUE(MainForm->StatusPanel0->text().endsWith(a));
  QTest::mouseClick(MainForm->PictureScaleButton, Qt::LeftButton);
  EXPECT_EQ(MainForm->MastBox->currentIndex(), 0);
  EXPECT_EQ(MainForm->MastLabel->text(), QStringLiteral("1 : 0,5000 мкм"));
  EXPECT_FALSE(noticeShown());
  show(1);
  ASSERT_TRUE(noticeShown());
  EXPECT_EQ(MainForm->StatusPanel1->text(),
            QStringLiteral("Снимок: Объектив 40x, 0,125 мкм; активен: Объектив 10x"));
  // The click was the user's choice: the file keeps it.
  MainForm->FormClose();
  EXPECT_EQ(storedCurrent(), 0);
}

TEST_F(PictureScaleFlow, APictureKeepsItsValueWhenItsCatalogueEntryChanges) {
  createWindow();
  openFiles({a});
  choose(0);
  EXPECT_FALSE(noticeShown());
  // The entry is edited to another value, as the scale editor would.
  MainForm->MastBase.ReplaceEntry(MakeScale(QStringLiteral("Объектив 10x"), 0.52f, -6), 0);
  MainForm->RefreshImageInfo();
  EXPECT_EQ(MainForm->Images.ScaleAt(0).unitsPerPixel, 0.5);
  ASSERT_TRUE(noticeShown());
  EXPECT_EQ(MainForm->StatusPanel1->text(), QStringLiteral("Снимок: Объектив 10x, 0,5 мкм; активен: Объектив 10x"));
  // The switch adds the picture's own 0,5 as a scale of its own.
  QTest::mouseClick(MainForm->PictureScaleButton, Qt::LeftButton);
  EXPECT_EQ(MainForm->MastBase.Count, 3);
  EXPECT_EQ(MainForm->MastBase.Current, 2);
  EXPECT_FLOAT_EQ(MainForm->MastBase.UnitsPerPixelOf(-1), 0.5f);
  // Deleting it leaves the picture its scale all the same.
  MainForm->MastBase.DeleteCurrent();
  EXPECT_EQ(MainForm->Images.ScaleAt(0).unitsPerPixel, 0.5);
}

TEST_F(PictureScaleFlow, AScaleTheCatalogueLacksIsAddedAndAFullCatalogueIsTold) {
  createWindow();
  openFiles({c});
  ASSERT_TRUE(noticeShown());
  QTest::mouseClick(MainForm->PictureScaleButton, Qt::LeftButton);
  ASSERT_EQ(MainForm->MastBase.Count, 3);
  EXPECT_EQ(MainForm->MastBox->count(), 3);
  EXPECT_EQ(MainForm->MastBase.GetEntry(2).NameText(), QStringLiteral("Объектив 63x"));
  EXPECT_EQ(MainForm->MastBase.Current, 2);

  // Full: told, nothing changes, the picture keeps its own scale.
  while (MainForm->MastBase.Count < MainForm->MastBase.Capacity)
    MainForm->MastBase.AddEntry(MakeScale(QStringLiteral("Прочий"), 2.0f, -3));
  MainForm->MastBase.Current = 2;
  MainForm->MastBase.DeleteCurrent();  // the 63x goes: its slot is taken by another
  MainForm->MastBase.AddEntry(MakeScale(QStringLiteral("Прочий"), 2.0f, -3));
  MainForm->MastBase.Current = 0;
  MainForm->RefreshImageInfo();
  ASSERT_TRUE(noticeShown());
  QString told;
  auto answer = immtest::answerModal<QMessageBox>([&](QMessageBox *m) {
    told = m->text();
    m->accept();
  });
  QTest::mouseClick(MainForm->PictureScaleButton, Qt::LeftButton);
  EXPECT_TRUE(*answer);
  EXPECT_TRUE(told.contains(QStringLiteral("полон"))) << told.toStdString();
  EXPECT_EQ(MainForm->MastBase.Count, 100);
  EXPECT_EQ(MainForm->MastBase.Current, 0);
  EXPECT_EQ(MainForm->Images.ScaleAt(0).name, QStringLiteral("Объектив 63x"));
}

TEST_F(PictureScaleFlow, FollowingSwitchesOnEachPictureYetTheFileKeepsTheUsersChoice) {
  for (const bool follow : {false, true}) {
    SCOPED_TRACE(follow ? "following" : "not following");
    ASSERT_TRUE(base::AppSettings(home).SetValue("Scales/FollowPicture", follow).ok);
    createWindow();
    openFiles({a, b});
    show(0);
    EXPECT_EQ(MainForm->MastBase.Current, follow ? 0 : 1);
    EXPECT_EQ(noticeShown(), !follow);
    show(1);
    EXPECT_EQ(MainForm->MastBase.Current, 1);
    show(0);
    EXPECT_EQ(MainForm->MastBase.Current, follow ? 0 : 1);
    // The user's own choice while the picture is shown stands.
    choose(1);
    QApplication::processEvents();
    EXPECT_EQ(MainForm->MastBase.Current, 1);
    EXPECT_TRUE(noticeShown());
    show(1);
    show(0);
    EXPECT_EQ(MainForm->MastBase.Current, follow ? 0 : 1);
    // Last chosen by the user: 40x (index 1), whatever the following did.
    MainForm->FormClose();
    EXPECT_EQ(storedCurrent(), 1);
    DestroyWindows();
  }
}

TEST_F(PictureScaleFlow, TheOptionIsSetInTheScaleListAndKeptInTheSettingsFile) {
  createWindow();
  EXPECT_FALSE(MainForm->FollowPictureScale) << "off by default";
  auto list = immtest::answerModal<TMastForm>([](TMastForm *f) {
    EXPECT_FALSE(f->FollowPictureBox->isChecked());
    f->FollowPictureBox->setChecked(true);
    f->CloseButton->click();
  });
  QTest::mouseClick(MainForm->SpeedButton1, Qt::LeftButton);
  ASSERT_TRUE(*list);
  EXPECT_TRUE(MainForm->FollowPictureScale);
  EXPECT_TRUE(base::AppSettings(home).Value("Scales/FollowPicture").toBool());
  DestroyWindows();
  createWindow();
  EXPECT_TRUE(MainForm->FollowPictureScale);
  openFiles({a, b});
  show(0);
  EXPECT_EQ(MainForm->MastBase.Current, 0);
}

}  // namespace
