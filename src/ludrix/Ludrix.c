#include "Ludrix.h"

#include <math.h>

/* Differences wrap around as 32-bit integers do; subtracting as unsigned
 * avoids signed overflow, which C leaves undefined. */
static int32_t Difference32(int32_t from, int32_t to)
{
    return (int32_t)((uint32_t)to - (uint32_t)from);
}

float LUDRIX_CALL _GetPixelLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const float dx = (float)Difference32(x1, x2);
    const float dy = (float)Difference32(y1, y2);
    /* Squares in double: a float square of a large difference would lose digits
     * before the root is taken. */
    const double sum = (double)dx * dx + (double)dy * dy;
    return (float)sqrt(sum);
}

float LUDRIX_CALL _CalcRealLine(float pixelLength, float pixelSize)
{
    return pixelLength * pixelSize;
}

float LUDRIX_CALL _CalibrPixel(float pixelLength, float realLength)
{
    return realLength / pixelLength;
}

int32_t LUDRIX_CALL _CalcExponentPart(float value)
{
    /* On 32-bit x86 the run-time's log10 hands back its result in an x87
     * register at extended precision, and the compiler takes it for a double
     * already: log10(10) can arrive a hair below 1 and truncate to 0. The
     * store to a volatile double rounds it to the double it claims to be
     * before the cast truncates it (towards zero: 0.5 gives 0, not -1). */
    volatile double logarithm = log10((double)value);
    return (int32_t)logarithm;
}
