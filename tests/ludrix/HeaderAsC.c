/* Built as strict C99 with errors for every extension: the public header must
 * stay usable from plain C callers. */
#include "Ludrix.h"

typedef float (LUDRIX_CALL *LudrixPixelLineFn)(int32_t, int32_t, int32_t, int32_t);

int LudrixHeaderCompilesAsC(void)
{
    return (int)sizeof(LudrixPixelLineFn);
}
