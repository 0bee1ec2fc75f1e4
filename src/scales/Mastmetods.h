#pragma once
// The scale catalogue: length units, scale records, the catalogue with its
// file "Mast.dat", and the scale-bar overlay drawn on any QPainter.
// No widget header here; the control fillers live in MastWidgets.h.
// One header, one source per job: MastUnits.cpp (units), MastNames1251.cpp
// (ScaleEntry's names), MastRounding.cpp (the editor's rounding),
// MastCatalogue.cpp (MastBase's slots and texts), MastFile.cpp (Load, Save
// and their messages), MastOverlay.cpp (OverlayStep, DrawOverlay).

#include <QColor>
#include <QList>
#include <QPair>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

#include "base/NumberText.h"  // ParseNumber and FormatGeneral15 for the editors

class QPainter;

// ---------------------------------------------------------------------------
// Length units. The enumerator value is the position in every unit list.

enum LengthUnit {
  luPixel = 0,
  luAngstrom = 1,
  luNanometre = 2,
  luMicrometre = 3,
  luMillimetre = 4,
  luCentimetre = 5,
  luDecimetre = 6,
  luMetre = 7,
  luKilometre = 8,
};

constexpr int kLengthUnitCount = 9;
// File code of the pixel unit; every code the file may hold that is not one
// of the eight physical codes is treated as pixels too.
constexpr int kPixelUnitCode = 10;

// Position 1..8 -> its file code; any other position (0, -1 = nothing
// selected, out of range) -> 10 (pixels).
int UnitCodeOfIndex(int position);
// A physical file code -> its position; any other code -> 0 (pixels).
int IndexOfUnitCode(int code);
// A physical file code -> its name in texts ("A" is the Latin letter there);
// any other code -> "пикс".
QString UnitCodeName(int code);
// Name of a position in unit selection lists ("А" is the Cyrillic letter
// there); out-of-range positions give "пикс".
QString UnitListName(int position);
// The nine list names in position order, for the editors' unit lists.
QStringList UnitListNames();
// Metres per unit for a physical file code; 0 for pixels and unknown codes
// (no physical size).
double MetresPerUnit(int code);

// ---------------------------------------------------------------------------
// One scale: the same 140 bytes in memory and in the file. A default
// constructed entry is the blank scale.

struct ScaleEntry {
  // Windows-1251 text ending with a zero byte; bytes after the zero byte are
  // kept as they are so that a file reads and writes back byte for byte.
  char Name[128] = {};
  float UnitsPerPixel = 1.0f;
  qint32 UnitCode = kPixelUnitCode;
  float BarLength = 100.0f;

  // The name decoded from Windows-1251 (up to the first zero byte, or all
  // 128 bytes when there is none).
  QString NameText() const;
  // Stores `name` in Windows-1251, cut to 127 bytes. Characters Windows-1251
  // lacks (and U+0000) become '?', one per character (a surrogate pair is
  // one character). The bytes after the terminating zero are zeroed.
  void SetName(const QString &name);
};

// The characters of `name` that SetName would store as '?', each once, in
// the order they first occur (a surrogate pair is one character; U+0000
// counts). Empty when the name keeps every character.
QString CharactersLostInScaleName(const QString &name);
static_assert(sizeof(ScaleEntry) == 140, "a scale record is 140 bytes");

enum OverlayKind : quint8 {
  okSegment = 1,
  okCrossHair = 2,
  okGrid = 3,
};

// ---------------------------------------------------------------------------
// Results of reading and writing the scale file.

struct MastLoadStatus {
  enum Outcome {
    Loaded,    // read as it stands
    Missing,   // no file: defaults, nothing written
    Repaired,  // read; Current, Overlay or free slots were brought back
               // within the catalogue's rules (or bytes after the last slot
               // left out), the scales are kept; the file as found is copied
               // aside (keptCopy) and the repair told
    Damaged,   // unreadable or senseless: defaults; see keptCopy
  };
  Outcome outcome = Missing;
  // Damaged and Repaired: what was wrong (Russian, for the message).
  QString problem;
  // Damaged: where the file was moved to ("Mast.dat.bad", ...), or empty
  // when it could not be moved; the catalogue then refuses to save over it.
  // Repaired: where the file as found was copied to, or empty when it could
  // not be.
  QString keptCopy;
};

// Russian text for the one message box the main window shows after Load, or
// an empty text when nothing needs telling (Loaded, Missing).
QString LoadMessageText(const MastLoadStatus &status, const QString &path);

struct MastSaveStatus {
  bool ok = false;
  QString reason;  // why the file could not be written
  // Not written because the file changed on disk since this catalogue read
  // or last wrote it (another copy of the program saved its own): the caller
  // asks, and saves again with replaceChanged to replace it.
  bool changedOnDisk = false;
  // Where the other version was kept when it was replaced ("Mast.dat.other",
  // "Mast.dat.other.1", ...).
  QString keptOther;
};

// Russian text for the message box after a failed Save (empty when ok, and
// when the file only changed on disk: that is a question, below).
QString SaveMessageText(const MastSaveStatus &status, const QString &path);
// The question after a Save that found the file changed on disk. `atExit`:
// the program is closing, so an answer of No loses this copy's changes.
QString ChangedOnDiskQuestionText(const QString &path, bool atExit);

// The first free name beside `path` with the suffix: path + suffix, then
// path + suffix + ".1", ".2", ... up to 9999; empty when all are taken.
QString FreeSideName(const QString &path, const QString &suffix);

// ---------------------------------------------------------------------------
// The scale editor shows a value with four decimals and a bar length with two,
// and stores what it shows. That is harmless for most values (0.123456 becomes
// 0.1235) but would turn a small one into 0 or into another value.

// True when `value` written with `decimals` decimals and read back becomes 0
// or moves by more than `limit` (a fraction: 1 % unless told). A 0 loses
// nothing.
bool RoundingLosesValue(float value, int decimals, double limit = 0.01);
// The position of the largest unit smaller than the entry's in which neither
// its value (4 decimals, within `valueLimit`) nor its bar length (2
// decimals, within 1 %) loses by rounding; -1 when there is none (below the
// angstrom, for pixels, or nothing fits).
int SmallerUnitThatKeeps(const ScaleEntry &e, double valueLimit = 0.01);
// How far a calibrated value may move by its four decimals before the
// editor offers the smaller unit: a calibration is as good as its mean.
constexpr double kCalibratedValueLimit = 0.0005;
// The same scale in the unit at `position`: value and bar length converted.
ScaleEntry ConvertedToUnit(const ScaleEntry &e, int position);
// A number with as many decimals as it needs (at least one digit before the
// separator, up to seven significant digits, no trailing zeros): 0,00002.
QString ShortNumberText(double value);
// The editor's message when the rounding would lose the value or the bar
// length (either may be false), with the smaller unit offered when
// `offered` >= 0.
QString RoundingMessageText(const ScaleEntry &e, bool valueLoses, bool barLoses, int offered);

// ---------------------------------------------------------------------------
// The catalogue. Indexes are signed; -1 means Current.

class MastBase {
 public:
  MastBase();

  // Slots; the first Count are the scales in use, the rest blank. Sized
  // Capacity (100 blank slots already before Load, so every accessor is
  // defined at any time).
  std::vector<ScaleEntry> Items;
  char Magic[4] = {0, 0, 0, 0};
  quint8 FormatVersion = 0;
  quint8 Reserved1 = 0;
  quint16 ScreenDiagonal = 355;
  quint16 Capacity = 100;
  quint16 Count = 0;
  quint16 Current = 0;
  quint8 Overlay = okSegment;
  quint8 OverlayVisible = 0;
  quint8 OverlayRed = 255;
  quint8 OverlayGreen = 0;
  quint8 OverlayBlue = 0;
  quint8 Reserved2 = 0;

  // Reads the file at `path`. A missing file gives the defaults. A damaged
  // file gives the defaults and is moved aside to path + ".bad" (or ".bad.1",
  // ".bad.2", ...) before anything can write `path` again.
  MastLoadStatus Load(const QString &path);
  // Writes the header and all Capacity slots, so that the old file stays
  // whole until the new one is on the disk. Refuses to write over a damaged
  // file that Load could not move aside. Never replaces a file that changed
  // on disk since this catalogue read or wrote it (changedOnDisk), unless
  // `replaceChanged`: then that version is first kept under a free name
  // (keptOther).
  MastSaveStatus Save(const QString &path, bool replaceChanged = false);

  // The file image (20-byte header and Capacity slots) and its reading,
  // without touching the disk.
  QByteArray ToBytes() const;
  MastLoadStatus FromBytes(const QByteArray &bytes);
  // The defaults of a missing file: 100 blank slots, red segment overlay off.
  void SetDefaults();

  void ClearSlot(int i);
  ScaleEntry GetEntry(int i) const;  // a blank entry for an index outside the slots
  void AddEntry(const ScaleEntry &e);
  void ReplaceEntry(const ScaleEntry &e, int i);
  void DeleteCurrent();
  void SwapEntries(int i, int j);  // both within 0 .. Count-1, else nothing
  void SortByPixelSizeAscending();
  void SortByPixelSizeDescending();

  // Names of the scales in use, in order (the main window's list).
  QStringList NameList() const;
  // (name, LabelText) of each scale in use, in order (the scale grid).
  QList<QPair<QString, QString>> ScaleRows() const;

  QString LabelText(int i) const;        // "1 : 0,5000 мкм"; empty for i >= Count
  QString UnitText(int i) const;         // i >= Count falls back to slot 0
  float UnitsPerPixelOf(int i) const;    // i >= Count falls back to slot 0
  double MetresPerPixel(int i) const;    // i >= Count falls back to slot 0

  QColor OverlayColor() const { return QColor(OverlayRed, OverlayGreen, OverlayBlue); }

  // Overlay step in display pixels: BarLength / UnitsPerPixel of the active
  // slot cut to whole image pixels, times zoom, cut again; 1 when that is not
  // a positive finite number; at most kMaxOverlayStep.
  int OverlayStep(float zoom) const;
  static constexpr int kMaxOverlayStep = 1 << 20;

  // Draws the overlay of the active scale for a displayed image of size
  // `display` at `zoom`, in display coordinates, on a painter the caller has
  // clipped to `exposed`. Only what falls within `exposed` is drawn: the
  // cross-hair and grid lines are filled as axis-aligned bands, and only for
  // the lines that cross `exposed`. The text uses the painter's font.
  // The painter's state is left as it was.
  void DrawOverlay(QPainter &painter, QSize display, float zoom, const QRect &exposed) const;
  // The same picture drawn line by line with QPainter::drawLine over the
  // whole display (2-pixel pen, flat caps: a line from a to b with a < b
  // covers a but not b, and the pixel rows or columns c-1 and c across it).
  // Slow; the reference the banded drawing is checked against, defined with
  // the tests and the benchmarks (tests/scales/MastOverlayReference.cpp),
  // not in the program.
  void DrawOverlayByLines(QPainter &painter, QSize display, float zoom) const;

 private:
  int ActiveSlot(int i) const;  // -1 -> Current; >= Count or < -1 -> 0
  QStringList Repair();         // within the rules; what was changed (Russian)
  template <class Before>
  void StableSortByKey(Before before);
  void DrawSegment(QPainter &painter, QSize display, int step) const;

  MastLoadStatus LoadFile(const QString &path);

  // A damaged file that could not be moved aside: never written over.
  QString unreadablePath_;

  // The file as this catalogue last read or wrote it, to see whether
  // another copy of the program has written it since.
  struct DiskStamp {
    bool exists = false;
    bool readable = true;
    QByteArray hash;
    bool operator==(const DiskStamp &) const = default;
  };
  static DiskStamp StampOf(const QString &path);
  QString stampPath_;
  DiskStamp stamp_;
};
