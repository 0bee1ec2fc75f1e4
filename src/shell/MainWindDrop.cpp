// The main window: files from outside, by the command line and by drag and
// drop, opened as the open dialog opens them.
#include "shell/MainWind.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollArea>
#include <QStatusBar>
#include <QUrl>

#include "shell/CommandLine.h"
#include "workspace/DrawGrid.h"
#include "workspace/ImageControl.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(MainWindDrop)
};

}  // namespace

namespace {

QList<QWidget *> DropTargets(TMainForm *f) {
  // Item views and scroll areas take drops on their viewports; the album's
  // page takes them while its grid is hidden (no picture yet).
  return {f->WorkImageList->viewport(), f->DrawGridAlbum->viewport(), f->TabSheetAlbum, f->WorkImage,
          f->ImageBox->viewport()};
}

QStringList LocalFiles(const QMimeData *mime) {
  QStringList files;
  if (!mime || !mime->hasUrls()) return files;
  for (const QUrl &url : mime->urls())
    if (url.isLocalFile()) files << QDir::cleanPath(url.toLocalFile());
  return files;
}

}  // namespace

void TMainForm::InstallDrops() {
  for (QWidget *w : DropTargets(this)) {
    w->setAcceptDrops(true);
    w->installEventFilter(this);
  }
}

bool TMainForm::DropEvent(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  if (!DropTargets(this).contains(qobject_cast<QWidget *>(watched))) return false;
  auto *drop = static_cast<QDropEvent *>(event);
  const QStringList files = LocalFiles(drop->mimeData());
  // One open at a time: during one, the drop is refused where it can be seen
  // (the pointer shows it), rather than taken and lost.
  if (files.isEmpty() || opening_) {
    drop->ignore();
    return true;
  }
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (type != QEvent::Drop) return true;
  QStringList images, ignored;
  for (const QString &f : files) {
    const QFileInfo info(f);
    if (info.isFile() && IsImageFileName(f)) images << info.absoluteFilePath();
    else ignored << info.fileName();
  }
  // After the drop has ended, so the source is not kept waiting by the
  // loading window.
  QMetaObject::invokeMethod(this, [this, images, ignored] {
    OpenImageFiles(images);
    if (!ignored.isEmpty())
      statusBar()->showMessage(Texts::tr("Пропущено (не изображения): ") + ignored.join(QStringLiteral(", ")),
                               10000);
  }, Qt::QueuedConnection);
  return true;
}

void TMainForm::OpenCommandLineFiles(const QStringList &files) {
  QStringList readable;
  const QStringList unreadable = UnreadableFiles(files, &readable);
  OpenImageFiles(readable);
  if (!unreadable.isEmpty()) {
    QStringList shown;
    for (const QString &f : unreadable) shown << QDir::toNativeSeparators(f);
    // A whole folder given with * can leave hundreds: the box lists the
    // first ones and keeps the rest under «Показать подробности», so that it
    // and its button stay on the screen.
    constexpr int kListed = 15;
    QString text = Texts::tr("Эти файлы не удалось прочитать, они пропущены:\n\n") +
                   shown.mid(0, kListed).join(QLatin1Char('\n'));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Vizorta Mensur"), QString(), QMessageBox::Ok, this);
    if (shown.size() > kListed) {
      text += Texts::tr("\n… и еще %1").arg(shown.size() - kListed);
      box.setDetailedText(shown.join(QLatin1Char('\n')));
    }
    box.setText(text);
    box.exec();
  }
}
