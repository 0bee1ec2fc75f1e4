/*
 * Turns a camera's feature tree into a tree widget with one editor per feature and carries edits
 * back to the camera. The constructor walks the categories once; MakeEditor picks and connects a
 * widget by kind, and Show fills it from a reading. An edit goes through Commit or Run to the
 * camera, and Finished then has Reload read the features again, so a refused value gives way to
 * the one the camera holds. The filling_ flag keeps values set by that refill from being taken for
 * edits, and lost_ ends the exchange with the camera.
 */
#include "acquire/genicam/GenicamFeatureDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

#include "acquire/genicam/GenicamCamera.h"

namespace {

using genicam::Feature;
using genicam::FeatureKind;

// Categories nest a few levels; a tree that names itself is cut here.
constexpr int kMaxDepth = 16;

// QSpinBox works in int. A feature with a maximum of 4294967295 is past INT_MAX (2147483647), so
// MakeEditor gives it a text field instead. The step needs no lower check, since Read makes it at
// least 1.
bool FitsInt(const Feature &f) { return f.intMin >= INT_MIN && f.intMax <= INT_MAX && f.intStep <= INT_MAX; }

// The space parts number and unit, as in "10 us"; without a unit there is no suffix, not a lone
// space.
QString Suffix(const QString &unit) { return unit.isEmpty() ? QString() : QLatin1Char(' ') + unit; }

}  // namespace

GenicamFeatureDialog::GenicamFeatureDialog(GenicamCamera &camera, const QString &cameraName, QWidget *parent)
    : QDialog(parent), camera_(camera), features_(camera) {
  setObjectName(QStringLiteral("GenicamFeatureDialog"));
  setWindowTitle(cameraName.isEmpty() ? tr("Свойства камеры") : tr("Свойства камеры — %1").arg(cameraName));
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("FeatureTree"));
  tree_->setColumnCount(2);
  tree_->setHeaderLabels({tr("Свойство"), tr("Значение")});
  tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  tree_->header()->setStretchLastSection(true);
  tree_->setSelectionMode(QAbstractItemView::NoSelection);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("FeatureStatus"));
  status_->setWordWrap(true);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(tree_, 1);
  layout->addWidget(status_);
  layout->addWidget(buttons);

  // Lost writes to status_, so the label has to exist before this connection is made.
  connect(&camera_, &GenicamCamera::CameraLost, this, &GenicamFeatureDialog::Lost);
  filling_ = true;
  if (features_.IsValid()) AddCategory(genicam::FeatureTree::RootName(), nullptr, 0);
  filling_ = false;
  if (!features_.IsValid()) status_->setText(tr("Камера не открыта"));
  tree_->expandAll();
  resize(560, 620);
}

// Goes depth first: reads the category for its children's names, then each child for its row. A
// null parent puts the rows at the top level. Calls run from depth 0 to kMaxDepth, so a category
// found at depth 16 still gets its row but is not opened.
void GenicamFeatureDialog::AddCategory(const QString &name, QTreeWidgetItem *parent, int depth) {
  const Feature category = features_.Read(name);
  for (const QString &child : category.children) {
    if (items_.contains(child)) continue;  // a feature listed twice is shown once
    const Feature f = features_.Read(child);
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setText(0, f.displayName);
    item->setToolTip(0, f.description.isEmpty() ? f.name : f.name + QLatin1Char('\n') + f.description);
    // Entered before the descent below, so a category that lists itself or one of the rows above
    // it finds the name taken and the recursion ends.
    items_.insert(child, item);
    if (f.kind == FeatureKind::Category) {
      QFont bold = item->font(0);
      bold.setBold(true);
      item->setFont(0, bold);
      if (depth < kMaxDepth) AddCategory(child, item, depth + 1);
      continue;
    }
    QWidget *editor = MakeEditor(f);
    editor->setObjectName(f.name);
    editor->setToolTip(item->toolTip(0));
    editors_.insert(f.name, editor);
    Show(f, editor);
    // MakeEditor gives the editor no parent; the tree takes ownership of it here.
    tree_->setItemWidget(item, 1, editor);
  }
}

// Creates and connects the editor but sets no range or value; Show does that, and its casts rely
// on the widget types chosen here. The lambdas capture a copy of the name because they outlive f.
QWidget *GenicamFeatureDialog::MakeEditor(const Feature &f) {
  const QString name = f.name;
  switch (f.kind) {
    case FeatureKind::Integer:
      if (FitsInt(f)) {
        auto *spin = new QSpinBox;
        // Without this, typing 1500 would write 1, 15 and 150 to the camera on the way. Now the
        // value is sent on Enter, on loss of focus or on a step.
        spin->setKeyboardTracking(false);
        connect(spin, &QSpinBox::valueChanged, this, [this, name](int v) { Commit(name, qint64(v)); });
        return spin;
      } else {
        auto *edit = new QLineEdit;
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{1,19}")), edit));
        connect(edit, &QLineEdit::editingFinished, this,
                [this, name, edit] { Commit(name, edit->text().toLongLong()); });
        return edit;
      }
    case FeatureKind::Float: {
      auto *spin = new QDoubleSpinBox;
      spin->setKeyboardTracking(false);
      connect(spin, &QDoubleSpinBox::valueChanged, this, [this, name](double v) { Commit(name, v); });
      return spin;
    }
    case FeatureKind::Enumeration: {
      auto *box = new QComboBox;
      // The activated signal comes from a user's choice only, not from setCurrentIndex. The item's
      // data is the entry's name, which Write expects; the text on screen may differ from it.
      connect(box, &QComboBox::activated, this, [this, name, box](int i) { Commit(name, box->itemData(i)); });
      return box;
    }
    case FeatureKind::Boolean: {
      auto *check = new QCheckBox;
      // Unlike activated, toggled also fires when the program sets the box, so Show has to block
      // it.
      connect(check, &QCheckBox::toggled, this, [this, name](bool on) { Commit(name, on); });
      return check;
    }
    case FeatureKind::Command: {
      auto *button = new QPushButton(tr("Выполнить"));
      connect(button, &QPushButton::clicked, this, [this, name] { Run(name); });
      return button;
    }
    case FeatureKind::String: {
      auto *edit = new QLineEdit;
      connect(edit, &QLineEdit::editingFinished, this, [this, name, edit] {
        // editingFinished also comes when the focus merely leaves the field; only text the user
        // has changed is written.
        if (edit->isModified()) Commit(name, edit->text());
        edit->setModified(false);
      });
      return edit;
    }
    case FeatureKind::Category:
    case FeatureKind::Other:
      break;
  }
  // A register or another node without a type of its own: its text only.
  auto *label = new QLabel;
  return label;
}

void GenicamFeatureDialog::Show(const Feature &f, QWidget *editor) {
  const QSignalBlocker block(editor);
  const bool editable = f.writable;
  switch (f.kind) {
    case FeatureKind::Integer:
      if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        // The range goes before the value, because setValue clamps: a new spin box spans 0 to 99
        // and would turn 1920 into 99. If the maximum could not be read and stayed 0 under a
        // minimum of 16, the range becomes 16 to 16.
        spin->setRange(int(f.intMin), int(std::max(f.intMin, f.intMax)));
        spin->setSingleStep(int(f.intStep));
        spin->setSuffix(Suffix(f.unit));
        if (f.value.isValid()) spin->setValue(int(f.value.toLongLong()));
      } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        if (f.value.isValid()) edit->setText(QString::number(f.value.toLongLong()));
      }
      break;
    case FeatureKind::Float:
      if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
        // Precision is set first, as the box rounds its limits and value to it: with the default
        // two decimals, 0.006 would become 0.01. A precision not stated (-1) or above 9 falls back
        // to 3.
        const int decimals = f.decimals >= 0 && f.decimals <= 9 ? f.decimals : 3;
        spin->setDecimals(decimals);
        spin->setRange(f.floatMin, std::max(f.floatMin, f.floatMax));
        double step = f.floatStep;
        // Also catches NaN, which fails any comparison. The substitute follows the decimals but is
        // never finer than 0.01: 0 decimals give 1, 1 gives 0.1, 3 give 0.01.
        if (!(step > 0.0) || !std::isfinite(step)) step = std::pow(10.0, -std::min(decimals, 2));
        spin->setSingleStep(step);
        spin->setSuffix(Suffix(f.unit));
        if (f.value.isValid()) spin->setValue(f.value.toDouble());
      }
      break;
    case FeatureKind::Enumeration:
      if (auto *box = qobject_cast<QComboBox *>(editor)) {
        box->clear();
        for (int i = 0; i < f.entries.size(); ++i) box->addItem(f.entryNames.value(i), f.entries[i]);
        // findData gives -1 when the current entry is not among those available now, which leaves
        // the box with nothing selected.
        box->setCurrentIndex(box->findData(f.value.toString()));
      }
      break;
    case FeatureKind::Boolean:
      if (auto *check = qobject_cast<QCheckBox *>(editor)) check->setChecked(f.value.toBool());
      break;
    case FeatureKind::String:
      if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        edit->setText(f.value.toString());
        edit->setReadOnly(!editable);
        edit->setModified(false);
      }
      break;
    case FeatureKind::Command:
    case FeatureKind::Category:
      break;
    case FeatureKind::Other:
      if (auto *label = qobject_cast<QLabel *>(editor)) label->setText(f.value.toString());
      break;
  }
  // For a command this is all that Show does: the button can be pressed while the command is
  // writable.
  editor->setEnabled(editable);
}

QWidget *GenicamFeatureDialog::Editor(const QString &name) const { return editors_.value(name); }

// Refreshes the editors that exist, one camera reading for each. Rows are neither added nor
// removed, so a feature that the camera begins to offer later does not appear.
void GenicamFeatureDialog::Reload() {
  if (lost_) return;
  filling_ = true;
  for (auto it = editors_.cbegin(); it != editors_.cend(); ++it) Show(features_.Read(it.key()), it.value());
  filling_ = false;
}

void GenicamFeatureDialog::Commit(const QString &name, const QVariant &value) {
  if (filling_ || lost_) return;
  QString why;
  const bool ok = features_.Write(name, value, &why);
  Finished(ok, why);
}

// Needs no check of filling_, since Show never makes a button emit clicked.
void GenicamFeatureDialog::Run(const QString &name) {
  if (lost_) return;
  QString why;
  const bool ok = features_.Execute(name, &why);
  Finished(ok, why);
}

// Reload leaves status_ and refusal_ alone, so a refusal stays readable until the next write or
// command ends.
void GenicamFeatureDialog::Finished(bool ok, const QString &why) {
  refusal_ = ok ? QString() : why;
  status_->setText(ok ? QString() : tr("Камера не приняла значение: %1").arg(why));
  // Whether taken or refused, the editors show what the camera holds now.
  Reload();
}

void GenicamFeatureDialog::Lost() {
  // Set before the editors are disabled: one that has the focus may emit editingFinished as it
  // loses it, and Commit must ignore that. The flag is not cleared again, so the dialog stays
  // inert until it is closed.
  lost_ = true;
  for (QWidget *editor : std::as_const(editors_)) editor->setEnabled(false);
  status_->setText(tr("Камера не отвечает: её свойства нельзя ни прочитать, ни изменить."));
}
