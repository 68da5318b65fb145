/*
 * Multiplies two sizes and passes on the product only within the limit.
 */
#include "raw_size.h"

bool rawSizeMul(int64_t* out, int64_t a, int64_t b, int64_t limit)
{
    int64_t product = 0;
    if (a < 0 || b < 0 || __builtin_mul_overflow(a, b, &product) || product > limit)
        return false;
    *out = product;
    return true;
}
