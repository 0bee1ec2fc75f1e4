/*
 * Builds a form of controls from the scanner options in a ScanOptionModel and writes the user's
 * changes back through it. A control's signal leads to a write on the model, and Answered then
 * either reloads the options and rebuilds the whole panel or shows again the value the scanner
 * kept. While the code itself fills the controls, loading_ is set so that their signals write
 * nothing back. The frame drawn on the preview is tied to the four corner options, and a preview
 * scan changes several settings for a moment and then puts them back. The final scan is not run
 * here: the dialog just closes as accepted.
 */
#include "acquire/scan/ScanDeviceDialog.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "acquire/scan/ScanDevice.h"
#include "acquire/scan/ScanPreview.h"
#include "acquire/scan/ScanProgress.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(ScanDeviceDialog)
};

}  // namespace

namespace {

// The slider of a range goes in whole steps; without a step of its own, in
// thousandths of the range.
int SliderSteps(const ScanOption &o) {
  // A range of 0 to 216 with step 0.5 gives 432 steps, and without a step 1000. An empty range
  // gives 0, which MakeControl takes as "no slider". The upper bound keeps a tiny step from
  // overflowing the int.
  const double span = o.max - o.min;
  if (span <= 0) return 0;
  const double n = o.step > 0 ? std::round(span / o.step) : 1000.0;
  return int(qBound(1.0, n, 1000000.0));
}

// Spreads the n steps evenly, so position n always lands on the maximum even when the step does
// not divide the range: 0 to 10 with step 3 has 3 steps, and position 1 stands for 3.33.
double SliderValue(const ScanOption &o, int k) {
  const int n = SliderSteps(o);
  return n ? o.min + (o.max - o.min) * k / n : o.min;
}

// The inverse of SliderValue, rounded to the nearest step: in a range of 0 to 300 with step 100,
// the value 140 gives 1.4 and so position 1. An empty range gives 0, which also avoids dividing by
// zero.
int SliderPosition(const ScanOption &o, double v) {
  const int n = SliderSteps(o);
  return n ? int(std::lround((v - o.min) / (o.max - o.min) * n)) : 0;
}

// A list as wide as its panel, however long its entries (the test backend
// has one of a hundred characters).
QComboBox *NarrowCombo(QWidget *parent) {
  auto *c = new QComboBox(parent);
  c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  c->setMinimumContentsLength(10);
  return c;
}

// With a whole step and a whole minimum the values counted from the minimum are whole too, so no
// decimals are shown. A step of 0.005 needs four, since two would hide the change; the remaining
// cases get two.
int Decimals(const ScanOption &o) {
  if (o.kind == ScanOption::Int) return 0;
  auto whole = [](double v) { return v == std::floor(v); };
  if (o.constraint == ScanOption::Range && o.step > 0 && whole(o.step) && whole(o.min)) return 0;
  if (o.step > 0 && o.step < 0.01) return 4;
  return 2;
}

// The 'g' format drops trailing zeros, so a fixed-point 300.0 reads "300", and leaving out the
// group separator keeps 1200 in one piece.
QString NumberText(const ScanOption &o, double v) {
  QLocale l;
  l.setNumberOptions(QLocale::OmitGroupSeparator);
  const QString n = o.kind == ScanOption::Int ? l.toString(qint64(std::llround(v))) : l.toString(v, 'g', 8);
  return o.UnitText().isEmpty() ? n : n + QLatin1Char(' ') + o.UnitText();
}

}  // namespace

TScanDeviceDialog::TScanDeviceDialog(ScanOptionModel &model, const QString &deviceTitle, QWidget *parent)
    : QDialog(parent), model_(model) {
  setObjectName(QStringLiteral("ScanDeviceDialog"));
  setWindowTitle(deviceTitle);
  // PreviewButtonClick scans through this function object, not through TScanProgress directly.
  runScan = [this](ScanDevice &device, const QString &title) {
    TScanProgress progress(device, title, this);
    return progress.Run();
  };

  Preview = new TScanPreview(this);
  PreviewButton = new QPushButton(Texts::tr("Просмотр"), this);
  PreviewButton->setObjectName(QStringLiteral("PreviewButton"));
  PreviewButton->setToolTip(Texts::tr("Отсканировать всё стекло с низким разрешением"));
  auto *left = new QVBoxLayout;
  left->addWidget(Preview, 1);
  left->addWidget(PreviewButton);

  OptionsBox = new QScrollArea(this);
  OptionsBox->setObjectName(QStringLiteral("OptionsBox"));
  OptionsBox->setWidgetResizable(true);
  OptionsBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  OptionsBox->setMinimumWidth(440);
  AdvancedBox = new QCheckBox(Texts::tr("Дополнительно"), this);
  AdvancedBox->setObjectName(QStringLiteral("AdvancedBox"));
  AdvancedBox->setToolTip(Texts::tr("Показать параметры для опытных пользователей"));
  SizeLabel = new QLabel(this);
  SizeLabel->setObjectName(QStringLiteral("SizeLabel"));
  MessageLabel = new QLabel(this);
  MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
  MessageLabel->setWordWrap(true);
  MessageLabel->setStyleSheet(QStringLiteral("color: #a00000"));
  auto *right = new QVBoxLayout;
  right->addWidget(OptionsBox, 1);
  right->addWidget(AdvancedBox);
  right->addWidget(SizeLabel);
  right->addWidget(MessageLabel);

  ScanButton = new QPushButton(Texts::tr("Сканировать"), this);
  ScanButton->setObjectName(QStringLiteral("ScanButton"));
  ScanButton->setDefault(true);
  CancelButton = new QPushButton(Texts::tr("Отмена"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ScanButton);
  buttons->addWidget(CancelButton);

  auto *top = new QHBoxLayout;
  top->addLayout(left, 2);
  top->addLayout(right, 3);
  auto *lay = new QVBoxLayout(this);
  lay->addLayout(top, 1);
  lay->addLayout(buttons);
  resize(940, 640);

  connect(PreviewButton, &QPushButton::clicked, this, &TScanDeviceDialog::PreviewButtonClick);
  connect(ScanButton, &QPushButton::clicked, this, &TScanDeviceDialog::ScanButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // On the toggle, not the click: the accessibility bus toggles without one.
  connect(AdvancedBox, &QCheckBox::toggled, this, &TScanDeviceDialog::AdvancedBoxClick);
  connect(Preview, &TScanPreview::AreaChosen, this, &TScanDeviceDialog::PreviewAreaChosen);
  // Must come last: it reads AdvancedBox and writes to OptionsBox, SizeLabel and Preview.
  Rebuild();
}

// Gives the holder made by MakeControl, not the spin box or list inside it. Null for an unknown
// name and for an option without a row, such as a group.
QWidget *TScanDeviceDialog::OptionControl(const char *name) const {
  const ScanOption *o = model_.Find(name);
  return o ? controls_.value(o->index) : nullptr;
}

// Replaces the whole panel with one built from the model's present options. A group entry only
// leaves its title in pendingTitle; the box is made when the first option after it arrives, so a
// group without options leaves no empty frame. Options that come before the first group go under
// the default title.
void TScanDeviceDialog::Rebuild() {
  const int scroll = OptionsBox->verticalScrollBar()->value();
  // The old controls may be the sender of the change that led here.
  if (QWidget *old = OptionsBox->takeWidget()) {
    // deleteLater leaves the old panel alive until control is back in the event loop, so it is
    // hidden at once.
    old->hide();
    old->deleteLater();
  }
  // Both lists point into the old panel and must be emptied before ShowValue or ShowAdvanced uses
  // them again.
  controls_.clear();
  advancedRows_.clear();
  panel_ = new QWidget;
  panel_->setObjectName(QStringLiteral("OptionsPanel"));
  auto *lay = new QVBoxLayout(panel_);
  QGroupBox *group = nullptr;
  QFormLayout *form = nullptr;
  QString pendingTitle = Texts::tr("Параметры");
  int groupPlain = 0;  // rows of the group shown without «Дополнительно»
  // A group made up of advanced options alone is hidden as a whole, or its empty titled frame
  // would stay on the screen. It runs at each new group entry and once more after the loop for the
  // last group.
  auto closeGroup = [&] {
    if (group && groupPlain == 0) advancedRows_.append(group);
  };
  for (const ScanOption &o : model_.Options()) {
    if (o.kind == ScanOption::Group) {
      closeGroup();
      group = nullptr;
      pendingTitle = o.title;
      continue;
    }
    if (!group) {
      group = new QGroupBox(pendingTitle, panel_);
      group->setObjectName(QStringLiteral("group-") + QString::number(o.index));
      form = new QFormLayout(group);
      form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
      // A long title puts its control on the next line instead of wrapping:
      // wrapped labels in a scrolled form get their heights wrong.
      form->setRowWrapPolicy(QFormLayout::WrapLongRows);
      lay->addWidget(group);
      groupPlain = 0;
    }
    QWidget *control = MakeControl(o, group);
    QLabel *label = nullptr;
    if (o.kind == ScanOption::Button) {
      form->addRow(control);
    } else {
      label = new QLabel(o.title + QLatin1Char(':'), group);
      label->setToolTip(o.description);
      label->setMinimumWidth(1);  // a title longer than the panel is cut, not the panel widened
      form->addRow(label, control);
    }
    control->setToolTip(o.description);
    controls_.insert(o.index, control);
    if (!o.Active()) {
      control->setEnabled(false);
      if (label) label->setEnabled(false);
    }
    if (o.Advanced()) {
      advancedRows_.append(control);
      if (label) advancedRows_.append(label);
    } else {
      ++groupPlain;
    }
    // Finds its widgets through controls_, so it has to follow the insert above.
    ShowValue(o);
  }
  closeGroup();
  lay->addStretch(1);
  OptionsBox->setWidget(panel_);
  ShowAdvanced();
  // Takes the user back to the row being edited; the scroll bar limits the value itself if the new
  // panel is shorter.
  OptionsBox->verticalScrollBar()->setValue(scroll);
  UpdateSize();
  UpdatePreviewArea();
}

// Makes the row of one option: a holder named after the option, with the controls inside it under
// fixed names ("spin", "slider", "auto") by which ShowValue and the «Авто» box find them. The
// handlers capture the index and look the option up again when they run, because a reload may have
// replaced the list by then. Unusable options and arrays end as plain labels and never get an
// «Авто» box.
QWidget *TScanDeviceDialog::MakeControl(const ScanOption &o, QWidget *parent) {
  const int index = o.index;
  const bool settable = o.Settable();
  QWidget *holder = new QWidget(parent);
  holder->setObjectName(QString::fromUtf8(o.name));
  auto *row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);

  if (o.kind == ScanOption::Unusable) {
    auto *l = new QLabel(Texts::tr("недоступен (") + o.problem + QLatin1Char(')'), holder);
    l->setWordWrap(true);
    l->setEnabled(false);
    row->addWidget(l);
    return holder;
  }
  if (o.IsArray()) {
    auto *l = new QLabel(Texts::tr("таблица из %1 значений (только для чтения)").arg(o.count), holder);
    l->setObjectName(QStringLiteral("array"));
    row->addWidget(l);
    return holder;
  }
  switch (o.kind) {
  case ScanOption::Bool: {
    // The title is the row's wrapped label: a long one on the box itself
    // would widen the whole panel.
    auto *c = new QCheckBox(holder);
    c->setAccessibleName(o.title);
    c->setEnabled(settable);
    // toggled also fires when ShowValue calls setChecked, and without the loading_ test the value
    // just read would be written back to the scanner.
    connect(c, &QCheckBox::toggled, this, [this, index](bool on) {
      if (!loading_) Apply(index, on);
    });
    row->addWidget(c);
    break;
  }
  case ScanOption::Button: {
    auto *b = new QPushButton(o.title, holder);
    b->setEnabled(settable);
    connect(b, &QPushButton::clicked, this, [this, index] {
      for (const ScanOption &x : model_.Options())
        if (x.index == index) {
          QString error;
          const int info = model_.Press(x, &error);
          // Answered may reload the options this loop is walking over, so the return must follow
          // directly.
          Answered(index, info, error);
          return;
        }
    });
    row->addWidget(b, 0, Qt::AlignLeft);
    break;
  }
  case ScanOption::String:
    if (o.constraint == ScanOption::StringList) {
      auto *c = NarrowCombo(holder);
      // The user sees the translated title, while the item data keeps the backend's own string,
      // which is what Apply sends.
      for (int i = 0; i < o.strings.size(); ++i) c->addItem(o.stringTitles[i], o.strings[i]);
      c->setEnabled(settable);
      connect(c, &QComboBox::activated, this, [this, index, c](int i) {
        if (!loading_) Apply(index, c->itemData(i));
      });
      row->addWidget(c, 1);
    } else {
      auto *e = new QLineEdit(holder);
      // SANE counts the closing zero in a string's size, so a size of 32 leaves 31; qMax keeps a
      // size of 0 from giving a negative limit.
      e->setMaxLength(qMax(o.size - 1, 0));
      e->setReadOnly(!settable);
      // Sends the text on Enter or when the field loses focus, not at each key.
      connect(e, &QLineEdit::editingFinished, this, [this, index, e] {
        if (!loading_ && !e->isReadOnly()) Apply(index, e->text());
      });
      row->addWidget(e, 1);
    }
    break;
  case ScanOption::Int:
  case ScanOption::Fixed:
    if (o.constraint == ScanOption::WordList) {
      auto *c = NarrowCombo(holder);
      // The number itself goes into the item data, so ShowValue can compare values without parsing
      // the localised text.
      for (double w : o.words) c->addItem(NumberText(o, w), w);
      c->setEnabled(settable);
      connect(c, &QComboBox::activated, this, [this, index, c](int i) {
        if (!loading_) Apply(index, c->itemData(i));
      });
      row->addWidget(c, 1);
    } else {
      QAbstractSpinBox *spin;
      const bool range = o.constraint == ScanOption::Range;
      const QString suffix = o.UnitText().isEmpty() ? QString() : QLatin1Char(' ') + o.UnitText();
      if (o.kind == ScanOption::Int) {
        auto *s = new QSpinBox(holder);
        s->setRange(range ? int(o.min) : INT_MIN, range ? int(o.max) : INT_MAX);
        // qMax turns a missing step (0) into 1, or the arrows would not move the value.
        s->setSingleStep(range ? qMax(1, int(o.step)) : 1);
        s->setSuffix(suffix);
        connect(s, &QSpinBox::valueChanged, this, [this, index](int v) {
          if (!loading_) Apply(index, v);
        });
        spin = s;
      } else {
        auto *s = new QDoubleSpinBox(holder);
        // Set before the range, because the spin box rounds its limits to the decimals in force.
        s->setDecimals(Decimals(o));
        // Without a range the limits are those of SANE's 16.16 fixed-point number.
        s->setRange(range ? o.min : -32768.0, range ? o.max : 32767.9999);
        // A range without a step moves by a hundredth of its span, so 0 to 216 goes by 2.16 for
        // each click.
        s->setSingleStep(range && o.step > 0 ? o.step : range ? (o.max - o.min) / 100 : 1.0);
        s->setSuffix(suffix);
        connect(s, &QDoubleSpinBox::valueChanged, this, [this, index](double v) {
          if (!loading_) Apply(index, v);
        });
        spin = s;
      }
      spin->setObjectName(QStringLiteral("spin"));
      // Otherwise typing 300 would send 3, 30 and 300 to the scanner one after the other.
      spin->setKeyboardTracking(false);
      spin->setReadOnly(!settable);
      spin->setMinimumWidth(110);
      if (range && SliderSteps(o) > 0) {
        auto *slider = new QSlider(Qt::Horizontal, holder);
        slider->setObjectName(QStringLiteral("slider"));
        slider->setRange(0, SliderSteps(o));
        slider->setEnabled(settable);
        // The slider's handlers outlive the reference `o`, so they keep a copy of the option.
        const ScanOption copy = o;
        // Dragging moves the number; the value goes to the scanner when the
        // slider is let go (or at once for keys and clicks on the groove).
        auto toSpin = [this, copy, spin](int k, bool apply) {
          const double v = SliderValue(copy, k);
          const bool was = loading_;
          loading_ = !apply;
          if (auto *s = qobject_cast<QSpinBox *>(spin)) s->setValue(int(std::lround(v)));
          if (auto *s = qobject_cast<QDoubleSpinBox *>(spin)) s->setValue(v);
          loading_ = was;
        };
        connect(slider, &QSlider::valueChanged, this, [this, slider, toSpin](int k) {
          if (!loading_) toSpin(k, !slider->isSliderDown());
        });
        connect(slider, &QSlider::sliderReleased, this, [slider, toSpin] { toSpin(slider->value(), true); });
        row->addWidget(slider, 1);
      }
      row->addWidget(spin);
    }
    break;
  default: break;
  }
  if (o.Automatic() && settable) {
    auto *a = new QCheckBox(Texts::tr("Авто"), holder);
    a->setObjectName(QStringLiteral("auto"));
    a->setToolTip(Texts::tr("Значение выбирает сканер"));
    // automatic_ is keyed by name and lives in the dialog, so the tick outlasts a rebuild that
    // throws this box away.
    const QByteArray name = o.name;
    auto lockValue = [holder](bool on) {
      for (QWidget *w : holder->findChildren<QWidget *>())
        if (w->objectName() != u"auto") w->setEnabled(!on);
    };
    // The box is ticked before its handler is connected, so rebuilding the panel does not send the
    // automatic request to the scanner again.
    if (automatic_.contains(name)) {
      a->setChecked(true);
      lockValue(true);
    }
    connect(a, &QCheckBox::toggled, this, [this, index, name, lockValue](bool on) {
      if (loading_) return;
      lockValue(on);
      // The set is changed before anything is written: the answer may rebuild the panel, and the
      // new row takes its tick from here.
      if (on)
        automatic_.insert(name);
      else
        automatic_.remove(name);
      if (on) {
        ApplyAuto(index);
      } else {
        // Apply may read the options again: the loop ends with it.
        for (const ScanOption &x : model_.Options())
          if (x.index == index) {
            // Switching «Авто» off writes the present value back explicitly, which leaves the
            // option at what it held. If the value cannot be read, nothing is sent.
            if (std::optional<QVariant> v = model_.Value(x)) Apply(index, *v);
            return;
          }
      }
    });
    row->addWidget(a);
  }
  return holder;
}

// Copies the model's value of one option into whichever controls its row has, and sends nothing
// because loading_ is set meanwhile. Answered relies on it to undo on the screen a value the
// scanner refused.
void TScanDeviceDialog::ShowValue(const ScanOption &o) {
  QWidget *holder = controls_.value(o.index);
  if (!holder) return;
  const std::optional<QVariant> v = model_.Value(o);
  if (!v) return;  // nothing to show (inactive, not readable, a button)
  const bool was = loading_;
  loading_ = true;
  if (auto *c = holder->findChild<QCheckBox *>(); c && o.kind == ScanOption::Bool) c->setChecked(v->toBool());
  if (auto *c = holder->findChild<QComboBox *>()) {
    int i = -1;
    if (o.kind == ScanOption::String) {
      i = c->findData(v->toString());
    } else {
      // A number that is not in the list leaves the index at -1, and the box goes blank.
      for (int k = 0; k < c->count(); ++k)
        if (c->itemData(k).toDouble() == v->toDouble()) i = k;
    }
    if (i < 0 && o.kind == ScanOption::String) {
      // A value outside the list is shown as it is.
      c->addItem(TranslateSane(v->toString().toUtf8().constData()), v->toString());
      // The added entry carries the raw string as data, so findData finds it next time and it is
      // not added twice.
      i = c->count() - 1;
    }
    c->setCurrentIndex(i);
  }
  // A spin box contains a line edit too, hence the test of the option's kind.
  if (auto *e = holder->findChild<QLineEdit *>(); e && o.kind == ScanOption::String && !holder->findChild<QComboBox *>())
    e->setText(v->toString());
  if (!o.IsArray()) {
    if (auto *s = holder->findChild<QSpinBox *>(QStringLiteral("spin"))) s->setValue(v->toInt());
    if (auto *s = holder->findChild<QDoubleSpinBox *>(QStringLiteral("spin"))) s->setValue(v->toDouble());
    if (auto *s = holder->findChild<QSlider *>(QStringLiteral("slider"))) s->setValue(SliderPosition(o, v->toDouble()));
  }
  // Put back to its former state, not simply cleared, so that a caller which had already silenced
  // the controls stays silent.
  loading_ = was;
}

// Writes a value and passes the answer on. The option is looked up by index at this moment, and an
// index that no longer exists is ignored. The return matters, since Answered may reload the list
// being walked.
void TScanDeviceDialog::Apply(int index, const QVariant &value) {
  for (const ScanOption &o : model_.Options())
    if (o.index == index) {
      QString error;
      const int info = model_.SetValue(o, value, &error);
      Answered(index, info, error);
      return;
    }
}

// The same path as Apply, with the scanner choosing the value.
void TScanDeviceDialog::ApplyAuto(int index) {
  for (const ScanOption &o : model_.Options())
    if (o.index == index) {
      QString error;
      const int info = model_.SetAuto(o, &error);
      Answered(index, info, error);
      return;
    }
}

// Takes the result of a write: a negative `info` is a refusal explained by `error`, otherwise it
// holds SANE's info flags. A request to reload the options is dealt with first and ends the call,
// since Rebuild already refreshes the values, the size and the preview frame. With both reload
// flags set, UpdateSize thus still runs once.
void TScanDeviceDialog::Answered(int index, int info, const QString &error) {
  MessageLabel->setText(info < 0 ? error : QString());
  if (info >= 0 && (info & SANE_INFO_RELOAD_OPTIONS)) {
    model_.Reload();
    Rebuild();
    return;
  }
  // Every control of the option shows the value as the scanner keeps it (a
  // refused value, one the backend rounded and said so, the slider of a spin box).
  for (const ScanOption &o : model_.Options())
    if (o.index == index) ShowValue(o);
  if (info >= 0 && (info & SANE_INFO_RELOAD_PARAMS)) UpdateSize();
  UpdatePreviewArea();
}

void TScanDeviceDialog::UpdateSize() {
  SANE_Parameters p{};
  if (model_.Device().Parameters(&p) != SANE_STATUS_GOOD || p.pixels_per_line <= 0) {
    SizeLabel->setText(Texts::tr("Размер изображения неизвестен"));
    return;
  }
  // SANE gives a negative line count when the height is not known beforehand.
  if (p.lines < 0) {
    SizeLabel->setText(Texts::tr("Ширина %1 точек, высота станет известна после сканирования").arg(p.pixels_per_line));
    return;
  }
  QLocale l;
  // The bytes the scanner sends: a grey or line-art scan is a third (or less)
  // of a colour one; a three-pass scan sends its three colours one by one.
  const bool onePerColour = p.format == SANE_FRAME_RED || p.format == SANE_FRAME_GREEN || p.format == SANE_FRAME_BLUE;
  // 2550 x 3300 dots in colour have 7650 bytes a line, about 24.1 MB; in three passes a line has
  // 2550 bytes and the factor 3 gives the same sum. Starting from a double keeps a large product
  // from overflowing int.
  const double mb = double(p.bytes_per_line) * p.lines * (onePerColour ? 3 : 1) / (1024.0 * 1024.0);
  SizeLabel->setText(Texts::tr("Размер: %1 x %2 точек, %3 МБ")
                         .arg(p.pixels_per_line).arg(p.lines).arg(l.toString(mb, 'f', 1)));
}

// Takes the scan area from the limits of the corner options, not from their present values: the
// minimum of the top left and the maximum of the bottom right. All four must be single numbers
// with a range, or there is no bed and the preview frame is left alone. The limits are copied as
// numbers, so PreviewButtonClick can go on using them after a reload.
std::optional<TScanDeviceDialog::Bed> TScanDeviceDialog::FindBed() const {
  Bed b{model_.Find("tl-x"), model_.Find("tl-y"), model_.Find("br-x"), model_.Find("br-y"), 0, 0, 0, 0, false};
  for (const ScanOption *o : {b.tlx, b.tly, b.brx, b.bry})
    if (!o || o->constraint != ScanOption::Range || o->IsArray() ||
        (o->kind != ScanOption::Int && o->kind != ScanOption::Fixed))
      return std::nullopt;
  b.x0 = b.tlx->min;
  b.y0 = b.tly->min;
  b.x1 = b.brx->max;
  b.y1 = b.bry->max;
  b.millimetres = b.tlx->unit == SANE_UNIT_MM;
  // Callers divide by the width and the height, so an empty bed is turned away here.
  if (!(b.x1 > b.x0 && b.y1 > b.y0)) return std::nullopt;
  return b;
}

// Turns the corner values into fractions of the bed for the preview. On a bed from 0 to 200, a
// left edge at 50 and a right edge at 150 become 0.25 and 0.75. If one corner cannot be read, the
// frame stays as it was.
void TScanDeviceDialog::UpdatePreviewArea() {
  const std::optional<Bed> bed = FindBed();
  if (!bed) return;
  auto value = [this](const ScanOption *o) -> std::optional<double> {
    if (std::optional<QVariant> v = model_.Value(*o)) return v->toDouble();
    return std::nullopt;
  };
  const auto l = value(bed->tlx), t = value(bed->tly), r = value(bed->brx), b = value(bed->bry);
  if (!l || !t || !r || !b) return;
  const double w = bed->x1 - bed->x0, h = bed->y1 - bed->y0;
  Preview->SetArea(QRectF(QPointF((*l - bed->x0) / w, (*t - bed->y0) / h), QPointF((*r - bed->x0) / w, (*b - bed->y0) / h)));
}

// The way back from UpdatePreviewArea: a left edge of 0.25 on a bed from 0 to 200 sets tl-x to 50.
// The four targets are worked out before the first write, so a reload in between does not shift
// them, and the panel is rebuilt at most once, after the last.
void TScanDeviceDialog::PreviewAreaChosen(const QRectF &area) {
  const std::optional<Bed> bed = FindBed();
  if (!bed) return;
  const double w = bed->x1 - bed->x0, h = bed->y1 - bed->y0;
  const std::pair<const char *, double> values[] = {
      {"tl-x", bed->x0 + area.left() * w}, {"tl-y", bed->y0 + area.top() * h},
      {"br-x", bed->x0 + area.right() * w}, {"br-y", bed->y0 + area.bottom() * h}};
  bool reload = false;
  QString error;
  for (const auto &[name, v] : values) {
    // Looked up anew in each pass, because the write before it may have reloaded the model.
    const ScanOption *o = model_.Find(name);
    if (!o || !o->Settable()) continue;
    const int info = model_.SetValue(*o, o->kind == ScanOption::Int ? QVariant(qint64(std::lround(v))) : QVariant(v), &error);
    // The sign has to be tested as well: a negative answer such as -1 has the flag's bit set too.
    if (info > 0 && (info & SANE_INFO_RELOAD_OPTIONS)) {
      model_.Reload();
      reload = true;
    }
  }
  MessageLabel->setText(error);
  if (reload) {
    Rebuild();
    return;
  }
  // The scanner may have rounded the corners, so the kept values are read back before the frame is
  // drawn again.
  for (const auto &[name, v] : values)
    if (const ScanOption *o = model_.Find(name)) ShowValue(*o);
  UpdateSize();
  UpdatePreviewArea();
}

// Scans the whole bed at a low resolution with the user's settings set aside: save, switch to
// preview values, scan, restore, then reload and rebuild. The values are saved by name because
// each write may reload the options. A setting the device lacks is passed over, so a scanner
// without a "preview" option still gives an image.
void TScanDeviceDialog::PreviewButtonClick() {
  // The current settings are put back after the preview.
  const char *const kept[] = {"tl-x", "tl-y", "br-x", "br-y", "resolution", "preview"};
  QList<std::pair<QByteArray, QVariant>> saved;
  for (const char *name : kept)
    if (const ScanOption *o = model_.Find(name); o && o->Settable() && o->Active())
      if (std::optional<QVariant> v = model_.Value(*o)) saved.append({name, *v});
  // Refusals are ignored here, as the preview can do with whatever the scanner accepts. The reload
  // lets the next lookup see the changed options.
  auto set = [this](const char *name, const QVariant &v) {
    const ScanOption *o = model_.Find(name);
    if (!o || !o->Settable() || !o->Active()) return;
    const int info = model_.SetValue(*o, v);
    if (info > 0 && (info & SANE_INFO_RELOAD_OPTIONS)) model_.Reload();
  };
  const std::optional<Bed> bed = FindBed();
  set("preview", true);
  if (bed) {
    set("tl-x", bed->x0);
    set("tl-y", bed->y0);
    set("br-x", bed->x1);
    set("br-y", bed->y1);
  }
  if (const ScanOption *res = model_.Find("resolution")) {
    // About as many dots across the bed as the preview has pixels.
    double dpi = res->min;
    // A preview 400 pixels wide over a 200 mm bed gives 400 / 7.87, about 50.8 dpi. Without a bed
    // in millimetres the option's minimum stands.
    if (bed && bed->millimetres) dpi = Preview->width() / ((bed->x1 - bed->x0) / 25.4);
    if (res->constraint == ScanOption::Range) {
      dpi = qBound(res->min, dpi, res->max);
      // Rounds up to the next step: 50.8 in a range from 50 with step 25 becomes 75.
      if (res->step > 0) dpi = res->min + std::ceil((dpi - res->min) / res->step) * res->step;
    } else if (res->constraint == ScanOption::WordList) {
      // Looks for the smallest entry that is enough, in whatever order the list comes. With 300,
      // 150, 75 and 100 wanted, it starts at 75, takes 300 because 75 is too low, and ends at 150.
      // If none is enough, the last entry stays.
      double best = res->words.last();
      for (double w : res->words)
        if (w >= dpi && (best < dpi || w < best)) best = w;
      dpi = best;
    }
    set("resolution", res->kind == ScanOption::Int ? QVariant(qint64(std::lround(dpi))) : QVariant(dpi));
  }
  // Keeps a second preview from being started while this one is still running.
  PreviewButton->setEnabled(false);
  const ScanOutcome out = runScan(model_.Device(), Texts::tr("Просмотр"));
  PreviewButton->setEnabled(true);
  for (const auto &[name, v] : saved) set(name.constData(), v);
  // A "preview" switch that was not saved, for instance because its value could not be read, has
  // nothing to restore it, so it is switched off here if it can be set.
  if (model_.Find("preview") && std::none_of(saved.begin(), saved.end(), [](const auto &s) { return s.first == "preview"; }))
    set("preview", false);
  // Done after a failed scan as well, so that the controls show the restored settings.
  model_.Reload();
  Rebuild();
  // An outcome that is neither done nor has a message passes without a word.
  if (out.kind == ScanOutcome::Done)
    Preview->SetImage(out.image);
  else if (!out.message.isEmpty())
    QMessageBox::warning(this, Texts::tr("Просмотр"), out.message);
  UpdatePreviewArea();
}

// Closes the dialog with the accepted result; the chosen settings were already written to the
// device as they were changed.
void TScanDeviceDialog::ScanButtonClick() { accept(); }

void TScanDeviceDialog::AdvancedBoxClick() { ShowAdvanced(); }

// Shows or hides the rows gathered by Rebuild without building them again, so the settings and the
// scanner are not touched.
void TScanDeviceDialog::ShowAdvanced() {
  for (QWidget *w : advancedRows_) w->setVisible(AdvancedBox->isChecked());
}
