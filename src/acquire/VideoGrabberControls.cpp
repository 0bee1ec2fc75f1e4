// Camera settings members of VideoGrabber.
#include "VideoGrabber.h"

void VideoGrabber::ApplyMirrorsOnOpen() {}

void VideoGrabber::RestoreMirrorsOnClose() {}

// Flips in software what hwFlipH_ and hwFlipV_ leave undone: flipH_ alone set gives mirrored(true,
// false).
void VideoGrabber::MirrorFrame(QImage &frame) {
  if (flipH_ != hwFlipH_ || flipV_ != hwFlipV_)
    frame = frame.mirrored(flipH_ && !hwFlipH_, flipV_ && !hwFlipV_);
}
