// Discovery beside the GUI thread, over the in-process fake camera only.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include "acquire/genicam/GenicamDiscovery.h"

namespace {

class GenicamDiscoveryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { genicam::UseTransports(genicam::Transports::FakeOnly); }
};

TEST_F(GenicamDiscoveryTest, TheAnswerComesOnTheOwnersThreadWithTheFakeCamera) {
  GenicamDiscovery discovery;
  QList<GenicamDeviceInfo> found;
  int answers = 0;
  QThread *answeredOn = nullptr;
  QObject::connect(&discovery, &GenicamDiscovery::Finished, [&](const QList<GenicamDeviceInfo> &cameras) {
    found = cameras;
    ++answers;
    answeredOn = QThread::currentThread();
  });
  ASSERT_TRUE(discovery.Start());
  ASSERT_TRUE(QTest::qWaitFor([&] { return answers > 0; }, 10000));
  EXPECT_EQ(answeredOn, QCoreApplication::instance()->thread());
  ASSERT_FALSE(found.isEmpty());
  EXPECT_EQ(found.front().id, QStringLiteral("Fake_1"));
  EXPECT_FALSE(discovery.IsRunning());
  // A second search answers again.
  ASSERT_TRUE(discovery.Start());
  ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 2; }, 10000));
  QTest::qWait(50);
  EXPECT_EQ(answers, 2);
}

// The object goes at once after the start, before or after the answer was
// posted: no answer reaches it and nothing waits for the search.
TEST_F(GenicamDiscoveryTest, AnOwnerGoneBeforeTheAnswerIsNeitherCalledNorWaitedFor) {
  int answers = 0;
  for (int i = 0; i < 20; ++i) {
    auto *discovery = new GenicamDiscovery;
    QObject::connect(discovery, &GenicamDiscovery::Finished, [&] { ++answers; });
    ASSERT_TRUE(discovery->Start());
    delete discovery;
  }
  QTest::qWait(500);
  EXPECT_EQ(answers, 0);
}

}  // namespace
