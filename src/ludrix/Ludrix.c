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
    /* The cast truncates towards zero: 0.5 gives 0, not -1. */
    return (int32_t)log10((double)value);
}
