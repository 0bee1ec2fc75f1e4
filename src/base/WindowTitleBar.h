#pragma once
// A title bar of the program's own, for a window on Wayland that the
// compositor leaves Qt to frame. Qt 6.4's own frame there offers minimize
// and maximize on every window, whatever its flags ask for; this bar shows
// only the buttons the window's flags ask for (a fixed window is never
// maximized from it), moves the window through the compositor
// (QWindow::startSystemMove()) and paints a thin line round the window.

#include <QWidget>

class QAbstractButton;

namespace base {

class WindowTitleBar : public QWidget {
  Q_OBJECT

 public:
  // The bar's height in device-independent pixels.
  static constexpr int kHeight = 28;

  // Puts a bar on `window` (a top-level widget about to be shown): `window`
  // becomes frameless, keeps the buttons `flags` asks for, and grows by the
  // bar's height, its contents moved down by as much (a layout's through the
  // window's margins, hand-placed widgets into a client area, which then
  // takes every size the window's code gives the window). Call once.
  static WindowTitleBar *Attach(QWidget *window, Qt::WindowFlags flags);

  // The bar put on `window`, or null.
  static WindowTitleBar *Of(const QWidget *window);

  // The buttons, null where the flags ask for none.
  QAbstractButton *closeButton() const { return close_; }
  QAbstractButton *minimizeButton() const { return minimize_; }
  QAbstractButton *maximizeButton() const { return maximize_; }

 protected:
  bool eventFilter(QObject *obj, QEvent *e) override;
  void paintEvent(QPaintEvent *e) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseDoubleClickEvent(QMouseEvent *e) override;

 private:
  WindowTitleBar(QWidget *window, Qt::WindowFlags flags);
  QAbstractButton *AddButton(int standardPixmap, const QString &name);
  void Grow();
  void Place();

  QWidget *window_;
  QWidget *client_ = nullptr;
  QSize grown_;
  QWidget *outline_ = nullptr;
  QAbstractButton *close_ = nullptr;
  QAbstractButton *minimize_ = nullptr;
  QAbstractButton *maximize_ = nullptr;
};

}  // namespace base
