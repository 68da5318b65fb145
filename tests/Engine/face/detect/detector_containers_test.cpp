// Detector containers, headers, integral images and level images.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "det_internal.h"
#include "test_images.h"

namespace {

TEST(DetContainers, AlignedBlocksAndArena)
{
    void* p = detAlignedAlloc(100, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    void* odd = static_cast<uint8_t*>(p) + 4;
    detAlignedFree(&odd, nullptr);  // not aligned: ignored, pointer kept
    EXPECT_NE(odd, nullptr);
    detAlignedFree(&p, nullptr);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(detAlignedAlloc(0x40000001, nullptr), nullptr);

    DetArena* a = detArenaCreate(256, nullptr);
    ASSERT_NE(a, nullptr);
    void* x = detArenaAlloc(200, a);
    void* y = detArenaAlloc(200, a);  // does not fit: taken from the heap, freed with the arena
    EXPECT_NE(x, nullptr);
    EXPECT_NE(y, nullptr);
    std::memset(y, 1, 200);
    detArenaFree(&a);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(detArenaCreate(0, nullptr), nullptr);
}

TEST(DetContainers, HeadersAndMatrixConversion)
{
    DetArena* a = detArenaCreate(1 << 16, nullptr);
    DetImageHeader* h = detImageHeaderCreate(20 | (int64_t{20} << 32), DET_DEPTH_U8, 1, a);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->rowStep, 20);
    EXPECT_EQ(detRowStep(21, 16, 1), 44);

    struct Case {
        int32_t w, h, step;
        uint32_t depth;
        uint32_t type;
        int32_t outStep;
    } cases[] = {
        {20, 20, 20, DET_DEPTH_U8, 0x42420200u, 20},
        {20, 20, 24, DET_DEPTH_U8, 0x42420000u, 24},
        {21, 1, 44, DET_DEPTH_S16, 0x42420202u, 0},
        {4, 4, 16, DET_DEPTH_S32, 0x42420203u, 16},
    };
    uint8_t pixels[1024] = {};
    for (const Case& c : cases) {
        DetImageHeader img{DET_IMAGE_HEADER, c.w, c.h, c.depth, 1, c.step, pixels};
        DetMatrixHeader m;
        int32_t coi = 7;
        DetMatrixHeader* r = fdMatHeaderCheck(&img, &m, &coi);
        ASSERT_EQ(r, &m);
        EXPECT_EQ(m.typeWord, c.type) << c.w << "x" << c.h;
        EXPECT_EQ(m.step, c.outStep);
        EXPECT_EQ(coi, 0);
        // A matrix header comes back unchanged.
        DetMatrixHeader other;
        EXPECT_EQ(fdMatHeaderCheck(&m, &other, nullptr), &m);
    }
    DetImageHeader u16{DET_IMAGE_HEADER, 4, 4, 16, 1, 8, pixels};
    DetMatrixHeader m;
    EXPECT_EQ(fdMatHeaderCheck(&u16, &m, nullptr), nullptr);
    DetImageHeader none{DET_IMAGE_HEADER, 4, 4, DET_DEPTH_U8, 1, 4, nullptr};
    EXPECT_EQ(fdMatHeaderCheck(&none, &m, nullptr), nullptr);
    detArenaFree(&a);
}

TEST(DetContainers, SequencesAndPartition)
{
    DetSequence* s = seqCreate(28, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->growStep, 292);
    for (int32_t i = 0; i < 700; ++i) {
        int32_t v[7] = {i, 0, 0, 0, 0, 0, 0};
        ASSERT_NE(seqPush(s, v), nullptr);
    }
    EXPECT_EQ(*static_cast<int32_t*>(seqGetElem(s, -1)), 699);
    EXPECT_EQ(*static_cast<int32_t*>(seqGetElem(s, 300)), 300);
    EXPECT_EQ(seqGetElem(s, 700), nullptr);
    EXPECT_EQ(seqGetElem(s, -701), nullptr);
    seqClear(s);
    EXPECT_EQ(s->total, 0);
    seqFree(&s);

    // a~b and b~c but not a~c: one class; d alone: a second.
    DetSequence* c = seqCreate(sizeof(DetCandidate), nullptr);
    const DetCandidate cands[4] = {{0, 32, 0, 0, 20, 20, 1}, {0, 32, 5, 0, 20, 20, 1}, {0, 32, 10, 0, 20, 20, 1},
                                   {0, 32, 100, 100, 20, 20, 1}};
    for (const DetCandidate& x : cands)
        seqPush(c, &x);
    ASSERT_EQ(candidatesSame(&cands[0], &cands[2]), 0);
    int32_t labels[4];
    const int32_t n = seqPartition(
        c, labels,
        [](const void* a, const void* b, void*) {
            return candidatesSame(static_cast<const DetCandidate*>(a), static_cast<const DetCandidate*>(b));
        },
        nullptr);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(labels[0], 0);
    EXPECT_EQ(labels[1], 0);
    EXPECT_EQ(labels[2], 0);
    EXPECT_EQ(labels[3], 1);
    seqFree(&c);
}

TEST(DetIntegral, SumAndSquaredSumOverHeaders)
{
    uint8_t px[4] = {1, 2, 3, 4};
    DetImageHeader src{DET_IMAGE_HEADER, 2, 2, DET_DEPTH_U8, 1, 2, px};
    int32_t sum[9], sq[9];
    DetImageHeader hs{DET_IMAGE_HEADER, 3, 3, DET_DEPTH_S32, 1, 12, reinterpret_cast<uint8_t*>(sum)};
    DetImageHeader hq{DET_IMAGE_HEADER, 3, 3, DET_DEPTH_S32, 1, 12, reinterpret_cast<uint8_t*>(sq)};
    fdIntegralFromHeadersAlt(&src, &hs, &hq);
    const int32_t wantSum[9] = {0, 0, 0, 0, 1, 3, 0, 4, 10};
    const int32_t wantSq[9] = {0, 0, 0, 0, 1, 5, 0, 10, 30};
    EXPECT_EQ(std::memcmp(sum, wantSum, sizeof sum), 0);
    EXPECT_EQ(std::memcmp(sq, wantSq, sizeof sq), 0);

    // The checked form refuses a sum of the wrong size.
    int32_t small[4] = {-1, -1, -1, -1};
    DetImageHeader hsmall{DET_IMAGE_HEADER, 2, 2, DET_DEPTH_S32, 1, 8, reinterpret_cast<uint8_t*>(small)};
    fdIntegralFromHeadersAlt(&src, &hsmall, nullptr);
    EXPECT_EQ(small[0], -1);
    // A source of width 1 gives a zero first column.
    uint8_t col[3] = {5, 6, 7};
    DetImageHeader one{DET_IMAGE_HEADER, 1, 3, DET_DEPTH_U8, 1, 1, col};
    int32_t s2[8];
    DetImageHeader h2{DET_IMAGE_HEADER, 2, 4, DET_DEPTH_S32, 1, 8, reinterpret_cast<uint8_t*>(s2)};
    fdIntegralFromHeaders(&one, &h2, nullptr);
    const int32_t want2[8] = {0, 0, 0, 5, 0, 11, 0, 18};
    EXPECT_EQ(std::memcmp(s2, want2, sizeof s2), 0);
}

TEST(DetIntegral, U16IntegralWrapsButBlockSumsStayExact)
{
    const testimg::Image img = testimg::random(37, 33, 1, 77, 3);
    const int32_t row = 64;
    std::vector<uint16_t> sum(static_cast<size_t>(row) * 40);
    std::vector<uint32_t> sq(static_cast<size_t>(row) * 40);
    fdIntegralU16(img.data.data(), img.stride, sum.data(), row * 2, sq.data(), row * 4,
                  37 | (int64_t{33} << 32));
    auto ref = [&](int x0, int y0, int x1, int y1, bool squares) {
        uint64_t s = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t p = img.row(y)[x];
                s += squares ? p * p : p;
            }
        return s;
    };
    // Every row, the last one included, holds the true integral modulo 2^16 / 2^32.
    for (int y = 0; y <= 33; ++y)
        for (int x = 0; x <= 37; ++x) {
            ASSERT_EQ(sum[static_cast<size_t>(y * row + x)], static_cast<uint16_t>(ref(0, 0, x, y, false)));
            ASSERT_EQ(sq[static_cast<size_t>(y * row + x)], static_cast<uint32_t>(ref(0, 0, x, y, true)));
        }
    // The other forms agree: the full-value form exactly, the halved form
    // with the integral of p >> 1.
    std::vector<uint16_t> sum2(sum.size());
    std::vector<uint32_t> sq2(sq.size());
    fdIntegralU16Alt(img.data.data(), img.stride, sum2.data(), row * 2, sq2.data(), row * 4, 37 | (int64_t{33} << 32));
    for (int y = 0; y <= 33; ++y)
        for (int x = 0; x <= 37; ++x) {
            ASSERT_EQ(sum2[static_cast<size_t>(y * row + x)], sum[static_cast<size_t>(y * row + x)]);
            ASSERT_EQ(sq2[static_cast<size_t>(y * row + x)], sq[static_cast<size_t>(y * row + x)]);
        }
    std::vector<uint8_t> halved(img.data.size());
    for (size_t i = 0; i < halved.size(); ++i)
        halved[i] = static_cast<uint8_t>(img.data[i] >> 1);
    std::vector<uint16_t> sumH(sum.size()), sumRef(sum.size());
    std::vector<uint32_t> sqH(sq.size()), sqRef(sq.size());
    fdIntegralHalfU16(img.data.data(), img.stride, sumH.data(), row * 2, sqH.data(), row * 4, 37 | (int64_t{33} << 32));
    fdIntegralU16(halved.data(), img.stride, sumRef.data(), row * 2, sqRef.data(), row * 4, 37 | (int64_t{33} << 32));
    for (int y = 0; y <= 33; ++y)
        for (int x = 0; x <= 37; ++x) {
            ASSERT_EQ(sumH[static_cast<size_t>(y * row + x)], sumRef[static_cast<size_t>(y * row + x)]);
            ASSERT_EQ(sqH[static_cast<size_t>(y * row + x)], sqRef[static_cast<size_t>(y * row + x)]);
        }
    // 16 x 16 block sums are exact although the total wraps.
    ASSERT_GT(ref(0, 0, 37, 33, false), 65535u);
    for (int y = 0; y + 16 <= 33; y += 5)
        for (int x = 0; x + 16 <= 37; x += 7) {
            const auto at = [&](int xx, int yy) { return sum[static_cast<size_t>(yy * row + xx)]; };
            const uint16_t s = static_cast<uint16_t>(at(x, y) - at(x + 16, y) - at(x, y + 16) + at(x + 16, y + 16));
            EXPECT_EQ(s, ref(x, y, x + 16, y + 16, false));
        }
}

TEST(DetIntegral, BlockMeansAndAreaResize)
{
    // Block means of a constant plane: the value everywhere the block is inside.
    const int32_t w = 12, h = 10, row = 32;
    std::vector<uint8_t> plane(static_cast<size_t>(w * h), 200);
    std::vector<uint16_t> sum(static_cast<size_t>(row) * (h + 10), 0);
    fdIntegralU16(plane.data(), w, sum.data(), row * 2, nullptr, 0, w | (int64_t{h} << 32));
    std::vector<uint8_t> out(static_cast<size_t>(w * h), 0);
    DetImageHeader dst{DET_IMAGE_HEADER, w, h, DET_DEPTH_U8, 1, w, out.data()};
    fdBlockMeanIntegral(&dst, sum.data(), row, w - 1, h - 1, 1, 0, 0);
    for (int y = 0; y < h - 1; ++y)
        for (int x = 0; x < w - 1; ++x)
            ASSERT_EQ(out[static_cast<size_t>(y * w + x)], 200);

    // 20 x 16 down to 10 x 8: the 2 x 2 box mean truncated.
    const testimg::Image img = testimg::random(20, 16, 1, 5);
    const int32_t L = 32;
    std::vector<int32_t> integral(static_cast<size_t>(L) * 20, 0);
    DetImageHeader src{DET_IMAGE_HEADER, 20, 16, DET_DEPTH_U8, 1, img.stride, const_cast<uint8_t*>(img.data.data())};
    DetImageHeader ih{DET_IMAGE_HEADER, L, 17, DET_DEPTH_S32, 1, L * 4, reinterpret_cast<uint8_t*>(integral.data())};
    fdIntegralFromHeaders(&src, &ih, nullptr);
    std::vector<uint8_t> small(10 * 8);
    DetImageHeader sd{DET_IMAGE_HEADER, 10, 8, DET_DEPTH_U8, 1, 10, small.data()};
    std::vector<int32_t> table(2 * 21);  // 2 * (largest destination side + 1)
    fdResizeBilinear(table.data(), &src, &sd, integral.data(), L, 20, 16, 10, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const int s = img.row(2 * y)[2 * x] + img.row(2 * y)[2 * x + 1] + img.row(2 * y + 1)[2 * x] +
                          img.row(2 * y + 1)[2 * x + 1];
            ASSERT_EQ(small[static_cast<size_t>(y * 10 + x)], s / 4) << x << "," << y;
        }
    // Enlarging (a level finer than the working image) computes every pixel.
    std::vector<uint8_t> flat(10 * 8, 100);
    DetImageHeader fh{DET_IMAGE_HEADER, 10, 8, DET_DEPTH_U8, 1, 10, flat.data()};
    std::vector<int32_t> fi(static_cast<size_t>(L) * 20, 0);
    DetImageHeader fih{DET_IMAGE_HEADER, L, 9, DET_DEPTH_S32, 1, L * 4, reinterpret_cast<uint8_t*>(fi.data())};
    fdIntegralFromHeaders(&fh, &fih, nullptr);
    for (int y = 0; y <= 8; ++y)
        fi[static_cast<size_t>(y * L + 11)] = fi[static_cast<size_t>(y * L + 10)];
    std::vector<uint8_t> big(12 * 9, 7);
    DetImageHeader bh{DET_IMAGE_HEADER, 12, 9, DET_DEPTH_U8, 1, 12, big.data()};
    fdResizeBilinear(table.data(), &fh, &bh, fi.data(), L, 10, 8, 12, 9);
    // (7-bit area edges: a pixel may lose up to 3% of its area.)
    for (uint8_t v : big)
        EXPECT_NEAR(v, 100, 3);
    // Same size: a byte-for-byte copy.
    std::vector<uint8_t> same(static_cast<size_t>(img.stride) * 16);
    DetImageHeader sameH{DET_IMAGE_HEADER, 20, 16, DET_DEPTH_U8, 1, img.stride, same.data()};
    fdResizeBilinear(table.data(), &src, &sameH, integral.data(), L, 20, 16, 20, 16);
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(std::memcmp(same.data() + y * img.stride, img.row(y), 20), 0);
}

// A level whose width was rounded down steps the rows by more than H / levelH,
// so the last rows sample past the photo. What the integral buffer held there
// before (a previous, larger photo) must not reach the level: a reused
// detector gave another photo's leftovers a say in the faces it found.
TEST(DetIntegral, AreaResizeIgnoresRowsPastThePhoto)
{
    const int32_t W = 29, H = 40, L = 32, rows = H + 12;
    const testimg::Image img = testimg::random(W, H, 1, 17);
    DetImageHeader src{DET_IMAGE_HEADER, W, H, DET_DEPTH_U8, 1, img.stride, const_cast<uint8_t*>(img.data.data())};
    std::vector<uint8_t> levels[2];
    for (int fill = 0; fill < 2; ++fill) {
        // Leftovers: zeros, or seeded noise as large as a photo's sums.
        std::vector<int32_t> integral(static_cast<size_t>(L) * rows, 0);
        uint32_t seed = 12345u;
        if (fill)
            for (int32_t& v : integral) {
                seed = seed * 1664525u + 1013904223u;
                v = static_cast<int32_t>(seed >> 8);
            }
        DetImageHeader ih{DET_IMAGE_HEADER, L, H + 1, DET_DEPTH_S32, 1, L * 4,
                          reinterpret_cast<uint8_t*>(integral.data())};
        fdIntegralFromHeaders(&src, &ih, nullptr);
        // The caller's one repeated row and column past the photo.
        for (int y = 0; y <= H; ++y)
            integral[static_cast<size_t>(y * L + W + 1)] = integral[static_cast<size_t>(y * L + W)];
        std::memcpy(&integral[static_cast<size_t>((H + 1) * L)], &integral[static_cast<size_t>(H * L)], (W + 2) * 4);
        // 29 x 40 at scale 5: a 5 x 8 level stepped by 5.8, whose last row
        // ends 46.4 rows down.
        levels[fill].assign(5 * 8, 0);
        DetImageHeader lh{DET_IMAGE_HEADER, 5, 8, DET_DEPTH_U8, 1, 5, levels[fill].data()};
        std::vector<int32_t> table(2 * 9);
        fdResizeBilinear(table.data(), &src, &lh, integral.data(), L, W, H, 5, 8);
    }
    EXPECT_EQ(levels[0], levels[1]);
}

}  // namespace
