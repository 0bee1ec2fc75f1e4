/*
 * Checks the shared test helpers: answers to modal windows, the watch for unexpected windows,
 * little-endian fields, the locale scope and mouse moves. The modal cases set up an answer first
 * and then open a window that blocks until it is answered. Two of them expect exact counts of
 * pending answers, so one left over from an earlier case would make them fail.
 */
#include <QInputDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "support/TestSupport.h"

namespace {

// An answer whose scope has ended must not answer a later window: it would
// run a lambda whose captures are gone.
TEST(ModalAnswerTest, EndsWithItsScope) {
  // Declared outside the inner scope, so that an ended answer that ran after all would set a
  // living variable and fail the check below.
  bool answeredByEnded = false;
  {
    auto ended = immtest::answerModal<QMessageBox>([&](QMessageBox *b) {
      answeredByEnded = true;
      b->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(immtest::pendingModalAnswers(), 1);
  }
  EXPECT_EQ(immtest::pendingModalAnswers(), 0);

  QString seen;
  auto live = immtest::answerModal<QMessageBox>([&](QMessageBox *b) {
    seen = b->text();
    b->button(QMessageBox::Ok)->click();
  });
  QMessageBox::information(nullptr, QStringLiteral("t"), QStringLiteral("второе окно"));
  EXPECT_TRUE(*live);
  EXPECT_FALSE(answeredByEnded);
  EXPECT_EQ(seen, QStringLiteral("второе окно"));
  // Giving the answer ends its wait, although `live` is still in scope.
  EXPECT_EQ(immtest::pendingModalAnswers(), 0);
}

TEST(ModalAnswerTest, CancelKeepsAGivenAnswerAndMovedAnswerStaysLive) {
  immtest::ModalAnswer held;
  {
    auto a = immtest::answerModal<QMessageBox>([](QMessageBox *b) { b->button(QMessageBox::Ok)->click(); });
    held = std::move(a);
  }  // the moved-from object goes, the poll stays with `held`
  // One, not two or none: the move hands over the pending answer without copying or ending it.
  EXPECT_EQ(immtest::pendingModalAnswers(), 1);
  QMessageBox::information(nullptr, QStringLiteral("t"), QStringLiteral("x"));
  EXPECT_TRUE(*held);
  held.cancel();
  EXPECT_TRUE(*held);
}

TEST(ModalAnswerTest, NoModalWhileTellsAWindowAndClosesIt) {
  EXPECT_TRUE(immtest::noModalWhile([] {}, 50));
  // The box opens from a timer, after the work itself has returned, so the watch has to go on into
  // the 200 ms to see it.
  EXPECT_FALSE(immtest::noModalWhile([] {
    QTimer::singleShot(0, [] { QMessageBox::information(nullptr, QStringLiteral("t"), QStringLiteral("x")); });
  }, 200));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // Only the windows asked about count; a dialog the test answers is left to
  // its answer.
  auto input = immtest::answerModal<QInputDialog>([](QInputDialog *d) { d->accept(); });
  const auto isMessageBox = [](QWidget *w) { return qobject_cast<QMessageBox *>(w) != nullptr; };
  // exec() returns because `input` accepts the dialog; the filter keeps that dialog from counting
  // as a window.
  EXPECT_TRUE(immtest::noModalWhile([] { QInputDialog().exec(); }, 50, isMessageBox));
  EXPECT_TRUE(*input);
  EXPECT_FALSE(immtest::noModalWhile([] {
    QTimer::singleShot(0, [] { QMessageBox::information(nullptr, QStringLiteral("t"), QStringLiteral("x")); });
  }, 200, isMessageBox));
}

TEST(TestHelpers, LittleEndianFieldsGrowTheRecord) {
  QByteArray b;
  immtest::PutLE16(b, 1, 0x1234);
  immtest::PutLE32(b, 3, 0xA1B2C3D4u);
  immtest::PutLEFloat(b, 7, 1.0f);  // 0x3F800000
  // Byte 0 is the zero fill before the first field. Then come 34 12 at 1, D4 C3 B2 A1 at 3 and 00
  // 00 80 3F at 7, 11 bytes in all.
  EXPECT_EQ(b, QByteArray::fromHex("003412d4c3b2a10000803f"));
  EXPECT_EQ(immtest::GetLE16(b, 1), 0x1234);
  EXPECT_EQ(immtest::GetLE32(b, 3), 0xA1B2C3D4u);
}

TEST(TestHelpers, LocaleScopeRestoresWhateverItFound) {
  const QLocale before;
  {
    immtest::LocaleScope c(QLocale::c());
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral("."));
    // Changes the default again inside the scope: the end must bring back the locale found at the
    // start, whatever is in force by then.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  }
  EXPECT_EQ(QLocale(), before);
}

TEST(TestHelpers, MoveMouseDeliversAMoveWithoutAButton) {
  struct Tracker : QWidget {
    QList<QPoint> seen;
    void mouseMoveEvent(QMouseEvent *e) override { seen << e->position().toPoint(); }
  } w;
  // Without tracking, Qt delivers moves to a widget only while a button is held, and the first
  // move has none.
  w.setMouseTracking(true);
  w.resize(100, 100);
  w.show();
  immtest::MoveMouse(&w, QPoint(12, 34));
  immtest::MoveMouse(&w, QPoint(50, 60), Qt::LeftButton);
  EXPECT_EQ(w.seen, QList<QPoint>({{12, 34}, {50, 60}}));
}

}  // namespace
