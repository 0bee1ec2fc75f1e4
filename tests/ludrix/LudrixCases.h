/* The cases every build of Ludrix must pass: the Linux test and the Windows
 * probe read the same tables, so the DLL is held to exactly what the shared
 * object is. Plain C, for both. */
#ifndef LUDRIX_CASES_H
#define LUDRIX_CASES_H

#include <stdint.h>

typedef struct {
    int32_t x1, y1, x2, y2;
    float length;
} LudrixPixelLineCase;

typedef struct {
    float first, second;
    float result;
} LudrixFloatPairCase;

typedef struct {
    float value;
    int32_t exponent;
} LudrixExponentCase;

/* Each row holds both ways round: the probe and the test swap the points. */
static const LudrixPixelLineCase kLudrixPixelLineCases[] = {
    {0, 0, 3, 4, 5.0f},
    {17, -9, 17, -9, 0.0f},
    {-1, -1, 2, 3, 5.0f},
    {100, 40, 100, 0, 40.0f},
    /* The difference is taken in 32-bit arithmetic and wraps to -1. */
    {INT32_MIN, 0, INT32_MAX, 0, 1.0f},
};

/* _CalcRealLine(first, second) */
static const LudrixFloatPairCase kLudrixRealLineCases[] = {
    {200.0f, 0.5f, 100.0f},
    {0.25f, 8.0f, 2.0f},
};

/* _CalibrPixel(first, second): the known length over the pixel length,
 * not the reverse. */
static const LudrixFloatPairCase kLudrixCalibrPixelCases[] = {
    {200.0f, 100.0f, 0.5f},
    {100.0f, 200.0f, 2.0f},
};

static const LudrixExponentCase kLudrixExponentCases[] = {
    {1000.0f, 3},
    {250.0f, 2},
    {100.0f, 2},
    {10.0f, 1},
    {9.99f, 0},
    {1.0f, 0},
    {0.5f, 0},
    {0.05f, -1},
    {0.0025f, -2},
    /* A float holds these powers of ten a little above or below their exact
     * value, and the truncation shows which. */
    {0.1f, 0},
    {0.01f, -2},
    {0.001f, -2},
    {0.0001f, -4},
    {0.00001f, -5},
    {0.000001f, -6},
};

#define LUDRIX_COUNT(table) (sizeof(table) / sizeof((table)[0]))

#endif /* LUDRIX_CASES_H */
