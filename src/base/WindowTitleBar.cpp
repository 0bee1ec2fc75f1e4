#include "base/WindowTitleBar.h"

#include <QEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QWindow>

namespace base {
namespace {

const char kBarName[] = "immWindowTitleBar";

// A line round the frameless window, above its contents, taking no clicks:
// without it a dialog on a background of its own colour has no edge.
class Outline : public QWidget {
 public:
  explicit Outline(QWidget *window) : QWidget(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

}  // namespace

WindowTitleBar *WindowTitleBar::Attach(QWidget *window, Qt::WindowFlags flags) {
  return new WindowTitleBar(window, flags);
}

WindowTitleBar *WindowTitleBar::Of(const QWidget *window) {
  return window ? window->findChild<WindowTitleBar *>(QLatin1String(kBarName), Qt::FindDirectChildrenOnly) : nullptr;
}

WindowTitleBar::WindowTitleBar(QWidget *window, Qt::WindowFlags flags) : QWidget(window), window_(window) {
  setObjectName(QLatin1String(kBarName));
  setAttribute(Qt::WA_OpaquePaintEvent);
  const bool fixed = window->minimumSize() == window->maximumSize();
  // Right to left, as a title bar's buttons stand.
  if (flags & Qt::WindowCloseButtonHint) {
    close_ = AddButton(QStyle::SP_TitleBarCloseButton, tr("Закрыть"));
    connect(close_, &QAbstractButton::clicked, window, &QWidget::close);
  }
  if ((flags & Qt::WindowMaximizeButtonHint) && !fixed) {
    maximize_ = AddButton(QStyle::SP_TitleBarMaxButton, tr("Развернуть"));
    connect(maximize_, &QAbstractButton::clicked, window, [window] {
      if (window->isMaximized())
        window->showNormal();
      else
        window->showMaximized();
    });
  }
  if (flags & Qt::WindowMinimizeButtonHint) {
    minimize_ = AddButton(QStyle::SP_TitleBarMinButton, tr("Свернуть"));
    connect(minimize_, &QAbstractButton::clicked, window, &QWidget::showMinimized);
  }

  // The contents make room for the bar: a layout through the window's
  // margins; widgets placed by hand go into a client area below the bar,
  // so that the window's own code goes on placing them where it did.
  if (window->layout()) {
    QMargins m = window->contentsMargins();
    m.setTop(m.top() + kHeight);
    window->setContentsMargins(m);
  } else {
    client_ = new QWidget(window);
    client_->setObjectName(QStringLiteral("immWindowClientArea"));
    for (QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
      if (child == this || child == client_ || child->isWindow()) continue;
      // A new parent hides a widget; one the window's code hid stays hidden.
      const bool hidden = child->testAttribute(Qt::WA_WState_ExplicitShowHide) && child->isHidden();
      child->setParent(client_);
      if (!hidden) child->show();
    }
    client_->show();
  }
  Grow();
  outline_ = new Outline(window);
  // Made while the window shows itself, after its children were shown.
  show();
  outline_->show();
  window->installEventFilter(this);
  // Frameless for Qt's Wayland client too (the window exists already: the
  // widget's own flags are only read when it is made).
  const Qt::WindowFlags frameless = window->windowFlags() | Qt::FramelessWindowHint;
  window->overrideWindowFlags(frameless);
  if (QWindow *handle = window->windowHandle()) handle->setFlags(frameless);
  Place();
}

QAbstractButton *WindowTitleBar::AddButton(int standardPixmap, const QString &name) {
  auto *b = new QToolButton(this);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  b->setIcon(style()->standardIcon(static_cast<QStyle::StandardPixmap>(standardPixmap), nullptr, this));
  b->setAccessibleName(name);
  b->setToolTip(name);
  b->setFixedSize(kHeight - 4, kHeight - 4);
  return b;
}

// The window's own client area keeps its size below the bar: each size the
// window's code gives (a fixed size most often, set anew as its contents
// change) is taken as the client area's.
void WindowTitleBar::Grow() {
  const bool fixed = window_->minimumSize() == window_->maximumSize();
  const QSize size = window_->size();
  if (size == grown_) return;
  grown_ = size + QSize(0, kHeight);
  if (fixed) {
    window_->setFixedSize(grown_);
  } else {
    if (window_->minimumHeight() > 0) window_->setMinimumHeight(window_->minimumHeight() + kHeight);
    window_->resize(grown_);
  }
}

void WindowTitleBar::Place() {
  setGeometry(0, 0, window_->width(), kHeight);
  if (client_) client_->setGeometry(0, kHeight, window_->width(), window_->height() - kHeight);
  int x = width() - 2;
  for (QAbstractButton *b : {close_, maximize_, minimize_}) {
    if (!b) continue;
    x -= b->width();
    b->move(x, 2);
    x -= 2;
  }
  outline_->setGeometry(window_->rect());
  raise();
  outline_->raise();
}

bool WindowTitleBar::eventFilter(QObject *obj, QEvent *e) {
  if (obj == window_) {
    switch (e->type()) {
      case QEvent::Resize:
        // A layout's window grows with its margins by itself.
        if (client_ && window_->size() != grown_ &&
            !(window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
          Grow();
        Place();
        break;
      case QEvent::ChildAdded:
        Place();
        break;
      case QEvent::WindowTitleChange:
      case QEvent::ActivationChange:
        update();
        break;
      default:
        break;
    }
  }
  return false;
}

void WindowTitleBar::paintEvent(QPaintEvent *) {
  QPainter p(this);
  const bool active = window_->isActiveWindow();
  p.fillRect(rect(), palette().color(active ? QPalette::Midlight : QPalette::Window).darker(active ? 112 : 104));
  p.setPen(palette().color(QPalette::Mid));
  p.drawLine(0, height() - 1, width(), height() - 1);
  QFont f = font();
  f.setBold(true);
  p.setFont(f);
  p.setPen(palette().color(active ? QPalette::WindowText : QPalette::PlaceholderText));
  int right = width() - 4;
  for (QAbstractButton *b : {close_, maximize_, minimize_})
    if (b) right = std::min(right, b->x() - 4);
  const QRect text(8, 0, std::max(0, right - 8), height());
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(f).elidedText(window_->windowTitle(), Qt::ElideRight, text.width()));
}

void WindowTitleBar::mousePressEvent(QMouseEvent *e) {
  if (e->button() == Qt::LeftButton && window_->windowHandle()) {
    window_->windowHandle()->startSystemMove();
    e->accept();
    return;
  }
  QWidget::mousePressEvent(e);
}

void WindowTitleBar::mouseDoubleClickEvent(QMouseEvent *e) {
  if (e->button() == Qt::LeftButton && maximize_) {
    maximize_->click();
    e->accept();
    return;
  }
  QWidget::mouseDoubleClickEvent(e);
}

}  // namespace base
