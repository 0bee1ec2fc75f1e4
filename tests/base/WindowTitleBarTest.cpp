// The program's own title bar for windows that Qt would frame on Wayland:
// only the buttons the flags ask for, the contents below it wherever the
// window's code places them, and the client area at the size that code gives.

#include "base/WindowTitleBar.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

using base::WindowTitleBar;

TEST(WindowTitleBar, ShowsOnlyTheButtonsTheFlagsAskFor) {
  struct Case {
    const char *what;
    Qt::WindowFlags flags;
    bool fixed;
    bool close, minimize, maximize;
  };
  const Qt::WindowFlags dialog = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  const Case cases[] = {
      {"a dialog with a close button", dialog | Qt::WindowCloseButtonHint, true, true, false, false},
      {"a title only", dialog, true, false, false, false},
      {"a fixed window asking for all three: no maximize",
       dialog | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint, true, true,
       true, false},
      {"a sizeable window asking for all three",
       Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
           Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint,
       false, true, true, true},
      {"a sizeable window with maximize only",
       Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint, false, false,
       false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QDialog w(nullptr, c.flags);
    if (c.fixed)
      w.setFixedSize(200, 100);
    else
      w.resize(200, 100);
    WindowTitleBar *bar = WindowTitleBar::Attach(&w, w.windowFlags());
    ASSERT_EQ(WindowTitleBar::Of(&w), bar);
    EXPECT_EQ(bar->closeButton() != nullptr, c.close);
    EXPECT_EQ(bar->minimizeButton() != nullptr, c.minimize);
    EXPECT_EQ(bar->maximizeButton() != nullptr, c.maximize);
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.size(), QSize(200, 100 + WindowTitleBar::kHeight));
    // The buttons stand inside the bar, none over another.
    QList<QRect> taken;
    for (QAbstractButton *b : {bar->closeButton(), bar->minimizeButton(), bar->maximizeButton()}) {
      if (!b) continue;
      EXPECT_TRUE(bar->rect().contains(b->geometry()));
      for (const QRect &other : taken) EXPECT_FALSE(other.intersects(b->geometry()));
      taken.append(b->geometry());
    }
  }
}

TEST(WindowTitleBar, HandPlacedContentsStayBelowTheBarWhateverSizeTheWindowsCodeGives) {
  QDialog w(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto *label = new QLabel(QStringLiteral("Масштаб"), &w);
  label->setGeometry(10, 10, 100, 20);
  auto *button = new QPushButton(QStringLiteral("OK"), &w);
  button->setGeometry(120, 70, 70, 25);
  w.setFixedSize(200, 100);
  WindowTitleBar::Attach(&w, w.windowFlags());
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const int bar = WindowTitleBar::kHeight;
  EXPECT_EQ(w.size(), QSize(200, 100 + bar));
  EXPECT_EQ(label->mapTo(&w, QPoint(0, 0)), QPoint(10, 10 + bar));
  EXPECT_EQ(button->mapTo(&w, QPoint(0, 0)), QPoint(120, 70 + bar));
  // The window's code goes on as before: a new fixed size (its contents
  // changed) and a child placed anew, in its own coordinates.
  struct Step {
    QSize client;
    QPoint buttonAt;
  };
  for (const Step &s : {Step{{260, 140}, {180, 110}}, Step{{180, 90}, {100, 60}}}) {
    w.setFixedSize(s.client);
    button->move(s.buttonAt);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.size(), s.client + QSize(0, bar));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_EQ(button->mapTo(&w, QPoint(0, 0)), s.buttonAt + QPoint(0, bar));
    // Nothing of the client area is cut by the window's edge.
    EXPECT_TRUE(w.rect().contains(QRect(button->mapTo(&w, QPoint(0, 0)), button->size())));
  }
  // Hidden and shown again (a dialog the program keeps): no second growth.
  w.hide();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.size(), QSize(180, 90 + bar));
}

// Put on as the Wayland guard does, from the window's show event: by then
// Qt has shown the window's children, and shows no child made afterwards.
class AttachAtShow : public QObject {
 public:
  bool eventFilter(QObject *obj, QEvent *e) override {
    if (e->type() == QEvent::Show && obj->isWidgetType() && static_cast<QWidget *>(obj)->isWindow()) {
      auto *w = static_cast<QWidget *>(obj);
      if (!WindowTitleBar::Of(w)) WindowTitleBar::Attach(w, w->windowFlags());
    }
    return false;
  }
};

TEST(WindowTitleBar, PutOnAtTheWindowsShowItAndTheContentsAreShownAndAHiddenChildStaysHidden) {
  QDialog w(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto *shown = new QLabel(QStringLiteral("Версия"), &w);
  shown->setGeometry(8, 8, 100, 20);
  auto *hidden = new QLabel(QStringLiteral("Сборка"), &w);
  hidden->setGeometry(8, 40, 100, 20);
  hidden->hide();
  w.setFixedSize(200, 100);
  AttachAtShow filter;
  w.installEventFilter(&filter);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  WindowTitleBar *bar = WindowTitleBar::Of(&w);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(bar->closeButton()->isVisible());
  EXPECT_TRUE(shown->isVisible());
  EXPECT_FALSE(hidden->isVisible());
  EXPECT_EQ(shown->mapTo(&w, QPoint(0, 0)), QPoint(8, 8 + WindowTitleBar::kHeight));
  // What the user sees: the bar's own colour across the top, the label's
  // text below it.
  const QImage shot = w.grab().toImage();
  const QColor top = shot.pixelColor(w.width() / 2, WindowTitleBar::kHeight / 2);
  EXPECT_NE(top, shot.pixelColor(w.width() / 2, WindowTitleBar::kHeight + 60));
}

TEST(WindowTitleBar, AMessageBoxLaysItselfOutBelowTheBar) {
  auto make = [] {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, QStringLiteral("Vizorta Mensur"),
                                             QStringLiteral("Выйти из программы?"),
                                             QMessageBox::Yes | QMessageBox::No);
    return box;
  };
  auto plain = make();
  plain->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(plain.get()));
  auto framed = make();
  WindowTitleBar *bar = WindowTitleBar::Attach(framed.get(), framed->windowFlags());
  framed->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(framed.get()));
  EXPECT_EQ(framed->size(), plain->size() + QSize(0, WindowTitleBar::kHeight));
  // Every button of the box below the bar, where it stood without it.
  for (QAbstractButton *b : framed->buttons()) {
    const QRect at(b->mapTo(framed.get(), QPoint(0, 0)), b->size());
    EXPECT_FALSE(at.intersects(bar->geometry())) << b->text().toStdString();
    QAbstractButton *same = plain->button(framed->standardButton(b));
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(at.topLeft(), same->mapTo(plain.get(), QPoint(0, 0)) + QPoint(0, WindowTitleBar::kHeight));
  }
  // A message box asks for a close button only.
  EXPECT_NE(bar->closeButton(), nullptr);
  EXPECT_EQ(bar->minimizeButton(), nullptr);
  EXPECT_EQ(bar->maximizeButton(), nullptr);
}

TEST(WindowTitleBar, ItsCloseButtonClosesTheWindow) {
  QDialog w(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  w.setFixedSize(200, 100);
  WindowTitleBar *bar = WindowTitleBar::Attach(&w, w.windowFlags());
  bool rejected = false;
  QObject::connect(&w, &QDialog::rejected, [&] { rejected = true; });
  w.open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_NE(bar->closeButton(), nullptr);
  QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 2000));
  EXPECT_TRUE(rejected);
}

}  // namespace
