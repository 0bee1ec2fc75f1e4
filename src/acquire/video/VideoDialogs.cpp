/*
 * Three modal dialogs work on one VideoGrabber and are filled from what the driver reports when
 * they open. The control panel makes one row of widgets per driver control, sends an edit to the
 * device at once and then reads the controls back, so the widgets follow the device and not the
 * user's input. The stream dialog is a chain, format to sizes to rates, and leaves the device
 * alone until OK is pressed. The inputs dialog applies a choice as soon as it is made and then
 * shows what the grabber holds.
 */
#include "acquire/video/VideoDialogs.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "acquire/video/VideoGrabber.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  // The dialogs call Texts::tr and not their inherited tr, so their strings are looked up under
  // VideoDialogs and not under the name of each dialog class.
  Q_DECLARE_TR_FUNCTIONS(VideoDialogs)
};

}  // namespace

namespace {

// The standard controls of Video4Linux2 under their Russian names; a control
// private to a driver keeps the name the driver gives it.
QString ShownControlName(const V4l2ControlInfo &c) {
  // QT_TRANSLATE_NOOP only marks a text for extraction; the lookup happens in Texts::tr on each
  // call, so the static table holds no translated text. The context written here must equal the
  // one declared in Texts, or a translation is not found and the Russian source text is shown.
  static const std::pair<uint32_t, const char *> kNames[] = {
      {V4L2_CID_BRIGHTNESS, QT_TRANSLATE_NOOP("VideoDialogs", "Яркость")},
      {V4L2_CID_CONTRAST, QT_TRANSLATE_NOOP("VideoDialogs", "Контраст")},
      {V4L2_CID_SATURATION, QT_TRANSLATE_NOOP("VideoDialogs", "Насыщенность")},
      {V4L2_CID_HUE, QT_TRANSLATE_NOOP("VideoDialogs", "Тон")},
      {V4L2_CID_AUTO_WHITE_BALANCE, QT_TRANSLATE_NOOP("VideoDialogs", "Автобаланс белого")},
      {V4L2_CID_DO_WHITE_BALANCE, QT_TRANSLATE_NOOP("VideoDialogs", "Установить баланс белого")},
      {V4L2_CID_RED_BALANCE, QT_TRANSLATE_NOOP("VideoDialogs", "Баланс красного")},
      {V4L2_CID_BLUE_BALANCE, QT_TRANSLATE_NOOP("VideoDialogs", "Баланс синего")},
      {V4L2_CID_GAMMA, QT_TRANSLATE_NOOP("VideoDialogs", "Гамма")},
      {V4L2_CID_EXPOSURE, QT_TRANSLATE_NOOP("VideoDialogs", "Экспозиция")},
      {V4L2_CID_AUTOGAIN, QT_TRANSLATE_NOOP("VideoDialogs", "Автоусиление")},
      {V4L2_CID_GAIN, QT_TRANSLATE_NOOP("VideoDialogs", "Усиление")},
      {V4L2_CID_HFLIP, QT_TRANSLATE_NOOP("VideoDialogs", "Отражение по горизонтали")},
      {V4L2_CID_VFLIP, QT_TRANSLATE_NOOP("VideoDialogs", "Отражение по вертикали")},
      {V4L2_CID_POWER_LINE_FREQUENCY, QT_TRANSLATE_NOOP("VideoDialogs", "Частота сети питания")},
      {V4L2_CID_HUE_AUTO, QT_TRANSLATE_NOOP("VideoDialogs", "Автоподстройка тона")},
      {V4L2_CID_WHITE_BALANCE_TEMPERATURE, QT_TRANSLATE_NOOP("VideoDialogs", "Цветовая температура баланса белого")},
      {V4L2_CID_SHARPNESS, QT_TRANSLATE_NOOP("VideoDialogs", "Четкость")},
      {V4L2_CID_BACKLIGHT_COMPENSATION, QT_TRANSLATE_NOOP("VideoDialogs", "Компенсация засветки")},
      {V4L2_CID_CHROMA_AGC, QT_TRANSLATE_NOOP("VideoDialogs", "Автоусиление цветности")},
      {V4L2_CID_COLOR_KILLER, QT_TRANSLATE_NOOP("VideoDialogs", "Подавление цвета")},
      {V4L2_CID_COLORFX, QT_TRANSLATE_NOOP("VideoDialogs", "Цветовой эффект")},
      {V4L2_CID_AUTOBRIGHTNESS, QT_TRANSLATE_NOOP("VideoDialogs", "Автояркость")},
      {V4L2_CID_ROTATE, QT_TRANSLATE_NOOP("VideoDialogs", "Поворот")},
      {V4L2_CID_BG_COLOR, QT_TRANSLATE_NOOP("VideoDialogs", "Цвет фона")},
      {V4L2_CID_CHROMA_GAIN, QT_TRANSLATE_NOOP("VideoDialogs", "Усиление цветности")},
      {V4L2_CID_EXPOSURE_AUTO, QT_TRANSLATE_NOOP("VideoDialogs", "Автоэкспозиция")},
      {V4L2_CID_EXPOSURE_ABSOLUTE, QT_TRANSLATE_NOOP("VideoDialogs", "Время экспозиции")},
      {V4L2_CID_EXPOSURE_AUTO_PRIORITY, QT_TRANSLATE_NOOP("VideoDialogs", "Приоритет автоэкспозиции")},
      {V4L2_CID_PAN_RELATIVE, QT_TRANSLATE_NOOP("VideoDialogs", "Панорама (шаг)")},
      {V4L2_CID_TILT_RELATIVE, QT_TRANSLATE_NOOP("VideoDialogs", "Наклон (шаг)")},
      {V4L2_CID_PAN_RESET, QT_TRANSLATE_NOOP("VideoDialogs", "Сброс панорамы")},
      {V4L2_CID_TILT_RESET, QT_TRANSLATE_NOOP("VideoDialogs", "Сброс наклона")},
      {V4L2_CID_PAN_ABSOLUTE, QT_TRANSLATE_NOOP("VideoDialogs", "Панорама")},
      {V4L2_CID_TILT_ABSOLUTE, QT_TRANSLATE_NOOP("VideoDialogs", "Наклон")},
      {V4L2_CID_FOCUS_ABSOLUTE, QT_TRANSLATE_NOOP("VideoDialogs", "Фокус")},
      {V4L2_CID_FOCUS_RELATIVE, QT_TRANSLATE_NOOP("VideoDialogs", "Фокус (шаг)")},
      {V4L2_CID_FOCUS_AUTO, QT_TRANSLATE_NOOP("VideoDialogs", "Автофокус")},
      {V4L2_CID_ZOOM_ABSOLUTE, QT_TRANSLATE_NOOP("VideoDialogs", "Увеличение")},
      {V4L2_CID_ZOOM_RELATIVE, QT_TRANSLATE_NOOP("VideoDialogs", "Увеличение (шаг)")},
      {V4L2_CID_ZOOM_CONTINUOUS, QT_TRANSLATE_NOOP("VideoDialogs", "Плавное увеличение")},
      {V4L2_CID_PRIVACY, QT_TRANSLATE_NOOP("VideoDialogs", "Шторка")},
      {V4L2_CID_IRIS_ABSOLUTE, QT_TRANSLATE_NOOP("VideoDialogs", "Диафрагма")},
      {V4L2_CID_IRIS_RELATIVE, QT_TRANSLATE_NOOP("VideoDialogs", "Диафрагма (шаг)")},
  };
  for (const auto &[id, name] : kNames)
    if (id == c.id) return Texts::tr(name);
  return c.name;
}

// The first character of a fourcc sits in its lowest byte, so the bytes are taken from bit 0
// upwards: 0x56595559 yields 59 55 59 56, which reads YUYV. Shorter codes are padded with spaces,
// and these are trimmed.
QString FourccText(uint32_t f) {
  QString s;
  for (int i = 0; i < 4; ++i)
    s += QChar(char((f >> (8 * i)) & 0xff));
  return s.trimmed();
}

// Control values are 64 bits wide while Qt's sliders and spin boxes take int. A value outside int
// is pinned to the nearer end and does not wrap: 5000000000 becomes 2147483647.
int ClampInt(int64_t v) {
  return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

// The dialog is a local object and exec() runs its own event loop, so the grabber must stay alive
// until the call returns. Close and Cancel give QDialog::Rejected, which is 0; a value outside the
// enum gives 0 as well.
int ShowVideoDialog(VideoGrabber &grabber, VideoDialog which, QWidget *parent) {
  switch (which) {
    case VideoDialog::dlg_VideoDevice: {
      TVideoDeviceDialog d(grabber, parent);
      return d.exec();
    }
    case VideoDialog::dlg_StreamConfig: {
      TStreamConfigDialog d(grabber, parent);
      return d.exec();
    }
    case VideoDialog::dlg_VideoCrossbar: {
      TCrossbarDialog d(grabber, parent);
      return d.exec();
    }
  }
  return 0;
}

// ------------------------------------------------------------------ controls

TVideoDeviceDialog::TVideoDeviceDialog(VideoGrabber &grabber, QWidget *parent) : QDialog(parent), grabber_(grabber) {
  setObjectName(QStringLiteral("VideoDeviceDialog"));
  setWindowTitle(Texts::tr("Настройка устройства"));
  auto *layout = new QVBoxLayout(this);
  Tabs = new QTabWidget(this);
  Tabs->setObjectName(QStringLiteral("Tabs"));
  layout->addWidget(Tabs);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // The Close button has the reject role, so rejected() is the signal it raises; accepted() would
  // not fire here.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  Build();
  resize(560, 480);
}

// Queries the controls once and makes one pass over them for each class, because every class gets
// its own tab. rows_ is a single flat list across all tabs. The widgets are wired up first and get
// their values only in the last loop, through Show, which keeps their signals from reaching the
// device.
void TVideoDeviceDialog::Build() {
  std::vector<V4l2ControlClass> classes;
  const std::vector<V4l2ControlInfo> controls = QueryControls(grabber_, &classes);
  if (controls.empty()) {
    // An empty list has two causes, told apart by the descriptor: no device is open, or an open
    // one lists nothing. rows_ stays empty in both, so Reload has nothing to update.
    auto *none = new QLabel(grabber_.Fd() < 0 ? Texts::tr("Нет открытого видеоустройства")
                                               : Texts::tr("Устройство не сообщает настроек"));
    none->setAlignment(Qt::AlignCenter);
    Tabs->addTab(none, Texts::tr("Настройки"));
    return;
  }
  // Tabs follow the order in which classes first appear among the controls: classes A, B, A give
  // the tabs A, B. A class without controls gets no tab.
  std::vector<uint32_t> order;
  for (const V4l2ControlInfo &c : controls)
    if (std::find(order.begin(), order.end(), c.controlClass) == order.end())
      order.push_back(c.controlClass);
  rows_.reserve(controls.size());
  for (uint32_t cls : order) {
    // This general title remains when the driver gives no name for the class.
    QString title = Texts::tr("Настройки");
    for (const V4l2ControlClass &k : classes)
      if (k.id == cls)
        title = k.name;
    auto *scroll = new QScrollArea;
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    grid->setColumnStretch(1, 1);
    int line = 0;
    for (const V4l2ControlInfo &c : controls) {
      if (c.controlClass != cls)
        continue;
      // The handlers below capture this index and not a reference to the row, so they do not
      // depend on where the vector keeps its elements.
      const size_t index = rows_.size();
      rows_.push_back({c, nullptr, {}});
      Row &r = rows_.back();
      auto *label = new QLabel(ShownControlName(c), page);
      label->setToolTip(c.name);  // as the driver calls it, for its documentation
      r.label = label;
      grid->addWidget(label, line, 0);
      // The id is written as eight hex digits with leading zeros, so brightness, 0x980900, becomes
      // ctrl_00980900.
      const QString name = QStringLiteral("ctrl_%1").arg(c.id, 8, 16, QLatin1Char('0'));
      switch (c.type) {
        case V4L2_CTRL_TYPE_INTEGER:
        case V4L2_CTRL_TYPE_INTEGER64: {
          auto *slider = new QSlider(Qt::Horizontal, page);
          auto *spin = new QSpinBox(page);
          slider->setObjectName(name + QStringLiteral("_slider"));
          spin->setObjectName(name);
          // An unusable range is not handed to the widgets; they keep Qt's defaults and Show
          // disables them. setRange can move the current value and raise valueChanged, so it has
          // to run before the connects below, or opening the dialog would write to the device.
          if (c.usable()) {
            slider->setRange(ClampInt(c.minimum), ClampInt(c.maximum));
            spin->setRange(ClampInt(c.minimum), ClampInt(c.maximum));
            slider->setSingleStep(ClampInt(c.step));
            spin->setSingleStep(ClampInt(c.step));
            // A page step is a tenth of the range but at least one step: 0 to 255 gives 25, while
            // 0 to 5 with step 1 gives 0 and is raised to 1.
            slider->setPageStep(std::max(ClampInt(c.step), ClampInt((c.maximum - c.minimum) / 10)));
          }
          // The device's value is set when the user lets the slider go or
          // the spin box changes, not at every pixel of a drag.
          connect(slider, &QSlider::sliderReleased, this, [this, index, slider] { Change(index, slider->value()); });
          // Keyboard and wheel moves leave the slider not held down, so they are sent at once.
          // During a drag only the spin box follows.
          connect(slider, &QSlider::valueChanged, this, [this, index, slider, spin](int v) {
            if (!slider->isSliderDown())
              Change(index, v);
            else {
              // Without the blocker the spin box would raise its own valueChanged and send every
              // position of the drag after all.
              const QSignalBlocker b(spin);
              spin->setValue(v);
            }
          });
          connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, [this, index](int v) { Change(index, v); });
          grid->addWidget(slider, line, 1);
          grid->addWidget(spin, line, 2);
          r.editors = {slider, spin};
          break;
        }
        case V4L2_CTRL_TYPE_BOOLEAN: {
          auto *box = new QCheckBox(page);
          box->setObjectName(name);
          // toggled also fires when code sets the box, so code that shows a value has to block
          // signals first, as Show does.
          connect(box, &QCheckBox::toggled, this, [this, index](bool on) { Change(index, on ? 1 : 0); });
          grid->addWidget(box, line, 1);
          r.editors = {box};
          break;
        }
        case V4L2_CTRL_TYPE_MENU:
        case V4L2_CTRL_TYPE_INTEGER_MENU: {
          auto *box = new QComboBox(page);
          box->setObjectName(name);
          // Each entry carries its menu value as data, since a driver's menu may have gaps:
          // entries 1 and 3 sit at positions 0 and 1, and the position alone would select the
          // wrong one.
          for (const auto &m : c.menu)
            box->addItem(m.second, QVariant::fromValue<qlonglong>(m.first));
          connect(box, qOverload<int>(&QComboBox::activated), this,
                  [this, index, box](int i) { Change(index, box->itemData(i).toLongLong()); });
          grid->addWidget(box, line, 1, 1, 2);
          r.editors = {box};
          break;
        }
        case V4L2_CTRL_TYPE_BUTTON: {
          auto *b = new QPushButton(ShownControlName(c), page);
          b->setObjectName(name);
          // A button control holds no value; the write itself triggers the action, and the driver
          // ignores the number.
          connect(b, &QPushButton::clicked, this, [this, index] { Change(index, 1); });
          grid->addWidget(b, line, 1);
          r.editors = {b};
          break;
        }
        default: {
          // Other types still get a row, so the user sees that the control exists. The label goes
          // into editors to be greyed like the rest; none of the casts in Show match it, so no
          // value is put in.
          auto *text = new QLabel(Texts::tr("(не изменяется здесь)"), page);
          grid->addWidget(text, line, 1);
          r.editors = {text};
        }
      }
      ++line;
    }
    // The empty row under the last control takes the spare height and keeps a short list at the
    // top.
    grid->setRowStretch(line, 1);
    // The page must already have its layout when it is handed over, as QScrollArea requires; the
    // scroll area owns it from here on.
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    Tabs->addTab(scroll, title);
  }
  for (Row &r : rows_)
    Show(r);
}

// Puts the stored info of one row into its widgets without asking the device. Build and Reload
// both use it, so a row looks the same after opening as after a change.
void TVideoDeviceDialog::Show(Row &r) {
  const V4l2ControlInfo &c = r.info;
  const bool enabled = c.usable() && !c.inactive() && !c.readOnly();
  QString hint;
  if (!c.usable())
    hint = Texts::tr("Устройство сообщает недопустимый диапазон значений");
  else if (c.inactive())
    hint = Texts::tr("Сейчас не действует");
  r.label->setEnabled(enabled);
  r.label->setToolTip(hint);
  for (QWidget *w : r.editors) {
    // The setters below raise valueChanged and toggled like a user's edit would. Unblocked, they
    // would call Change, which reloads and comes back here.
    const QSignalBlocker block(w);
    w->setEnabled(enabled);
    w->setToolTip(hint);
    // Whether the row is enabled is shown even if its value could not be read; the widget then
    // keeps the value it had.
    if (!c.valueKnown || !c.usable())
      continue;
    // A numeric row has two editors and both are set here, which keeps slider and spin box equal
    // while their signals are blocked. A menu value that is not among the entries makes findData
    // return -1 and leaves the box without a selection.
    if (auto *s = qobject_cast<QSlider *>(w))
      s->setValue(ClampInt(c.value));
    else if (auto *s = qobject_cast<QSpinBox *>(w))
      s->setValue(ClampInt(c.value));
    else if (auto *b = qobject_cast<QCheckBox *>(w))
      b->setChecked(c.value != 0);
    else if (auto *m = qobject_cast<QComboBox *>(w))
      m->setCurrentIndex(m->findData(QVariant::fromValue<qlonglong>(c.value)));
  }
}

void TVideoDeviceDialog::Change(size_t row, int64_t value) {
  if (row >= rows_.size())
    return;
  if (!SetControlValue(grabber_, rows_[row].info, value)) {
    const int err = errno;
    rows_[row].label->setToolTip(VideoGrabber::ErrorText(err));
  }
  // Runs after a refusal too, so the widget goes back from the value the user tried to the one the
  // device holds.
  Reload();
}

void TVideoDeviceDialog::Reload() {
  // Every row: one change may make others (in)active or move their values.
  const std::vector<V4l2ControlInfo> now = QueryControls(grabber_);
  for (Row &r : rows_)
    for (const V4l2ControlInfo &c : now)
      if (c.id == r.info.id) {
        // Only the parts that can move are copied; range, step and menu stay as Build read them,
        // because the widgets were set up from those. A row whose control is absent from the new
        // list is left as it was.
        r.info.value = c.value;
        r.info.valueKnown = c.valueKnown;
        r.info.flags = c.flags;
        Show(r);
      }
}

// ------------------------------------------------------------------ stream

TStreamConfigDialog::TStreamConfigDialog(VideoGrabber &grabber, QWidget *parent) : QDialog(parent), grabber_(grabber) {
  setObjectName(QStringLiteral("StreamConfigDialog"));
  setWindowTitle(Texts::tr("Настройка видеопотока"));
  auto *form = new QFormLayout(this);
  FormatBox = new QComboBox(this);
  FormatBox->setObjectName(QStringLiteral("FormatBox"));
  SizeBox = new QComboBox(this);
  SizeBox->setObjectName(QStringLiteral("SizeBox"));
  RateBox = new QComboBox(this);
  RateBox->setObjectName(QStringLiteral("RateBox"));
  form->addRow(Texts::tr("Формат пикселей"), FormatBox);
  form->addRow(Texts::tr("Размер кадра"), SizeBox);
  form->addRow(Texts::tr("Частота кадров"), RateBox);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
  for (const auto &f : grabber_.Formats())
    FormatBox->addItem(QStringLiteral("%1 (%2)").arg(f.description, FourccText(f.fourcc)), f.fourcc);
  // If the device's format is not among the offered ones, findData gives -1 and nothing is
  // selected. The format then reads as 0, and accept sends nothing unless the user picks one.
  FormatBox->setCurrentIndex(FormatBox->findData(grabber_.PixelFormat()));
  // Called by hand because the handlers below listen to activated, which setCurrentIndex does not
  // raise.
  FillSizes();
  connect(FormatBox, qOverload<int>(&QComboBox::activated), this, [this] { FillSizes(); });
  connect(SizeBox, qOverload<int>(&QComboBox::activated), this, [this] { FillRates(); });
}

// Rebuilds the sizes for the chosen format. The size the device has now is selected if this format
// offers it, else the first; a size picked earlier in the dialog but not yet applied is not kept.
// The rates depend on both format and size, so they are refilled last.
void TStreamConfigDialog::FillSizes() {
  SizeBox->clear();
  const uint32_t f = FormatBox->currentData().toUInt();
  for (const QSize &s : grabber_.FrameSizes(f))
    SizeBox->addItem(QStringLiteral("%1 x %2").arg(s.width()).arg(s.height()), s);
  const int cur = SizeBox->findData(grabber_.FrameSize());
  SizeBox->setCurrentIndex(cur >= 0 ? cur : 0);
  FillRates();
}

void TStreamConfigDialog::FillRates() {
  RateBox->clear();
  const uint32_t f = FormatBox->currentData().toUInt();
  const auto now = grabber_.FrameInterval();
  for (const auto &iv : grabber_.FrameIntervals(f, SizeBox->currentData().toSize())) {
    const double fps = double(iv.second) / iv.first;
    // An interval is seconds per frame, so the rate is the fraction turned over: 1/25 shows as 25,
    // 1001/30000 as 29.97. The exact fraction travels as the item's data in a QPoint, so accept
    // sends it and not the rounded text.
    RateBox->addItem(Texts::tr("%1 кадр/с").arg(QLocale().toString(fps, 'f', fps == int(fps) ? 0 : 2)),
                     QVariant::fromValue(QPoint(int(iv.first), int(iv.second))));
    // Cross products compare two fractions without rounding: 1/30 equals 2/60 because 1 * 60 = 30
    // * 2. They are formed in 64 bits, since two 32-bit factors can overflow 32.
    if (uint64_t(iv.first) * now.second == uint64_t(iv.second) * now.first)
      RateBox->setCurrentIndex(RateBox->count() - 1);
  }
}

// With no rate listed the data is invalid and becomes the point 0, 0; SetStreamFormat takes a zero
// interval as a request to leave the rate alone. A refusal is reported through the grabber's
// ErrorOccurred signal, and the dialog closes in either case.
void TStreamConfigDialog::accept() {
  const uint32_t f = FormatBox->currentData().toUInt();
  const QSize s = SizeBox->currentData().toSize();
  const QPoint iv = RateBox->currentData().toPoint();
  if (f && s.isValid())
    grabber_.SetStreamFormat(f, s, {uint32_t(iv.x()), uint32_t(iv.y())});
  QDialog::accept();
}

// ------------------------------------------------------------------ inputs

TCrossbarDialog::TCrossbarDialog(VideoGrabber &grabber, QWidget *parent) : QDialog(parent), grabber_(grabber) {
  setObjectName(QStringLiteral("CrossbarDialog"));
  setWindowTitle(Texts::tr("Настройка видеорежима"));
  auto *form = new QFormLayout(this);
  InputBox = new QComboBox(this);
  InputBox->setObjectName(QStringLiteral("InputBox"));
  InputBox->addItems(grabber_.VideoInputs());
  InputBox->setCurrentIndex(grabber_.VideoInput());
  StatusLabel = new QLabel(this);
  StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
  StandardBox = new QComboBox(this);
  StandardBox->setObjectName(QStringLiteral("StandardBox"));
  StandardBox->addItems(grabber_.AnalogVideoStandards());
  StandardBox->setCurrentIndex(grabber_.AnalogVideoStandard());
  StandardBox->setEnabled(grabber_.GetIsAnalogVideoDecoderAvailable());
  form->addRow(Texts::tr("Вход"), InputBox);
  form->addRow(Texts::tr("Сигнал"), StatusLabel);
  form->addRow(Texts::tr("Стандарт ТВ"), StandardBox);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
  // The device tells the signal of the current input only: an input is
  // taken as soon as it is chosen.
  connect(InputBox, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    grabber_.SetVideoInput(i);
    // Read back and not taken from i, so a refused input puts the box back to the one in use.
    // setCurrentIndex does not raise activated, so this handler is not entered again.
    InputBox->setCurrentIndex(grabber_.VideoInput());
    StandardBox->setCurrentIndex(grabber_.AnalogVideoStandard());
    ShowStatus();
  });
  connect(StandardBox, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    grabber_.SetAnalogVideoStandard(i);
    // The grabber keeps its old index when the device refuses a standard, and the box returns to
    // it.
    StandardBox->setCurrentIndex(grabber_.AnalogVideoStandard());
    ShowStatus();
  });
  ShowStatus();
}

// Shows a snapshot, taken at opening and after each choice; nothing refreshes it in between.
void TCrossbarDialog::ShowStatus() {
  if (grabber_.VideoInput() < 0) {
    StatusLabel->setText(Texts::tr("нет входов"));
    return;
  }
  const uint32_t st = grabber_.InputStatus(grabber_.VideoInput());
  // Several bits can be set together, and each adds its text: no signal along with no colour reads
  // «нет сигнала, нет цвета».
  QStringList parts;
  if (st & V4L2_IN_ST_NO_POWER)
    parts << Texts::tr("нет питания");
  if (st & V4L2_IN_ST_NO_SIGNAL)
    parts << Texts::tr("нет сигнала");
  if (st & V4L2_IN_ST_NO_COLOR)
    parts << Texts::tr("нет цвета");
  // Two lock bits share one text, so they are tested together and it is not listed twice.
  if (st & (V4L2_IN_ST_NO_H_LOCK | V4L2_IN_ST_NO_SYNC))
    parts << Texts::tr("нет синхронизации");
  StatusLabel->setText(parts.isEmpty() ? Texts::tr("сигнал есть") : parts.join(QStringLiteral(", ")));
}
