/*
 * Converts the settings record to and from its fixed 1288-byte file image, and works out what a
 * settings row shows from a device property. Loading and saving share one table of offsets, so a
 * change to the layout reaches both directions at once. FilePath has to be set before either is
 * called. The row logic touches no file and depends only on its argument.
 */
#include "acquire/video/KorvaneCameraSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "base/RegularFile.h"

#include <algorithm>
#include <cstring>

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(KorvaneCameraSettings)
};

}  // namespace

namespace {

// Each offset is the end of the field before it: 20 flag bytes, 20 * 4 = 80 bytes of ints up to
// 100, 4 of padding, 20 * 8 = 160 bytes of pairs up to 264, then 1024 of text.
constexpr int kFlagsAt = 0;
constexpr int kIntsAt = 20;
constexpr int kPaddingAt = 100;
constexpr int kPairsAt = 104;
constexpr int kTextAt = 264;
static_assert(kTextAt + 1024 == CapSave::kSize);

void PutLe32(QByteArray &b, int at, uint32_t v) { qToLittleEndian<quint32>(v, b.data() + at); }
uint32_t GetLe32(const QByteArray &b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }

}  // namespace

QByteArray CapSave::ToBytes() const {
  QByteArray b(kSize, '\0');
  std::memcpy(b.data() + kFlagsAt, Flags.data(), Flags.size());
  for (int i = 0; i < 20; ++i)
    PutLe32(b, kIntsAt + 4 * i, uint32_t(ReservedInts[i]));
  PutLe32(b, kPaddingAt, Padding);
  for (int i = 0; i < 20; ++i) {
    PutLe32(b, kPairsAt + 8 * i, uint32_t(ReservedPairs[i][0]));
    PutLe32(b, kPairsAt + 8 * i + 4, uint32_t(ReservedPairs[i][1]));
  }
  std::memcpy(b.data() + kTextAt, ReservedText.data(), ReservedText.size());
  return b;
}

void CapSave::FromBytes(const QByteArray &bytes) {
  QByteArray b = bytes.left(kSize);
  // A 100-byte input fills the flags and ints, and the other 1188 bytes become zero; an empty one
  // clears the whole block.
  b.append(QByteArray(kSize - b.size(), '\0'));
  std::memcpy(Flags.data(), b.constData() + kFlagsAt, Flags.size());
  for (int i = 0; i < 20; ++i)
    ReservedInts[i] = int32_t(GetLe32(b, kIntsAt + 4 * i));
  Padding = GetLe32(b, kPaddingAt);
  for (int i = 0; i < 20; ++i) {
    ReservedPairs[i][0] = int32_t(GetLe32(b, kPairsAt + 8 * i));
    ReservedPairs[i][1] = int32_t(GetLe32(b, kPairsAt + 8 * i + 4));
  }
  std::memcpy(ReservedText.data(), b.constData() + kTextAt, ReservedText.size());
}

CapSave::LoadOutcome CapSave::LoadFromFile() {
  LoadOutcome out;
  QFile file(FilePath);
  out.existed = QFileInfo::exists(FilePath) || !base::NotRegularFileText(FilePath).isEmpty();
  if (!out.existed) {
    // The block is left as it was; the caller tells this case from a failed open by existed being
    // false.
    out.created = SaveToFile();
    return out;
  }
  // Whatever cannot be read stays zero; nothing of an earlier block survives.
  FromBytes({});
  if (!base::OpenRegularFile(file, QIODevice::ReadOnly, &out.error))
    return out;
  out.readable = true;
  const QByteArray bytes = file.read(kSize);
  out.bytesRead = int(bytes.size());
  FromBytes(bytes);
  return out;
}

base::WriteOutcome CapSave::SaveToFile() const {
  const QString folder = QFileInfo(FilePath).absolutePath();
  if (!QDir().mkpath(folder))
    return {false, Texts::tr("не удалось создать папку «%1»").arg(QDir::toNativeSeparators(folder))};
  return base::WriteFileSafely(FilePath, ToBytes());
}

RowState RowStateFor(const PropertyState &p) {
  RowState r;
  if (!p.available)
    return r;
  r.autoEnabled = p.hasAuto;
  r.autoChecked = p.hasAuto && p.autoOn;
  // With the automatic on, only the check box stays enabled, so the user can still switch it off.
  r.barEnabled = r.buttonEnabled = !r.autoChecked && !p.inactive;
  r.min = p.min;
  r.max = p.max;
  r.tickInterval = p.step;
  // A value of 300 in 0..255 shows as 255. std::clamp needs min <= max, so whoever sets available
  // must ensure that.
  r.position = std::clamp(p.value, p.min, p.max);
  return r;
}
