#pragma once
// A camera frame whose grey samples have more than 8 bits (Mono10, Mono12,
// Mono16), carried beside the 8-bit picture that the windows show, so that
// a file format that can hold the depth gets it and every other one gets
// the picture.

#include <QImage>
#include <QString>

namespace imagelib {

struct DeepFrame {
  // What the preview and the working list take (Format_RGB32): each sample's
  // top 8 bits.
  QImage picture;
  // The samples as the camera gave them (Format_Grayscale16, 0 to
  // 2^bits - 1); null for a frame of 8 bits or of colour.
  QImage samples;
  int bits = 8;

  bool IsDeep() const { return bits > 8 && !samples.isNull(); }
};

// Whether the format of the file name `path` holds samples of more than 8
// bits (PNG and TIFF; JPEG and BMP take the 8-bit picture).
bool HoldsDeepSamples(const QString &path);

// Saves the frame to `path` through the safe writing of every saved
// picture, with the resolution and the note as SaveImageFile takes them:
// a deep frame at 16 bits of grey where the format holds it, the picture
// otherwise. On failure an existing file is left as it was.
bool SaveFrameFile(const QString &path, const DeepFrame &frame, QString *error = nullptr,
                   double dotsPerMetre = 0.0, const QString &note = {});

// When deep frames are saved under a file name template whose format drops
// the depth (JPEG, BMP), the user is told once; again only after the
// template has been one that keeps it.
class DepthDropNotice {
 public:
  // True when the caller should say now that the depth of this frame is
  // dropped in the file `path`.
  bool ShouldTell(const QString &path, bool frameIsDeep);

 private:
  bool told_ = false;
};

// The text that says so, naming the frame's depth.
QString DepthDroppedText(int bits);

}  // namespace imagelib
