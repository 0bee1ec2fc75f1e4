/*
 * Picks the 16-bit or the 8-bit way of saving a frame from its depth and the file extension, and
 * tracks whether the loss of depth has been announced. Saving and notice share one format test, so
 * they agree on which files keep the depth.
 */
#include "imagelib/DeepFrame.h"

#include "imagelib/BandedWriter.h"
#include "imagelib/ImageLib.h"

#include <QCoreApplication>

namespace imagelib {

namespace {
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(DeepFrame)
};
}  // namespace

bool HoldsDeepSamples(const QString &path) {
  const FileFormat f = FileFormatOfName(path);
  return f == FileFormat::Png || f == FileFormat::Tiff;
}

bool SaveFrameFile(const QString &path, const DeepFrame &frame, QString *error, double dotsPerMetre,
                   const QString &note) {
  if (!frame.IsDeep() || !HoldsDeepSamples(path))
    return SaveImageFile(path, frame.picture, error, dotsPerMetre, note);
  // The picture's own resolution is the fallback when dotsPerMetre is not given or the format
  // cannot state it; without a picture, the samples supply it.
  const double own = frame.picture.isNull() ? frame.samples.dotsPerMeterX() : frame.picture.dotsPerMeterX();
  return SaveDeepGray(path, frame.samples, frame.bits, StoredResolution(path, dotsPerMetre, own), error, note);
}

bool DepthDropNotice::ShouldTell(const QString &path, bool frameIsDeep) {
  if (HoldsDeepSamples(path)) {
    // Re-arms the notice, even for an 8-bit frame: deep frames saved to JPEG, JPEG, PNG, JPEG give
    // true, false, false, true.
    told_ = false;
    return false;
  }
  if (!frameIsDeep || told_) return false;
  told_ = true;
  return true;
}

QString DepthDroppedText(int bits) {
  return Texts::tr("Камера даёт %1 бит на отсчёт, а файлы JPEG и BMP хранят 8: кадры сохраняются "
                   "с глубиной 8 бит. Чтобы сохранить полную глубину, выберите в шаблоне имени "
                   "PNG или TIFF.")
      .arg(bits);
}

}  // namespace imagelib
