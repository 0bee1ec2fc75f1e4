#include "shell/SaveProgress.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

SaveOutcome SaveWithProgress(QWidget *parent, const QString &path, QSize size,
                             const imagelib::BandRenderer &render, double dotsPerMetre) {
  struct Shared {
    std::atomic<int> rows{0};
    std::atomic<bool> cancel{false};
    bool ok = false;
    QString error;
  };
  auto shared = std::make_shared<Shared>();

  QProgressDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("SaveProgress"));
  dialog.setWindowTitle(QStringLiteral("Сохранение изображения"));
  dialog.setLabelText(QStringLiteral("Сохранение изображения в файл\n%1").arg(QDir::toNativeSeparators(path)));
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setMinimumDuration(0);
  dialog.setRange(0, qMax(1, size.height()));
  auto *cancel = new QPushButton(QStringLiteral("Отмена"), &dialog);
  cancel->setObjectName(QStringLiteral("CancelButton"));
  dialog.setCancelButton(cancel);
  // The window stays until the worker has stopped: a cancelled save still
  // has to throw its temporary file away.
  QObject::disconnect(&dialog, &QProgressDialog::canceled, &dialog, &QProgressDialog::cancel);
  QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&dialog, cancel, shared] {
    shared->cancel = true;
    cancel->setEnabled(false);
    dialog.setLabelText(QStringLiteral("Сохранение отменяется…"));
  });

  std::unique_ptr<QThread> worker(QThread::create([shared, path, size, render, dotsPerMetre] {
    shared->ok = imagelib::SaveBanded(path, size, render, dotsPerMetre, &shared->error,
                                      [shared](int done, int) {
                                        shared->rows = done;
                                        return !shared->cancel;
                                      });
  }));
  worker->setObjectName(QStringLiteral("SaveWorker"));
  QEventLoop loop;
  QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
  QTimer progress;
  QObject::connect(&progress, &QTimer::timeout, &dialog, [&dialog, shared] { dialog.setValue(shared->rows); });
  progress.start(50);
  worker->start();
  dialog.show();
  if (!worker->isFinished()) loop.exec();
  worker->wait();
  progress.stop();
  dialog.hide();

  SaveOutcome out;
  out.ok = shared->ok;
  out.cancelled = !shared->ok && shared->cancel;
  out.error = shared->error;
  return out;
}
