/* A 32-bit Windows program that uses Ludrix.dll the way its callers do: it
 * loads the library by path, takes the four exports by name and calls them
 * through caller-cleans (cdecl) pointers, checking every case of the shared
 * tables over and over. Built with -maccumulate-outgoing-args, so that the
 * stack pointer stays put across the calls in one function: an export that
 * removed its own arguments would move it at once, and the probe says so
 * instead of crashing somewhere later.
 *
 *   LudrixProbe.exe <path of Ludrix.dll> [rounds]
 * Exit status 0 when every call gave the right result and left the stack
 * where it was, 1 on a wrong result or a moved stack, 2 when the library or
 * an export is missing. */
#include "Ludrix.h"
#include "LudrixCases.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

typedef float(__cdecl *PixelLineFn)(int32_t, int32_t, int32_t, int32_t);
typedef float(__cdecl *FloatPairFn)(float, float);
typedef int32_t(__cdecl *ExponentFn)(float);

/* The pointers above must be what the header promises the callers. */
_Static_assert(__builtin_types_compatible_p(__typeof__(&_GetPixelLine), PixelLineFn),
               "_GetPixelLine");
_Static_assert(__builtin_types_compatible_p(__typeof__(&_CalcRealLine), FloatPairFn),
               "_CalcRealLine");
_Static_assert(__builtin_types_compatible_p(__typeof__(&_CalibrPixel), FloatPairFn),
               "_CalibrPixel");
_Static_assert(__builtin_types_compatible_p(__typeof__(&_CalcExponentPart), ExponentFn),
               "_CalcExponentPart");

#define STACK_POINTER(out) __asm__ volatile("movl %%esp, %0" : "=r"(out))

typedef struct {
    PixelLineFn getPixelLine;
    FloatPairFn calcRealLine;
    FloatPairFn calibrPixel;
    ExponentFn calcExponentPart;
} Exports;

static unsigned long g_calls;
static unsigned g_faults;

/* Reports at most a screenful; the count still tells how many there were. */
static void Fault(const char *what)
{
    if (++g_faults <= 40)
        printf("FAIL: %s\n", what);
}

/* A moved stack pointer leaves this frame beyond repair (its return address
 * is no longer where the stack says), so the probe stops here. */
static void __attribute__((noreturn)) StackMoved(const char *name, long bytes)
{
    printf("FAIL: %s moved the stack by %ld bytes\n", name, bytes);
    fflush(stdout);
    ExitProcess(1);
}

/* The stack pointer is read after each call; it must not have moved. */
#define CHECK_STACK(name)                                                      \
    do {                                                                       \
        uintptr_t now_;                                                        \
        STACK_POINTER(now_);                                                   \
        if (now_ != base)                                                      \
            StackMoved(name, (long)(now_ - base));                             \
    } while (0)

/* One pass over every case. */
static void __attribute__((noinline)) Round(const Exports *e)
{
    uintptr_t base;
    char text[200];
    STACK_POINTER(base);
    for (size_t i = 0; i < LUDRIX_COUNT(kLudrixPixelLineCases); ++i) {
        const LudrixPixelLineCase *c = &kLudrixPixelLineCases[i];
        const float there = e->getPixelLine(c->x1, c->y1, c->x2, c->y2);
        CHECK_STACK("_GetPixelLine");
        const float back = e->getPixelLine(c->x2, c->y2, c->x1, c->y1);
        CHECK_STACK("_GetPixelLine");
        g_calls += 2;
        if ((there != c->length || back != c->length)) {
            snprintf(text, sizeof text,
                     "_GetPixelLine(%ld, %ld, %ld, %ld) gave %.9g and %.9g back, not %.9g",
                     (long)c->x1, (long)c->y1, (long)c->x2, (long)c->y2, there, back,
                     c->length);
            Fault(text);
        }
    }
    for (size_t i = 0; i < LUDRIX_COUNT(kLudrixRealLineCases); ++i) {
        const LudrixFloatPairCase *c = &kLudrixRealLineCases[i];
        const float got = e->calcRealLine(c->first, c->second);
        CHECK_STACK("_CalcRealLine");
        ++g_calls;
        if (got != c->result) {
            snprintf(text, sizeof text, "_CalcRealLine(%.9g, %.9g) gave %.9g, not %.9g",
                     c->first, c->second, got, c->result);
            Fault(text);
        }
    }
    for (size_t i = 0; i < LUDRIX_COUNT(kLudrixCalibrPixelCases); ++i) {
        const LudrixFloatPairCase *c = &kLudrixCalibrPixelCases[i];
        const float got = e->calibrPixel(c->first, c->second);
        CHECK_STACK("_CalibrPixel");
        ++g_calls;
        if (got != c->result) {
            snprintf(text, sizeof text, "_CalibrPixel(%.9g, %.9g) gave %.9g, not %.9g",
                     c->first, c->second, got, c->result);
            Fault(text);
        }
    }
    for (size_t i = 0; i < LUDRIX_COUNT(kLudrixExponentCases); ++i) {
        const LudrixExponentCase *c = &kLudrixExponentCases[i];
        const int32_t got = e->calcExponentPart(c->value);
        CHECK_STACK("_CalcExponentPart");
        ++g_calls;
        if (got != c->exponent) {
            snprintf(text, sizeof text, "_CalcExponentPart(%.9g) gave %ld, not %ld", c->value,
                     (long)got, (long)c->exponent);
            Fault(text);
        }
    }
}

static FARPROC Export(HMODULE library, const char *name)
{
    FARPROC fn = GetProcAddress(library, name);
    if (!fn)
        printf("FAIL: Ludrix.dll does not export %s (error %lu)\n", name,
               (unsigned long)GetLastError());
    return fn;
}

int main(int argc, char **argv)
{
    /* The runner looks for this line to tell a probe that ran from a Wine
     * that could not start a 32-bit program at all. */
    printf("Ludrix probe started\n");
    fflush(stdout);
    if (argc < 2) {
        printf("usage: LudrixProbe.exe <Ludrix.dll> [rounds]\n");
        return 2;
    }
    const long rounds = argc > 2 ? strtol(argv[2], NULL, 10) : 20000;

    HMODULE library = LoadLibraryA(argv[1]);
    if (!library) {
        printf("FAIL: cannot load %s (error %lu)\n", argv[1], (unsigned long)GetLastError());
        return 2;
    }
    Exports e;
    /* FARPROC to a typed pointer goes through void* to keep -Wcast-function-type quiet. */
    e.getPixelLine = (PixelLineFn)(void *)Export(library, "_GetPixelLine");
    e.calcRealLine = (FloatPairFn)(void *)Export(library, "_CalcRealLine");
    e.calibrPixel = (FloatPairFn)(void *)Export(library, "_CalibrPixel");
    e.calcExponentPart = (ExponentFn)(void *)Export(library, "_CalcExponentPart");
    if (!e.getPixelLine || !e.calcRealLine || !e.calibrPixel || !e.calcExponentPart)
        return 2;

    /* Every round checks the results: a fault that shows only after many
     * calls (a register or the x87 stack left dirty) is caught too. */
    long done = 0;
    while (done < rounds && g_faults == 0) {
        Round(&e);
        ++done;
    }
    printf("%ld rounds, %lu calls, %u faults\n", done, g_calls, g_faults);
    FreeLibrary(library);
    return g_faults == 0 ? 0 : 1;
}
