/*
 * Builds a fixed-size dialog with ten rows of slider, default button and automatic box, and
 * carries their changes to a CameraSettingsTarget, which may be null. Binding a row stores its
 * index as a Tag property on its widgets and fills in range and state from the device; the
 * handlers read the tag back to find the property to set. Tags 0 to 8 are for VideoQuality and
 * those from 9 for CameraControl. Updating marks changes made by the program, so that they are not
 * sent to the device again. The mirror boxes are also kept in CaptureSetup's file.
 */
#include "acquire/video/KorvaneCameraControl.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QConicalGradient>
#include <QDir>
#include <QTimer>
#include <utility>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {

// The translation context of this file's texts.
struct Texts {
  // Gives the helpers and the dialog one translation context. The name must equal the one in the
  // QT_TRANSLATE_NOOP calls of PlaceColumns, or the lookup of those texts would find nothing.
  Q_DECLARE_TR_FUNCTIONS(KorvaneCameraControl)
};

}  // namespace

TfrmVideoQuality *frmVideoQuality = nullptr;

namespace {

constexpr int kRowHeight = 38;
constexpr int kPanelWidth = 609;

// The 32 x 32 pictures beside the rows, drawn so that no image file is needed.
QPixmap RowIcon(const QString &which) {
  // The name is the one MakeRow gets; an unknown one leaves the picture fully transparent.
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QPen outline(QColor(40, 40, 40), 1.5);
  p.setPen(outline);
  if (which == "Exposure") {  // an aperture with a shutter blade
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setBrush(QColor(60, 60, 60));
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: the blade starts
    // at twelve and covers 120 degrees.
    p.drawPie(QRectF(3, 3, 26, 26), 90 * 16, 120 * 16);
  } else if (which == "Gain") {  // an amplifier
    QPainterPath tri;
    tri.moveTo(6, 5);
    tri.lineTo(27, 16);
    tri.lineTo(6, 27);
    tri.closeSubpath();
    p.setBrush(QColor(255, 220, 120));
    p.drawPath(tri);
  } else if (which == "Gamma") {  // a curve in a square
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 4, 24, 24));
    QPainterPath curve;
    curve.moveTo(4, 28);
    // Plots x to the power 0.45 upwards from the lower left corner: at x = 12 it is 0.732, so the
    // point lies at 28 - 17.6 = 10.4.
    for (int x = 0; x <= 24; ++x)
      curve.lineTo(4 + x, 28 - 24 * std::pow(x / 24.0, 0.45));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(200, 30, 30), 2));
    p.drawPath(curve);
  } else if (which == "Brightness") {  // a sun
    p.setBrush(QColor(255, 210, 0));
    p.drawEllipse(QRectF(10, 10, 12, 12));
    for (int i = 0; i < 8; ++i) {
      const double a = i * M_PI / 4;
      p.drawLine(QPointF(16 + 9 * std::cos(a), 16 + 9 * std::sin(a)),
                 QPointF(16 + 14 * std::cos(a), 16 + 14 * std::sin(a)));
    }
  } else if (which == "Contrast") {  // half black, half white
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(4, 4, 24, 24));
    p.setBrush(Qt::black);
    p.drawPie(QRectF(4, 4, 24, 24), 90 * 16, 180 * 16);
  } else if (which == "Hue") {  // the colour wheel
    QConicalGradient g(16, 16, 0);
    // Seven stops for six hues: the last wraps from 360 to 0, so the wheel closes in red without a
    // seam.
    for (int i = 0; i <= 6; ++i)
      g.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 255, 255));
    p.setBrush(g);
    p.drawEllipse(QRectF(4, 4, 24, 24));
  } else if (which == "Saturation") {  // grey to full colour
    QLinearGradient g(4, 0, 28, 0);
    g.setColorAt(0, QColor(160, 160, 160));
    g.setColorAt(1, QColor(230, 0, 0));
    p.setBrush(g);
    p.drawRect(QRectF(4, 8, 24, 16));
  } else if (which == "Sharpness") {  // a hard edge
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 4, 24, 24));
    p.setBrush(Qt::black);
    p.drawRect(QRectF(16, 4, 12, 24));
  } else if (which == "WhiteBalance") {  // warm to cold light
    QLinearGradient g(4, 0, 28, 0);
    g.setColorAt(0, QColor(255, 170, 60));
    g.setColorAt(0.5, Qt::white);
    g.setColorAt(1, QColor(120, 170, 255));
    p.setBrush(g);
    p.drawEllipse(QRectF(4, 4, 24, 24));
  } else if (which == "Focus") {  // a target
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(4, 4, 24, 24));
    p.drawEllipse(QRectF(10, 10, 12, 12));
    p.drawLine(QPointF(16, 1), QPointF(16, 31));
    p.drawLine(QPointF(1, 16), QPointF(31, 16));
  }
  return pm;
}

// Without a sender the result is -1, which the range checks of the four handlers turn away.
int TagOf(QObject *sender) { return sender ? sender->property("Tag").toInt() : -1; }

}  // namespace

// The order of the steps matters: the columns are measured before MakeRow places widgets by them,
// the rows exist before Wire connects them, and the file path is set before FormCreate loads from
// it.
TfrmVideoQuality::TfrmVideoQuality(QWidget *owner, CameraSettingsTarget *target,
                                   const QString &programFolder)
    : QDialog(owner), target_(target) {
  setObjectName(QStringLiteral("frmVideoQuality"));
  setWindowTitle(Texts::tr("Настройки камеры"));
  // A fixed dialog border with only the close box, above the other windows.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setFixedSize(613, 457);
  setModal(false);

  PlaceColumns();
  pnlUpper = new QFrame(this);
  pnlUpper->setObjectName(QStringLiteral("pnlUpper"));
  pnlUpper->setFrameStyle(QFrame::Panel | QFrame::Raised);
  pnlUpper->setGeometry(2, 4, kPanelWidth, 3 * kRowHeight + 8);
  pnlLower = new QFrame(this);
  pnlLower->setObjectName(QStringLiteral("pnlLower"));
  pnlLower->setFrameStyle(QFrame::Panel | QFrame::Raised);
  pnlLower->setGeometry(2, 4 + 3 * kRowHeight + 8 + 6, kPanelWidth, 7 * kRowHeight + 8);

  const SettingRow exposure = MakeRow(pnlUpper, 0, "Exposure", Texts::tr("Экспозиция"));
  const SettingRow gain = MakeRow(pnlUpper, 1, "Gain", Texts::tr("Усиление"));
  const SettingRow gamma = MakeRow(pnlUpper, 2, "Gamma", Texts::tr("Гамма"));
  const SettingRow brightness = MakeRow(pnlLower, 0, "Brightness", Texts::tr("Яркость"));
  const SettingRow contrast = MakeRow(pnlLower, 1, "Contrast", Texts::tr("Контраст"));
  const SettingRow hue = MakeRow(pnlLower, 2, "Hue", Texts::tr("Тон"));
  const SettingRow saturation = MakeRow(pnlLower, 3, "Saturation", Texts::tr("Насыщенность"));
  const SettingRow sharpness = MakeRow(pnlLower, 4, "Sharpness", Texts::tr("Четкость"));
  const SettingRow whiteBalance =
      MakeRow(pnlLower, 5, "WhiteBalance", Texts::tr("Баланс белого"));
  const SettingRow focus = MakeRow(pnlLower, 6, "Focus", Texts::tr("Фокус"));
  // Copies the row's widgets into the named members. The labels are left out, which is why
  // ApplyRowState looks the full row up again.
  auto unpack = [](const SettingRow &r, QSlider *&t, QPushButton *&b, QCheckBox *&c) {
    t = r.TrackBar;
    b = r.DefaultButton;
    c = r.AutoBox;
  };
  unpack(exposure, tbrExposure, btnExposure, chkExposure);
  unpack(gain, tbrGain, btnGain, chkGain);
  unpack(gamma, tbrGamma, btnGamma, chkGamma);
  unpack(brightness, tbrBrightness, btnBrightness, chkBrightness);
  unpack(contrast, tbrContrast, btnContrast, chkContrast);
  unpack(hue, tbrHue, btnHue, chkHue);
  unpack(saturation, tbrSaturation, btnSaturation, chkSaturation);
  unpack(sharpness, tbrSharpness, btnSharpness, chkSharpness);
  unpack(whiteBalance, tbrWhiteBalance, btnWhiteBalance, chkWhiteBalance);
  unpack(focus, tbrFocus, btnFocus, chkFocus);

  // QRect::bottom() is top plus height minus one, hence the added 1. The lower panel runs from 132
  // to 406, so the close button below ends at 417 + 28 = 445, within the height of 457.
  const int bottom = pnlLower->geometry().bottom() + 1;
  FlipVert = new QCheckBox(Texts::tr("Отразить вертикально"), this);
  FlipVert->setObjectName(QStringLiteral("FlipVert"));
  FlipVert->setGeometry(12, bottom + 14, 200, 22);
  FlipHor = new QCheckBox(Texts::tr("Отразить горизонтально"), this);
  FlipHor->setObjectName(QStringLiteral("FlipHor"));
  FlipHor->setGeometry(220, bottom + 14, 220, 22);
  btnClose = new QPushButton(Texts::tr("Закрыть"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setGeometry(613 - 12 - 90, bottom + 11, 90, 28);

  CaptureSetup.FilePath = QDir(programFolder).filePath(QStringLiteral("Config/Capture.stp"));
  if (target_)
    target_->UseProfilesIn(programFolder);
  MakeProfileControls();
  Wire();
  FormCreate();
}

// The window's size is fixed; the columns follow the font in use, so that no
// text is cut. With the usual fonts the bar keeps its 300 pixels; a larger
// font takes what it needs from the bar.
void TfrmVideoQuality::PlaceColumns() {
  const QFontMetrics fm(font());
  // The widest translated caption sets the column, since the translated length can differ a lot
  // from the source text.
  int labelWidth = 0;
  for (const char *t : {QT_TRANSLATE_NOOP("KorvaneCameraControl", "Экспозиция"), QT_TRANSLATE_NOOP("KorvaneCameraControl", "Усиление"), QT_TRANSLATE_NOOP("KorvaneCameraControl", "Гамма"), QT_TRANSLATE_NOOP("KorvaneCameraControl", "Яркость"), QT_TRANSLATE_NOOP("KorvaneCameraControl", "Контраст"), QT_TRANSLATE_NOOP("KorvaneCameraControl", "Тон"), QT_TRANSLATE_NOOP("KorvaneCameraControl", "Насыщенность"), QT_TRANSLATE_NOOP("KorvaneCameraControl", "Четкость"), QT_TRANSLATE_NOOP("KorvaneCameraControl", "Баланс белого"), QT_TRANSLATE_NOOP("KorvaneCameraControl", "Фокус")})
    labelWidth = std::max(labelWidth, fm.horizontalAdvance(Texts::tr(t)));
  Columns c;
  c.labelWidth = labelWidth + 2;
  // The temporary widget yields the size the current style and font would give; the preset width
  // in Columns acts as the minimum.
  c.buttonWidth = std::max(c.buttonWidth, QPushButton(Texts::tr("По умолчанию")).sizeHint().width());
  c.checkWidth = std::max(c.checkWidth, QCheckBox(Texts::tr("Авто")).sizeHint().width());
  const int gaps = 1 + 3 + 3 + 1;  // icon-bar, bar-button, button-box, right edge
  // The bar takes what the other columns leave, up to 300: with 280 pixels left it gets 280, with
  // 340 it gets 300 and the rest stays empty at the right.
  c.barWidth = std::min(300, kPanelWidth - (c.label + c.labelWidth + 32 + c.buttonWidth + c.checkWidth + gaps));
  // Positions are built from left to right, each on the one before, so their order cannot be
  // changed.
  c.icon = c.label + c.labelWidth;
  c.bar = c.icon + 32 + 1;
  c.button = c.bar + c.barWidth + 3;
  c.check = c.button + c.buttonWidth + 3;
  columns_ = c;
}

TfrmVideoQuality::SettingRow TfrmVideoQuality::MakeRow(QFrame *panel, int index, const char *name,
                                                       const QString &label) {
  // Four pixels are left above the first row and below the last: index 2 starts at 80 and ends at
  // 118 in the upper panel's 122.
  const int y = 4 + index * kRowHeight;
  const QString n = QLatin1String(name);
  auto *text = new QLabel(label, panel);
  text->setObjectName("lbl" + n);
  const Columns &c = columns_;
  // The caption above, the bar's value below it: the bar keeps its width.
  text->setGeometry(c.label, y + 2, c.labelWidth, 18);
  auto *icon = new QLabel(panel);
  icon->setObjectName("img" + n);
  icon->setGeometry(c.icon, y + 3, 32, 32);
  icon->setPixmap(RowIcon(n));
  SettingRow row;
  row.TrackBar = new QSlider(Qt::Horizontal, panel);
  row.TrackBar->setObjectName("tbr" + n);
  row.TrackBar->setGeometry(c.bar, y + 1, c.barWidth, 36);
  row.TrackBar->setTickPosition(QSlider::TicksBothSides);
  row.Caption = text;
  row.Icon = icon;
  row.ValueLabel = new QLabel(panel);
  row.ValueLabel->setObjectName("val" + n);
  row.ValueLabel->setGeometry(c.label, y + 19, c.labelWidth, 17);
  // Runs on changes made by the program too, since it does not look at Updating. The label is the
  // context object, so the connection ends with it.
  connect(row.TrackBar, &QSlider::valueChanged, row.ValueLabel,
          [label = row.ValueLabel](int v) { label->setText(QString::number(v)); });
  row.DefaultButton = new QPushButton(Texts::tr("По умолчанию"), panel);
  row.DefaultButton->setObjectName("btn" + n);
  row.DefaultButton->setGeometry(c.button, y + 6, c.buttonWidth, 26);
  row.AutoBox = new QCheckBox(Texts::tr("Авто"), panel);
  row.AutoBox->setObjectName("chk" + n);
  row.AutoBox->setGeometry(c.check, y + 9, c.checkWidth, 20);
  // Keeps the whole row with its labels for ApplyRowState, which RefreshControls hands only the
  // three input widgets.
  madeRows_.push_back(row);
  return row;
}

void TfrmVideoQuality::Wire() {
  const std::pair<QSlider *, QCheckBox *> quality[] = {
      {tbrGain, chkGain},           {tbrGamma, chkGamma},
      {tbrBrightness, chkBrightness}, {tbrContrast, chkContrast},
      {tbrHue, chkHue},             {tbrSaturation, chkSaturation},
      {tbrSharpness, chkSharpness}, {tbrWhiteBalance, chkWhiteBalance}};
  for (const auto &[bar, box] : quality) {
    // valueChanged also fires when the program moves the bar, so the handler tests Updating;
    // clicked on the box comes from the user and not from setChecked.
    connect(bar, &QSlider::valueChanged, this, [this, bar = bar] { OnSetValueQuality(bar); });
    connect(box, &QCheckBox::clicked, this, [this, box = box] { OnSetValueQuality(box); });
  }
  for (QPushButton *b : {btnGain, btnGamma, btnBrightness, btnContrast, btnHue, btnSaturation,
                         btnSharpness, btnWhiteBalance})
    connect(b, &QPushButton::clicked, this, [this, b] { OnSetDefaultQuality(b); });
  for (const auto &[bar, box] : {std::pair{tbrExposure, chkExposure}, std::pair{tbrFocus, chkFocus}}) {
    connect(bar, &QSlider::valueChanged, this, [this, bar = bar] { OnSetValueControl(bar); });
    connect(box, &QCheckBox::clicked, this, [this, box = box] { OnSetValueControl(box); });
  }
  for (QPushButton *b : {btnExposure, btnFocus})
    connect(b, &QPushButton::clicked, this, [this, b] { OnSetDefaultControl(b); });
  // clicked is not emitted by setChecked, so FormCreate can load the boxes without saving the file
  // again.
  connect(FlipVert, &QCheckBox::clicked, this, &TfrmVideoQuality::FlipVertClick);
  connect(FlipHor, &QCheckBox::clicked, this, &TfrmVideoQuality::FlipHorClick);
  connect(btnClose, &QPushButton::clicked, this, &TfrmVideoQuality::btnCloseClick);
}

void TfrmVideoQuality::FormCreate() {
  Updating = false;
  // A file that cannot be created now is told of at the first mirror change
  // or close, when the user is at the window.
  const CapSave::LoadOutcome loaded = CaptureSetup.LoadFromFile();
  // Only kept here; showEvent reports it when the window is up. A missing file is not reported
  // this way.
  if (loaded.existed && !loaded.readable) loadFailure_ = loaded.error;
  // The boxes are set without their click handlers; the mirrors go to the
  // device layer as settings, before any device is opened.
  FlipVert->setChecked(CaptureSetup.FlipVertical());
  FlipHor->setChecked(CaptureSetup.FlipHorizontal());
  if (target_) {
    target_->SetVideoProcessing_FlipVertical(FlipVert->isChecked());
    target_->SetVideoProcessing_FlipHorizontal(FlipHor->isChecked());
  }
}

void TfrmVideoQuality::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Spontaneous events come from the window system, for example on restoring a minimised window;
  // the rows are read from the device only when the program shows the dialog.
  if (!e->spontaneous())
    RefreshControls();
  if (!loadFailure_.isEmpty()) {
    // The exchange empties the stored text, so the warning appears once. It is posted to the event
    // loop, so that the show event is finished before the message box blocks.
    const QString why = std::exchange(loadFailure_, QString());
    QTimer::singleShot(0, this, [this, why] {
      QMessageBox::warning(this, windowTitle(),
                           Texts::tr("Не удалось прочитать настройки камеры из файла «%1»: %2.\n"
                                          "Действуют настройки по умолчанию.")
                               .arg(QDir::toNativeSeparators(CaptureSetup.FilePath), why));
    });
  }
}

void TfrmVideoQuality::closeEvent(QCloseEvent *e) {
  Save();
  QDialog::closeEvent(e);
}

void TfrmVideoQuality::RefreshControls() {
  // Setting range and value emits valueChanged; without the flag a bound row would write its value
  // back to the device.
  Updating = true;
  BindQualityRow({tbrBrightness, chkBrightness, btnBrightness}, VideoQuality::Brightness);
  BindQualityRow({tbrContrast, chkContrast, btnContrast}, VideoQuality::Contrast);
  BindQualityRow({tbrHue, chkHue, btnHue}, VideoQuality::Hue);
  BindQualityRow({tbrSaturation, chkSaturation, btnSaturation}, VideoQuality::Saturation);
  BindQualityRow({tbrSharpness, chkSharpness, btnSharpness}, VideoQuality::Sharpness);
  BindQualityRow({tbrGamma, chkGamma, btnGamma}, VideoQuality::Gamma);
  BindQualityRow({tbrWhiteBalance, chkWhiteBalance, btnWhiteBalance}, VideoQuality::WhiteBalance);
  BindQualityRow({tbrGain, chkGain, btnGain}, VideoQuality::Gain);
  BindCameraRow({tbrExposure, chkExposure, btnExposure}, CameraControl::Exposure);
  BindCameraRow({tbrFocus, chkFocus, btnFocus}, CameraControl::Focus);
  btnResetAll->setEnabled(target_ && target_->HasDevice());
  Updating = false;
}

// Takes a row that may hold only the three input widgets, finds the full one by its slider and
// stores it in Rows under the tag, where the handlers pick it up.
void TfrmVideoQuality::ApplyRowState(const SettingRow &given, int tag, const RowState &s) {
  SettingRow row = given;
  for (const SettingRow &made : madeRows_)
    if (made.TrackBar == given.TrackBar) row = made;
  for (QWidget *w : {static_cast<QWidget *>(row.TrackBar), static_cast<QWidget *>(row.AutoBox),
                     static_cast<QWidget *>(row.DefaultButton)})
    w->setProperty("Tag", tag);
  Rows[tag] = row;
  row.AutoBox->setEnabled(s.autoEnabled);
  row.AutoBox->setChecked(s.autoChecked);
  row.TrackBar->setEnabled(s.barEnabled);
  row.DefaultButton->setEnabled(s.buttonEnabled);
  // The range goes first because setValue clips to the range in force: with an old range of 0 to
  // 100, a position of 200 would stick at 100 even after widening to 255.
  row.TrackBar->setRange(s.min, s.max);
  row.TrackBar->setTickInterval(s.tickInterval);
  row.TrackBar->setSingleStep(std::max(1, s.tickInterval));
  row.TrackBar->setPageStep(std::max(1, s.tickInterval));
  row.TrackBar->setValue(s.position);
  // A bar the device does not offer shows no number, and its row is grey.
  row.ValueLabel->setText(s.barEnabled ? QString::number(row.TrackBar->value()) : QStringLiteral("—"));
  for (QLabel *l : {row.ValueLabel, row.Caption, row.Icon}) l->setEnabled(s.barEnabled);
}

// RowIndex gives the tag that the handlers later turn back into q by a cast, so the two must stay
// in step. Without a target the row is built from a default PropertyState.
void TfrmVideoQuality::BindQualityRow(const SettingRow &row, VideoQuality q) {
  ApplyRowState(row, RowIndex(q), RowStateFor(target_ ? target_->VideoQualityState(q) : PropertyState{}));
}

void TfrmVideoQuality::BindCameraRow(const SettingRow &row, CameraControl c) {
  ApplyRowState(row, RowIndex(c),
                RowStateFor(target_ ? target_->CameraControlState(c) : PropertyState{}));
}

// After every set the row shows what the device now reports: drivers clamp
// and round, and may refuse the automatic mode.
void TfrmVideoQuality::OnSetValueQuality(QObject *sender) {
  if (Updating || !target_)
    return;
  const int tag = TagOf(sender);
  if (tag < 0 || tag >= 9)
    return;
  const SettingRow row = Rows[tag];
  const auto q = VideoQuality(tag);
  // Bar and box are sent together whichever of them changed; the false marks a plain set, where
  // the default button passes true.
  target_->SetVideoQuality(q, row.AutoBox->isChecked(), false, row.TrackBar->value());
  RememberProfile();
  // If the driver rounds 57 to 60, binding moves the bar to 60, and the flag keeps that move from
  // being sent as another set.
  Updating = true;
  BindQualityRow(row, q);
  Updating = false;
}

void TfrmVideoQuality::OnSetValueControl(QObject *sender) {
  if (Updating || !target_)
    return;
  const int tag = TagOf(sender);
  if (tag < 9 || tag >= kSettingRowCount)
    return;
  const SettingRow row = Rows[tag];
  // CameraControl rows follow the nine quality tags, so tag 9 is the control with value 0.
  const auto c = CameraControl(tag - 9);
  target_->SetCameraControl(c, row.AutoBox->isChecked(), false, row.TrackBar->value());
  RememberProfile();
  Updating = true;
  BindCameraRow(row, c);
  Updating = false;
}

// The bar goes to the device's value without Updating: its change event
// sends that value once more, as a moved bar does.
void TfrmVideoQuality::OnSetDefaultQuality(QObject *sender) {
  if (Updating || !target_)
    return;
  const int tag = TagOf(sender);
  if (tag < 0 || tag >= 9)
    return;
  const SettingRow row = Rows[tag];
  const auto q = VideoQuality(tag);
  target_->SetVideoQuality(q, row.AutoBox->isChecked(), true, row.TrackBar->value());
  RememberProfile();
  const RowState s = RowStateFor(target_->VideoQualityState(q));
  // With a new position this calls OnSetValueQuality, which also rebinds the row. If the bar
  // already stands there, no signal comes and the row is left as it is.
  row.TrackBar->setValue(s.position);
}

void TfrmVideoQuality::OnSetDefaultControl(QObject *sender) {
  if (Updating || !target_)
    return;
  const int tag = TagOf(sender);
  if (tag < 9 || tag >= kSettingRowCount)
    return;
  const SettingRow row = Rows[tag];
  const auto c = CameraControl(tag - 9);
  target_->SetCameraControl(c, row.AutoBox->isChecked(), true, row.TrackBar->value());
  RememberProfile();
  const RowState s = RowStateFor(target_->CameraControlState(c));
  row.TrackBar->setValue(s.position);
}

// The device layer takes the mirror first and the file comes last, so a failed write does not hold
// it back.
void TfrmVideoQuality::FlipVertClick() {
  if (target_)
    target_->SetVideoProcessing_FlipVertical(FlipVert->isChecked());
  CaptureSetup.SetFlipVertical(FlipVert->isChecked());
  Save();
}

void TfrmVideoQuality::FlipHorClick() {
  if (target_)
    target_->SetVideoProcessing_FlipHorizontal(FlipHor->isChecked());
  CaptureSetup.SetFlipHorizontal(FlipHor->isChecked());
  Save();
}

// close() leads to closeEvent, where the settings are saved.
void TfrmVideoQuality::btnCloseClick() { close(); }

// The mirrors are in force whether or not the file could be written; the
// user hears of a failed write once, not at every click.
void TfrmVideoQuality::Save() {
  const base::WriteOutcome out = CaptureSetup.SaveToFile();
  if (out.ok || writeFailureTold_)
    return;
  // Set before the box opens, because the box runs an event loop of its own in which Save could be
  // entered again.
  writeFailureTold_ = true;
  QMessageBox::warning(this, windowTitle(),
                       Texts::tr("Не удалось сохранить настройки камеры в файл «%1»: %2.\n"
                                      "Отражение действует до закрытия программы.")
                           .arg(QDir::toNativeSeparators(CaptureSetup.FilePath), out.error));
}
