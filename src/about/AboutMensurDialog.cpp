/*
 * Extends the basic about box with a painted microscope and a choice of interface language. The
 * base constructor builds the complete box first; the derived one then swaps the picture, shifts
 * the close button and adds the language list. A choice made in the list is written to the
 * program's folder at once and has no effect on the windows already open. The list's index and the
 * language's enum value are converted straight into each other, so the two orders must agree.
 */
#include "about/AboutMensurDialog.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>

#include "base/ProgramFolder.h"
#include "base/UiLanguage.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  // Gives the free drawing function below a tr() to call. The methods of TAboutMensur use that
  // class's own tr(), with another context, so moving a text between them loses its translation.
  Q_DECLARE_TR_FUNCTIONS(AboutMensurDialog)
};

}  // namespace

TAboutMensur *AboutMensur = nullptr;

namespace {

// A bright band between two dark edges, 45% of the way along. The points are in the painter's
// coordinates, not relative to the shape, so each caller passes the span of its part: from x = 40
// to 200 the band lies at 112.
QLinearGradient Metal(QPointF from, QPointF to) {
  QLinearGradient g(from, to);
  g.setColorAt(0, QColor(70, 74, 82));
  g.setColorAt(0.45, QColor(215, 220, 228));
  g.setColorAt(1, QColor(60, 64, 72));
  return g;
}

}  // namespace

QPixmap DrawAboutMensurPicture() {
  QPixmap pm(400, 300);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);

  QLinearGradient back(0, 0, 0, 300);
  back.setColorAt(0, QColor(18, 40, 70));
  back.setColorAt(1, QColor(4, 10, 22));
  p.fillRect(pm.rect(), back);

  // The field of view with a measured cell, upper right.
  QRadialGradient light(QPointF(300, 95), 75);
  light.setColorAt(0, QColor(255, 250, 225));
  light.setColorAt(1, QColor(170, 200, 210));
  p.setPen(QPen(QColor(30, 30, 30), 4));
  p.setBrush(light);
  p.drawEllipse(QPointF(300, 95), 75, 75);
  p.setPen(QPen(QColor(120, 60, 130), 2));
  p.setBrush(QColor(190, 120, 200, 150));
  p.drawEllipse(QPointF(292, 100), 34, 26);
  p.setBrush(QColor(110, 40, 120));
  p.drawEllipse(QPointF(286, 96), 9, 8);
  // Graticule with ticks across the field.
  p.setPen(QPen(QColor(20, 20, 20), 1.2));
  p.drawLine(QPointF(240, 140), QPointF(360, 140));
  // Thirteen ticks, 10 pixels apart, fill the line from 240 to 360; the longer ones fall at 240,
  // 290 and 340.
  for (int i = 0; i <= 12; ++i) {
    const qreal x = 240 + i * 10;
    p.drawLine(QPointF(x, 140), QPointF(x, i % 5 == 0 ? 128 : 134));
  }
  p.setPen(QPen(QColor(220, 40, 40), 2));
  p.drawLine(QPointF(258, 100), QPointF(326, 100));

  // The microscope, left: base, arm, stage, tube, eyepiece, objective, knob.
  p.setPen(QPen(QColor(20, 22, 26), 1.5));
  p.setBrush(Metal(QPointF(40, 0), QPointF(200, 0)));
  p.drawRoundedRect(QRectF(40, 250, 160, 26), 8, 8);
  QPainterPath arm;
  // One closed outline: the outer curve runs up from the foot, a short edge crosses the top, and
  // the inner curve comes back down.
  arm.moveTo(150, 252);
  arm.cubicTo(205, 200, 200, 120, 150, 70);
  arm.lineTo(128, 88);
  arm.cubicTo(165, 125, 168, 195, 122, 252);
  arm.closeSubpath();
  p.setBrush(Metal(QPointF(120, 0), QPointF(200, 0)));
  p.drawPath(arm);
  p.setBrush(Metal(QPointF(0, 182), QPointF(0, 196)));
  p.drawRect(QRectF(46, 182, 120, 12));

  // The tube is drawn upright around its pivot, then turned as a whole; the negative angle leans
  // its top to the left. The objective's lower end, (0, 66) here, lands near (135, 168), just
  // above the stage at y = 182. Without the restore the remaining parts would be shifted and
  // tilted too.
  p.save();
  p.translate(104, 110);
  p.rotate(-28);
  p.setBrush(Metal(QPointF(-18, 0), QPointF(18, 0)));
  p.drawRoundedRect(QRectF(-16, -70, 32, 110), 4, 4);   // tube
  p.drawRoundedRect(QRectF(-11, -98, 22, 30), 3, 3);    // eyepiece
  p.drawRoundedRect(QRectF(-14, -104, 28, 8), 2, 2);
  p.setBrush(Metal(QPointF(-10, 0), QPointF(10, 0)));
  p.drawRoundedRect(QRectF(-9, 40, 18, 26), 3, 3);      // objective
  p.restore();

  p.setBrush(QColor(40, 44, 50));
  p.drawEllipse(QPointF(168, 150), 14, 14);
  p.setBrush(Metal(QPointF(160, 0), QPointF(176, 0)));
  p.drawEllipse(QPointF(168, 150), 7, 7);
  // Light from the lamp up through the stage.
  QLinearGradient beam(0, 196, 0, 250);
  // Only the alpha changes, from 200 under the stage to 0 at the base, so the beam fades into
  // whatever is painted behind it.
  beam.setColorAt(0, QColor(255, 240, 170, 200));
  beam.setColorAt(1, QColor(255, 240, 170, 0));
  p.fillRect(QRectF(110, 196, 24, 52), beam);

  // A measuring scale along the bottom edge.
  p.setPen(QPen(QColor(200, 210, 225), 1));
  p.drawLine(QPointF(220, 270), QPointF(385, 270));
  // Ticks 0 to 33 at 5 pixels end at 220 + 165 = 385, the end of the line.
  for (int i = 0; i <= 33; ++i) {
    const qreal x = 220 + i * 5;
    p.drawLine(QPointF(x, 270), QPointF(x, 270 - (i % 10 == 0 ? 12 : i % 5 == 0 ? 8 : 4)));
  }
  QFont f = p.font();
  f.setPixelSize(10);
  p.setFont(f);
  p.drawText(QRectF(220, 274, 165, 14), Qt::AlignLeft, QStringLiteral("0"));
  p.drawText(QRectF(220, 274, 165, 14), Qt::AlignHCenter, Texts::tr("50 мкм"));
  return pm;
}

TAboutMensur::TAboutMensur(QWidget *AOwner) : TAboutDlg(AOwner) {
  setObjectName(QStringLiteral("AboutMensur"));
  Image1->setPixmap(DrawAboutMensurPicture());
  // Lined up with the language list: both start at y = 278 and are 26 high, and the list ends at
  // 556, 10 pixels before the button.
  Button1->setGeometry(Button1->x(), 278, Button1->width(), 26);

  LanguageBox = new QComboBox(this);
  LanguageBox->setObjectName(QStringLiteral("LanguageBox"));
  LanguageBox->setGeometry(416, 278, 140, 26);
  // The order of base::UiLanguage.
  LanguageBox->addItem(QStringLiteral("Русский"));
  LanguageBox->addItem(QStringLiteral("English"));
  LanguageBox->setToolTip(tr("Язык окон программы со следующего запуска"));
  LanguageBox->setAccessibleName(tr("Язык окон"));
  // Setting the index from code does not emit activated(), which answers to the user's choice
  // alone; so neither this call nor the one in KeepLanguage starts a save.
  LanguageBox->setCurrentIndex(int(base::KeptUiLanguage(ResolveProgramFolder())));
  connect(LanguageBox, &QComboBox::activated, this, &TAboutMensur::KeepLanguage);
}

void TAboutMensur::KeepLanguage(int index) {
  const auto language = static_cast<base::UiLanguage>(index);
  const QString folder = ResolveProgramFolder();
  // Choosing the language already kept writes nothing and shows no message.
  if (language == base::KeptUiLanguage(folder)) return;
  const base::WriteOutcome written = base::KeepUiLanguage(folder, language);
  if (!written) {
    // Reads the kept language again, so that after a failed write the list does not show a choice
    // that was not saved.
    LanguageBox->setCurrentIndex(int(base::KeptUiLanguage(folder)));
    QMessageBox::warning(this, tr("Язык окон"), tr("Выбор языка не сохранен: %1").arg(written.error));
    return;
  }
  // The windows are made once, at the start, in the language of that start.
  QMessageBox::information(this, tr("Язык окон"), tr("Язык окон сменится при следующем запуске программы."));
}
