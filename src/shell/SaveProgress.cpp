/*
 * Saves a picture on a worker thread while a modal progress window is shown. The two sides meet
 * only in one shared record: the worker stores the number of rows done, a timer copies it to the
 * bar, and the cancel button sets a flag that the worker reads at its next progress report. The
 * result is picked up after RunBehindWindow returns.
 */
#include "shell/SaveProgress.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <memory>

#include "base/WorkerWindow.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(SaveProgress)
};

}  // namespace

SaveOutcome SaveWithProgress(QWidget *parent, const QString &path, QSize size,
                             const imagelib::BandRenderer &render, double dotsPerMetre,
                             const QString &note) {
  // Only rows and cancel are atomic, since both sides use them during the save; ok and error are
  // read here only after the run is over.
  struct Shared {
    std::atomic<int> rows{0};
    std::atomic<bool> cancel{false};
    bool ok = false;
    QString error;
  };
  auto shared = std::make_shared<Shared>();

  QProgressDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("SaveProgress"));
  dialog.setWindowTitle(Texts::tr("Сохранение изображения"));
  dialog.setLabelText(Texts::tr("Сохранение изображения в файл\n%1").arg(QDir::toNativeSeparators(path)));
  // Without these two calls, reaching the last row would reset and hide the window while the save
  // may still be finishing.
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setMinimumDuration(0);
  // A range of 0 to 0 would turn the bar into a busy indicator, so a height of 0 gives 0 to 1.
  dialog.setRange(0, qMax(1, size.height()));
  auto *cancel = new QPushButton(Texts::tr("Отмена"), &dialog);
  cancel->setObjectName(QStringLiteral("CancelButton"));
  dialog.setCancelButton(cancel);
  // The window stays until the worker has stopped: a cancelled save still
  // has to throw its temporary file away.
  QObject::disconnect(&dialog, &QProgressDialog::canceled, &dialog, &QProgressDialog::cancel);
  QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&dialog, cancel, shared] {
    shared->cancel = true;
    cancel->setEnabled(false);
    dialog.setLabelText(Texts::tr("Сохранение отменяется…"));
  });

  QTimer progress;
  QObject::connect(&progress, &QTimer::timeout, &dialog, [&dialog, shared] { dialog.setValue(shared->rows); });
  progress.start(50);
  base::WorkerWindowOptions options;
  options.threadName = QStringLiteral("SaveWorker");
  base::RunBehindWindow(
      dialog,
      [shared, path, size, render, dotsPerMetre, note] {
        shared->ok = imagelib::SaveBanded(path, size, render, dotsPerMetre, &shared->error,
                                          [shared](int done, int) {
                                            shared->rows = done;
                                            return !shared->cancel;
                                          },
                                          note);
      },
      options);
  progress.stop();

  SaveOutcome out;
  out.ok = shared->ok;
  // A cancel that comes too late to stop the save does not count: ok is true then, and cancelled
  // stays false.
  out.cancelled = !shared->ok && shared->cancel;
  out.error = shared->error;
  return out;
}
