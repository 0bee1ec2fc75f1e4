#pragma once
// What a picture file says of its own scale: its resolution fields as the
// format stores them, and the texts where our writers put the scale's note
// (a PNG text chunk, a JPEG comment, the TIFF image description). Read from
// the file's header only, without decoding the picture.

#include <QString>
#include <QStringList>

#include "imagelib/BandedWriter.h"

namespace imagelib {

struct FileTags {
  FileFormat format = FileFormat::None;
  // The resolution as the file's field holds it.
  enum class Unit { None, PerMetre, PerCentimetre, PerInch };
  Unit unit = Unit::None;
  double x = 0.0, y = 0.0;  // in `unit`
  // Whole numbers (PNG, BMP: per metre; JPEG: 16 bits) or float32 (TIFF).
  bool wholeNumbers = true;
  QStringList texts;
  // The bits of each sample as the file stores them (8 for most pictures, 16
  // for a deep grey one); 0 where the header does not say.
  int bitsPerSample = 0;

  bool HasResolution() const { return unit != Unit::None && x > 0.0 && y > 0.0; }
  // Dots per metre of the x field (0 without a resolution).
  double DotsPerMetreX() const;
  double DotsPerMetreY() const;
  // `dotsPerMetre` as this file's field would hold it, read back in dots per
  // metre: rounded to whole numbers or to float32 as the format stores it.
  double AsStored(double dotsPerMetre) const;
};

// The tags of the file at `path`; a file that cannot be read, or a format
// without them, gives FileFormat::None or no resolution and no texts. The
// format is taken from the content, not the name.
FileTags ReadFileTags(const QString &path);

}  // namespace imagelib
