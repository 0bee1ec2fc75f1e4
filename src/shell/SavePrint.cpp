// Saving the current image under a new name and printing it.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QCheckBox>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>

#include "workspace/ImageControl.h"
#include "imagelib/ImageLib.h"
#include "shell/MainWind.h"
#include "scales/ModalResult.h"
#include "shell/PRERPINTDLG.h"
#include "shell/PrintLayout.h"
#include "scales/ScaleOfPicture.h"
#include "shell/SaveProgress.h"
#include "imagelib/BandedWriter.h"
#include "imagelib/FileTags.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(SavePrint)
};

}  // namespace

namespace {

const QString kTitle = QStringLiteral("Vizorta Mensur");

QString TooLargeText(QSize s, const QString &advice) {
  return Texts::tr("Изображение на экране (%1 x %2 пикселей) слишком велико: "
                        "для его копии не хватает памяти.\n%3")
      .arg(s.width())
      .arg(s.height())
      .arg(advice);
}

// Dots per metre of the saved picture when the active scale is a physical one,
// else 0 (the picture keeps the resolution it has). A displayed copy at zoom z
// has z times as many pixels per metre as the image.
double FileDotsPerMetre(const ::MastBase &base, bool displayedCopy, float zoom) {
  const int slot = base.Current < base.Count ? base.Current : 0;
  if (MetresPerUnit(base.GetEntry(slot).UnitCode) == 0.0) return 0.0;
  const double mpp = base.MetresPerPixel(-1);
  if (!(mpp > 0.0) || !std::isfinite(mpp)) return 0.0;
  return (displayedCopy ? double(zoom) : 1.0) / mpp;
}

// The size of the picture in a file, read from its header; empty when the
// file cannot be read.
QSize FilePictureSize(const QString &path) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  QSize s = reader.size();
  if (s.isValid() && reader.transformation() & QImageIOHandler::TransformationRotate90) s.transpose();
  return s;
}

}  // namespace

bool TMainForm::ConfirmOverlayOverwrite(const QString &target, QSize saved) {
  // Only a picture the user works on is at stake; the file dialog has
  // already asked about any other file.
  const QList<int> holding = Images.IndexesOf(target);
  if (holding.isEmpty() || !QFileInfo::exists(target)) return true;
  const int i = SelectedIndex();
  QSize original = FilePictureSize(target);
  if (!original.isValid() && holding.contains(i)) original = WorkBitmap.size();
  const QString whose = holding.contains(i) ? Texts::tr("Это файл самого изображения")
                                            : Texts::tr("Это файл другого изображения списка");
  const QString was = original.isValid()
                          ? Texts::tr(" (%1 x %2 пикселей)").arg(original.width()).arg(original.height())
                          : QString();
  const QString text =
      Texts::tr("%1 «%2»%3.\n\nПри показанной шкале сохраняется изображение с экрана: "
                     "%4 x %5 пикселей, и шкала станет частью изображения. "
                     "Исходное изображение будет заменено.\n\nЗаменить файл?")
          .arg(whose, QFileInfo(target).fileName(), was)
          .arg(saved.width())
          .arg(saved.height());
  QMessageBox box(QMessageBox::Warning, kTitle, text, QMessageBox::Yes | QMessageBox::No, this);
  box.setObjectName(QStringLiteral("OverlayOverwriteQuestion"));
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

bool TMainForm::ConfirmDepthLoss(const QString &target) {
  if (!QFileInfo(target).isFile()) return true;
  const int bits = imagelib::ReadFileTags(target).bitsPerSample;
  if (bits <= 8) return true;
  const QString text =
      tr("Файл «%1» хранит %2 бит на отсчёт, а изображение сохраняется с глубиной 8 бит: "
         "полная глубина файла будет потеряна.\n\nЗаменить файл?")
          .arg(QFileInfo(target).fileName())
          .arg(bits);
  QMessageBox box(QMessageBox::Warning, kTitle, text, QMessageBox::Yes | QMessageBox::No, this);
  box.setObjectName(QStringLiteral("DepthLossQuestion"));
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void TMainForm::SaveAsButtonClick() {
  const int i = SelectedIndex();
  if (i < 0 || i >= ImagePaths.size() || WorkBitmap.isNull()) return;
  const QString name = ImagePaths[i];
  // However the command ends, after its dialogs the keys go to this window.
  const auto keyboardBack = qScopeGuard([this] { TakeBackKeyboard(); });
  const QString target = imagelib::SaveImageDialog(Texts::tr("Сохранить изображение"), name, this);
  if (target.isEmpty()) return;

  const bool displayed = MastBase.OverlayVisible == 1;
  const QSize size = displayed ? WorkImage->displaySize() : WorkBitmap.size();
  if (size.isEmpty()) return;
  if (!ConfirmDepthLoss(target)) return;
  if (displayed && !ConfirmOverlayOverwrite(target, size)) return;
  const double megapixels = double(size.width()) * size.height() / 1e6;
  if (megapixels > 1000.0) {
    const QString text =
        Texts::tr("Изображение на экране (%1 x %2 пикселей, %3 мегапикселей) очень велико: "
                       "файл займёт много места на диске, а его запись — много времени.\n"
                       "Сохранить его?")
            .arg(size.width())
            .arg(size.height())
            .arg(qRound64(megapixels));
    if (QMessageBox::question(this, kTitle, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
        QMessageBox::Yes)
      return;
  }
  // The worker paints from copies: the picture (shared), the marks and the
  // overlay as they are shown now; the displayed copy is never whole in
  // memory, only one band of it at a time.
  imagelib::BandRenderer render;
  if (displayed) {
    TImageControl::OverlayPainter overlay;
    if (shownOverlay_)
      overlay = [shown = *shownOverlay_, size, zoom = Zoom](QPainter &p, const QRect &exposed) {
        shown.DrawOverlay(p, size, zoom, exposed);
      };
    render = WorkImage->displayedCopyRenderer(std::move(overlay));
  } else {
    render = imagelib::BandsOf(WorkBitmap);
  }
  // A pixel scale gives no resolution: the picture keeps its own.
  const double own = double(WorkBitmap.dotsPerMeterX()) * (displayed ? double(Zoom) : 1.0);
  const double dpm =
      imagelib::StoredResolution(target, FileDotsPerMetre(MastBase, displayed, Zoom), own);
  // The note carries the active scale, as the resolution does: a displayed
  // copy at zoom z has pixels z times shorter.
  const base::PictureScale active = ActivePictureScale(MastBase);
  const QString note = active.Known() ? ScaleNoteText(displayed ? active.Zoomed(Zoom) : active) : QString();
  const SaveOutcome saved = SaveWithProgress(this, target, size, render, dpm, note);
  if (saved.cancelled) return;  // the user knows; the old file, if any, is as it was
  if (!saved.ok) {
    // The entry keeps its old name: nothing was written under the new one.
    QMessageBox::critical(this, kTitle,
                          Texts::tr("Не удалось сохранить изображение в файл\n%1\n\n%2")
                              .arg(QDir::toNativeSeparators(target), saved.error));
    return;
  }
  // Other entries of the file just written show what it holds now; the
  // saved entry keeps its tile and picture.
  for (int j : Images.IndexesOf(target))
    if (j != i) Images.ReloadTile(j);
  Images.SetPath(i, target);
  WorkImageList->item(i)->setText(QFileInfo(target).fileName());
}

void TMainForm::PrintButtonClick() {
  const int i = SelectedIndex();
  if (i < 0 || i >= ImagePaths.size() || !PrePrint) return;
  const auto keyboardBack = qScopeGuard([this] { TakeBackKeyboard(); });
  const QString fileName = QFileInfo(ImagePaths[i]).fileName();
  // The options window tells whether the picture fits and previews the page
  // with the same painting as the print below.
  PrePrint->SetPicture(WorkImage->displaySize(), [this, fileName](QPainter &p) {
    const QImage copy = WorkImage->renderDisplayed();
    if (copy.isNull()) return;
    PaintPrintedPage(p, copy, fileName, PrePrint->AllW->isChecked(), PrePrint->Cent->isChecked(),
                     PrePrint->CheckName->isChecked());
  });
  const int answer = PrePrint->exec();
  PrePrint->SetPicture(QSize(), {});
  if (answer != mrOk) return;

  const QImage copy = WorkImage->renderDisplayed();
  if (copy.isNull()) {
    if (!WorkImage->displaySize().isEmpty())
      QMessageBox::warning(this, kTitle,
                           TooLargeText(WorkImage->displaySize(),
                                        Texts::tr("Уменьшите изображение на экране и "
                                                       "повторите печать.")));
    return;
  }

  QPrinter *printer = PrePrint->Printer();
  // Without a print service Qt's printer is a PDF printer with no file to
  // write to; beginning a job on it fails.
  if (printer->outputFormat() == QPrinter::PdfFormat && printer->outputFileName().isEmpty()) {
    QMessageBox::warning(this, kTitle,
                         Texts::tr("Принтер не выбран: в системе нет доступного принтера.\n"
                                        "Выберите принтер или печать в файл PDF кнопкой "
                                        "«Настройка» в окне «Печать изображения»."));
    return;
  }
  const QString where = printer->outputFormat() == QPrinter::PdfFormat
                            ? QDir::toNativeSeparators(printer->outputFileName())
                            : printer->printerName();
  printer->setDocName(fileName);
  QPainter p;
  if (!p.begin(printer)) {
    QMessageBox::critical(this, kTitle,
                          Texts::tr("Не удалось начать печать: «%1» недоступен для записи "
                                         "или не отвечает.")
                              .arg(where));
    return;
  }
  PaintPrintedPage(p, copy, fileName, PrePrint->AllW->isChecked(), PrePrint->Cent->isChecked(),
                   PrePrint->CheckName->isChecked());
  const bool ended = p.end();
  if (!ended || printer->printerState() == QPrinter::Error) {
    QMessageBox::critical(this, kTitle,
                          Texts::tr("Ошибка печати на «%1»: страница не напечатана.").arg(where));
  }
}
