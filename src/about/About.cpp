/*
 * Paints the picture of the about box in code and lays out a fixed-size dialog around it, with the
 * version texts at its right. The constructor does the whole work in order: it creates the child
 * widgets, then reads the version information of the running executable and fills two labels from
 * it. The about text passes through a line-by-line translation on its way to the label. A failure
 * to read that information ends up as text in the box, and showing the box centres it on its
 * screen.
 */
#include "about/About.h"

#include "about/versioninfocomponent.h"

#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

namespace {

// Ticks of a ruler along `length` pixels from `origin`, every `step` pixels,
// longer at every fifth and tenth, numbered at every tenth.
void DrawRuler(QPainter &p, QPointF origin, qreal length, qreal step, qreal height) {
  // Pen, brush and font are left changed in the painter, so a caller that draws on afterwards must
  // set its own.
  QRectF body(origin, QSizeF(length, height));
  QLinearGradient face(body.topLeft(), body.bottomLeft());
  face.setColorAt(0, QColor(250, 244, 222));
  face.setColorAt(1, QColor(222, 210, 170));
  p.setPen(QPen(QColor(90, 80, 50), 1));
  p.setBrush(face);
  p.drawRoundedRect(body, 3, 3);
  QFont f = p.font();
  f.setPixelSize(9);
  p.setFont(f);
  int n = 0;
  // The ticks keep 6 pixels from both ends, and `step` must be positive or the loop would not end.
  // For the about picture, origin 20, length 360 and step 7 give x from 26 to 369: 50 ticks,
  // numbered 0 to 4.
  for (qreal x = origin.x() + 6; x <= origin.x() + length - 6; x += step, ++n) {
    const qreal tick = n % 10 == 0 ? height * 0.55 : n % 5 == 0 ? height * 0.38 : height * 0.22;
    p.drawLine(QPointF(x, origin.y()), QPointF(x, origin.y() + tick));
    if (n % 10 == 0)
      p.drawText(QRectF(x - 10, origin.y() + tick, 20, height - tick), Qt::AlignCenter, QString::number(n / 10));
  }
}

void DrawBackground(QPainter &p, QSize size, QColor top, QColor bottom) {
  QLinearGradient sky(0, 0, 0, size.height());
  sky.setColorAt(0, top);
  sky.setColorAt(1, bottom);
  p.fillRect(QRect(QPoint(0, 0), size), sky);
}

// The Russian lines of the program's version resource, for the English
// interface; the resource itself stays as Windows shows it.
[[maybe_unused]] const char *const kResourceLines[] = {
    QT_TRANSLATE_NOOP("VersionResource", "Программа для съемки и измерений"),
    QT_TRANSLATE_NOOP("VersionResource", "© KORVANE, 2024. Все права защищены."),
    QT_TRANSLATE_NOOP("VersionResource", "Vizorta Mensur — товарный знак KORVANE"),
};

}  // namespace

// The whole line is the lookup key, so it must match a marked source text to the letter;
// translate() hands back its source when it finds nothing. The context has to stay the one used in
// QT_TRANSLATE_NOOP above.
QString TranslatedAboutText(const QString &text) {
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString &line : lines) line = QCoreApplication::translate("VersionResource", line.toUtf8().constData());
  return lines.join(QLatin1Char('\n'));
}

QPixmap DrawAboutScalePicture() {
  QPixmap pm(400, 300);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // A new pixmap has undefined contents, so the background must cover all of it before anything
  // else is drawn.
  DrawBackground(p, pm.size(), QColor(28, 52, 92), QColor(8, 16, 34));
  // An object under measurement with its dimension line.
  p.setPen(QPen(QColor(240, 200, 90), 2));
  p.setBrush(QColor(200, 120, 60, 160));
  p.drawEllipse(QPointF(200, 110), 70, 70);
  p.setPen(QPen(QColor(255, 255, 255), 1.5, Qt::DashLine));
  p.drawLine(QPointF(130, 110), QPointF(270, 110));
  p.setPen(QPen(QColor(255, 255, 255), 1.5));
  // The circle has its centre at x = 200 and radius 70, so its edges lie at 130 and 270; the
  // extension lines, the dimension line and the arrow tips all use these two values and must move
  // together with it.
  p.drawLine(QPointF(130, 190), QPointF(130, 215));
  p.drawLine(QPointF(270, 190), QPointF(270, 215));
  p.drawLine(QPointF(130, 205), QPointF(270, 205));
  QPainterPath arrows;
  arrows.moveTo(130, 205); arrows.lineTo(140, 200); arrows.lineTo(140, 210); arrows.closeSubpath();
  arrows.moveTo(270, 205); arrows.lineTo(260, 200); arrows.lineTo(260, 210); arrows.closeSubpath();
  p.fillPath(arrows, Qt::white);
  DrawRuler(p, QPointF(20, 235), 360, 7, 45);
  return pm;
}

TAboutDlg::TAboutDlg(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("AboutDlg"));
  setWindowTitle(tr("О программе"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // There is no layout: the positions below add up to this size. Across, 8 + 400 + 8 puts the
  // panel at 416, and 416 + 225 + 8 = 649; down, 8 + 300 + 8 = 316.
  setFixedSize(649, 316);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(8, 8, 400, 300);
  Image1->setScaledContents(true);
  Image1->setPixmap(DrawAboutScalePicture());

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(416, 8, 225, 257);
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Sunken);

  Vers = new QLabel(Panel1);
  Vers->setObjectName(QStringLiteral("Vers"));
  Vers->setGeometry(8, 8, 209, 20);
  QFont bold = Vers->font();
  bold.setBold(true);
  Vers->setFont(bold);

  Build = new QLabel(Panel1);
  Build->setObjectName(QStringLiteral("Build"));
  Build->setGeometry(8, 34, 209, 150);
  Build->setWordWrap(true);
  Build->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  Label1 = new QLabel(Panel1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(8, 190, 209, 60);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label1->setText(tr("Программа защищена законом\nоб авторском праве.\nКопирование запрещено."));

  Button1 = new QPushButton(tr("Закрыть"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(566, 272, 75, 25);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

  // The texts come from the program's own file, once.
  TVersionInfo info;
  // An EVersionInfoError must not leave the constructor, or the dialog would not be built. If only
  // the about text fails, Vers keeps the version already set.
  try {
    info.SetEnabled(true);
    info.SetFileName(QCoreApplication::applicationFilePath());
    Vers->setText(info.GetVersionString());
    Build->setText(TranslatedAboutText(info.GetAboutBoxString()));
  } catch (const EVersionInfoError &e) {
    // The box still opens; it tells why its texts are missing.
    Build->setText(e.Message());
  }
}

void TAboutDlg::showEvent(QShowEvent *e) {
  // Done at each show, so a box moved by the user is centred again next time. The available area
  // leaves out task bars: in one of 1920 x 1080 at the origin the box goes to (635, 381). Without
  // a screen the position stays as it was.
  if (QScreen *s = screen()) move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  QDialog::showEvent(e);
}
