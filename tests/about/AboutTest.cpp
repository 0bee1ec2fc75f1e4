// The about boxes. This test program carries the program's version section,
// so the boxes show the texts the program itself shows.
#include "about/About.h"
#include "about/AboutMensurDialog.h"
#include "about/versioninfobox.h"
#include "about/versioninfocomponent.h"

#include "base/UiLanguage.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QStringList>
#include <QTimer>

namespace {

// Samples one pixel in nine, so the result is a lower bound on the picture's colours: a 400 x 300
// picture gives 134 x 100 = 13400 samples. An empty image gives 0.
int DistinctColours(const QImage &img) {
  QSet<QRgb> colours;
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3) colours.insert(img.pixel(x, y));
  return int(colours.size());
}

}  // namespace

TEST(AboutMensur, ShowsTheVersionTextsOfTheProgramsOwnFile) {
  TAboutMensur box;
  EXPECT_EQ(box.objectName(), QStringLiteral("AboutMensur"));
  EXPECT_EQ(box.windowTitle(), QStringLiteral("О программе"));
  // Equal minimum and maximum sizes mean that the user cannot resize the box, which the fixed
  // positions checked below rely on.
  EXPECT_EQ(box.minimumSize(), QSize(649, 316));
  EXPECT_EQ(box.maximumSize(), QSize(649, 316));

  auto *vers = box.findChild<QLabel *>("Vers");
  auto *build = box.findChild<QLabel *>("Build");
  ASSERT_TRUE(vers && build);
  EXPECT_EQ(vers, box.Vers);
  // The version is joined to the name at compile time, so the expected text follows the build's
  // version without an edit here.
  EXPECT_EQ(vers->text(), QStringLiteral("Vizorta Mensur " IMM_PROJECT_VERSION));
  EXPECT_TRUE(vers->font().bold());
  EXPECT_EQ(build->text(), QStringLiteral("Программа для съемки и измерений\nKORVANE\n"
                                          "© KORVANE, 2024. Все права защищены.\n"
                                          "Vizorta Mensur — товарный знак KORVANE"));
  auto *notice = box.findChild<QLabel *>("Label1");
  ASSERT_TRUE(notice);
  const QStringList lines = notice->text().split('\n');
  EXPECT_EQ(lines.size(), 3);
  // Each line is measured with the label's own font, so a longer text or a wider font that would
  // be cut off at the label's edge fails here.
  for (const QString &line : lines) EXPECT_LE(notice->fontMetrics().horizontalAdvance(line), notice->width()) << line.toStdString();

  auto *image = box.findChild<QLabel *>("Image1");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->geometry(), QRect(8, 8, 400, 300));
  const QImage picture = image->pixmap().toImage();
  EXPECT_EQ(picture.size(), QSize(400, 300));
  // A blank or evenly filled picture would have very few colours; more than 50 shows that
  // something was really drawn.
  EXPECT_GT(DistinctColours(picture), 50);
  // The program's box has a picture of its own.
  EXPECT_NE(picture, DrawAboutScalePicture().toImage());

  auto *close = box.findChild<QPushButton *>("Button1");
  ASSERT_TRUE(close);
  EXPECT_EQ(close->text(), QStringLiteral("Закрыть"));
  EXPECT_EQ(close->y(), 278);
  EXPECT_EQ(close->height(), 26);
  // right() is x + width - 1, so 648 is the last pixel column of the 649 wide box.
  EXPECT_LE(close->geometry().right(), 648);
}

TEST(AboutMensur, CloseButtonEndsTheBoxWithOk) {
  TAboutMensur box;
  // Queued before exec(), which blocks until the box ends; the click is delivered once the box's
  // own event loop runs.
  QTimer::singleShot(0, box.Button1, &QPushButton::click);
  EXPECT_EQ(box.exec(), 1);
}

// Each step opens a new box, checks that it shows what the step before kept, then makes a choice.
// The steps therefore depend on their order: rows 0 to 1 (told), 1 to 1 (quiet), 1 to 0 (told), 0
// to 1 (told).
TEST(AboutMensur, TheLanguageChoiceIsKeptForTheNextStart) {
  using base::UiLanguage;
  const QString folder = immtest::freshProgramFolder();
  const struct { int index; UiLanguage kept; bool told; } steps[] = {
      {1, UiLanguage::English, true},
      {1, UiLanguage::English, false},  // the same choice again: nothing to tell
      {0, UiLanguage::Russian, true},
      {1, UiLanguage::English, true},
  };
  int shownIndex = 0;  // a new box shows the kept choice, Russian at first
  for (const auto &step : steps) {
    TAboutMensur box;
    ASSERT_EQ(box.LanguageBox->count(), 2);
    EXPECT_EQ(box.LanguageBox->itemText(0), QStringLiteral("Русский"));
    EXPECT_EQ(box.LanguageBox->itemText(1), QStringLiteral("English"));
    EXPECT_EQ(box.LanguageBox->currentIndex(), shownIndex);
    EXPECT_LE(box.LanguageBox->geometry().right(), box.Button1->x());
    QString told;
    const bool quiet = immtest::noModalWhile(
        [&] {
          box.LanguageBox->setCurrentIndex(step.index);
          // Qt emits activated only for a choice by the user, not for setCurrentIndex, so it is
          // emitted by hand. The second step needs it too: there the index does not change, yet a
          // user can pick the same row again.
          emit box.LanguageBox->activated(step.index);
        },
        300, [&](QWidget *w) {
          // Only a message box fills the text; another kind of modal window would leave it empty
          // and fail the comparison below.
          if (auto *m = qobject_cast<QMessageBox *>(w)) told = m->text();
          return true;
        });
    EXPECT_EQ(!quiet, step.told) << "choosing " << step.index;
    if (step.told) EXPECT_EQ(told, QStringLiteral("Язык окон сменится при следующем запуске программы."));
    EXPECT_EQ(base::KeptUiLanguage(folder), step.kept);
    shownIndex = step.index;
  }
}

TEST(AboutDlg, BaseBoxPlacesItsButtonHigher) {
  TAboutDlg box;
  // y + height is the edge just below the button: 297 here, against 278 + 26 = 304 in the
  // program's box.
  EXPECT_EQ(box.Button1->y() + box.Button1->height(), 297);
  EXPECT_LT(box.Button1->y(), 278);
  EXPECT_EQ(box.Vers->text(), QStringLiteral("Vizorta Mensur " IMM_PROJECT_VERSION));
}

TEST(VersionInfoBox, ShowsTheAboutTextInAnInformationBox) {
  TVersionInfo info;
  info.SetEnabled(true);
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // Has to be set up before ShowAboutBox, which does not return until the box is answered. The
  // text and icon are copied while the box is open and compared afterwards.
  auto answered = immtest::answerModal<QMessageBox>([&](QMessageBox *box) {
    text = box->text();
    icon = box->icon();
    box->button(QMessageBox::Ok)->click();
  });
  ShowAboutBox(info);
  EXPECT_TRUE(*answered);
  EXPECT_EQ(icon, QMessageBox::Information);
  EXPECT_EQ(text, info.GetAboutBoxString());
  EXPECT_TRUE(text.startsWith(QStringLiteral("Программа для съемки и измерений\n")));
}
