/* Ludrix: four elementary measuring calculations as plain C exports.
 * Usable from C and C++. The functions keep no state and check nothing. */
#ifndef LUDRIX_H
#define LUDRIX_H

#include <stdint.h>

#if defined(_WIN32)
/* 32-bit Windows callers expect caller-cleans; make it explicit so a
 * compiler defaulting to another convention still calls us correctly. */
#  define LUDRIX_CALL __cdecl
#  if defined(LUDRIX_BUILD)
#    define LUDRIX_API /* the .def file names the exports */
#  else
#    define LUDRIX_API __declspec(dllimport)
#  endif
#else
#  define LUDRIX_CALL
#  if defined(LUDRIX_BUILD) && defined(__GNUC__)
#    define LUDRIX_API __attribute__((visibility("default")))
#  else
#    define LUDRIX_API
#  endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Distance in pixels between (x1, y1) and (x2, y2). */
LUDRIX_API float LUDRIX_CALL _GetPixelLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

/* Real length of a segment: pixelLength * pixelSize. */
LUDRIX_API float LUDRIX_CALL _CalcRealLine(float pixelLength, float pixelSize);

/* Size of one pixel from a known length: realLength / pixelLength.
 * pixelLength must not be zero. */
LUDRIX_API float LUDRIX_CALL _CalibrPixel(float pixelLength, float realLength);

/* Decimal logarithm of value, truncated towards zero. value must be positive. */
LUDRIX_API int32_t LUDRIX_CALL _CalcExponentPart(float value);

#ifdef __cplusplus
}
#endif

#endif /* LUDRIX_H */
