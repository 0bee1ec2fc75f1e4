#include "base/AccessibleNames.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QToolButton>

namespace base {

namespace {

constexpr const char *kNamedHere = "immAccessibleNameFromHint";

// A tool button or check box without a name of its window's takes its hint,
// or without one its text.
void NameByHint(QObject *o) {
  auto *b = qobject_cast<QAbstractButton *>(o);
  if (!b || !(qobject_cast<QToolButton *>(b) || qobject_cast<QCheckBox *>(b))) return;
  if (!b->accessibleName().isEmpty() && !b->property(kNamedHere).toBool()) return;
  QString name = b->toolTip();
  if (name.isEmpty()) name = b->text().remove(QLatin1Char('&'));
  if (name.isEmpty()) return;
  b->setAccessibleName(name);
  b->setProperty(kNamedHere, true);
}

// Polish comes before a widget's first showing, after its constructor has
// given it its hint: buttons made later (a dialog's rows) are named too, and
// a hint changed later renames its button.
class ButtonNamer : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Polish || event->type() == QEvent::ToolTipChange) NameByHint(watched);
    return false;
  }
};

}  // namespace

void NameButtonsByTheirHints() {
  if (!qApp || qApp->findChild<ButtonNamer *>(QStringLiteral("ButtonNamer"), Qt::FindDirectChildrenOnly)) return;
  // The buttons there are already: some were polished while their windows
  // were laid out.
  for (QWidget *w : QApplication::allWidgets()) NameByHint(w);
  auto *namer = new ButtonNamer(qApp);
  namer->setObjectName(QStringLiteral("ButtonNamer"));
  qApp->installEventFilter(namer);
}

}  // namespace base
