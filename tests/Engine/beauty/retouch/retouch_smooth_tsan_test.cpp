// Multi-scale skin smoothing with its band jobs on threads: the same bytes as
// the jobs run one after another on the calling thread.
#include "retouch_smooth.h"

#include "test_images.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A 64 x 64 packed Y0 U Y1 V photo of noisy skin with darker strokes, and a
// face context whose mask (scale 2) holds one elliptic region tall enough for
// the splitter to cut four bands.
struct Fixture {
    static constexpr int W = 64, H = 64, Pitch = W * 2 + 8;
    std::vector<uint8_t> buf;
    EngineImage img{};
    BeautyFace* face = nullptr;
    MaskPlane region{};

    explicit Fixture(uint32_t seed)
    {
        buf.assign(size_t(Pitch) * H, 0);
        testimg::Rng rng(seed);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; x += 2) {
                uint8_t* p = &buf[size_t(y) * Pitch + 2 * x];
                const int stroke = (x + 2 * y) % 23 < 3 ? 40 : 0;
                p[0] = uint8_t(rng.uniform(120, 180) - stroke);
                p[1] = uint8_t(rng.uniform(100, 120));
                p[2] = uint8_t(rng.uniform(120, 180) - stroke);
                p[3] = uint8_t(rng.uniform(140, 160));
            }
        img.width = W;
        img.height = H;
        img.layout = LAYOUT_YUY2;
        img.pitch[0] = Pitch;
        img.data = buf.data();
        EXPECT_EQ(beautyFaceCreate(nullptr, 0, &face), 0);
        face->maskScale = 2;
        EXPECT_EQ(planeCreate(nullptr, &face->skinMask, W / 2, H / 2), 0);
        planeFill(&face->skinMask, 0);
        face->skinMask.right = W / 2;
        face->skinMask.bottom = H / 2;
        EXPECT_EQ(planeCreate(nullptr, &region, W / 2 + 1, H / 2 + 1), 0);
        region.width = W / 2;
        region.height = H / 2;
        std::memset(region.data, 0, size_t(region.stride) * (H / 2 + 1));
        for (int y = 1; y < 31; ++y)
            for (int x = 3; x < 29; ++x) {
                const int dx = 2 * x - 32, dy = 2 * y - 32;
                if (dx * dx * 225 + dy * dy * 169 < 169 * 225) {
                    const uint8_t v = uint8_t(150 + (x * 7 + y * 3) % 100);
                    region.data[y * region.stride + x] = v;
                    face->skinMask.data[y * face->skinMask.stride + x] = v;
                }
            }
        region.left = 3;
        region.top = 1;
        region.right = 29;
        region.bottom = 31;
        face->smoothAmount = 50;
        face->coarseLift = 50;
    }
    ~Fixture()
    {
        planeFree(nullptr, &region);
        beautyFaceDestroy(face);
    }
    std::vector<uint8_t> run(int32_t threads)
    {
        smoothSetBandThreads(threads);
        SmoothSettings settings{};
        EXPECT_EQ(smoothMaskRegion(face, &img, &img, &region, &settings), 0);
        smoothSetBandThreads(0);
        return buf;
    }
};

} // namespace

TEST(SkinSmoothThreads, BandJobsOnThreadsGiveTheSameBytes)
{
    for (uint32_t seed : {3u, 11u, 29u}) {
        for (int32_t lift : {50, 0}) {
            Fixture a(seed), b(seed), c(seed);
            a.face->coarseLift = b.face->coarseLift = c.face->coarseLift = lift;
            const std::vector<uint8_t> before = a.buf;
            const std::vector<uint8_t> one = a.run(1), many = b.run(0);
            // Threads asked for on a machine without helpers: every job still
            // runs, on the calling thread.
            smoothSetHelpersOff(true);
            const std::vector<uint8_t> alone = c.run(0);
            smoothSetHelpersOff(false);
            EXPECT_NE(one, before) << "seed " << seed << " lift " << lift;
            EXPECT_EQ(one, many) << "seed " << seed << " lift " << lift;
            EXPECT_EQ(one, alone) << "seed " << seed << " lift " << lift;
        }
    }
}

namespace {

// An outer job that runs inner jobs of its own, as a band runs its planes.
struct Outer {
    int32_t runs = 0;
    int32_t inner[5] = {};
    int32_t innerCount = 0;
};

void innerJob(void* arg)
{
    ++*static_cast<int32_t*>(arg);
}

void outerJob(void* arg)
{
    Outer* o = static_cast<Outer*>(arg);
    ++o->runs;
    void* jobs[5];
    for (int32_t i = 0; i < o->innerCount; ++i)
        jobs[i] = &o->inner[i];
    if (!smoothRunAtOnce(innerJob, jobs, o->innerCount))
        for (int32_t i = 0; i < o->innerCount; ++i)
            innerJob(jobs[i]);
}

} // namespace

TEST(SkinSmoothThreads, JobsRunningJobsEachRunOnce)
{
    int32_t unused = 0;
    void* one[1] = {&unused};
    EXPECT_FALSE(smoothRunAtOnce(innerJob, one, 1));
    EXPECT_FALSE(smoothRunAtOnce(innerJob, nullptr, 4));
    EXPECT_FALSE(smoothRunAtOnce(nullptr, one, 2));
    std::vector<int32_t> many(17, 0);
    std::vector<void*> manyJobs;
    for (int32_t& m : many)
        manyJobs.push_back(&m);
    EXPECT_FALSE(smoothRunAtOnce(innerJob, manyJobs.data(), 17));
    EXPECT_EQ(unused, 0);

    // More jobs than helpers, each queuing more: every job runs exactly once
    // and the call returns only when all have finished.
    for (int32_t round = 0; round < 50; ++round) {
        Outer outer[16];
        void* jobs[16];
        const int32_t count = 2 + round % 15;
        for (int32_t i = 0; i < count; ++i) {
            outer[i].innerCount = 2 + (i + round) % 4;
            jobs[i] = &outer[i];
        }
        if (!smoothRunAtOnce(outerJob, jobs, count))
            for (int32_t i = 0; i < count; ++i)
                outerJob(jobs[i]);
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_EQ(outer[i].runs, 1) << "round " << round << " job " << i;
            for (int32_t k = 0; k < outer[i].innerCount; ++k)
                EXPECT_EQ(outer[i].inner[k], 1) << "round " << round << " job " << i << " inner " << k;
        }
    }
}

TEST(SkinSmoothThreads, PlanesFilteredRowsAtOnceGiveTheBytesOfOnePass)
{
    // Seeded planes with sharp steps filtered in place for every block size
    // and search shape, signed and unsigned, once in a single pass and once
    // with block rows on several threads at once (repeated, so that helpers
    // often take part and rows meet at every distance), and once more with
    // threads asked for but no helper to take them. A map of zeros on the
    // left half leaves rows starting with idle blocks, a map with a hole
    // leaves blocks alone inside the rows.
    struct Case {
        uint32_t code, plane, level, flags, mix;
        int innerW, innerH;
        bool leftHalfOff;
    } cases[] = {
        {SAMPLE_U8, 0, 0, 0x14, 128, 61, 53, false},  // extended search, 8 x 8
        {SAMPLE_U8, 0, 1, 0x10, 77, 64, 47, true},    // radius 3, 8 x 8
        {SAMPLE_U8, 0, 2, 0x10, 77, 57, 64, false},   // radius 3, 4 x 4: reaches two blocks
        {SAMPLE_U8, 0, 2, 0x11, 77, 40, 33, true},    // flat test with radius 3, 4 x 4
        {SAMPLE_S8, 1, 1, 0x10, 52, 63, 41, false},   // signed band, radius 3
        {SAMPLE_S8, 1, 2, 0x14, 0, 50, 62, true},     // signed band, extended, 4 x 4
    };
    smoothSetWaveMinimum(1);
    for (const Case& c : cases) {
        const int margin = 8, W = c.innerW + 2 * margin, H = c.innerH + 2 * margin;
        std::vector<uint8_t> seeded(size_t(W) * H);
        testimg::Rng rng(31 + c.level * 7 + c.flags);
        for (size_t i = 0; i < seeded.size(); ++i) {
            const int step = (i / 5) % 7 == 0 ? 70 : 0;
            seeded[i] = c.code == SAMPLE_S8 ? uint8_t(int8_t(rng.uniform(-12, 12) + step - 35))
                                            : uint8_t(80 + rng.uniform(0, 30) + step);
        }
        std::vector<uint8_t> map(size_t(c.innerW + 8) * (c.innerH + 8), 220);
        for (int y = 0; y < c.innerH + 8; ++y)
            for (int x = 0; x < c.innerW + 8; ++x)
                if ((c.leftHalfOff && x < (c.innerW + 8) / 2) || (std::abs(x - 30) < 5 && std::abs(y - 20) < 4))
                    map[size_t(y) * (c.innerW + 8) + x] = 0;
        SmoothWeightMap m{};
        m.data = map.data();
        m.width = m.stride = c.innerW + 8;
        m.height = c.innerH + 8;
        for (int& b : m.border)
            b = 4;
        m.scaleX = m.scaleY = 1;
        LevelFilterRequest r{};
        r.mix = c.mix;
        r.flags = c.flags;
        r.level = c.level;
        r.plane = c.plane;
        auto filtered = [&](int32_t threads) {
            std::vector<uint8_t> buf = seeded;
            SamplePlane p{};
            p.code = c.code;
            p.marginLeft = p.marginTop = p.marginRight = p.marginBottom = margin;
            p.width = p.stride = W;
            p.height = H;
            p.data = buf.data();
            p.extentWidth = c.innerW;
            p.extentHeight = c.innerH;
            smoothSetBandThreads(threads);
            EXPECT_EQ(smoothLevelBlocks(nullptr, &p, &m, &r, &p), 0);
            smoothSetBandThreads(0);
            return buf;
        };
        const std::vector<uint8_t> one = filtered(1);
        EXPECT_NE(one, seeded) << "level " << c.level << " flags " << c.flags;
        for (int round = 0; round < 20; ++round)
            ASSERT_EQ(filtered(0), one) << "level " << c.level << " flags " << c.flags << " code " << c.code
                                        << " round " << round;
        smoothSetHelpersOff(true);
        EXPECT_EQ(filtered(0), one) << "no helpers, level " << c.level << " flags " << c.flags;
        smoothSetHelpersOff(false);
    }
    smoothSetWaveMinimum(0);
}
