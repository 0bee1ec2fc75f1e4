#pragma once
// Logic of the camera settings window (no widget header): the record
// "Config/Capture.stp" and the state of one setting row from what the
// device reports.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

#include "acquire/source/CameraSettingsTarget.h"
#include "base/SafeWrite.h"

// "Config/Capture.stp": 1288 bytes, little-endian, no header. Only the two
// mirror bytes have a meaning; everything else is kept as it was read.
struct CapSave {
  static constexpr int kSize = 1288;

  QString FilePath;
  std::array<uint8_t, 20> Flags{};  // [0] vertical mirror, [1] horizontal mirror
  std::array<int32_t, 20> ReservedInts{};
  uint32_t Padding = 0;
  std::array<std::array<int32_t, 2>, 20> ReservedPairs{};
  std::array<char, 1024> ReservedText{};  // zero-terminated; the bytes after the zero are kept too

  bool FlipVertical() const { return Flags[0] != 0; }
  bool FlipHorizontal() const { return Flags[1] != 0; }
  void SetFlipVertical(bool on) { Flags[0] = on ? 1 : 0; }
  void SetFlipHorizontal(bool on) { Flags[1] = on ? 1 : 0; }

  QByteArray ToBytes() const;
  // Takes the first 1288 bytes; what a shorter array lacks is zero.
  void FromBytes(const QByteArray &bytes);

  struct LoadOutcome {
    bool existed = false;   // there was a file at FilePath
    bool readable = false;  // and it could be opened
    QString error;          // why not (a fifo or a folder there, no permission)
    int bytesRead = 0;
    base::WriteOutcome created;  // the file written when there was none
  };
  // Reads the file at FilePath. A missing file is created from the current
  // block; one that cannot be opened leaves the block all zero.
  LoadOutcome LoadFromFile();
  // Writes the whole block to FilePath (its folder is made when missing);
  // the old file stays as it was when the write does not reach the disk.
  base::WriteOutcome SaveToFile() const;
};

// What one row of the window shows.
struct RowState {
  bool barEnabled = false;
  int min = 0, max = 1, tickInterval = 0, position = 1;
  bool autoEnabled = false, autoChecked = false;
  bool buttonEnabled = false;
  bool operator==(const RowState &) const = default;
};

// The row for a property: the neutral positions when it is not available;
// "Авто" only where the device has an automatic control; the bar and
// "По умолчанию" only while the value is in the user's hands; the value
// clamped into the range for display.
RowState RowStateFor(const PropertyState &p);
