// The goal line every benchmark prints: a ratio over a reference that
// measured nothing, or over work that gave no output, is never printed.
#include "bench_goal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

TEST(BenchGoal, PrintsOnlyRatiosOverARealMeasurement)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double measured, reference;
        bool outputOk;
        const char* expected; // null: no goal line
    } cases[] = {
        {0.5, 2.0, true, "goal g ratio=0.250 target<=1\n"},
        {-0.2, 4.0, true, "goal g ratio=-0.050 target<=1\n"}, // an overhead may be negative
        {0.0, 3.0, true, "goal g ratio=0.000 target<=1\n"},
        {5.0, 0.0, true, nullptr},   // the reference took no time
        {5.0, -1.0, true, nullptr},
        {5.0, nan, true, nullptr},
        {5.0, inf, true, nullptr},
        {nan, 1.0, true, nullptr},
        {5.0, 2.0, false, nullptr},  // the measured work gave no result
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        const bool printed = benchGoal("g", c.measured, c.reference, "target<=1", 3, c.outputOk);
        const std::string out = testing::internal::GetCapturedStdout();
        SCOPED_TRACE(testing::Message() << c.measured << " / " << c.reference << (c.outputOk ? "" : " no output"));
        EXPECT_EQ(printed, c.expected != nullptr);
        EXPECT_EQ(out, c.expected ? c.expected : "");
    }
}
