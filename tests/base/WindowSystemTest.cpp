// The loading form's popup over its owner: centred on the owner's client
// area wherever the owner stands, placed anew at each showing.

#include "base/WindowSystem.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(CentredPopup, StandsCentredOnItsOwnerAtEachShowing) {
  QWidget owner;
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  QWidget form(&owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  form.setFixedSize(351, 41);
  const QRect places[] = {{0, 0, 1000, 700}, {120, 80, 640, 480}, {300, 50, 352, 42}, {10, 400, 1200, 300}};
  for (const QRect &place : places) {
    SCOPED_TRACE(place.x());
    owner.setGeometry(place);
    QCoreApplication::processEvents();
    base::ShowCentredPopup(&form, &owner);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowType(), Qt::ToolTip);
    EXPECT_EQ(form.parentWidget(), &owner);
    EXPECT_EQ(form.size(), QSize(351, 41));
    const QPoint off = form.geometry().center() - owner.geometry().center();
    EXPECT_LE(std::abs(off.x()), 1);
    EXPECT_LE(std::abs(off.y()), 1);
  }
}

}  // namespace
