// The scale file "Mast.dat": its bytes, reading, repair, safe writing and the
// messages about it.
#include "scales/Mastmetods.h"

#include "base/FileLock.h"
#include "base/SafeWrite.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(MastFile)
};

}  // namespace

// Builds the text for the two outcomes the user must hear about, Repaired and Damaged; the rest
// give an empty string, which means there is nothing to show. An empty `keptCopy` means no copy
// could be made, and each branch then words it differently, since only a damaged file without a
// copy blocks later saves.
QString LoadMessageText(const MastLoadStatus &status, const QString &path) {
  if (status.outcome == MastLoadStatus::Repaired) {
    QString text = Texts::tr("Файл масштабов «%1» был повреждён и исправлен при чтении: %2.\n"
                                  "Масштабы сохранены.\n")
                       .arg(path, status.problem);
    if (!status.keptCopy.isEmpty())
      text += Texts::tr("Файл в прежнем виде сохранён как «%1».").arg(status.keptCopy);
    else
      text += Texts::tr("Сохранить копию файла в прежнем виде не удалось.");
    return text;
  }
  if (status.outcome != MastLoadStatus::Damaged) return QString();
  QString text = Texts::tr("Файл масштабов «%1» не удалось прочитать").arg(path);
  if (!status.problem.isEmpty()) text += QStringLiteral(": %1").arg(status.problem);
  text += Texts::tr(".\nСписок масштабов начат заново.\n");
  // The second text has to match `Save`: `LoadFile` sets `unreadablePath_` exactly when a damaged
  // file has no kept copy, and `Save` then refuses that path.
  if (!status.keptCopy.isEmpty())
    text += Texts::tr("Прежний файл сохранён как «%1».").arg(status.keptCopy);
  else
    text += Texts::tr("Сохранить копию прежнего файла не удалось, поэтому он не будет "
                           "перезаписан, и изменения масштабов не сохранятся.");
  return text;
}

// Tries the plain name, then numbered ones: for "Mast.dat" and ".bad" that is "Mast.dat.bad",
// "Mast.dat.bad.1" and so on up to ".9999". An empty result means all are taken, and callers must
// check for it before writing.
QString FreeSideName(const QString &path, const QString &suffix) {
  // `exists` follows links and reports false for a link whose target is gone, so links are tested
  // separately to keep such a name from counting as free.
  const auto taken = [](const QString &p) { return QFileInfo::exists(p) || QFileInfo(p).isSymLink(); };
  QString name = path + suffix;
  for (int n = 1; n <= 9999 && taken(name); ++n) name = path + suffix + '.' + QString::number(n);
  return taken(name) ? QString() : name;
}

// The name shown comes from the same search that `Save` runs later. `Save` searches again when it
// writes, so the name really used is the one in `keptOther`.
QString ChangedOnDiskQuestionText(const QString &path, bool atExit) {
  const QString kept = FreeSideName(path, QStringLiteral(".other"));
  QString text = Texts::tr("Файл масштабов «%1» изменён другой копией программы после того, "
                                "как эта копия его прочитала.\n\n"
                                "Заменить его списком масштабов этой копии?")
                     .arg(path);
  if (!kept.isEmpty())
    text += Texts::tr(" Другая версия будет сохранена в файле «%1».").arg(kept);
  text += atExit ? Texts::tr("\n\nЕсли ответить «Нет», файл останется как есть, а изменения "
                                  "масштабов в этой копии будут потеряны.")
                 : Texts::tr("\n\nЕсли ответить «Нет», файл останется как есть; изменения "
                                  "масштабов в этой копии пока не сохранены, и при выходе из "
                                  "программы вопрос будет задан снова.");
  return text;
}

// A file changed on disk gives no error text here, because that case is put to the user as a
// question by `ChangedOnDiskQuestionText`.
QString SaveMessageText(const MastSaveStatus &status, const QString &path) {
  if (status.ok || status.changedOnDisk) return QString();
  return Texts::tr("Не удалось записать файл масштабов «%1»:\n%2").arg(path, status.reason);
}

namespace {

// Sum of the fields `ToBytes` writes before the slots: 4 bytes of magic, 2 single bytes, 4
// two-byte numbers and 6 single bytes. `FromBytes` reads them at fixed offsets, so a change of
// layout must be made in both methods and here.
constexpr int kHeaderSize = 20;
// A 128-byte name followed by three 4-byte values at offsets 128, 132 and 136.
constexpr int kSlotSize = 140;

// Only the first name byte is looked at, so leftovers after a terminating zero do not make a slot
// count as used. A NaN in either float compares unequal and makes the slot not blank.
bool IsBlank(const ScaleEntry &e) {
  return e.Name[0] == 0 && e.UnitsPerPixel == 1.0f && e.UnitCode == kPixelUnitCode && e.BarLength == 100.0f;
}

template <class T>
T ReadLE(const char *p) {
  return qFromLittleEndian<T>(p);
}

// The byte order is settled on the integer bits, which are then copied into the float unchanged;
// `AppendFloatLE` does the reverse, so a value goes through reading and writing bit for bit.
float ReadFloatLE(const char *p) {
  const quint32 bits = qFromLittleEndian<quint32>(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Callers name `T` explicitly because it decides how many bytes go into the file, whatever the
// type of the member passed in.
template <class T>
void AppendLE(QByteArray &out, T v) {
  char buf[sizeof(T)];
  qToLittleEndian<T>(v, buf);
  out.append(buf, sizeof buf);
}

void AppendFloatLE(QByteArray &out, float f) {
  quint32 bits;
  std::memcpy(&bits, &f, sizeof bits);
  AppendLE<quint32>(out, bits);
}

}  // namespace

void MastBase::SetDefaults() {
  Count = 0;
  Current = 0;
  Capacity = 100;
  ScreenDiagonal = 355;
  FormatVersion = 1;
  // Four bytes are the three letters and the terminating zero, which `FromBytes` also compares.
  std::memcpy(Magic, "MSD", 4);
  Overlay = okSegment;
  OverlayRed = 255;
  OverlayGreen = 0;
  OverlayBlue = 0;
  OverlayVisible = 0;
  Items.assign(Capacity, ScaleEntry());
  for (int i = 0; i < Capacity; ++i) ClearSlot(i);
}

// The slot count follows `Capacity`, not the size of `Items`: missing entries are written as
// default ones, so the length always agrees with the header. With 100 slots the result is 20 + 100
// * 140 = 14020 bytes.
QByteArray MastBase::ToBytes() const {
  QByteArray out;
  out.reserve(kHeaderSize + kSlotSize * int(Items.size()));
  out.append(Magic, 4);
  AppendLE<quint8>(out, FormatVersion);
  AppendLE<quint8>(out, Reserved1);
  AppendLE<quint16>(out, ScreenDiagonal);
  AppendLE<quint16>(out, Capacity);
  AppendLE<quint16>(out, Count);
  AppendLE<quint16>(out, Current);
  AppendLE<quint8>(out, Overlay);
  AppendLE<quint8>(out, OverlayVisible);
  AppendLE<quint8>(out, OverlayRed);
  AppendLE<quint8>(out, OverlayGreen);
  AppendLE<quint8>(out, OverlayBlue);
  AppendLE<quint8>(out, Reserved2);
  const ScaleEntry blank;
  for (int i = 0; i < Capacity; ++i) {
    const ScaleEntry &e = i < int(Items.size()) ? Items[i] : blank;
    out.append(e.Name, sizeof e.Name);
    AppendFloatLE(out, e.UnitsPerPixel);
    AppendLE<qint32>(out, e.UnitCode);
    AppendFloatLE(out, e.BarLength);
  }
  return out;
}

// Header values are checked in locals before any member is assigned, and each failed check goes
// through `damaged`, which resets the catalogue to defaults. The caller therefore gets either the
// file's catalogue or an empty one, not a mixture.
MastLoadStatus MastBase::FromBytes(const QByteArray &bytes) {
  MastLoadStatus status;
  auto damaged = [&](const QString &problem) {
    SetDefaults();
    status.outcome = MastLoadStatus::Damaged;
    status.problem = problem;
    return status;
  };
  if (bytes.size() < kHeaderSize) return damaged(Texts::tr("файл короче заголовка"));
  const char *h = bytes.constData();
  if (std::memcmp(h, "MSD", 4) != 0) return damaged(Texts::tr("это не файл масштабов"));
  const quint8 version = ReadLE<quint8>(h + 4);
  if (version != 1) return damaged(Texts::tr("неизвестная версия формата %1").arg(version));
  const quint16 capacity = ReadLE<quint16>(h + 8);
  const quint16 count = ReadLE<quint16>(h + 10);
  if (capacity == 0) return damaged(Texts::tr("в файле нет мест для масштабов"));
  // The length is checked against the declared capacity before any slot is read; the loop below
  // relies on this and has no bounds check of its own.
  if (bytes.size() < kHeaderSize + qsizetype(kSlotSize) * capacity)
    return damaged(Texts::tr("файл короче, чем указано в его заголовке"));
  // A full catalogue, with `count` equal to `capacity`, is valid.
  if (count > capacity) return damaged(Texts::tr("масштабов больше, чем мест для них"));

  std::memcpy(Magic, h, 4);
  FormatVersion = version;
  Reserved1 = ReadLE<quint8>(h + 5);
  ScreenDiagonal = ReadLE<quint16>(h + 6);
  Capacity = capacity;
  Count = count;
  Current = ReadLE<quint16>(h + 12);
  Overlay = ReadLE<quint8>(h + 14);
  OverlayVisible = ReadLE<quint8>(h + 15);
  OverlayRed = ReadLE<quint8>(h + 16);
  OverlayGreen = ReadLE<quint8>(h + 17);
  OverlayBlue = ReadLE<quint8>(h + 18);
  Reserved2 = ReadLE<quint8>(h + 19);
  Items.assign(Capacity, ScaleEntry());
  for (int i = 0; i < Capacity; ++i) {
    const char *p = h + kHeaderSize + qsizetype(kSlotSize) * i;
    ScaleEntry &e = Items[i];
    std::memcpy(e.Name, p, sizeof e.Name);
    e.UnitsPerPixel = ReadFloatLE(p + 128);
    e.UnitCode = ReadLE<qint32>(p + 132);
    e.BarLength = ReadFloatLE(p + 136);
  }
  // Needs every field and slot in place, since it compares them with one another.
  QStringList repaired = Repair();
  // Surplus bytes are not stored anywhere and vanish at the next save, so they make the file count
  // as repaired, which has `LoadFile` keep a copy.
  const qsizetype extra = bytes.size() - (kHeaderSize + qsizetype(kSlotSize) * capacity);
  if (extra > 0) repaired << Texts::tr("после последнего места для масштаба лишние байты (%1)").arg(extra);
  if (repaired.isEmpty()) {
    status.outcome = MastLoadStatus::Loaded;
  } else {
    status.outcome = MastLoadStatus::Repaired;
    status.problem = repaired.join(QStringLiteral("; "));
  }
  return status;
}

// Mends what can be put right without losing a scale and returns one description per kind of
// change; an empty list means nothing was touched. It expects `Count` not above `Capacity` and one
// item per slot, as `FromBytes` ensures. Descriptions are made before the assignment so that they
// show the old value.
QStringList MastBase::Repair() {
  QStringList changed;
  // `Current` must be 0 in an empty catalogue and below `Count` otherwise: 7 with 3 scales becomes
  // 2, the last one.
  if (Count == 0 ? Current != 0 : Current >= Count) {
    changed << Texts::tr("номер выбранного масштаба %1 при %2 масштабах").arg(Current).arg(Count);
    Current = Count == 0 ? 0 : Count - 1;
  }
  if (Overlay < okSegment || Overlay > okGrid) {
    changed << Texts::tr("неизвестный вид наложения %1").arg(Overlay);
    Overlay = okSegment;
  }
  // The overlay button toggles 0 and 1; any other value would keep the
  // overlay off for good.
  if (OverlayVisible > 1) {
    changed << Texts::tr("признак показа наложения %1").arg(OverlayVisible);
    OverlayVisible = 0;
  }
  // A new scale starts from the first free slot, so free slots must be blank.
  int cleared = 0;
  for (int i = Count; i < Capacity; ++i)
    if (!IsBlank(Items[i])) {
      ClearSlot(i);
      ++cleared;
    }
  if (cleared > 0) changed << Texts::tr("незаполненные свободные места (%1)").arg(cleared);
  return changed;
}

MastLoadStatus MastBase::Load(const QString &path) {
  // Read and stamped as one step: a save of another copy in between would
  // leave this catalogue holding the old scales under the new file's stamp.
  const base::FileLock lock(path);
  const MastLoadStatus status = LoadFile(path);
  // The stamp describes the disk after `LoadFile`, so a damaged file that was renamed away is
  // stamped as absent. For a repaired file it is the hash of the unrepaired bytes still on disk.
  stampPath_ = QFileInfo(path).absoluteFilePath();
  stamp_ = StampOf(path);
  return status;
}

// Compares by content, not by time, so a file rewritten with the same bytes does not count as
// changed.
MastBase::DiskStamp MastBase::StampOf(const QString &path) {
  DiskStamp stamp;
  // Only a file can hold another copy's catalogue; anything else in its
  // place makes the write itself fail, with its own reason.
  stamp.exists = QFileInfo(path).isFile();
  if (!stamp.exists) return stamp;
  QFile file(path);
  stamp.readable = file.open(QIODevice::ReadOnly);
  if (stamp.readable) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read error partway makes the stamp unreadable, because a hash of part of the file must not
    // be compared.
    stamp.readable = hash.addData(&file);
    stamp.hash = hash.result();
  }
  return stamp;
}

MastLoadStatus MastBase::LoadFile(const QString &path) {
  // Lifts the block on saving that an earlier load may have set.
  unreadablePath_.clear();
  const QFileInfo info(path);
  if (!info.exists()) {
    SetDefaults();
    return MastLoadStatus{};
  }
  MastLoadStatus status;
  QFile file(path);
  QByteArray found;
  if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
    SetDefaults();
    status.outcome = MastLoadStatus::Damaged;
    status.problem = info.isFile() ? file.errorString() : Texts::tr("это не файл");
  } else {
    // Never more than the largest catalogue the header can describe, and
    // one byte more to see that something follows it.
    found = file.read(kHeaderSize + qint64(kSlotSize) * 65535 + 1);
    status = FromBytes(found);
    file.close();
  }
  if (status.outcome == MastLoadStatus::Repaired) {
    // The scales are read, and the next save writes the repaired file:
    // the file as found is kept beside it first.
    const QString target = FreeSideName(path, QStringLiteral(".bad"));
    // The bytes go into a new file and the original stays in place. If this fails, saving is still
    // allowed, because the scales themselves were read.
    if (!target.isEmpty() && base::WriteFileSafely(target, found).ok) status.keptCopy = target;
    return status;
  }
  if (status.outcome != MastLoadStatus::Damaged) return status;

  // Keep the damaged file under a free name before anything writes `path`.
  const QString target = FreeSideName(path, QStringLiteral(".bad"));
  if (!target.isEmpty()) {
    // Renaming frees the path at once; copying is the fallback for a plain file that cannot be
    // moved.
    if (QFile::rename(path, target) || (info.isFile() && QFile::copy(path, target)))
      status.keptCopy = target;
  }
  if (status.keptCopy.isEmpty()) unreadablePath_ = info.absoluteFilePath();
  return status;
}

// Refuses an unreadable file without a copy, then checks under the lock for a foreign change, and
// writes last. Without `replaceChanged` such a change only sets `changedOnDisk`, so that the
// caller can ask and call again with true.
MastSaveStatus MastBase::Save(const QString &path, bool replaceChanged) {
  MastSaveStatus status;
  const QString absolute = QFileInfo(path).absoluteFilePath();
  if (!unreadablePath_.isEmpty() && absolute == unreadablePath_ && QFileInfo::exists(path)) {
    status.reason = Texts::tr("прежний файл не удалось прочитать, а его копию сохранить не "
                                   "удалось; чтобы его не потерять, он не перезаписывается");
    return status;
  }
  // A file this catalogue never read is replaced as asked; the one it read
  // or wrote only while nobody else has written it since. (A file that has
  // gone since holds nothing to lose.)
  const QByteArray bytes = ToBytes();
  const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
  // Another copy closing at the same moment must not slip its write in
  // between this copy's check and its own.
  const base::FileLock lock(path);
  if (absolute == stampPath_) {
    const DiskStamp now = StampOf(path);
    // The same catalogue written by the other copy loses nothing either.
    if (now.exists && !(now == stamp_) && !(now.readable && now.hash == hash)) {
      if (!replaceChanged) {
        status.changedOnDisk = true;
        status.reason = Texts::tr("файл изменён другой копией программы");
        return status;
      }
      QFile other(path);
      if (!other.open(QIODevice::ReadOnly)) {
        status.reason = base::FileErrorText(other);
        return status;
      }
      // The other version is stored before `path` is written, and every failure on the way returns
      // with the file untouched.
      const QByteArray otherBytes = other.readAll();
      other.close();
      const QString kept = FreeSideName(path, QStringLiteral(".other"));
      if (kept.isEmpty()) {
        status.reason = Texts::tr("нет свободного имени для копии другой версии файла");
        return status;
      }
      const base::WriteOutcome copied = base::WriteFileSafely(kept, otherBytes);
      if (!copied.ok) {
        status.reason = Texts::tr("не удалось сохранить другую версию файла в «%1»: %2")
                            .arg(kept, copied.error);
        return status;
      }
      status.keptOther = kept;
    }
  }
  const base::WriteOutcome written = base::WriteFileSafely(path, bytes);
  status.ok = written.ok;
  status.reason = written.error;
  // The hash of the written bytes becomes the new stamp without rereading the file. After a failed
  // write the old stamp stays, so the next save still compares with the last known contents.
  if (written.ok) {
    stampPath_ = absolute;
    stamp_ = DiskStamp{true, true, hash};
  }
  return status;
}
