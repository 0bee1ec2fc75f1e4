#include "base/WindowSystem.h"

#include <QApplication>
#include <QApplicationStateChangeEvent>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace base {
namespace {

const char kFixedSize[] = "immFixedWindowSize";

class FixedWindowGuard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject *obj, QEvent *e) override {
    if (e->type() == QEvent::Show) {
      // The window's show, before its surface is mapped: the last moment at
      // which the bounds the compositor sees can change without a configure.
      if (auto *window = qobject_cast<QWindow *>(obj)) LiftBound(window);
    }
    return false;
  }

 private:
  static QWidget *WidgetOf(QWindow *window) {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->windowHandle() == window) return w;
    return nullptr;
  }

  // A window of fixed size keeps its size as its minimum and loses its
  // maximum, so that a maximized or full-screen configure can be met.
  static void LiftBound(QWindow *window) {
    QWidget *widget = WidgetOf(window);
    if (!widget) return;
    const QSize fixed = widget->minimumSize();
    if (fixed.isEmpty() || fixed != widget->maximumSize()) return;
    widget->setProperty(kFixedSize, fixed);
    window->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  }
};

class WindowCompanion : public QObject {
 public:
  WindowCompanion(QWidget *primary, QWidget *companion, std::function<void(bool)> changed)
      : QObject(primary), primary_(primary), companion_(companion), changed_(std::move(changed)) {
    primary->installEventFilter(this);
    // The program's activation, not a focus change inside it: a window
    // manager may hand the focus to the owner at the minimize itself.
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject *obj, QEvent *e) override {
    if (obj == qApp) {
      if (e->type() == QEvent::ApplicationStateChange && minimized_ && primary_->isVisible() &&
          static_cast<QApplicationStateChangeEvent *>(e)->applicationState() == Qt::ApplicationActive)
        Restore();
    } else if (obj == primary_) {
      if (e->type() == QEvent::WindowStateChange)
        Follow(primary_->isVisible() && (primary_->windowState() & Qt::WindowMinimized));
      else if (e->type() == QEvent::Hide && !e->spontaneous() && minimized_) {
        // Closed while minimized: nothing comes back with its next showing.
        minimized_ = companionShown_ = false;
      }
    }
    return false;
  }

 private:
  void Follow(bool minimized) {
    if (minimized == minimized_) return;
    minimized_ = minimized;
    if (minimized) {
      companionShown_ = companion_ && companion_->isVisible();
      if (companionShown_) companion_->hide();
    } else if (companionShown_ && companion_ && primary_->isVisible()) {
      companion_->show();
      companionShown_ = false;
    }
    if (changed_) changed_(minimized);
  }

  void Restore() {
    primary_->setWindowState(primary_->windowState() & ~Qt::WindowMinimized);
    primary_->raise();
    primary_->activateWindow();
  }

  QWidget *primary_;
  QPointer<QWidget> companion_;
  std::function<void(bool)> changed_;
  bool minimized_ = false;
  bool companionShown_ = false;
};

}  // namespace

bool OnWayland() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void InstallFixedWindowGuard(QApplication &app) {
  static const QString name = QStringLiteral("immFixedWindowGuard");
  if (!OnWayland() || app.findChild<QObject *>(name, Qt::FindDirectChildrenOnly)) return;
  auto *guard = new FixedWindowGuard(&app);
  guard->setObjectName(name);
  app.installEventFilter(guard);
}

bool IsGuardedFixedWindow(const QWidget *window) {
  return window && window->property(kFixedSize).isValid();
}

}  // namespace base

namespace base {

void KeepWithWindow(QWidget *primary, QWidget *companion, std::function<void(bool minimized)> minimizedChanged) {
  new WindowCompanion(primary, companion, std::move(minimizedChanged));
}

}  // namespace base
