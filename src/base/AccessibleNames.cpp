#include "base/AccessibleNames.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QToolButton>

namespace base {

namespace {

// Polish comes before a widget's first showing, after its constructor has
// given it its hint: buttons made later (a dialog's rows) are named too.
class ButtonNamer : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Polish) {
      auto *b = qobject_cast<QAbstractButton *>(watched);
      if (b && (qobject_cast<QToolButton *>(b) || qobject_cast<QCheckBox *>(b)) && b->accessibleName().isEmpty()) {
        QString name = b->toolTip();
        if (name.isEmpty()) name = b->text().remove(QLatin1Char('&'));
        if (!name.isEmpty()) b->setAccessibleName(name);
      }
    }
    return false;
  }
};

}  // namespace

void NameButtonsByTheirHints() {
  if (!qApp || qApp->findChild<ButtonNamer *>(QStringLiteral("ButtonNamer"), Qt::FindDirectChildrenOnly)) return;
  auto *namer = new ButtonNamer(qApp);
  namer->setObjectName(QStringLiteral("ButtonNamer"));
  qApp->installEventFilter(namer);
}

}  // namespace base
