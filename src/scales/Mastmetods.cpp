/*
 * Holds the scale catalogue: its units, its names in a one-byte code page, its binary file, and
 * the bar, cross or grid drawn over a picture. Scales in use fill the slots below Count, Current
 * is the active one, and the slots from Count to Capacity are kept blank. Load goes through
 * FromBytes and Repair and then stamps the file; Save compares that stamp with the disk before
 * writing, so that changes by another copy of the program are noticed. The label and overlay
 * methods read the catalogue without changing it.
 */
#include "scales/Mastmetods.h"

#include "base/SafeWrite.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "scales/MastOverlayParts.h"
#include "base/NumberText.h"

// ---------------------------------------------------------------------------
// Units

namespace {

// One length unit. A row's position in kUnits is what lists and the editor use, while the code is
// what a scale stores in the file.
struct UnitRow {
  // An identifier, not the power of ten to calculate with: "нм" has the code -8 but is 1e-9
  // metres.
  int code;
  const char *listName;  // UTF-8
  const char *textName;  // UTF-8
  // Size of the unit in metres. 0.0 marks pixels, which have no physical size, and callers test
  // for it before they multiply or divide.
  double metres;
};

// Position order. The Angstrom is a Cyrillic "А" in lists and a Latin "A"
// in texts, as the files and printouts of earlier versions have it.
const UnitRow kUnits[kLengthUnitCount] = {
    {kPixelUnitCode, "пикс", "пикс", 0.0},
    {-10, "А", "A", 1e-10},
    {-8, "нм", "нм", 1e-9},
    {-6, "мкм", "мкм", 1e-6},
    {-3, "мм", "мм", 1e-3},
    {-2, "см", "см", 1e-2},
    {-1, "дм", "дм", 1e-1},
    {0, "м", "м", 1.0},
    {3, "км", "км", 1e3},
};

// Position of a physical code, or 0.
int PhysicalPosition(int code) {
  // Starts at 1 to leave out the pixel row, so the pixel code and unknown codes both end at
  // position 0. An unknown code in a file is therefore treated as pixels throughout.
  for (int p = 1; p < kLengthUnitCount; ++p)
    if (kUnits[p].code == code) return p;
  return 0;
}

}  // namespace

int UnitCodeOfIndex(int position) {
  // Positions outside the table, such as -1 from a list without a selection, fall back to pixels.
  if (position >= 1 && position < kLengthUnitCount) return kUnits[position].code;
  return kPixelUnitCode;
}

int IndexOfUnitCode(int code) { return PhysicalPosition(code); }

QString UnitCodeName(int code) { return QString::fromUtf8(kUnits[PhysicalPosition(code)].textName); }

QString UnitListName(int position) {
  // Clamped to the pixel entry, so a bad position cannot index past the table.
  if (position < 0 || position >= kLengthUnitCount) position = 0;
  return QString::fromUtf8(kUnits[position].listName);
}

QStringList UnitListNames() {
  QStringList names;
  for (int p = 0; p < kLengthUnitCount; ++p) names << UnitListName(p);
  return names;
}

double MetresPerUnit(int code) { return kUnits[PhysicalPosition(code)].metres; }

// ---------------------------------------------------------------------------
// Windows-1251 names

namespace {

// Both directions of the code page: toUnicode is indexed by the byte, fromUnicode gives the byte
// for a character and has no entry for one that cannot be stored.
struct Cp1251 {
  QChar toUnicode[256];
  QHash<char16_t, uchar> fromUnicode;
};

// Built once from Qt's converter, so that every character maps one to one
// and one that the code page lacks is seen as missing (the converter itself
// would write a substitute byte).
const Cp1251 &Cp1251Table() {
  static const Cp1251 table = [] {
    Cp1251 t;
    QStringDecoder decoder("windows-1251");
    for (int b = 0; b < 256; ++b) {
      // Bytes below 0x80 are ASCII and need no converter. The upper half starts as U+FFFD and
      // stays so if Qt has no windows-1251 converter; letters such as Cyrillic ones then count as
      // missing.
      QChar c = QChar(b < 0x80 ? char16_t(b) : char16_t(0xFFFD));
      if (decoder.isValid() && b >= 0x80) {
        const char byte = char(b);
        const QString one = decoder.decode(QByteArrayView(&byte, 1));
        // Each byte is decoded on its own, so nothing may carry over from the one before.
        decoder.resetState();
        if (one.size() == 1) c = one[0];
      }
      t.toUnicode[b] = c;
      // Byte 0 is left out because it ends a stored name: a U+0000 inside a text becomes '?'
      // instead of cutting the name short. Undefined bytes are left out too, so U+FFFD has no
      // byte.
      if (b != 0 && c != QChar(0xFFFD)) t.fromUnicode.insert(c.unicode(), uchar(b));
    }
    return t;
  }();
  return table;
}

}  // namespace

QString ScaleEntry::NameText() const {
  const Cp1251 &t = Cp1251Table();
  QString out;
  // The size is checked as well as the zero, because a name read from a file may fill the whole
  // array without a terminator.
  for (int i = 0; i < int(sizeof Name) && Name[i] != 0; ++i) out += t.toUnicode[uchar(Name[i])];
  return out;
}

// Stores at most one byte less than the array holds and cuts the rest without notice. Characters
// the code page lacks become '?'; CharactersLostInScaleName tells beforehand which ones those are.
void ScaleEntry::SetName(const QString &name) {
  const Cp1251 &t = Cp1251Table();
  int n = 0;
  for (qsizetype i = 0; i < name.size() && n < int(sizeof Name) - 1; ++i) {
    const char16_t u = name[i].unicode();
    // A surrogate pair is two QChars but one character to the user, so it gives a single '?'. A
    // lone surrogate is not in the table and gives one as well.
    if (QChar::isHighSurrogate(u) && i + 1 < name.size() && QChar::isLowSurrogate(name[i + 1].unicode())) {
      ++i;  // one character outside the code page
      Name[n++] = '?';
      continue;
    }
    const auto it = t.fromUnicode.constFind(u);
    Name[n++] = it == t.fromUnicode.constEnd() ? '?' : char(*it);
  }
  // Zeroes the whole tail, which terminates the name and keeps bytes of an earlier, longer name
  // out of the file.
  std::memset(Name + n, 0, sizeof Name - n);
}

// Returns the characters SetName would replace by '?', each listed once and a surrogate pair kept
// together; an empty result means none. It does not report a name that is too long.
QString CharactersLostInScaleName(const QString &name) {
  const Cp1251 &t = Cp1251Table();
  QString lost;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t u = name[i].unicode();
    QString one(name[i]);
    if (QChar::isHighSurrogate(u) && i + 1 < name.size() && QChar::isLowSurrogate(name[i + 1].unicode())) {
      one += name[++i];
    } else if (t.fromUnicode.contains(u)) {
      continue;
    }
    if (!lost.contains(one)) lost += one;
  }
  return lost;
}

// ---------------------------------------------------------------------------
// Messages

QString LoadMessageText(const MastLoadStatus &status, const QString &path) {
  // A repaired file loads without a message; only a damaged one is reported, with the reason and
  // what became of the old file.
  if (status.outcome != MastLoadStatus::Damaged) return QString();
  QString text = QStringLiteral("Файл масштабов «%1» не удалось прочитать").arg(path);
  if (!status.problem.isEmpty()) text += QStringLiteral(": %1").arg(status.problem);
  text += QStringLiteral(".\nСписок масштабов начат заново.\n");
  if (!status.keptCopy.isEmpty())
    text += QStringLiteral("Прежний файл сохранён как «%1».").arg(status.keptCopy);
  else
    text += QStringLiteral("Сохранить копию прежнего файла не удалось, поэтому он не будет "
                           "перезаписан, и изменения масштабов не сохранятся.");
  return text;
}

// Finds a name beside the file that nothing uses: for the suffix ".bad" it tries "x.bad", then
// "x.bad.1" up to "x.bad.9999". The result is empty when all of them are taken, and callers must
// check for that. A dangling symbolic link counts as taken although exists() denies it.
QString FreeSideName(const QString &path, const QString &suffix) {
  const auto taken = [](const QString &p) { return QFileInfo::exists(p) || QFileInfo(p).isSymLink(); };
  QString name = path + suffix;
  for (int n = 1; n <= 9999 && taken(name); ++n) name = path + suffix + '.' + QString::number(n);
  return taken(name) ? QString() : name;
}

QString ChangedOnDiskQuestionText(const QString &path, bool atExit) {
  // Save looks for the name again when it makes the copy, so the one shown here is the one used as
  // long as nothing takes it in between.
  const QString kept = FreeSideName(path, QStringLiteral(".other"));
  QString text = QStringLiteral("Файл масштабов «%1» изменён другой копией программы после того, "
                                "как эта копия его прочитала.\n\n"
                                "Заменить его списком масштабов этой копии?")
                     .arg(path);
  if (!kept.isEmpty())
    text += QStringLiteral(" Другая версия будет сохранена в файле «%1».").arg(kept);
  text += atExit ? QStringLiteral("\n\nЕсли ответить «Нет», файл останется как есть, а изменения "
                                  "масштабов в этой копии будут потеряны.")
                 : QStringLiteral("\n\nЕсли ответить «Нет», файл останется как есть; изменения "
                                  "масштабов в этой копии пока не сохранены, и при выходе из "
                                  "программы вопрос будет задан снова.");
  return text;
}

QString SaveMessageText(const MastSaveStatus &status, const QString &path) {
  // A file changed on disk is not an error to report; it leads to the question of
  // ChangedOnDiskQuestionText instead.
  if (status.ok || status.changedOnDisk) return QString();
  return QStringLiteral("Не удалось записать файл масштабов «%1»:\n%2").arg(path, status.reason);
}

// ---------------------------------------------------------------------------
// Rounding in the editor

bool RoundingLosesValue(float value, int decimals) {
  // Formats the value as the editor would and reads it back. A result of zero or one more than 1 %
  // off counts as lost: with 4 decimals 0.01234 becomes 0.0123 and passes, while 0.00124 becomes
  // 0.0012, about 3 % off, and 0.00004 becomes 0. Zero and non-finite values have nothing to lose.
  if (value == 0.0f || !std::isfinite(value)) return false;
  const float back = ParseNumber(FormatFixed(value, decimals));
  return back == 0.0f || std::fabs(double(back) - double(value)) > 0.01 * std::fabs(double(value));
}

// Expresses the same physical scale in another unit: 0.05 мм becomes 50 мкм, and the bar length is
// converted by the same factor. If either side is pixels there is no factor, so only the unit code
// changes and the numbers stay.
ScaleEntry ConvertedToUnit(const ScaleEntry &e, int position) {
  ScaleEntry out = e;
  const double from = MetresPerUnit(e.UnitCode), to = MetresPerUnit(UnitCodeOfIndex(position));
  out.UnitCode = UnitCodeOfIndex(position);
  if (from > 0.0 && to > 0.0) {
    out.UnitsPerPixel = float(double(e.UnitsPerPixel) * from / to);
    out.BarLength = float(double(e.BarLength) * from / to);
  }
  return out;
}

int SmallerUnitThatKeeps(const ScaleEntry &e) {
  if (MetresPerUnit(e.UnitCode) == 0.0) return -1;  // pixels have no smaller unit
  // Goes from the next smaller unit downwards and takes the first in which both numbers survive
  // rounding, so the change is as small as possible. For 0.00002 мкм with a bar of 0.5 мкм it
  // stops at "нм", position 2, with 0.0200 and 500.00. The result -1 means that no unit will do.
  for (int position = IndexOfUnitCode(e.UnitCode) - 1; position >= luAngstrom; --position) {
    const ScaleEntry c = ConvertedToUnit(e, position);
    if (!RoundingLosesValue(c.UnitsPerPixel, 4) && !RoundingLosesValue(c.BarLength, 2)) return position;
  }
  return -1;
}

QString ShortNumberText(double value) {
  if (value == 0.0 || !std::isfinite(value)) return FormatGeneral15(value);
  // The power of ten of the first digit decides the decimals, giving about seven significant
  // digits, as many as a float carries. For 0.00012345678 it is -4, so 10 decimals give
  // 0.0001234568; 12.5 gets 5 decimals, and its zeros are trimmed below. log10 needs the zero
  // check above.
  const int magnitude = int(std::floor(std::log10(std::fabs(value))));
  QString text = FormatFixed(value, std::clamp(6 - magnitude, 0, 40));
  const QChar point = QLocale().decimalPoint().at(0);
  // Zeros are trimmed only behind a decimal point; without this test 1000000 would shrink to 1.
  if (text.contains(point)) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(point)) text.chop(1);
  }
  return text;
}

// Puts the typed values next to what rounding would make of them. The argument offered is a unit
// position, as SmallerUnitThatKeeps returns it, and a negative one switches the text to asking for
// a more precise value.
QString RoundingMessageText(const ScaleEntry &e, bool valueLoses, bool barLoses, int offered) {
  const QString unit = UnitListNames().value(IndexOfUnitCode(e.UnitCode));
  QStringList what;
  if (valueLoses)
    what << QStringLiteral("масштаб 1\u00a0:\u00a0%1\u00a0%2 с четырьмя знаками после запятой стал бы "
                           "1\u00a0:\u00a0%3\u00a0%2")
                .arg(ShortNumberText(e.UnitsPerPixel), unit, FormatFixed(e.UnitsPerPixel, 4));
  if (barLoses)
    what << QStringLiteral("шкала %1\u00a0%2 с двумя знаками после запятой стала бы %3\u00a0%2")
                .arg(ShortNumberText(e.BarLength), unit, FormatFixed(e.BarLength, 2));
  QString text = QStringLiteral("Значение не может быть сохранено: ") + what.join(QStringLiteral(", а ")) +
                 QLatin1Char('.');
  if (offered >= 0) {
    const ScaleEntry c = ConvertedToUnit(e, offered);
    const QString smaller = UnitListNames().value(offered);
    // No line breaks inside "1 : 0,0200 мкм".
    text += QStringLiteral("\n\nПерейти к единице «%1»? Масштаб будет 1\u00a0:\u00a0%2\u00a0%1, "
                           "шкала %3\u00a0%1.")
                .arg(smaller, FormatFixed(c.UnitsPerPixel, 4), FormatFixed(c.BarLength, 2));
  } else {
    text += QStringLiteral("\n\nМеньшей единицы, в которой значение сохранилось бы, нет: "
                           "введите значение с нужной точностью.");
  }
  return text;
}

// ---------------------------------------------------------------------------
// The catalogue

namespace {

// Size in bytes of the fixed part before the first slot. All numbers in the file are
// little-endian.
constexpr int kHeaderSize = 20;
// A slot is a 128-byte name followed by three 4-byte fields: value, unit code and bar length. A
// catalogue of 100 slots therefore takes 20 + 14000 = 14020 bytes.
constexpr int kSlotSize = 140;

// Must agree with the values ClearSlot writes; otherwise Repair would report a change at every
// load. Name bytes after the leading zero do not count.
bool IsBlank(const ScaleEntry &e) {
  return e.Name[0] == 0 && e.UnitsPerPixel == 1.0f && e.UnitCode == kPixelUnitCode && e.BarLength == 100.0f;
}

template <class T>
T ReadLE(const char *p) {
  return qFromLittleEndian<T>(p);
}

float ReadFloatLE(const char *p) {
  // The bytes are put in order as an integer and then copied bit for bit, so a NaN or other odd
  // pattern passes through unchanged. AppendFloatLE does the reverse.
  const quint32 bits = qFromLittleEndian<quint32>(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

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

// Key of the sorts: the pixel's size in metres; pixel scales sort as the
// coarsest.
double PixelSizeKey(const ScaleEntry &e) {
  // With the 1e10 factor a pixel scale of 1 gets the key 1e10, far above the 2000 of a scale of 2
  // км per pixel.
  const double factor = MetresPerUnit(e.UnitCode);
  return double(e.UnitsPerPixel) * (factor == 0.0 ? 1e10 : factor);
}

}  // namespace

MastBase::MastBase() { Items.assign(Capacity, ScaleEntry()); }

// Makes an empty, valid catalogue. It is used for a missing file and for a damaged one, so nothing
// of a failed load remains in the slots.
void MastBase::SetDefaults() {
  Count = 0;
  Current = 0;
  Capacity = 100;
  ScreenDiagonal = 355;
  FormatVersion = 1;
  // Four bytes, the terminating zero included; FromBytes compares the same four.
  std::memcpy(Magic, "MSD", 4);
  Overlay = okSegment;
  OverlayRed = 255;
  OverlayGreen = 0;
  OverlayBlue = 0;
  OverlayVisible = 0;
  // Capacity must already have its new value here, as it sets the number of slots.
  Items.assign(Capacity, ScaleEntry());
  for (int i = 0; i < Capacity; ++i) ClearSlot(i);
}

// Writes the header field by field at the offsets FromBytes reads, then Capacity slots. The order
// and widths of these calls are the file format.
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
    // A slot missing from Items is written as a blank one, so the file's length still agrees with
    // the Capacity in its header, which FromBytes checks.
    const ScaleEntry &e = i < int(Items.size()) ? Items[i] : blank;
    out.append(e.Name, sizeof e.Name);
    AppendFloatLE(out, e.UnitsPerPixel);
    AppendLE<qint32>(out, e.UnitCode);
    AppendFloatLE(out, e.BarLength);
  }
  return out;
}

// Checks the header completely before it takes over a single field. A failed check resets the
// catalogue to defaults and names the reason; bytes behind the last slot are ignored.
MastLoadStatus MastBase::FromBytes(const QByteArray &bytes) {
  MastLoadStatus status;
  auto damaged = [&](const QString &problem) {
    SetDefaults();
    status.outcome = MastLoadStatus::Damaged;
    status.problem = problem;
    return status;
  };
  if (bytes.size() < kHeaderSize) return damaged(QStringLiteral("файл короче заголовка"));
  const char *h = bytes.constData();
  // Compares the closing zero byte too, so a file that merely begins with these three letters is
  // refused.
  if (std::memcmp(h, "MSD", 4) != 0) return damaged(QStringLiteral("это не файл масштабов"));
  const quint8 version = ReadLE<quint8>(h + 4);
  if (version != 1) return damaged(QStringLiteral("неизвестная версия формата %1").arg(version));
  const quint16 capacity = ReadLE<quint16>(h + 8);
  const quint16 count = ReadLE<quint16>(h + 10);
  if (capacity == 0) return damaged(QStringLiteral("в файле нет мест для масштабов"));
  // The product is formed in qsizetype, and the test guarantees that the slot loop below stays
  // inside the buffer.
  if (bytes.size() < kHeaderSize + qsizetype(kSlotSize) * capacity)
    return damaged(QStringLiteral("файл короче, чем указано в его заголовке"));
  if (count > capacity) return damaged(QStringLiteral("масштабов больше, чем мест для них"));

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
  // Fields that are merely out of range, such as Current, are not grounds for refusal; Repair
  // corrects them, and the outcome tells whether it had to.
  status.outcome = Repair() ? MastLoadStatus::Repaired : MastLoadStatus::Loaded;
  return status;
}

// Restores the rules the other methods count on and returns whether anything was changed.
// FromBytes has already made sure that Count does not exceed Capacity.
bool MastBase::Repair() {
  bool changed = false;
  if (Count == 0 ? Current != 0 : Current >= Count) {
    // The nearest valid scale is taken: with Count 3 a Current of 7 becomes 2.
    Current = Count == 0 ? 0 : Count - 1;
    changed = true;
  }
  if (Overlay < okSegment || Overlay > okGrid) {
    Overlay = okSegment;
    changed = true;
  }
  // The overlay button toggles 0 and 1; any other value would keep the
  // overlay off for good.
  if (OverlayVisible > 1) {
    OverlayVisible = 0;
    changed = true;
  }
  // A new scale starts from the first free slot, so free slots must be blank.
  for (int i = Count; i < Capacity; ++i)
    if (!IsBlank(Items[i])) {
      ClearSlot(i);
      changed = true;
    }
  return changed;
}

MastLoadStatus MastBase::Load(const QString &path) {
  const MastLoadStatus status = LoadFile(path);
  // The stamp is taken after LoadFile, which may have moved a damaged file away, so that it
  // describes what is left at the path. Save compares stamps only for this absolute path.
  stampPath_ = QFileInfo(path).absoluteFilePath();
  stamp_ = StampOf(path);
  return status;
}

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
    // The content is hashed rather than the file time, so a rewrite with the same bytes does not
    // count as a change. A read error in the middle clears readable.
    stamp.readable = hash.addData(&file);
    stamp.hash = hash.result();
  }
  return stamp;
}

MastLoadStatus MastBase::LoadFile(const QString &path) {
  // A block set by an earlier load must not outlive it.
  unreadablePath_.clear();
  const QFileInfo info(path);
  // A missing file is the normal first start and gives an empty catalogue without a damage report.
  if (!info.exists()) {
    SetDefaults();
    return MastLoadStatus{};
  }
  MastLoadStatus status;
  QFile file(path);
  if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
    SetDefaults();
    status.outcome = MastLoadStatus::Damaged;
    status.problem = info.isFile() ? file.errorString() : QStringLiteral("это не файл");
  } else {
    // Never more than the largest catalogue the header can describe.
    status = FromBytes(file.read(kHeaderSize + qint64(kSlotSize) * 65535));
    // Closed before the renaming below, since Windows refuses to rename a file that is open.
    file.close();
  }
  if (status.outcome != MastLoadStatus::Damaged) return status;

  // Keep the damaged file under a free name before anything writes `path`.
  const QString target = FreeSideName(path, QStringLiteral(".bad"));
  if (!target.isEmpty()) {
    // Renaming comes first because it also works for a file that cannot be read and for a folder;
    // copying is the second try, for plain files only. After a copy the damaged file still stands
    // at its path, and Save may overwrite it.
    if (QFile::rename(path, target) || (info.isFile() && QFile::copy(path, target)))
      status.keptCopy = target;
  }
  // Without a copy this path is blocked: Save refuses to write there as long as something exists
  // at it.
  if (status.keptCopy.isEmpty()) unreadablePath_ = info.absoluteFilePath();
  return status;
}

// Writes the catalogue unless that would destroy data nobody has a copy of. With replaceChanged
// false a file changed since the last load or save sets changedOnDisk and nothing is written, so
// the caller can ask; with true the other version is first saved under a side name. Each failure
// on the way returns before the file itself is touched.
MastSaveStatus MastBase::Save(const QString &path, bool replaceChanged) {
  MastSaveStatus status;
  const QString absolute = QFileInfo(path).absoluteFilePath();
  if (!unreadablePath_.isEmpty() && absolute == unreadablePath_ && QFileInfo::exists(path)) {
    status.reason = QStringLiteral("прежний файл не удалось прочитать, а его копию сохранить не "
                                   "удалось; чтобы его не потерять, он не перезаписывается");
    return status;
  }
  // A file this catalogue never read is replaced as asked; the one it read
  // or wrote only while nobody else has written it since. (A file that has
  // gone since holds nothing to lose.)
  const QByteArray bytes = ToBytes();
  // Serves twice: to recognise that the disk already holds this very catalogue, and as the new
  // stamp after a successful write.
  const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
  // For a path other than the stamped one there is no earlier state to compare with.
  if (absolute == stampPath_) {
    const DiskStamp now = StampOf(path);
    // The same catalogue written by the other copy loses nothing either.
    if (now.exists && !(now == stamp_) && !(now.readable && now.hash == hash)) {
      if (!replaceChanged) {
        status.changedOnDisk = true;
        status.reason = QStringLiteral("файл изменён другой копией программы");
        return status;
      }
      QFile other(path);
      if (!other.open(QIODevice::ReadOnly)) {
        status.reason = base::FileErrorText(other);
        return status;
      }
      // The other version is read and copied to the side before the write below replaces it; the
      // order of these steps is what preserves it.
      const QByteArray otherBytes = other.readAll();
      other.close();
      const QString kept = FreeSideName(path, QStringLiteral(".other"));
      if (kept.isEmpty()) {
        status.reason = QStringLiteral("нет свободного имени для копии другой версии файла");
        return status;
      }
      const base::WriteOutcome copied = base::WriteFileSafely(kept, otherBytes);
      if (!copied.ok) {
        status.reason = QStringLiteral("не удалось сохранить другую версию файла в «%1»: %2")
                            .arg(kept, copied.error);
        return status;
      }
      status.keptOther = kept;
    }
  }
  const base::WriteOutcome written = base::WriteFileSafely(path, bytes);
  status.ok = written.ok;
  status.reason = written.error;
  // The stamp moves on only after a successful write. After a failed one the old stamp stays, and
  // the next Save compares the disk with the last state this copy knew.
  if (written.ok) {
    stampPath_ = absolute;
    stamp_ = DiskStamp{true, true, hash};
  }
  return status;
}

void MastBase::ClearSlot(int i) {
  if (i < 0 || i >= int(Items.size())) return;
  ScaleEntry &e = Items[i];
  e.Name[0] = 0;  // the rest of the name's bytes stay as they were
  e.UnitsPerPixel = 1.0f;
  e.UnitCode = kPixelUnitCode;
  e.BarLength = 100.0f;
}

ScaleEntry MastBase::GetEntry(int i) const {
  // Here and in the methods below -1 stands for the active scale.
  if (i == -1) i = Current;
  // The limit is the number of slots, not Count, so slot Count can be read as the template for a
  // new scale. In a full catalogue that index is past the end and gives a default entry.
  if (i < 0 || i >= int(Items.size())) return ScaleEntry();
  return Items[i];
}

void MastBase::AddEntry(const ScaleEntry &e) {
  // A full catalogue ignores the call, so a caller that must know has to compare Count with
  // Capacity first.
  if (Count >= Capacity || Count >= int(Items.size())) return;
  Items[Count] = e;
  // The new scale becomes the active one. With Count 3 it goes into slot 3, Current becomes 3 and
  // Count 4; the order of the lines matters.
  Current = Count;
  ++Count;
}

void MastBase::ReplaceEntry(const ScaleEntry &e, int i) {
  if (i == -1) i = Current;
  // Only slots in use can be replaced. A free slot would no longer be blank, yet still not be
  // counted.
  if (i < 0 || i >= Count) return;
  Items[i] = e;
  Current = quint16(i);
}

// Closes the gap and makes the previous scale active. With Count 5 and Current 2, slots 3 and 4
// move to 2 and 3, Current becomes 1, Count becomes 4, and slot 4, now free, is cleared. After
// deleting the first scale Current stays 0.
void MastBase::DeleteCurrent() {
  if (Count == 0) return;
  for (int k = Current + 1; k < Count; ++k) Items[k - 1] = Items[k];
  if (Current > 0) --Current;
  --Count;
  ClearSlot(Count);
}

void MastBase::SwapEntries(int i, int j) {
  if (i == -1) i = Current;
  if (j == -1) j = Current;
  if (i < 0 || j < 0 || i >= Count || j >= Count) return;
  std::swap(Items[i], Items[j]);
  // The active mark goes to j, so it follows the scale that stood at i.
  Current = quint16(j);
}

// Orders the scales in use by their keys, keeping the order of equal keys
// (the order an exchange of neighbours gives, in n log n instead of n^2, so
// that a full file of 65 535 scales sorts at once). A key that is not a
// number, which only a damaged file can hold, goes after all numbers.
template <class Before>
void MastBase::StableSortByKey(Before before) {
  // The former active scale is not looked up at its new place; the first one after sorting becomes
  // active.
  Current = 0;
  struct Keyed {
    double key;
    int index;
  };
  // Only key and index are sorted, so each key is computed once and the larger entries are copied
  // just twice at the end.
  std::vector<Keyed> order(size_t(std::min<int>(Count, int(Items.size()))));
  for (size_t i = 0; i < order.size(); ++i) order[i] = {PixelSizeKey(Items[i]), int(i)};
  std::stable_sort(order.begin(), order.end(), [&](const Keyed &a, const Keyed &b) {
    // Comparisons with NaN are false both ways, which would make it equal to every number and
    // break the ordering std::stable_sort requires. These two tests rank NaN last, and in their
    // order two NaNs count as equal.
    if (std::isnan(a.key)) return false;
    if (std::isnan(b.key)) return true;
    return before(a.key, b.key);
  });
  std::vector<ScaleEntry> sorted;
  sorted.reserve(order.size());
  for (const Keyed &k : order) sorted.push_back(Items[size_t(k.index)]);
  // Free slots behind the sorted ones are not touched.
  std::copy(sorted.begin(), sorted.end(), Items.begin());
}

void MastBase::SortByPixelSizeAscending() {
  StableSortByKey([](double a, double b) { return a < b; });
}

void MastBase::SortByPixelSizeDescending() {
  StableSortByKey([](double a, double b) { return a > b; });
}

QStringList MastBase::NameList() const {
  QStringList names;
  for (int i = 0; i < Count; ++i) names << Items[i].NameText();
  return names;
}

QList<QPair<QString, QString>> MastBase::ScaleRows() const {
  QList<QPair<QString, QString>> rows;
  for (int i = 0; i < Count; ++i) rows.append({Items[i].NameText(), LabelText(i)});
  return rows;
}

// Turns an index into a slot that can be read. Anything outside the scales in use becomes slot 0,
// which in an empty catalogue is the blank scale of 1 pixel, so the unit and size methods below
// need no error value.
int MastBase::ActiveSlot(int i) const {
  if (i == -1) i = Current;
  if (i < 0 || i >= Count || i >= int(Items.size())) i = 0;
  return i;
}

QString MastBase::LabelText(int i) const {
  if (i == -1) i = Current;
  // Unlike the methods that use ActiveSlot, a bad index gives an empty text here, so an empty
  // catalogue shows no label.
  if (i < 0 || i >= Count || i >= int(Items.size())) return QString();
  return QStringLiteral("1 : ") + FormatFixed(Items[i].UnitsPerPixel, 4) + QLatin1Char(' ') + UnitText(i);
}

QString MastBase::UnitText(int i) const { return UnitCodeName(GetEntry(ActiveSlot(i)).UnitCode); }

float MastBase::UnitsPerPixelOf(int i) const { return GetEntry(ActiveSlot(i)).UnitsPerPixel; }

double MastBase::MetresPerPixel(int i) const {
  const ScaleEntry e = GetEntry(ActiveSlot(i));
  const double factor = MetresPerUnit(e.UnitCode);
  // A pixel scale has no size in metres and returns its plain number, so a caller has to look at
  // the unit before treating the result as a length. A scale of 0.05 мкм gives 5e-8.
  return factor == 0.0 ? double(e.UnitsPerPixel) : double(e.UnitsPerPixel) * factor;
}

// ---------------------------------------------------------------------------
// Overlay

int MastBase::OverlayStep(float zoom) const {
  // Length on the display, in whole pixels, of one bar at the given zoom: a bar of 10 with 0.25
  // units per pixel covers 40 image pixels, which at zoom 1.5 gives 60. Both stages round down,
  // and the result is at least 1, so DrawOverlay can divide by it.
  const ScaleEntry e = GetEntry(Current);
  // Quotient in double precision of the two stored floats. A quotient that
  // is not finite (a zero, infinite or NaN value in the file), zero or
  // negative gives the 1-pixel step; a huge finite one the upper bound,
  // which is longer than any display. No undefined conversion either way.
  const double quotient = double(e.BarLength) / double(e.UnitsPerPixel);
  if (!std::isfinite(quotient)) return 1;
  // A bar shorter than one image pixel counts as 0 and ends as the 1-pixel step below.
  const double imagePixels = quotient >= 1.0 ? std::trunc(std::min(quotient, double(kMaxOverlayStep))) : 0.0;
  const double display = imagePixels * double(zoom);
  // Written as a negation so that a NaN, for instance from a bad zoom, also gives 1.
  if (!(display >= 1.0)) return 1;
  return int(std::trunc(std::min(display, double(kMaxOverlayStep))));
}

namespace {

// The pixels a 2-pixel flat-capped line covers: along the line from the
// lower to the higher end (the higher end excluded), across it the columns
// or rows c - 1 and c.
QRect VerticalBand(int x, int y0, int y1) { return QRect(x - 1, y0, 2, y1 - y0); }
QRect HorizontalBand(int y, int x0, int x1) { return QRect(x0, y - 1, x1 - x0, 2); }

// Collects bands in increasing order along one axis and fills runs that
// touch or overlap (same extent across) as one rectangle.
class BandFiller {
 public:
  // The filler keeps a reference to the painter, so it must go out of scope before the painter is
  // restored or destroyed.
  BandFiller(QPainter &p, const QColor &c, const QRect &clip, bool vertical)
      : p_(p), color_(c), clip_(clip), vertical_(vertical) {}
  // Paints the last run, which no further Add would push out.
  ~BandFiller() { Flush(); }
  void Add(const QRect &r) {
    if (r.isEmpty()) return;
    if (!cur_.isEmpty()) {
      // QRect::right() is the last column inside, so + 1 allows bands that just touch. With a step
      // of 1 or 2 neighbouring bands join into one rectangle instead of thousands of fills; from
      // step 3 on there is a gap. A band of another height, such as a longer tick, starts a new
      // run.
      if (vertical_ && r.top() == cur_.top() && r.height() == cur_.height() && r.left() <= cur_.right() + 1) {
        cur_.setRight(std::max(cur_.right(), r.right()));
        return;
      }
      if (!vertical_ && r.left() == cur_.left() && r.width() == cur_.width() && r.top() <= cur_.bottom() + 1) {
        cur_.setBottom(std::max(cur_.bottom(), r.bottom()));
        return;
      }
      Flush();
    }
    cur_ = r;
  }
  void Flush() {
    const QRect r = cur_ & clip_;
    if (!r.isEmpty()) p_.fillRect(r, color_);
    cur_ = QRect();
  }

 private:
  QPainter &p_;
  QColor color_;
  QRect clip_;
  bool vertical_;
  QRect cur_;
};

// Integer division in C++ rounds towards zero, which for negative numbers is the wrong side for a
// limit: -7 / 3 gives -2, FloorDiv gives -3, and CeilDiv gives -2. The divisor must be positive.
long long FloorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
long long CeilDiv(long long a, long long b) { return -FloorDiv(-a, b); }

}  // namespace

// Draws the bar in the lower left corner, with its length written above it on a white box. It has
// no exposed rectangle of its own and relies on the clip DrawOverlay has set.
void MastBase::DrawSegment(QPainter &painter, QSize display, int step) const {
  const int H = display.height();
  const QString text = FormatGeneral15(double(GetEntry(Current).BarLength)) + QLatin1Char(' ') + UnitText(-1);
  const QFontMetrics fm = painter.fontMetrics();
  // The box is as wide as the longer of text and bar, so neither runs over its edge.
  const int b = std::max(fm.horizontalAdvance(text), step);
  // The box from (8, H - 25) to (b + 12, H - 6), right and bottom edges
  // excluded.
  painter.fillRect(QRect(8, H - 25, b + 4, 19), Qt::white);
  painter.setPen(Qt::black);
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(Qt::white);
  // drawText takes the baseline, so the ascent is added to put the top of the text at the top of
  // the box.
  painter.drawText(QPoint(10, H - 25 + fm.ascent()), text);
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.setPen(OverlayPen(OverlayColor()));
  painter.drawLine(10, H - 10, 10 + step, H - 10);
  painter.drawLine(10, H - 13, 10, H - 8);
  painter.drawLine(10 + step, H - 13, 10 + step, H - 8);
}

// Paints the overlay for the exposed part of the display. Lines are counted outwards from the
// centre, and their range is computed from the exposed edges, so a small repaint costs little even
// when the step is tiny. OverlayVisible is not consulted; that is left to the caller.
void MastBase::DrawOverlay(QPainter &painter, QSize display, float zoom, const QRect &exposed) const {
  const int W = display.width(), H = display.height();
  if (W <= 0 || H <= 0 || exposed.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // Intersecting keeps a clip the caller may have set.
  painter.setClipRect(exposed, Qt::IntersectClip);
  const int s = OverlayStep(zoom);
  // On a display too low for the bar, the segment kind falls through to the axes below with plain
  // ticks of kFallbackTick.
  if (Overlay == okSegment && H > 20) {
    DrawSegment(painter, display, s);
    painter.restore();
    return;
  }
  const QColor color = OverlayColor();
  const long long cx = W / 2, cy = H / 2;
  const bool grid = Overlay == okGrid, cross = Overlay == okCrossHair;
  // Half the length of line i. The callers pass i modulo 10, so the cross pattern repeats every
  // ten steps, while grid lines reach to the edge of the display.
  auto tick = [&](int i, long long gridLength) -> long long {
    return grid ? gridLength : cross ? CrossTick(i) : kFallbackTick;
  };
  const long long L = exposed.left(), R = exposed.right(), T = exposed.top(), B = exposed.bottom();

  // The axes.
  painter.fillRect(VerticalBand(int(cx), 0, H - 1) & exposed, color);
  painter.fillRect(HorizontalBand(int(cy), 0, W - 1) & exposed, color);

  // Vertical lines at x = cx -+ i*s, i = 0 .. cx/s; a band covers the
  // columns x-1 and x, so it meets the exposed columns when L <= x <= R+1.
  {
    // With a width of 800, a step of 50 and columns 100 to 199 exposed, cx is 400 and n is 8. The
    // left side runs from i = 6 down to 4, that is x = 100, 150 and 200, the last one meeting
    // column 199. On the right plusHi is -4, so that loop does not run.
    const long long n = cx / s;
    const long long minusLo = std::max(0LL, CeilDiv(cx - R - 1, s));
    const long long minusHi = std::min(n, FloorDiv(cx - L, s));
    const long long plusLo = std::max(0LL, CeilDiv(L - cx, s));
    const long long plusHi = std::min(n, FloorDiv(R + 1 - cx, s));
    // A band's rows are cy - t .. cy + t - 1; skip the loop when even the
    // longest misses the exposed rows.
    const long long tMax = grid ? cy : 6;
    if (cy - tMax <= B && cy + tMax - 1 >= T) {
      BandFiller fill(painter, color, exposed, true);
      for (long long i = minusHi; i >= minusLo; --i) {
        const long long t = tick(int(i % 10), cy);
        fill.Add(VerticalBand(int(cx - i * s), int(cy - t), int(cy + t)));
      }
      for (long long i = plusLo; i <= plusHi; ++i) {
        const long long t = tick(int(i % 10), cy);
        fill.Add(VerticalBand(int(cx + i * s), int(cy - t), int(cy + t)));
      }
    }
  }
  // Horizontal lines at y = cy -+ i*s, i = 0 .. cy/s.
  {
    // The same calculation with rows and columns exchanged: T and B limit the lines, and L and R
    // decide whether their length reaches the exposed part.
    const long long n = cy / s;
    const long long minusLo = std::max(0LL, CeilDiv(cy - B - 1, s));
    const long long minusHi = std::min(n, FloorDiv(cy - T, s));
    const long long plusLo = std::max(0LL, CeilDiv(T - cy, s));
    const long long plusHi = std::min(n, FloorDiv(B + 1 - cy, s));
    const long long tMax = grid ? cx : 6;
    if (cx - tMax <= R && cx + tMax - 1 >= L) {
      BandFiller fill(painter, color, exposed, false);
      for (long long i = minusHi; i >= minusLo; --i) {
        const long long t = tick(int(i % 10), cx);
        fill.Add(HorizontalBand(int(cy - i * s), int(cx - t), int(cx + t)));
      }
      for (long long i = plusLo; i <= plusHi; ++i) {
        const long long t = tick(int(i % 10), cx);
        fill.Add(HorizontalBand(int(cy + i * s), int(cx - t), int(cx + t)));
      }
    }
  }
  // Undoes the clip, the render hint and the composition mode, so the caller's painter is as it
  // was; the early return for the segment does the same.
  painter.restore();
}
