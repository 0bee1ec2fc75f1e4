#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTest>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <memory>

namespace immtest {

std::shared_ptr<bool> answerModalWidget(std::function<bool(QWidget *)> match,
                                        std::function<void(QWidget *)> act, int timeoutMs,
                                        bool failOnTimeout) {
  auto done = std::make_shared<bool>(false);
  auto *poll = new QTimer(qApp);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, poll, [=]() {
    QWidget *w = QApplication::activeModalWidget();
    if (w && match(w) && w->isVisible()) {
      poll->stop();
      poll->deleteLater();
      act(w);
      *done = true;
      return;
    }
    if (clock->elapsed() >= timeoutMs) {
      poll->stop();
      poll->deleteLater();
      if (failOnTimeout)
        ADD_FAILURE() << "expected modal window did not appear within " << timeoutMs << " ms";
      // Rescue: close whatever modal window blocks the test.
      while (QWidget *m = QApplication::activeModalWidget()) {
        m->close();
        if (QApplication::activeModalWidget() == m) break;
      }
    }
  });
  poll->start();
  return done;
}

bool noModalWhile(const std::function<void()> &action, int ms) {
  bool appeared = false;
  QWidget *const outer = QApplication::activeModalWidget();  // the window the test runs in, if any
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget *w = QApplication::activeModalWidget();
    if (w && w != outer) {
      appeared = true;
      w->close();
    }
  });
  poll.start();
  action();
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QTest::qWait(10);
  poll.stop();
  return !appeared;
}

QImage makePhotoLike(int w, int h, unsigned seed) {
  QImage img(w, h, QImage::Format_RGB32);
  QRandomGenerator rng(seed);
  for (int y = 0; y < h; ++y) {
    auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      int n = int(rng.bounded(16));
      line[x] = qRgb((x * 255 / qMax(1, w - 1) + n) & 255, (y * 255 / qMax(1, h - 1) + n) & 255,
                     ((x + y) * 127 / qMax(1, w + h) + 64 + n) & 255);
    }
  }
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 6; ++i) {
    p.setBrush(QColor::fromHsv(int(rng.bounded(360)), 160, 200));
    p.setPen(Qt::NoPen);
    int r = qMax(2, qMin(w, h) / 8);
    p.drawEllipse(QPoint(int(rng.bounded(qMax(1, w))), int(rng.bounded(qMax(1, h)))), r, r);
  }
  return img;
}

void writeImageOrFail(const QString &path, const QImage &img, int quality) {
  QImageWriter writer(path);
  writer.setQuality(quality);
  if (!writer.write(img)) ADD_FAILURE() << "cannot write fixture " << path.toStdString() << ": "
                                        << writer.errorString().toStdString();
}

QByteArray readFileOrFail(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot read " << path.toStdString();
    return {};
  }
  return f.readAll();
}

QString freshProgramFolder() {
  static std::unique_ptr<QTemporaryDir> dir;
  dir = std::make_unique<QTemporaryDir>();
  QString path = QDir(dir->path()).absolutePath();
  qputenv("IMMENSUR_HOME", path.toUtf8());
  return path;
}

}  // namespace immtest
