#pragma once
// Turns the frames a scanner sends into one 24-bit picture: gray replicated
// into the three channels, line art (a set bit is black) expanded, 16-bit
// samples in the host's byte order reduced to 8 bits, the three frames of a
// three-pass scanner merged, padding at the end of each line skipped, and a
// height unknown in advance (hand scanners) found from the data. The lines
// are converted as they arrive, so no copy of the raw page is ever held.

#include <QImage>
#include <QString>
#include <cstdint>
#include <thread>
#include <vector>

struct ScanFrameFormat {
  // The values of SANE_Frame.
  enum Kind : int { Gray = 0, Rgb = 1, Red = 2, Green = 3, Blue = 4 };
  int kind = Gray;
  bool lastFrame = true;
  int bytesPerLine = 0;
  int pixelsPerLine = 0;
  int lines = 0;  // -1: not known before the end of the data
  int depth = 8;
};

class ScanImageBuilder {
public:
  ScanImageBuilder() = default;
  ~ScanImageBuilder();
  ScanImageBuilder(const ScanImageBuilder &) = delete;
  ScanImageBuilder &operator=(const ScanImageBuilder &) = delete;

  // Starts the next frame. False (with `error`, in Russian) for parameters
  // that cannot make a picture or do not fit the frames before.
  bool BeginFrame(const ScanFrameFormat &format, QString *error);
  // The frame's bytes in any pieces. False when they run past the size the
  // frame announced.
  bool Feed(const uint8_t *data, qsizetype size, QString *error);
  // The end of the frame's data. False when it came short of the announced
  // size (some backends end a cancelled scan so) or brought no whole line.
  bool EndFrame(QString *error);

  // True once the last frame has ended well.
  bool Complete() const { return complete_; }
  // How many frames make the picture (3 for a three-pass scanner), and of
  // the current frame the bytes announced (-1 when the height is unknown)
  // and received.
  int FramesExpected() const { return framesExpected_; }
  int FramesDone() const { return framesDone_; }
  qint64 FrameBytesExpected() const;
  qint64 FrameBytesReceived() const { return received_; }

  // The picture (Format_RGB888), once complete; the builder is empty after.
  QImage TakeImage();

  // Pictures above this many pixels are refused rather than attempted.
  static constexpr qint64 MaxPixels = qint64(1) << 31;

private:
  bool Grow(qint64 rows, QString *error);
  void ConvertLine(const uint8_t *src, int row);
  void Release();

  ScanFrameFormat format_;
  int width_ = 0;
  int height_ = -1;  // of the picture; -1 while unknown
  qint64 rowsKnownCapacity_ = 0;
  qint64 stride_ = 0;
  uint8_t *pixels_ = nullptr;
  int channelsDone_ = 0;  // bit mask of the red, green, blue frames received
  int framesExpected_ = 1;
  int framesDone_ = 0;
  bool inFrame_ = false;
  bool complete_ = false;
  qint64 received_ = 0;
  int row_ = 0;  // the next line of the current frame
  QByteArray partial_;  // a line split between two pieces
  qint64 lineBytes_ = 0;  // of the samples themselves, without the padding
  std::vector<std::thread> populate_;  // prefault a page of known size; joined before it is freed or handed over
  void JoinPopulate();
};
