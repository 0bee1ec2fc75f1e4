#include "base/WindowSystem.h"

#include "base/WindowTitleBar.h"

#include <QApplication>
#include <QApplicationStateChangeEvent>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace base {
namespace {

const char kFixedSize[] = "immFixedWindowSize";

// The size, frame included, the compositor gave the last maximized window
// of the program: the screen less the compositor's panels, which no screen
// geometry tells on Wayland.
QSize g_workArea;

class WaylandWindowGuard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject *obj, QEvent *e) override {
    switch (e->type()) {
      case QEvent::Show:
        // The widget's show comes first, before its showEvent() (where a
        // message box takes its size) and before the window's.
        if (auto *widget = qobject_cast<QWidget *>(obj); widget && widget->isWindow()) OwnTitleBar(widget);
        // The window's show, before its surface is mapped: the last moment
        // at which the bounds the compositor sees can change without a
        // configure.
        if (auto *window = qobject_cast<QWindow *>(obj)) {
          LiftBound(window);
          Track(window);
          FitMinimum(window, true);
        }
        break;
      case QEvent::LayoutRequest:
        // A window's layout sets its minimum anew behind the window's back.
        if (auto *widget = qobject_cast<QWidget *>(obj); widget && widget->isWindow() && widget->windowHandle())
          QTimer::singleShot(0, widget->windowHandle(), [window = widget->windowHandle()] { FitMinimum(window); });
        break;
      case QEvent::Resize:
        if (auto *window = qobject_cast<QWindow *>(obj);
            window && window->isVisible() && (window->windowStates() & Qt::WindowMaximized) &&
            !(window->windowStates() & Qt::WindowFullScreen))
          g_workArea = window->frameGeometry().size();
        break;
      default:
        break;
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

  // True when Qt draws the frames of the program's windows itself (the
  // compositor offers no frames of its own), as a shown window's frame
  // margins tell.
  static bool QtFramesWindows(const QWidget *except) {
    if (qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION")) return false;
    for (QWidget *w : QApplication::topLevelWidgets()) {
      if (w == except || !w->isVisible() || !w->windowHandle() || (w->windowFlags() & Qt::FramelessWindowHint))
        continue;
      if (w->windowHandle()->frameMargins().top() > 0) return true;
    }
    return false;
  }

  // Qt's own frame offers minimize and maximize whatever a window's flags
  // say; a message box or a fixed dialog gets a title bar of the program's
  // own in its place, with the buttons the flags ask for.
  static void OwnTitleBar(QWidget *widget) {
    if (WindowTitleBar::Of(widget)) return;
    const Qt::WindowFlags flags = widget->windowFlags();
    const Qt::WindowType type = widget->windowType();
    if ((flags & Qt::FramelessWindowHint) || (type != Qt::Dialog && type != Qt::Tool && type != Qt::Window)) return;
    if (widget->minimumSize().isEmpty() || widget->minimumSize() != widget->maximumSize()) {
      // A message box takes its fixed size in its showEvent(), after this.
      if (!widget->inherits("QMessageBox")) return;
    }
    if (!QtFramesWindows(widget)) return;
    WindowTitleBar::Attach(widget, flags);
  }

  static void Track(QWindow *window) {
    static const char kTracked[] = "immMinimumFitted";
    if (window->property(kTracked).isValid()) return;
    window->setProperty(kTracked, true);
    // Queued: the state reaches the window before the size of the same
    // configure does.
    QObject::connect(window, &QWindow::windowStateChanged, window, [window] { FitMinimum(window); },
                     Qt::QueuedConnection);
  }

  // Qt keeps a window at least at its minimum whatever size a configure
  // gives, and a maximized or full-screen surface of another size than the
  // configure's ends the program. So the compositor never sees a minimum
  // that, with the window's frame, exceeds the area a maximize gives, and a
  // window shown maximized or full screen has none until it leaves that
  // state: it lays itself out at the size it is given. A maximized window
  // keeps the minimum it has: a new one is committed at once, and when Qt
  // has left the configure's geometry unsent (a frame callback late under
  // load), that commit is the very protocol error.
  static void FitMinimum(QWindow *window, bool atShow = false) {
    QWidget *widget = WidgetOf(window);
    if (!widget) return;
    const bool filling = window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    if (filling && !atShow) return;
    QSize minimum = widget->minimumSize();
    if (filling) {
      minimum = QSize(0, 0);
    } else if (QScreen *screen = window->screen()) {
      const QSize area = g_workArea.isValid() ? g_workArea : screen->availableGeometry().size();
      const QMargins frame = window->frameMargins();
      // One pixel for the rounding of a fractional scale factor.
      minimum = minimum.boundedTo(area - QSize(frame.left() + frame.right() + 1, frame.top() + frame.bottom() + 1))
                    .expandedTo(QSize(0, 0));
    }
    if (window->minimumSize() != minimum) window->setMinimumSize(minimum);
    if (!filling && window->isVisible()) {
      // Back from a maximize at the size the compositor kept, which a
      // fractional scale factor can round a pixel off the window's own.
      const QSize own = widget->size().expandedTo(minimum).boundedTo(widget->maximumSize());
      if (own != widget->size()) widget->resize(own);
    }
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

void ShowCentredPopup(QWidget *window, QWidget *owner) {
  // A popup is placed when its surface is made, at each showing.
  if (window->isVisible()) window->hide();
  if (window->windowType() != Qt::ToolTip)
    window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | Qt::ToolTip | Qt::FramelessWindowHint);
  // Qt gives the compositor the popup's place against the owner's client
  // area.
  const QRect area = owner->geometry();
  window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
  window->show();
}

void PrepareWindowSystem() {
  if (!qEnvironmentVariableIsSet("QT_WAYLAND_FRAME_CALLBACK_TIMEOUT"))
    qputenv("QT_WAYLAND_FRAME_CALLBACK_TIMEOUT", "0");
}

void InstallWaylandWindowGuard(QApplication &app) {
  static const QString name = QStringLiteral("immWaylandWindowGuard");
  if (!OnWayland() || app.findChild<QObject *>(name, Qt::FindDirectChildrenOnly)) return;
  auto *guard = new WaylandWindowGuard(&app);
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
