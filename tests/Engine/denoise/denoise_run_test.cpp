// The public API and one run end to end: settings, level counts, tile sizes,
// progress and stop, bad input, the faults mended here, and the noise
// reduction itself on every accepted format.
#include "denoise.h"

#include "denoise_context.h"
#include "denoise_tiles.h"
#include "engine_testing.h"
#include "yuv_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using yuvtest::Record;

namespace {

// Ties a context to a scope, so it is destroyed even when an ASSERT leaves the test early. Nothing
// here copies a Handle; a copy would destroy the same context twice.
struct Handle {
    DenoiseContext* ctx = nullptr;
    Handle() { EXPECT_EQ(denoiseCreate(&ctx), 0); }
    ~Handle() { denoiseDestroy(ctx); }
};

// Records each percentage the run reports and can answer one chosen call with a stop value. The
// callback is static so that it fits a plain function pointer; the object itself travels through
// the user argument.
struct Progress {
    std::vector<int> calls;
    int stopAt = -1;  // call index whose answer is stopValue
    int stopValue = 0;
    static int cb(int percent, int reserved, void* user)
    {
        Progress* p = static_cast<Progress*>(user);
        EXPECT_EQ(reserved, 0);
        p->calls.push_back(percent);
        // The value is pushed first, so size - 1 is the index of the current call. That index is
        // at least 0, so the default stopAt of -1 matches no call and the run goes on.
        return static_cast<int>(p->calls.size()) - 1 == p->stopAt ? p->stopValue : 0;
    }
};

// Four tests walk this list: the unchanged round trip, the noise reduction, chroma switched off,
// and regions with odd corners. A format added here is covered by all four.
const uint32_t kFormats[] = {0x501, 0x503, 0x401, 0x601, 0x801, 0x802};

// Mean absolute deviation of the luma (and of one chroma channel) from a flat value.
double lumaDeviation(const Record& r, int value)
{
    // The deviation is taken from the flat value the image was made with, not from its own mean,
    // so a shift in brightness counts against the filter as well as leftover noise.
    double s = 0;
    for (int y = 0; y < r.rec.height; ++y)
        for (int x = 0; x < r.rec.width; ++x)
            s += std::abs(r.Y(x, y) - value);
    return s / (static_cast<double>(r.rec.width) * r.rec.height);
}

// Visits one position per chroma sample, so a subsampled value is not counted several times: steps
// of 2 by 2 on 160x120 give 80 * 60 = 4800 samples. A partial step at the right or bottom edge is
// skipped. The image must hold at least one whole step, or n stays 0.
double chromaDeviation(const Record& r, int value)
{
    int sx = 1;
    int sy = 1;
    yuvtest::chromaStep(r.rec.format, &sx, &sy);
    double s = 0;
    int n = 0;
    for (int y = 0; y + sy <= r.rec.height; y += sy)
        for (int x = 0; x + sx <= r.rec.width; x += sx, ++n)
            s += std::abs(r.U(x, y) - value);
    return s / n;
}

} // namespace

// ---------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------

TEST(DenoiseSettings, DefaultsAndSliderLevels)
{
    Handle h;
    DenoiseContext* c = h.ctx;
    // These are the values a fresh context starts with; a planeCount of 0 means no noise profile
    // is stored. The checks below build on this state in order, so moving one can change what
    // later ones expect.
    EXPECT_EQ(c->modeCode, 6u);
    EXPECT_EQ(c->luma.smoothness, 50);
    EXPECT_EQ(c->luma.strength, 80);
    EXPECT_EQ(c->luma.detail, 20);
    EXPECT_EQ(c->luma.detailOffset[3], -20);
    EXPECT_EQ(c->chroma.strength, 90);
    EXPECT_EQ(c->stored.planeCount, 0u);

    struct Case {
        int level, strength, smoothness;
    };
    // Up to 50 the slider scales strength and holds smoothness at 50: level 10 gives 80 * 10 / 50
    // = 16. Above 50 strength stays at 80 and smoothness follows the level. Low levels come after
    // high ones so that smoothness is seen to return to 50.
    for (const Case& k : {Case{50, 80, 50}, Case{51, 80, 51}, Case{10, 16, 50}, Case{150, 80, 150}, Case{0, 0, 50}}) {
        EXPECT_EQ(denoiseSetLumaLevel(c, k.level), 0);
        EXPECT_EQ(c->luma.strength, k.strength) << k.level;
        EXPECT_EQ(c->luma.smoothness, k.smoothness) << k.level;
    }
    // The last level set was 0, which puts smoothness back at 50, hence 256. The 0u makes the
    // expected value unsigned like the result.
    EXPECT_EQ(denoiseSmoothnessQ8(c->luma.smoothness), 0u + 50 * 50 * 256 / 2500);
    EXPECT_EQ(denoiseSetLumaLevel(c, 150), ENGINE_OK);
    EXPECT_EQ(denoiseSmoothnessQ8(c->luma.smoothness), 2304u);

    EXPECT_EQ(denoiseSetChromaLevel(c, 10), 0);
    // Chroma scales from its own full strength of 90: 90 * 10 / 50 = 18. The combined call at 30
    // gives 48 for luma and 54 for chroma.
    EXPECT_EQ(c->chroma.strength, 18);
    EXPECT_EQ(denoiseSetLevel(c, 30), 0);
    EXPECT_EQ(c->luma.strength, 48);
    EXPECT_EQ(c->chroma.strength, 54);
    EXPECT_EQ(denoiseSetLevel(c, 70), 0);
    EXPECT_EQ(c->luma.smoothness, 70);
    EXPECT_EQ(c->chroma.smoothness, 70);

    EXPECT_EQ(denoiseSetDetail(c, 100), 0);
    // The detail slider reaches luma only, as 100 becomes 40 and chroma keeps 20. Level 0 then has
    // the gain 256 + 102 = 358, and level 3 has 40 - 20 = 20, which gives 307.
    EXPECT_EQ(c->luma.detail, 40);
    EXPECT_EQ(c->chroma.detail, 20);
    DenoiseParams p;
    denoiseBuildParams(&p, &c->luma, &c->chroma);
    EXPECT_EQ(p.lumaDetail[0], 358);
    EXPECT_EQ(p.lumaDetail[3], 307);

    // denoiseSetMode takes a short choice and stores a mode code: 0 becomes 4 and 1 becomes 6.
    // Another value is refused with -401 and the stored code stays.
    EXPECT_EQ(denoiseSetMode(c, 0), 0);
    EXPECT_EQ(c->modeCode, 4u);
    EXPECT_EQ(denoiseSetMode(c, 2), -401);
    EXPECT_EQ(c->modeCode, 4u);
    EXPECT_EQ(denoiseSetMode(c, 1), 0);
    EXPECT_EQ(c->modeCode, 6u);

    // These setters return the value they replace: 6 was the mode code, 90 the chroma strength and
    // -20 the level 3 luma detail offset.
    EXPECT_EQ(denoiseSetModeCode(c, 17), 6);
    EXPECT_EQ(denoiseSetChannelStrength(c, 33, 1), 90);
    EXPECT_EQ(denoiseSetLevelDetail(c, 5, 0, 3), -20);
    EXPECT_EQ(denoiseSetLevelSmoothness(c, 5, 7, 4), -1); // no level 4
    // The answer to a null handle differs by function: -1 from the setters that return an old
    // value, 0 from the slider call, -2 from applying a profile, and a null pointer from the
    // getter.
    EXPECT_EQ(denoiseSetModeCode(nullptr, 4), -1);
    EXPECT_EQ(denoiseSetChannelDetail(nullptr, 4, 0), -1);
    EXPECT_EQ(denoiseSetLumaLevel(nullptr, 4), 0);
    EXPECT_EQ(denoiseApplyNoiseProfile(nullptr, nullptr), -2);
    EXPECT_EQ(denoiseGetNoiseProfile(nullptr), nullptr);
    denoiseDestroy(nullptr);
}

TEST(DenoiseSettings, CreateCleansUpAfterEveryFailedAllocation)
{
    const int64_t before = memTestOutstanding();
    // Each round lets a later allocation fail, so the cleanup is tried from each stage of a partly
    // built context. Once n passes the last allocation, creation succeeds and the context is
    // simply destroyed.
    for (int n = 0; n < 12; ++n) {
        memTestFailAfter(n);
        // Starting from a non-null pointer proves that a failed create writes null itself;
        // otherwise the check below could pass on the initial value.
        DenoiseContext* ctx = reinterpret_cast<DenoiseContext*>(1);
        const EngineStatus st = denoiseCreate(&ctx);
        // The injected failure is switched off before anything else runs, so that it cannot spill
        // into the destroy call or the next round.
        memTestFailAfter(-1);
        if (st == 0) {
            denoiseDestroy(ctx);
            continue;
        }
        // -201 for memory; the pool answers -1 when an event or thread of
        // its own could not be made.
        EXPECT_TRUE(st == -201 || st == -1) << n << ": " << st;
        EXPECT_EQ(ctx, nullptr) << n;
        EXPECT_EQ(memTestOutstanding(), before) << n;
    }
}

// ---------------------------------------------------------------------------
// Level counts, tile sizes, profile size
// ---------------------------------------------------------------------------

TEST(DenoiseRun, LevelCountsFollowTheProcessedArea)
{
    struct Case {
        uint32_t format;
        int w, h, L, Lc;
    };
    // 320x240 is 76800 samples and gives two luma levels, while 322x240 is 77280 and gives three.
    // Width 321 counts as 320 because the odd column is not processed. Chroma has one level fewer
    // than luma in 0x501 and 0x601, and the same number in 0x401.
    const Case cases[] = {
        {0x501, 320, 240, 2, 1}, {0x501, 322, 240, 3, 2}, {0x501, 321, 240, 2, 1},
        {0x501, 640, 480, 4, 3}, {0x401, 320, 242, 3, 3}, {0x601, 640, 480, 4, 3},
    };
    for (const Case& c : cases) {
        Handle h;
        denoiseSetModeCode(h.ctx, 8); // nothing filtered: only the pyramid runs
        Record src(c.format, c.w, c.h, yuvtest::smooth);
        Record dst(c.format, c.w, c.h);
        ASSERT_EQ(denoiseProcess(h.ctx, &src.rec, &dst.rec, nullptr, nullptr), 0);
        // The counts are worked out during the run and left in the context, so they can be read
        // only after denoiseProcess.
        EXPECT_EQ(h.ctx->lumaLevels, c.L) << c.w << "x" << c.h;
        EXPECT_EQ(h.ctx->chromaLevels, c.Lc) << c.w << "x" << c.h;
    }
}

TEST(DenoiseRun, TileSizesForImageSizesAndLevelCounts)
{
    // The kernel bytes are packed with level 0 in the lowest byte, so the constant reads from
    // right to left.
    const uint32_t k4 = 0x20202222u; // mode 4: 22 22 20 20
    struct Case {
        int w, h, L, Lc, tw, th, tiles;
    };
    for (const Case& c : {Case{1920, 1080, 4, 3, 960, 544, 4}, Case{4000, 3000, 4, 3, 1184, 1168, 12},
                          Case{320, 240, 2, 1, 160, 120, 4}, Case{100, 100, 2, 1, 100, 100, 1},
                          Case{128, 128, 2, 1, 128, 64, 2}}) {
        int tw = 0;
        int th = 0;
        // With two luma levels and one chroma level the coarsest-level rule has already replaced
        // bytes: luma keeps 0x22 at level 0 only, and chroma has 0x20 throughout.
        const uint32_t chroma = c.L == 4 ? k4 : 0x20202020u;
        denoiseTileSize(c.w, c.h, 4, c.L, c.Lc, c.L == 4 ? k4 : 0x20202022u, chroma, 0x20000013, &tw, &th);
        EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(th, c.th) << c.w << "x" << c.h;
        // Both divisions round up, since a partly filled tile still counts. For 4000x3000 with
        // tiles of 1184x1168 that is 4 * 3 = 12.
        EXPECT_EQ(((c.w + tw - 1) / tw) * ((c.h + th - 1) / th), c.tiles) << c.w << "x" << c.h;
        EXPECT_LE(denoiseTileMemory(tw, th, c.L, c.Lc, k4, chroma, 8 << (c.L - 1), 0x20000013), kTileMemoryLimit);
    }
}

TEST(DenoiseRun, ProfileOf640x480SerialisesTo2656BytesWithChromaEvenWhenChromaIsOff)
{
    // Estimated while only the luminance is set (chroma strength 0), the
    // profile still carries chroma curves, so a later run with chroma reads
    // curves that were measured, never memory that was not written.
    Handle h;
    EXPECT_EQ(denoiseSetMode(h.ctx, 0), ENGINE_OK);
    // Level 0 clears the strength of both channels, so it must come before the luma call, which
    // then switches luma alone back on.
    EXPECT_EQ(denoiseSetLevel(h.ctx, 0), ENGINE_OK);
    EXPECT_EQ(denoiseSetLumaLevel(h.ctx, 60), ENGINE_OK);
    Record src(0x501, 640, 480, yuvtest::noisyFlat(120, 110, 150, 6, 3));
    // The fill differs from what an estimate writes, so the full 4096-byte comparison below also
    // shows that the whole buffer was filled in.
    std::vector<uint8_t> profile(4096, 0xEE);
    ASSERT_EQ(denoiseEstimateNoise(h.ctx, &src.rec, profile.data()), 0);
    // The size is 4 bytes for the plane count, 4 + 4 * 264 = 1060 for luma and 2 * (4 + 3 * 264) =
    // 1592 for chroma, 2656 in all. Each curve takes 8 bytes of header and 256 entries.
    EXPECT_EQ(noiseProfileBytes(&h.ctx->stored), 2656);
    // Luma's curve count sits at byte 4 and its curves start at byte 8, so the first chroma count
    // is at 8 + 4 * 264 = 1064 and the second at 1064 + 4 + 3 * 264 = 1860. Only the low byte of
    // each count is read, which is enough for values this small.
    const uint32_t counts[4] = {profile[0], profile[4], profile[8 + 4 * 264], profile[8 + 4 * 264 + 4 + 3 * 264]};
    EXPECT_EQ(counts[0], 3u);
    EXPECT_EQ(counts[1], 4u);
    EXPECT_EQ(counts[2], 3u);
    EXPECT_EQ(counts[3], 3u);
    // The chroma curves hold a measured level for mid intensities.
    EXPECT_GT(h.ctx->stored.planes[1].curves[0].entries[120], 0);
    EXPECT_EQ(0, std::memcmp(denoiseGetNoiseProfile(h.ctx), profile.data(), 4096));

    // The same buffer handed to a fresh handle gives the same result as the
    // handle that estimated it.
    EXPECT_EQ(denoiseSetChromaLevel(h.ctx, 60), ENGINE_OK);
    Record a(0x501, 640, 480);
    ASSERT_EQ(denoiseProcess(h.ctx, &src.rec, &a.rec, nullptr, nullptr), 0);
    Handle h2;
    EXPECT_EQ(denoiseSetMode(h2.ctx, 0), ENGINE_OK);
    EXPECT_EQ(denoiseSetLumaLevel(h2.ctx, 60), ENGINE_OK);
    EXPECT_EQ(denoiseSetChromaLevel(h2.ctx, 60), ENGINE_OK);
    // Both handles need identical settings before their outputs can be compared. Detail is changed
    // on each of them, which is why the first handle runs again into c and the earlier result a is
    // not used for the comparison.
    EXPECT_EQ(denoiseSetDetail(h2.ctx, 0), ENGINE_OK);
    EXPECT_EQ(denoiseSetDetail(h.ctx, 0), ENGINE_OK);
    ASSERT_EQ(denoiseApplyNoiseProfile(h2.ctx, profile.data()), 0);
    Record b(0x501, 640, 480);
    Record c(0x501, 640, 480);
    ASSERT_EQ(denoiseProcess(h.ctx, &src.rec, &c.rec, nullptr, nullptr), 0);
    ASSERT_EQ(denoiseProcess(h2.ctx, &src.rec, &b.rec, nullptr, nullptr), 0);
    EXPECT_TRUE(b.sameBytes(c));
    EXPECT_LT(chromaDeviation(b, 110), chromaDeviation(src, 110) * 0.7);
}

TEST(DenoiseRun, AProfileThatLacksCurvesIsMeasuredAgainNotRead)
{
    // A profile made for a small image has two luma curves; a run on a larger
    // image needs four. It measures the image itself, like a run without one.
    Handle small;
    Record tiny(0x501, 64, 48, yuvtest::noisyFlat(100, 128, 128, 5, 1));
    std::vector<uint8_t> profile(4096);
    ASSERT_EQ(denoiseEstimateNoise(small.ctx, &tiny.rec, profile.data()), 0);

    Record src(0x501, 640, 480, yuvtest::noisyFlat(100, 128, 128, 5, 2));
    Handle withProfile;
    Handle without;
    ASSERT_EQ(denoiseApplyNoiseProfile(withProfile.ctx, profile.data()), 0);
    Record a(0x501, 640, 480);
    Record b(0x501, 640, 480);
    ASSERT_EQ(denoiseProcess(withProfile.ctx, &src.rec, &a.rec, nullptr, nullptr), 0);
    ASSERT_EQ(denoiseProcess(without.ctx, &src.rec, &b.rec, nullptr, nullptr), 0);
    // Both handles keep the default settings, so the applied profile is the only difference
    // between the runs. Equal bytes mean it had no influence on the result.
    EXPECT_TRUE(a.sameBytes(b));
}

// ---------------------------------------------------------------------------
// Progress and stop
// ---------------------------------------------------------------------------

TEST(DenoiseProgress, OneTileGetsOnlyTheFinal100)
{
    Handle h;
    Record src(0x501, 100, 100, yuvtest::smooth);
    Record dst(0x501, 100, 100);
    Progress p;
    ASSERT_EQ(denoiseProcess(h.ctx, &src.rec, &dst.rec, &Progress::cb, &p), 0);
    // A run with a single tile makes no batch report, so the closing 100 is the only call.
    EXPECT_EQ(p.calls, std::vector<int>{100});
}

TEST(DenoiseProgress, OneBatchOfFourTilesFor1920x1080)
{
    Handle h;
    denoiseSetModeCode(h.ctx, 8); // only the pyramid runs; the tiles stay those of mode 4
    Record src(0x501, 1920, 1080, yuvtest::smooth);
    Record dst(0x501, 1920, 1080);
    Progress p;
    ASSERT_EQ(denoiseProcess(h.ctx, &src.rec, &dst.rec, &Progress::cb, &p), 0);
    // The four tiles form one batch, which reports 100 when done; the second 100 is the closing
    // call.
    EXPECT_EQ(p.calls, (std::vector<int>{100, 100}));
}

namespace {

// A wide strip of packed Y, Cb, Cr whose tiles come out as 8 (two batches).
int stripWidthForEightTiles()
{
    // Tile width depends on the memory limit, so a fitting strip width is searched for instead of
    // being fixed. The arguments must match the run that uses the result: four levels for both
    // channels and the mode 6 kernels that a new handle starts with. Even 20000 * 16 = 320000
    // samples is enough for four levels.
    for (int w = 20000; w < 200000; w += 2000) {
        int tw = 0;
        int th = 0;
        denoiseTileSize(w, 16, 4, 4, 4, 0x21222226u, 0x21222226u, 0x13, &tw, &th);
        if ((w + tw - 1) / tw == 8)
            return w;
    }
    // No width gave eight tiles; the caller asserts on this 0 before it builds an image.
    return 0;
}

} // namespace

TEST(DenoiseProgress, EightTilesReport50Then100ThenTheFinal100AndAStopEndsTheRun)
{
    const int w = stripWidthForEightTiles();
    ASSERT_GT(w, 0);
    Record src(0x401, w, 16, yuvtest::smooth);
    {
        Handle h;
        Record dst(0x401, w, 16);
        Progress p;
        ASSERT_EQ(denoiseProcess(h.ctx, &src.rec, &dst.rec, &Progress::cb, &p), 0);
        // Four of eight tiles give 50, all eight give 100, and the closing call adds the last 100.
        EXPECT_EQ(p.calls, (std::vector<int>{50, 100, 100}));
    }
    {
        Handle h;
        Record dst(0x401, w, 16);
        Progress p;
        // The first report, at 50, is answered with 5. The run skips the second batch, returns
        // that same 5 as its status and still makes the closing call, so the list has two entries
        // instead of three.
        p.stopAt = 0;
        p.stopValue = 5;
        EXPECT_EQ(denoiseProcess(h.ctx, &src.rec, &dst.rec, &Progress::cb, &p), 5);
        EXPECT_EQ(p.calls, (std::vector<int>{50, 100}));
    }
}

// ---------------------------------------------------------------------------
// Bad input
// ---------------------------------------------------------------------------

TEST(DenoiseBadInput, RefusedBeforeAnythingIsWrittenAndStillEndsWith100)
{
    Handle h;
    Record src(0x501, 32, 16, yuvtest::smooth);
    struct Case {
        const char* what;
        std::function<void(OffscreenImage&, OffscreenImage&)> change;
        EngineStatus status;
        bool nullHandle;
    };
    // Mismatched images give -103, an unsupported format -101, a short pitch -102, and null
    // pointers or empty sizes -2. The pitch of 60 is too small because 32 pixels of 0x501 need 64
    // bytes.
    const Case cases[] = {
        {"widths differ", [](OffscreenImage&, OffscreenImage& d) { d.width = 30; }, -103, false},
        {"heights differ", [](OffscreenImage&, OffscreenImage& d) { d.height = 14; }, -103, false},
        {"formats differ", [](OffscreenImage&, OffscreenImage& d) { d.format = 0x503; }, -103, false},
        {"unsupported format", [](OffscreenImage& s, OffscreenImage& d) { s.format = d.format = 0x506; }, -101, false},
        {"null source plane", [](OffscreenImage& s, OffscreenImage&) { s.plane[0] = nullptr; }, -2, false},
        {"null destination plane", [](OffscreenImage&, OffscreenImage& d) { d.plane[0] = nullptr; }, -2, false},
        {"pitch too small", [](OffscreenImage& s, OffscreenImage&) { s.pitch[0] = 60; }, -102, false},
        {"zero size", [](OffscreenImage& s, OffscreenImage& d) { s.width = d.width = 0; }, -2, false},
        {"negative size", [](OffscreenImage& s, OffscreenImage& d) { s.height = d.height = -4; }, -2, false},
        {"null handle", [](OffscreenImage&, OffscreenImage&) {}, -2, true},
    };
    for (const Case& c : cases) {
        Record dst(0x501, 32, 16);
        const Record before(dst);
        // Only these copies of the image descriptions are altered, so each case starts from valid
        // input. Their planes still point at the records' memory, so a stray write would show in
        // dst.
        OffscreenImage s = src.rec;
        OffscreenImage d = dst.rec;
        c.change(s, d);
        Progress p;
        EXPECT_EQ(denoiseProcess(c.nullHandle ? nullptr : h.ctx, &s, &d, &Progress::cb, &p), c.status) << c.what;
        EXPECT_TRUE(dst.sameBytes(before)) << c.what;
        EXPECT_EQ(p.calls, std::vector<int>{100}) << c.what;
    }
    Record planar(0x601, 32, 16, yuvtest::smooth);
    Record planarDst(0x601, 32, 16);
    OffscreenImage s = planar.rec;
    s.plane[2] = nullptr;
    EXPECT_EQ(denoiseProcess(h.ctx, &s, &planarDst.rec, nullptr, nullptr), -2);
    // The description is restored first; with the null plane still in place the pitch check could
    // not be seen on its own.
    s = planar.rec;
    s.pitch[1] = 8; // chroma rows need 16
    EXPECT_EQ(denoiseProcess(h.ctx, &s, &planarDst.rec, nullptr, nullptr), -102);
    EXPECT_EQ(denoiseEstimateNoise(h.ctx, &s, nullptr), -102);
    // The chroma pitch is still too short here, yet the status is -101, so the format is judged
    // before the pitch.
    s.format = 0x603;
    EXPECT_EQ(denoiseEstimateNoise(h.ctx, &s, nullptr), -101);
    EXPECT_EQ(denoiseEstimateNoise(nullptr, &planar.rec, nullptr), -2);
}

TEST(DenoiseBadInput, AProfileWithImpossibleCountsIsRefusedAndTheStoredOneKept)
{
    Handle h;
    Record src(0x501, 64, 48, yuvtest::noisyFlat(90, 128, 128, 4, 7));
    std::vector<uint8_t> good(4096);
    ASSERT_EQ(denoiseEstimateNoise(h.ctx, &src.rec, good.data()), 0);
    std::vector<uint8_t> bad = good;
    // Byte 4 is the low byte of the luma curve count. The rest of the profile stays valid, so the
    // refusal comes from this count alone.
    bad[4] = 200; // 200 luma curves
    EXPECT_EQ(denoiseApplyNoiseProfile(h.ctx, bad.data()), -101);
    EXPECT_EQ(0, std::memcmp(denoiseGetNoiseProfile(h.ctx), good.data(), 4096));
    // Setting a null profile is allowed and clears the stored one, unlike the refused profile
    // above, which left it as it was.
    EXPECT_EQ(denoiseSetNoiseProfile(h.ctx, nullptr), 0);
    EXPECT_EQ(h.ctx->stored.planeCount, 0u);
}

TEST(DenoiseBadInput, EveryFailedAllocationIsReportedAndNothingLeaks)
{
    Record src(0x501, 96, 64, yuvtest::noisyFlat(120, 128, 128, 6, 9));
    Record ref(0x501, 96, 64);
    {
        // The reference comes from a separate handle that has seen no failure. The loop below
        // keeps one handle throughout, so its final comparison also shows that failed runs leave
        // nothing behind that changes a later result.
        Handle h;
        ASSERT_EQ(denoiseProcess(h.ctx, &src.rec, &ref.rec, nullptr, nullptr), 0);
    }
    Handle h;
    // Taken after the handle exists, so the handle's own memory is part of the baseline and only
    // what a run leaves behind makes a difference.
    const int64_t before = memTestOutstanding();
    int failures = 0;
    // Each round fails one allocation later than the last and the loop ends at the first run that
    // succeeds. The 400 is only an upper bound.
    for (int n = 0; n < 400; ++n) {
        Record dst(0x501, 96, 64);
        Progress p;
        memTestFailAfter(n);
        const EngineStatus st = denoiseProcess(h.ctx, &src.rec, &dst.rec, &Progress::cb, &p);
        memTestFailAfter(-1);
        EXPECT_EQ(memTestOutstanding(), before) << n;
        EXPECT_EQ(p.calls, std::vector<int>{100}) << n;
        if (st == 0) {
            EXPECT_TRUE(dst.sameBytes(ref)) << n;
            break;
        }
        EXPECT_EQ(st, -201) << n;
        ++failures;
    }
    // Guards against a loop that proves nothing: if the injection did not reach the run's
    // allocations, the first round would succeed and the test would end there.
    EXPECT_GT(failures, 10);
}

// ---------------------------------------------------------------------------
// Edges of the image
// ---------------------------------------------------------------------------

TEST(DenoiseEdges, OddLastRowAndColumnAreCopiedNotLeftUnwritten)
{
    // Large enough for the estimator to find a noise level (tiny images keep
    // all-zero curves and are not filtered).
    const int W = 161;
    // With 161x121 the processed part is 160x120, which leaves column 160 and row 120 to be copied
    // from the source.
    const int H = 121;
    for (uint32_t format : {0x501u, 0x601u, 0x801u}) {
        Record src(format, W, H, yuvtest::noisyFlat(100, 120, 130, 8, 4));
        Record dst(format, W, H);
        Handle h;
        ASSERT_EQ(denoiseProcess(h.ctx, &src.rec, &dst.rec, nullptr, nullptr), 0) << std::hex << format;
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(dst.Y(x, H - 1), src.Y(x, H - 1)) << std::hex << format << " x " << x;
        for (int y = 0; y < H; ++y)
            ASSERT_EQ(dst.Y(W - 1, y), src.Y(W - 1, y)) << std::hex << format << " y " << y;
        // The even part is filtered.
        EXPECT_LT(lumaDeviation(dst, 100), lumaDeviation(src, 100));
        // Nothing past the rows.
        for (int y = 0; y < H; ++y) {
            // Packed 0x501 takes two bytes per pixel in its first plane, while the other two
            // formats keep luma alone there at one byte per pixel. Bytes from the row end up to
            // the pitch must still hold the spare fill.
            const int rowBytes = format == 0x501 ? 2 * W : W;
            for (int x = rowBytes; x < dst.rec.pitch[0]; ++x)
                ASSERT_EQ(dst.row(0, y)[x], yuvtest::kSpare);
        }
    }
    // In place the last row is simply not changed.
    Record img(0x501, 160, H, yuvtest::noisyFlat(100, 120, 130, 8, 5));
    // An in-place run overwrites its source, so the original has to be copied beforehand.
    const Record orig(img);
    Handle h;
    ASSERT_EQ(denoiseProcess(h.ctx, &img.rec, &img.rec, nullptr, nullptr), 0);
    EXPECT_EQ(0, std::memcmp(img.row(0, H - 1), orig.row(0, H - 1), 320));
    // Row 10 must differ, otherwise an untouched last row could just mean that nothing was
    // filtered at all. The 320 bytes are 160 pixels of two bytes.
    EXPECT_NE(0, std::memcmp(img.row(0, 10), orig.row(0, 10), 320));
}

TEST(DenoiseEdges, ImagesWithNothingLeftAfterTheEvenRuleAreCopied)
{
    for (auto [w, h] : {std::pair{40, 1}, std::pair{1, 40}, std::pair{1, 1}}) {
        Record src(0x501, w, h, yuvtest::smooth);
        Record dst(0x501, w, h);
        Handle hd;
        Progress p;
        EXPECT_EQ(denoiseProcess(hd.ctx, &src.rec, &dst.rec, &Progress::cb, &p), 0) << w << "x" << h;
        for (int y = 0; y < h; ++y)
            EXPECT_EQ(0, std::memcmp(dst.row(0, y), src.row(0, y), 2 * w)) << w << "x" << h;
        EXPECT_EQ(p.calls, std::vector<int>{100});
        // Copying needs no samples to work with but estimating does, so the same images that
        // process successfully are refused here with -2.
        EXPECT_EQ(denoiseEstimateNoise(hd.ctx, &src.rec, nullptr), -2);
    }
    // Packed Y, Cb, Cr has no even rule: a one-row image is filtered like any other.
    Record row(0x401, 40, 1, yuvtest::smooth);
    Record rowDst(0x401, 40, 1);
    Handle hd;
    EXPECT_EQ(denoiseProcess(hd.ctx, &row.rec, &rowDst.rec, nullptr, nullptr), 0);
}

TEST(DenoiseEdges, StripsAndTinyImagesKeepAFlatColour)
{
    // A side so short that a pyramid level is one sample wide (or high): its
    // borders must still repeat that sample, not bring in black.
    struct Case {
        uint32_t format;
        int w, h;
    };
    // The 4x20000 strip is 80000 samples, enough for three levels although it is only four wide,
    // so its width can halve from 4 to 2 to 1. The other cases start out short on at least one
    // side.
    const Case cases[] = {{0x401, 1, 1}, {0x401, 2, 2}, {0x401, 1, 17}, {0x401, 32, 2},  {0x401, 3, 30},
                          {0x501, 2, 2}, {0x501, 2, 32}, {0x501, 40, 2}, {0x601, 2, 30}, {0x601, 30, 2},
                          {0x801, 2, 2}, {0x401, 4, 20000}};
    for (const Case& c : cases) {
        Record src(c.format, c.w, c.h, [](int, int) { return yuvtest::Yuv{150, 90, 200}; });
        Record dst(src);
        Handle hd;
        // The tab's calls with every slider at 100.
        EXPECT_EQ(denoiseSetMode(hd.ctx, 0), ENGINE_OK);
        EXPECT_EQ(denoiseSetLumaLevel(hd.ctx, 100), ENGINE_OK);
        EXPECT_EQ(denoiseSetChromaLevel(hd.ctx, 100), ENGINE_OK);
        EXPECT_EQ(denoiseSetDetail(hd.ctx, 100), ENGINE_OK);
        ASSERT_EQ(denoiseProcess(hd.ctx, &src.rec, &dst.rec, nullptr, nullptr), 0);
        // Averaging equal samples gives the same sample, so even full strength must return a flat
        // image exactly. A border that brought in another value would show as a changed colour.
        EXPECT_TRUE(dst.sameBytes(src)) << std::hex << c.format << std::dec << " " << c.w << "x" << c.h << ": Y "
                                        << dst.Y(0, 0) << " U " << dst.U(0, 0) << " V " << dst.V(0, 0);
    }
}

// ---------------------------------------------------------------------------
// The filtering itself
// ---------------------------------------------------------------------------

TEST(DenoiseFilter, WithoutFilteringEveryFormatComesBackUnchanged)
{
    // Mode code 8 filters nothing and detail gains of 256 change no band: the
    // tiles' import, pyramid, rebuild and export must then be exact.
    for (uint32_t format : kFormats) {
        // The sizes cover different pyramid depths: 640x482 is above the 307200 samples that give
        // four levels, while the other two are far below the step to three.
        for (auto [w, h] : {std::pair{96, 64}, std::pair{200, 130}, std::pair{640, 482}}) {
            Record src(format, w, h, yuvtest::smooth);
            Record dst(format, w, h);
            Handle hd;
            denoiseSetModeCode(hd.ctx, 8);
            denoiseSetChannelDetail(hd.ctx, 0, 0);
            denoiseSetChannelDetail(hd.ctx, 0, 1);
            // The default offset of -20 at level 3 must be cleared as well. With a channel detail
            // of 0 it would leave a gain of 205 there, weaken that band and spoil the exact
            // comparison.
            denoiseSetLevelDetail(hd.ctx, 0, 0, 3);
            denoiseSetLevelDetail(hd.ctx, 0, 1, 3);
            ASSERT_EQ(denoiseProcess(hd.ctx, &src.rec, &dst.rec, nullptr, nullptr), 0) << std::hex << format;
            for (int i = 0; i < 3; ++i)
                ASSERT_EQ(dst.planes[i], src.planes[i]) << std::hex << format << std::dec << " " << w << "x" << h
                                                        << " plane " << i;
        }
    }
}

TEST(DenoiseFilter, ReducesNoiseInEveryFormatAndRepeatsExactly)
{
    for (uint32_t format : kFormats) {
        Record src(format, 160, 120, yuvtest::noisyFlat(128, 100, 150, 10, 11));
        Record a(format, 160, 120);
        Record b(format, 160, 120);
        Handle hd;
        EXPECT_EQ(denoiseSetMode(hd.ctx, 0), ENGINE_OK);
        ASSERT_EQ(denoiseProcess(hd.ctx, &src.rec, &a.rec, nullptr, nullptr), 0);
        ASSERT_EQ(denoiseProcess(hd.ctx, &src.rec, &b.rec, nullptr, nullptr), 0);
        // Both runs use the same handle, so equal bytes show that neither leftover state nor the
        // order in which tiles finish affects the output.
        EXPECT_TRUE(a.sameBytes(b)) << std::hex << format;
        EXPECT_LT(lumaDeviation(a, 128), 0.6 * lumaDeviation(src, 128)) << std::hex << format;
        EXPECT_LT(chromaDeviation(a, 100), 0.6 * chromaDeviation(src, 100)) << std::hex << format;
    }
}

TEST(DenoiseFilter, ChromaOffLeavesChromaExactlyAsTheSource)
{
    for (uint32_t format : kFormats) {
        Record src(format, 96, 64, yuvtest::noisyFlat(128, 100, 150, 10, 12));
        Record dst(format, 96, 64);
        Handle hd;
        EXPECT_EQ(denoiseSetMode(hd.ctx, 0), ENGINE_OK);
        // Clears both strengths; the luma call that follows must come second, or it would be
        // undone.
        EXPECT_EQ(denoiseSetLevel(hd.ctx, 0), ENGINE_OK);
        EXPECT_EQ(denoiseSetLumaLevel(hd.ctx, 80), ENGINE_OK);
        ASSERT_EQ(denoiseProcess(hd.ctx, &src.rec, &dst.rec, nullptr, nullptr), 0);
        int sx = 1;
        int sy = 1;
        yuvtest::chromaStep(format, &sx, &sy);
        for (int y = 0; y + sy <= 64; y += sy)
            for (int x = 0; x < 96; x += sx) {
                // Equality is exact here, not within a tolerance: with chroma strength 0 the
                // samples must pass through without even a rounding change.
                ASSERT_EQ(dst.U(x, y), src.U(x, y)) << std::hex << format;
                ASSERT_EQ(dst.V(x, y), src.V(x, y)) << std::hex << format;
            }
        EXPECT_LT(lumaDeviation(dst, 128), 0.7 * lumaDeviation(src, 128)) << std::hex << format;
    }
}

TEST(DenoiseFilter, ModesWithoutAFilterFamilyEndWithTheirStatus)
{
    Handle hd;
    denoiseSetModeCode(hd.ctx, 16);
    Record src(0x501, 96, 64, yuvtest::noisyFlat(128, 100, 150, 10, 13));
    Record dst(0x501, 96, 64);
    Progress p;
    // The run itself reports that mode 16 has no filter; setting the code does not stop it
    // earlier. The closing 100 is still delivered.
    EXPECT_EQ(denoiseProcess(hd.ctx, &src.rec, &dst.rec, &Progress::cb, &p), -801);
    EXPECT_EQ(p.calls, std::vector<int>{100});
    // Every family-1 and family-2 mode runs.
    for (uint32_t mode : {0u, 1u, 2u, 3u, 5u, 6u, 7u}) {
        // The handle that just failed is used again, so a refused mode must not leave it unusable.
        // Code 4 is missing from the list because the noise reduction test above runs it through
        // denoiseSetMode.
        denoiseSetModeCode(hd.ctx, mode);
        EXPECT_EQ(denoiseProcess(hd.ctx, &src.rec, &dst.rec, nullptr, nullptr), 0) << mode;
        EXPECT_LT(lumaDeviation(dst, 128), lumaDeviation(src, 128)) << mode;
    }
}

// ---------------------------------------------------------------------------
// Region-wise estimation
// ---------------------------------------------------------------------------

TEST(DenoiseRegionEstimate, RegionsAddUpToTheWholeImageAndServeARun)
{
    Record src(0x501, 256, 192, yuvtest::noisyFlat(120, 110, 150, 6, 9));
    Handle halves;
    // The two regions meet at row 96 without overlap and together cover all 192 rows, so they
    // gather from the same image area as the single region below.
    ASSERT_EQ(denoiseEstimateAddRegion(halves.ctx, &src.rec, 0, 0, 256, 96), 0);
    ASSERT_EQ(denoiseEstimateAddRegion(halves.ctx, &src.rec, 0, 96, 256, 96), 0);
    ASSERT_EQ(denoiseEstimateFinish(halves.ctx), 0);
    // Finishing turns the gathered data into the stored profile and releases the gathering, so a
    // later region starts a new one.
    EXPECT_EQ(halves.ctx->estimate, nullptr);
    Handle whole;
    ASSERT_EQ(denoiseEstimateAddRegion(whole.ctx, &src.rec, 0, 0, 256, 192), 0);
    ASSERT_EQ(denoiseEstimateFinish(whole.ctx), 0);

    // Four 256-entry luma curves and three 64-entry curves per chroma plane.
    const NoiseProfileStore& p = whole.ctx->stored;
    ASSERT_EQ(p.planeCount, 3u);
    EXPECT_EQ(p.planes[0].curveCount, 4u);
    EXPECT_EQ(p.planes[1].curveCount, 3u);
    EXPECT_EQ(p.planes[0].curves[3].log2Size, 8u);
    EXPECT_EQ(p.planes[2].curves[0].log2Size, 6u);
    // Adds up to 4 + 12 + 1056 + 432 = 1504 bytes: the plane count, three curve counts, four luma
    // curves of 8 + 256 bytes and six chroma curves of 8 + 64.
    EXPECT_EQ(noiseProfileBytes(&p), 4 + 3 * 4 + 4 * 264 + 6 * (8 + 64));
    EXPECT_GT(p.planes[0].curves[0].entries[120], 0);
    // A 64-entry curve covers the 256 sample values in steps of four, so entry 30 stands for
    // values around 120, near the image's chroma of 110.
    EXPECT_GT(p.planes[1].curves[0].entries[30], 0);
    // The full comparison shows that the result does not depend on how the image was cut into
    // regions.
    EXPECT_EQ(0, std::memcmp(denoiseGetNoiseProfile(halves.ctx), denoiseGetNoiseProfile(whole.ctx), 4096));

    // A run reads the 64-entry chroma curves like any others.
    EXPECT_EQ(denoiseSetMode(whole.ctx, 0), ENGINE_OK);
    Record out(0x501, 256, 192);
    ASSERT_EQ(denoiseProcess(whole.ctx, &src.rec, &out.rec, nullptr, nullptr), 0);
    EXPECT_LT(lumaDeviation(out, 120), lumaDeviation(src, 120) * 0.8);
    EXPECT_LT(chromaDeviation(out, 110), chromaDeviation(src, 110) * 0.8);
}

TEST(DenoiseRegionEstimate, ChromaOffGathersLumaOnlyAndBadCallsAreRefused)
{
    Handle h;
    EXPECT_EQ(denoiseSetLevel(h.ctx, 0), ENGINE_OK); // chroma strength 0
    EXPECT_EQ(denoiseSetLumaLevel(h.ctx, 50), ENGINE_OK);
    Record src(0x401, 96, 64, yuvtest::noisyFlat(90, 128, 128, 5, 4));
    ASSERT_EQ(denoiseEstimateAddRegion(h.ctx, &src.rec, 10, 8, 60, 40), 0);
    ASSERT_EQ(denoiseEstimateFinish(h.ctx), 0);
    EXPECT_EQ(h.ctx->stored.planes[0].curveCount, 4u);
    // Here a chroma strength of 0 means no chroma curves at all, unlike denoiseEstimateNoise,
    // which measures chroma in that case too. The profile is 4 + 12 + 1056 = 1072 bytes.
    EXPECT_EQ(h.ctx->stored.planes[1].curveCount, 0u);
    EXPECT_EQ(noiseProfileBytes(&h.ctx->stored), 4 + 3 * 4 + 4 * 264);

    // The finish above used up the gathering, so a second one has nothing to work on. A reset in
    // the same state is accepted.
    EXPECT_EQ(denoiseEstimateFinish(h.ctx), -2); // nothing gathered
    EXPECT_EQ(denoiseEstimateReset(h.ctx), 0);
    EXPECT_EQ(denoiseEstimateReset(nullptr), -2);
    EXPECT_EQ(denoiseEstimateFinish(nullptr), -2);
    EXPECT_EQ(denoiseEstimateAddRegion(nullptr, &src.rec, 0, 0, 8, 8), -2);
    Record rgb(0x401, 16, 16);
    // The record is built with a valid format and changed afterwards, so its planes are real and
    // the format is the only thing wrong.
    rgb.rec.format = 0x201;
    EXPECT_EQ(denoiseEstimateAddRegion(h.ctx, &rgb.rec, 0, 0, 8, 8), -101);
    // A refused region must not leave an empty gathering behind, or a following finish would find
    // one.
    EXPECT_EQ(h.ctx->estimate, nullptr);
    // A gathering dropped by a reset leaves nothing behind (checked by the leak checker).
    ASSERT_EQ(denoiseEstimateAddRegion(h.ctx, &src.rec, 0, 0, 96, 64), 0);
    EXPECT_NE(h.ctx->estimate, nullptr);
    EXPECT_EQ(denoiseEstimateReset(h.ctx), 0);
    EXPECT_EQ(h.ctx->estimate, nullptr);
    // Left unfinished on purpose: destroying the handle has to release an open gathering too.
    ASSERT_EQ(denoiseEstimateAddRegion(h.ctx, &src.rec, 0, 0, 96, 64), 0); // freed with the handle
    EXPECT_EQ(denoiseInitialize(), 0);
}

TEST(DenoiseRegionEstimate, RegionsWithOddCornersStayInsideTheirPlanes)
{
    // Regions that start and end between the chroma samples of the subsampled
    // layouts (any buffer overrun shows under the address checker).
    for (uint32_t format : kFormats) {
        // The format value doubles as the noise seed, so each format gets its own pattern, the
        // same in each test run.
        Record src(format, 70, 54, yuvtest::noisyFlat(100, 120, 140, 6, format));
        Handle h;
        // This region covers columns 3 to 38 and rows 5 to 32, the next one columns 40 to 66 and
        // rows 1 to 50. Both fit in 70x54 but begin or end in the middle of a chroma pair.
        ASSERT_EQ(denoiseEstimateAddRegion(h.ctx, &src.rec, 3, 5, 36, 28), 0) << std::hex << format;
        ASSERT_EQ(denoiseEstimateAddRegion(h.ctx, &src.rec, 40, 1, 27, 50), 0) << std::hex << format;
        ASSERT_EQ(denoiseEstimateFinish(h.ctx), 0) << std::hex << format;
    }
}
