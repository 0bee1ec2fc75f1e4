// The main window: annotations (completed measurements kept on their
// picture, shown as a layer of the screen only), the copy of the picture
// with them burned in, and the pictures of the log window's report.
#include "shell/MainWind.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QToolButton>
#include <cmath>

#include "base/AppSettings.h"
#include "imagelib/BandedWriter.h"
#include "imagelib/ImageLib.h"
#include "measure/MensurLogWind.h"
#include "scales/ScaleOfPicture.h"
#include "shell/SaveProgress.h"
#include "workspace/ImageControl.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(MainWindAnnot)
};

}  // namespace

namespace {

const QString kTitle = QStringLiteral("Vizorta Mensur");
const QString kShownKey = QStringLiteral("View/AnnotationsShown");

bool ReadAnnotationsShown(const QString &programFolder) {
  if (programFolder.isEmpty()) return false;
  return base::AppSettings(programFolder).Value(kShownKey, false).toBool();
}

// A view option: a failed write costs the choice at the next start, not
// data, so it is not told.
void WriteAnnotationsShown(const QString &programFolder, bool shown) {
  if (programFolder.isEmpty()) return;
  base::AppSettings(programFolder).SetValue(kShownKey, shown);
}

bool SameFile(const QString &a, const QString &b) {
  const QFileInfo fa(a), fb(b);
  const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
  if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
  return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

}  // namespace

const QList<Annotation> &TMainForm::AnnotationsOf(int index) const {
  static const QList<Annotation> kNone;
  const auto it = annotations_.constFind(Images.IdAt(index));
  return it == annotations_.constEnd() ? kNone : *it;
}

void TMainForm::AddAnnotation(const Annotation &a) {
  const int id = Images.IdAt(SelectedIndex());
  if (id == 0) return;
  annotations_[id] << a;
  if (AnnotationsShown()) WorkImage->update();
}

void TMainForm::RemoveAnnotations(const QList<int> &numbers) {
  if (numbers.isEmpty()) return;
  const QSet<int> gone(numbers.begin(), numbers.end());
  for (auto it = annotations_.begin(); it != annotations_.end(); ++it)
    it->removeIf([&gone](const Annotation &a) { return gone.contains(a.Number); });
  if (AnnotationsShown()) WorkImage->update();
}

void TMainForm::DropAnnotationsOfClosedEntries() {
  for (auto it = annotations_.begin(); it != annotations_.end();) {
    if (Images.IndexOfId(it.key()) < 0) it = annotations_.erase(it);
    else ++it;
  }
}

bool TMainForm::AnnotationsShown() const { return AnnotButton && AnnotButton->isChecked(); }

void TMainForm::AnnotButtonClick() {
  WriteAnnotationsShown(ProgramFolder, AnnotationsShown());
  WorkImage->update();
}

void TMainForm::LoadAnnotationSetting() {
  const QSignalBlocker block(AnnotButton);
  AnnotButton->setChecked(ReadAnnotationsShown(ProgramFolder));
  WorkImage->update();
}

void TMainForm::PaintAnnotationLayer(QPainter &p, const QRect &exposed) {
  if (!AnnotationsShown()) return;
  const QList<Annotation> &list = AnnotationsOf(SelectedIndex());
  if (list.isEmpty()) return;
  PaintAnnotations(p, list, double(WorkImage->width()) / std::max(1, WorkBitmap.width()), AnnotationStyle(),
                   QRectF(exposed));
}

void TMainForm::ConnectLogWindow() {
  if (!MensurLogForm) return;
  connect(MensurLogForm, &TMensurLogForm::recordsRemoved, this, &TMainForm::RemoveAnnotations);
  MensurLogForm->ReportSource = [this] { return ReportPictures(); };
}

QImage TMainForm::AnnotatedCopy() const {
  QImage copy = WorkBitmap.convertToFormat(QImage::Format_RGB32);
  if (copy.isNull()) return copy;
  QPainter p(&copy);
  // The scale bar (or grid, or cross-hair) as shown, at the picture's size.
  if (MastBase.OverlayVisible == 1) MastBase.DrawOverlay(p, copy.size(), 1.0f, copy.rect());
  PaintAnnotations(p, AnnotationsOf(SelectedIndex()), 1.0, BurnedStyle(copy.size()));
  return copy;
}

void TMainForm::SaveAnnotatedButtonClick() {
  const int i = SelectedIndex();
  if (i < 0 || i >= ImagePaths.size() || WorkBitmap.isNull()) return;
  const QFileInfo from(ImagePaths[i]);
  const QString suggested =
      from.absolutePath() + QLatin1Char('/') + from.completeBaseName() + Texts::tr(" с разметкой.") +
      (from.suffix().isEmpty() ? QStringLiteral("png") : from.suffix());
  const QString target = imagelib::SaveImageDialog(Texts::tr("Сохранить с разметкой"), suggested, this);
  if (target.isEmpty()) return;
  // The copy is a new file: never one the working list shows.
  for (const QString &path : ImagePaths)
    if (SameFile(path, target)) {
      QMessageBox::warning(this, kTitle,
                           Texts::tr("Файл\n%1\nоткрыт в списке изображений. Копию с разметкой "
                                          "сохраните под другим именем.")
                               .arg(QDir::toNativeSeparators(target)));
      return;
    }
  if (!ConfirmDepthLoss(target)) return;
  const QImage copy = AnnotatedCopy();
  if (copy.isNull()) {
    QMessageBox::warning(this, kTitle, Texts::tr("Для копии изображения не хватает памяти."));
    return;
  }
  // The picture's own scale and resolution, whatever scale is active now:
  // the copy is of this picture.
  const base::PictureScale scale = Images.ScaleAt(i);
  const double dpm =
      imagelib::StoredResolution(target, DotsPerMetreOf(scale), double(WorkBitmap.dotsPerMeterX()));
  const QString note = scale.Known() ? ScaleNoteText(scale) : QString();
  const SaveOutcome saved = SaveWithProgress(this, target, copy.size(), imagelib::BandsOf(copy), dpm, note);
  if (saved.cancelled) return;
  if (!saved.ok)
    QMessageBox::critical(this, kTitle,
                          Texts::tr("Не удалось сохранить изображение в файл\n%1\n\n%2")
                              .arg(QDir::toNativeSeparators(target), saved.error));
}

QList<ReportPicture> TMainForm::ReportPictures() const {
  QList<ReportPicture> out;
  if (!MensurLogForm) return out;
  const QList<MeasureRecord> &records = MensurLogForm->Log.Records();
  // Pictures in the order of their first record; the records with no
  // picture at hand after them, by file name.
  QHash<int, int> at;
  for (const MeasureRecord &r : records) {
    const int index = Images.IndexOfId(r.PictureId);
    if (r.PictureId != 0 && index >= 0) {
      if (!at.contains(r.PictureId)) {
        at.insert(r.PictureId, int(out.size()));
        ReportPicture pic;
        pic.Path = ImagePaths[index];
        pic.FileName = QFileInfo(pic.Path).fileName();
        // The picture's own scale where it has one, else the scale its
        // first measurement used.
        const base::PictureScale own = Images.ScaleAt(index);
        pic.ScaleName = own.Known() ? own.name : r.ScaleName;
        pic.UnitsPerPixel = own.Known() ? own.unitsPerPixel : r.UnitsPerPixel;
        pic.Unit = own.Known() ? UnitCodeName(own.unitCode) : r.Unit;
        pic.Date = QFileInfo(pic.Path).lastModified();
        pic.Annotations = AnnotationsOf(index);
        out << pic;
      }
      out[at.value(r.PictureId)].Records << r;
    }
  }
  QList<MeasureRecord> loose;
  for (const MeasureRecord &r : records)
    if (r.PictureId == 0 || Images.IndexOfId(r.PictureId) < 0) loose << r;
  return out + SectionsByFileName(loose);
}
