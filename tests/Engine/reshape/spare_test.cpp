// Routines of the face-part edits that the edit driver itself does not use:
// defaults, list releasers, block copies, rescaling and the full two-direction
// turned narrowing on two-plane images.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "reshape_private.h"
#include "reshape_test_util.h"

using namespace rtest;

TEST(SpareDefaults, ProfileDefaults)
{
    struct Case {
        void (*fn)(uint32_t*, uint32_t*);
        uint32_t a, b;
    } cases[] = {{eyeWarpDefaults, 0u, 0u}, {narrowDefaults, 0u, 6554u}};
    for (const Case& c : cases) {
        uint32_t a = 99, b = 99;
        c.fn(&a, &b);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
    }
}

TEST(SpareReleasers, ListsAreFreedAndHeadsNulled)
{
    // Lists of 0, 1 and 5 nodes; the leak checker catches a node left behind.
    for (int n : {0, 1, 5}) {
        WarpSegmentPair* pairs = nullptr;
        WarpSegmentCopy* copies = nullptr;
        for (int k = 0; k < n; ++k) {
            const LandmarkPoint a[2] = {{k, 0}, {k, 4}};
            ASSERT_EQ(warpAppendSegmentPair(&pairs, a, a), 0);
            auto* c = static_cast<WarpSegmentCopy*>(memAlloc(nullptr, sizeof(WarpSegmentCopy)));
            ASSERT_NE(c, nullptr);
            std::memset(c, 0, sizeof(*c));
            c->next = copies;
            copies = c;
        }
        warpFreeSegmentList(&pairs);
        warpFreeSegmentCopies(&copies);
        EXPECT_EQ(pairs, nullptr);
        EXPECT_EQ(copies, nullptr);
    }
    warpFreeSegmentList(nullptr);
    warpFreeSegmentCopies(nullptr);
}
