#pragma once
// Weighing a picture's decoded size against the memory the machine has free
// now, before it is decoded: a small file can decode to gigabytes (a 39 KB
// TIFF of 40000 x 40000 pixels), and a decode past the free memory ends in
// the system's out-of-memory kill, taking unsaved work with it.

#include <QString>
#include <functional>

namespace imagelib {

// The memory available now (MemAvailable of /proc/meminfo) in bytes; -1
// where the system does not say.
qint64 AvailableMemoryBytes();
// Where AvailableMemoryBytes gets its figure; an empty function brings back
// the system's. Tests give a value of their own.
void SetAvailableMemoryReader(std::function<qint64()> reader);

enum class DecodeFit {
  Fits,    // at most half of what is free
  Ask,     // more than half: the user decides
  Refuse,  // more than is free
};
// `available` < 0 (unknown) always fits.
DecodeFit WeighDecode(qint64 bytes, qint64 available);

// Lets Qt's decoders allocate up to what is free now (never below 256 MB),
// so that the limit follows the machine instead of a fixed figure.
void FitAllocationLimit(qint64 available);

// "480 КБ", "12,5 МБ", "1,6 ГБ" in the user's locale.
QString MemorySizeText(qint64 bytes);

}  // namespace imagelib
