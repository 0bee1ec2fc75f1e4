#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "TestSupport.h"

namespace {

// An answer whose scope has ended must not answer a later window: it would
// run a lambda whose captures are gone.
TEST(ModalAnswerTest, EndsWithItsScope) {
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
  EXPECT_EQ(immtest::pendingModalAnswers(), 0);
}

TEST(ModalAnswerTest, CancelKeepsAGivenAnswerAndMovedAnswerStaysLive) {
  immtest::ModalAnswer held;
  {
    auto a = immtest::answerModal<QMessageBox>([](QMessageBox *b) { b->button(QMessageBox::Ok)->click(); });
    held = std::move(a);
  }  // the moved-from object goes, the poll stays with `held`
  EXPECT_EQ(immtest::pendingModalAnswers(), 1);
  QMessageBox::information(nullptr, QStringLiteral("t"), QStringLiteral("x"));
  EXPECT_TRUE(*held);
  held.cancel();
  EXPECT_TRUE(*held);
}

TEST(ModalAnswerTest, NoModalWhileTellsAWindowAndClosesIt) {
  EXPECT_TRUE(immtest::noModalWhile([] {}, 50));
  EXPECT_FALSE(immtest::noModalWhile([] {
    QTimer::singleShot(0, [] { QMessageBox::information(nullptr, QStringLiteral("t"), QStringLiteral("x")); });
  }, 200));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
