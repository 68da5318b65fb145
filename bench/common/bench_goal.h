// The one way every benchmark prints a goal line:
//   goal NAME ratio=R target<=T   (or target>=T)
// with R = measured / reference. A ratio over a reference that measured
// nothing (no time, no count, not a number) or over work that gave no output
// would be a figure without a measurement behind it: the goal is then not
// printed, and the reason goes to the error stream instead.
#pragma once

#include <cmath>
#include <cstdio>

// target: the text after the ratio, e.g. "target<=1"; decimals: digits of R.
// Returns true when the goal line was printed.
inline bool benchGoal(const char* name, double measured, double reference, const char* target, int decimals = 3,
                      bool outputOk = true)
{
    if (!outputOk) {
        std::fprintf(stderr, "no goal %s: the measured work gave no output\n", name);
        return false;
    }
    if (!(reference > 0.0) || !std::isfinite(reference)) {
        std::fprintf(stderr, "no goal %s: its reference measured nothing (%g)\n", name, reference);
        return false;
    }
    if (!std::isfinite(measured)) {
        std::fprintf(stderr, "no goal %s: the measurement is not valid (%g)\n", name, measured);
        return false;
    }
    std::printf("goal %s ratio=%.*f %s\n", name, decimals, measured / reference, target);
    return true;
}
