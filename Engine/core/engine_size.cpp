/*
 * Checked int64 size arithmetic: each helper rejects negative operands, returns false when the
 * result would exceed the limit and then leaves out untouched; longer products chain
 * engineSizeMul.
 */
#include "engine_size.h"

bool engineSizeMul(int64_t* out, int64_t a, int64_t b, int64_t limit)
{
    if (a < 0 || b < 0 || limit < 0)
        return false;
    // Dividing the limit avoids forming an overflowing product: with a 3 and limit 10, b may be 3,
    // while 4 is refused.
    if (a != 0 && b > limit / a)
        return false;
    *out = a * b;
    return true;
}

bool engineSizeMul3(int64_t* out, int64_t a, int64_t b, int64_t c, int64_t limit)
{
    int64_t ab;
    return engineSizeMul(&ab, a, b, limit) && engineSizeMul(out, ab, c, limit);
}

bool engineSizeMul4(int64_t* out, int64_t a, int64_t b, int64_t c, int64_t d, int64_t limit)
{
    int64_t abc;
    return engineSizeMul3(&abc, a, b, c, limit) && engineSizeMul(out, abc, d, limit);
}

bool engineSizeAdd(int64_t* out, int64_t a, int64_t b, int64_t limit)
{
    if (a < 0 || b < 0 || limit < 0 || a > limit || b > limit - a)
        return false;
    *out = a + b;
    return true;
}

bool engineSizeRows(int64_t* out, int64_t rowBytes, int64_t pitch, int64_t rows, int64_t limit)
{
    if (rowBytes < 0 || pitch < rowBytes)
        return false;
    return engineSizeMul(out, pitch, rows, limit);
}
