// Multi-scale skin smoothing: its gain tables and a run over one skin region.
#include "retouch_smooth.h"

#include "test_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A packed Y0 U Y1 V image with noisy skin-coloured pixels.
struct Yuy2 {
    int w, h, pitch;
    std::vector<uint8_t> buf;
    EngineImage img{};
    Yuy2(int width, int height, uint32_t seed) : w(width), h(height), pitch(width * 2 + 4)
    {
        buf.assign(size_t(pitch) * h, 0);
        testimg::Rng rng(seed);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; x += 2) {
                uint8_t* p = &buf[size_t(y) * pitch + 2 * x];
                p[0] = uint8_t(rng.uniform(130, 170));
                p[1] = uint8_t(rng.uniform(105, 115));
                p[2] = uint8_t(rng.uniform(130, 170));
                p[3] = uint8_t(rng.uniform(145, 155));
            }
        img.width = w;
        img.height = h;
        img.layout = LAYOUT_YUY2;
        img.pitch[0] = pitch;
        img.data = buf.data();
    }
    int Y(int x, int y) const { return buf[size_t(y) * pitch + 2 * x]; }
};

double lumaVariance(const Yuy2& im, int x0, int y0, int x1, int y1)
{
    double s = 0, s2 = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            s += im.Y(x, y);
            s2 += double(im.Y(x, y)) * im.Y(x, y);
            ++n;
        }
    return s2 / n - (s / n) * (s / n);
}

} // namespace

TEST(SkinSmooth, ToneWeightTable)
{
    const struct {
        int v, w;
    } cases[] = {{0, 1}, {15, 1}, {16, 2}, {63, 4}, {64, 5}, {79, 8}, {80, 9}, {95, 16},
                 {96, 17}, {143, 64}, {144, 64}, {255, 64}};
    for (const auto& c : cases)
        EXPECT_EQ(smoothToneWeights[c.v], c.w) << c.v;
    for (int v = 1; v < 256; ++v)
        EXPECT_GE(smoothToneWeights[v], smoothToneWeights[v - 1]) << v;
}

TEST(SkinSmooth, StrengthToGains)
{
    SmoothPlaneGains g[2];
    smoothStrengthSet(g, 4, 50, 259);
    const int lumaMix[6] = {128, 77, 77, 77, 77, 77};
    const int chromaMix[6] = {77, 52, 0, 0, 0, 0};
    for (int L = 0; L < 6; ++L) {
        EXPECT_EQ(g[0].smoothWeight[L] >= 256 ? 0 : 256 - g[0].smoothWeight[L], lumaMix[L]) << L;
        EXPECT_EQ(g[1].smoothWeight[L] >= 256 ? 0 : 256 - g[1].smoothWeight[L], chromaMix[L]) << L;
        EXPECT_EQ(g[0].weightScale[L], 256);
    }
    for (int L = 1; L < 5; ++L)
        EXPECT_EQ(g[0].detailGain[L], 320);
    EXPECT_EQ(g[0].detailGain[0], 256);
    EXPECT_EQ(g[0].levelFlags, 0x10101014u);
    EXPECT_EQ(g[1].levelFlags, 0x10101014u);

    smoothStrengthSet(g, 6, 51, 3);
    EXPECT_EQ(g[0].weightScale[0], 266);
    smoothStrengthSet(g, 6, 100, 3);
    EXPECT_EQ(g[0].weightScale[0], 1024);
    EXPECT_EQ(g[0].detailGain[1], 384);
    // Strength 0: every mix 256 and every detail gain 256.
    smoothStrengthSet(g, 6, 0, 259);
    for (int L = 0; L < 6; ++L) {
        EXPECT_EQ(g[0].smoothWeight[L], 0);
        EXPECT_EQ(g[1].smoothWeight[L], 0);
    }
    EXPECT_EQ(g[0].detailGain[2], 256);
    // Mode 0 with 2 levels: luma byte 1 takes byte 3's value.
    smoothStrengthSet(g, 2, 50, 0);
    EXPECT_EQ(g[0].levelFlags, 0x14141400u);
    EXPECT_EQ(g[1].levelFlags, 0x14141414u);
    smoothStrengthSet(g, 3, 50, 1);
    EXPECT_EQ(g[0].levelFlags, 0x14141400u);
}

TEST(SkinSmooth, LevelCountsAndGains)
{
    const struct {
        long long area;
        int levels;
    } cases[] = {{100, 2}, {131075, 2}, {131076, 3}, {524303, 3}, {524304, 4}, {1LL << 40, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(smoothLevelCountForArea(c.area), c.levels) << c.area;
    const struct {
        int amount, lift;
    } lifts[] = {{0, 0}, {50, 96}, {100, 192}, {133, 255}, {134, 256}, {1000, 256}};
    for (const auto& l : lifts)
        EXPECT_EQ(smoothLiftGain(l.amount), l.lift) << l.amount;
    EXPECT_EQ(smoothCurveGain(100), 128);
    EXPECT_EQ(smoothCurveGain(201), 256);
}

TEST(SkinSmooth, RegionIsSmoothedAndTheRestKept)
{
    Yuy2 im(96, 64, 7);
    const Yuy2 before = im;
    BeautyFace* face = nullptr;
    ASSERT_EQ(beautyFaceCreate(nullptr, 0, &face), 0);
    face->maskScale = 2;
    ASSERT_EQ(planeCreate(nullptr, &face->skinMask, 48, 32), 0);
    planeFill(&face->skinMask, 0);
    face->skinMask.right = 48;
    face->skinMask.bottom = 32;
    // The region plane keeps a spare column and row.
    MaskPlane region{};
    ASSERT_EQ(planeCreate(nullptr, &region, 49, 33), 0);
    region.width = 48;
    region.height = 32;
    std::memset(region.data, 0, size_t(region.stride) * 33);
    for (int y = 8; y < 24; ++y)
        for (int x = 12; x < 36; ++x) {
            region.data[y * region.stride + x] = 255;
            face->skinMask.data[y * face->skinMask.stride + x] = 255;
        }
    region.left = 12;
    region.top = 8;
    region.right = 36;
    region.bottom = 24;
    face->smoothAmount = 50;
    face->coarseLift = 50;
    SmoothSettings settings{};
    ASSERT_EQ(smoothMaskRegion(face, &im.img, &im.img, &region, &settings), 0);
    EXPECT_EQ(settings.levelCount, 2);
    EXPECT_EQ(settings.chromaLevelCount, 1);
    // Skin (image x 24..72, y 16..48, away from its rim) is smoother.
    const double v0 = lumaVariance(before, 30, 20, 66, 44), v1 = lumaVariance(im, 30, 20, 66, 44);
    EXPECT_LT(v1, 0.7 * v0);
    // Far from the region nothing changed.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            if (x < 12 || x >= 84 || y < 4 || y >= 60) {
                ASSERT_EQ(im.buf[size_t(y) * im.pitch + 2 * x], before.buf[size_t(y) * im.pitch + 2 * x])
                    << x << "," << y;
                ASSERT_EQ(im.buf[size_t(y) * im.pitch + 2 * x + 1], before.buf[size_t(y) * im.pitch + 2 * x + 1]);
            }
    planeFree(nullptr, &region);
    beautyFaceDestroy(face);
}

// A photo of flat luma 120 and a face whose skin mask (at maskScale) covers
// the mask rows from firstSkinRow down, for coarse whitening only (no
// smoothing): what an edge of the photo does to the whitened skin.
struct WhiteningRig {
    Yuy2 im;
    Yuy2 before;
    BeautyFace* face = nullptr;

    WhiteningRig(int w, int h, uint32_t seed, int maskScale, int firstSkinRow = 0) : im(w, h, seed), before(im)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                im.buf[size_t(y) * im.pitch + 2 * x] = 120;
        before = im;
        if (beautyFaceCreate(nullptr, 0, &face) != 0)
            return;
        face->maskScale = maskScale;
        const int mw = w / maskScale, mh = h / maskScale;
        if (planeCreate(nullptr, &face->skinMask, mw, mh) != 0)
            return;
        planeFill(&face->skinMask, 0);
        for (int y = firstSkinRow; y < mh; ++y)
            std::memset(face->skinMask.data + size_t(y) * face->skinMask.stride, 255, size_t(mw));
        face->skinMask.left = 0;
        face->skinMask.top = 0;
        face->skinMask.right = mw;
        face->skinMask.bottom = mh;
        face->smoothAmount = 0;
        face->coarseLift = 100;
    }
    ~WhiteningRig() { beautyFaceDestroy(face); }
    WhiteningRig(const WhiteningRig&) = delete;
    WhiteningRig& operator=(const WhiteningRig&) = delete;

    EngineStatus whiten() { return face && face->skinMask.data ? smoothSkinRegions(face, &im.img, &im.img) : -1; }
    int lift(int x, int y) const { return im.Y(x, y) - before.Y(x, y); }
};

// Skin that runs to the photo's right edge is whitened up to its last column,
// whatever the photo's width and the mask scale; the smoothing boxes' 8-column
// alignment does not leave a strip at the edge as it was.
TEST(SkinSmooth, SkinAtTheRightEdgeWhitenedToTheLastColumn)
{
    const struct {
        int width, scale;
    } cases[] = {{100, 2}, {108, 2}, {104, 2}, {100, 4}, {116, 4}, {102, 2}, {98, 2}, {110, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " wide, scale " << c.scale);
        const int h = 48;
        WhiteningRig r(c.width, h, 3, c.scale);
        ASSERT_EQ(r.whiten(), 0);
        const int y = h / 2;
        const int inside = r.lift(c.width / 2, y);
        ASSERT_GT(inside, 20);
        for (int x = c.width - 8; x < c.width; ++x)
            EXPECT_GT(r.lift(x, y), inside / 2) << "column " << x;
    }
}

// A band reaching the right edge of a photo of odd width takes in the last
// column when the layout gives every pixel its own chroma; layouts sharing
// chroma between two pixels stop at the last whole pair.
TEST(SkinSmooth, BandAtTheRightEdgeOfAnOddWidthPhoto)
{
    const struct {
        uint32_t layout;
        int width, scale, levels, chromaLevels, lastColumn;  // lastColumn: one past the band's last image column
    } cases[] = {
        {LAYOUT_YCC, 101, 4, 2, 0, 101}, {LAYOUT_YCC, 101, 4, 2, 2, 101}, {LAYOUT_YCC, 99, 2, 2, 0, 99},
        {LAYOUT_YCC, 100, 4, 2, 2, 100}, {LAYOUT_YUY2, 101, 4, 2, 0, 100}, {LAYOUT_YUY2, 101, 4, 2, 1, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.layout << std::dec << ", " << c.width << " wide, scale "
                                        << c.scale << ", chroma levels " << c.chromaLevels);
        EngineImage img{};
        ASSERT_EQ(imageCreate(nullptr, &img, c.layout, c.width, 16), 0);
        const int mw = c.width / c.scale + 1, mh = 16 / c.scale;
        std::vector<uint8_t> mask(size_t(mw) * mh, 255);
        MaskPlane band{mask.data(), mw, mw, mh, 0, 0, mw, mh};
        PyramidSet* set = nullptr;
        ASSERT_EQ(smoothBandPyramid(nullptr, &img, &band, c.scale, c.levels, c.chromaLevels, &set), 0);
        ASSERT_NE(set, nullptr);
        ASSERT_GT(set->planeCount, 0);
        const SamplePlane& l0 = set->planes[0].levels[0];
        EXPECT_EQ(l0.originX + l0.width - l0.marginLeft - l0.marginRight, c.lastColumn);
        pyrFree(nullptr, set);
        memFree(nullptr, set);
        imageFree(nullptr, &img);
    }
}

// Skin that runs to the photo's bottom edge is whitened down to its last row
// when the height is not a whole number of mask rows: the rows below the last
// mask row (its spare copy) are not left as they were, however the region's
// rows fall into bands.
TEST(SkinSmooth, SkinAtTheBottomEdgeWhitenedToTheLastRow)
{
    const struct {
        int height, scale, skinRows;  // skinRows: mask rows of skin at the bottom (0: all)
    } cases[] = {{66, 4, 0}, {34, 4, 0}, {98, 4, 0}, {134, 8, 0}, {66, 4, 2}, {66, 4, 7}, {64, 4, 0}, {70, 4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " high, scale " << c.scale << ", skin rows " << c.skinRows);
        const int w = 64;
        const int mh = c.height / c.scale;
        WhiteningRig r(w, c.height, 11, c.scale, c.skinRows ? mh - c.skinRows : 0);
        ASSERT_EQ(r.whiten(), 0);
        const int x = w / 2;
        const int inside = r.lift(x, mh * c.scale - 2);
        ASSERT_GT(inside, 20);
        for (int y = mh * c.scale - 1; y < c.height; ++y)
            EXPECT_GT(r.lift(x, y), inside / 2) << "row " << y;
    }
}

// With one context for all faces the whole mask is one region: skin outside
// the mask's region of interest is whitened as well, and the box is neither
// grown nor cut to that region.
TEST(SkinSmooth, WholeMaskModeTakesSkinOutsideTheRegionOfInterest)
{
    const int w = 64, h = 48, scale = 4;
    WhiteningRig r(w, h, 5, scale);
    ASSERT_NE(r.face, nullptr);
    r.face->flags |= BEAUTY_FACE_WHOLE_IMAGE;
    r.face->skinMask.left = 4;
    r.face->skinMask.top = 3;
    r.face->skinMask.right = 8;
    r.face->skinMask.bottom = 6;
    ASSERT_EQ(r.whiten(), 0);
    const struct {
        int x, y;
    } points[] = {{24, 18}, {2, 2}, {60, 2}, {2, 44}, {60, 44}, {w - 1, h - 1}};
    for (const auto& p : points)
        EXPECT_GT(r.lift(p.x, p.y), 20) << "at " << p.x << ", " << p.y;
}

namespace {

// The band levels walked plainly, one step after another: the lift of the
// coarse luma level, then per plane and level (coarsest first) a weight map
// filled afresh from the coarse luma level as it is at that moment, the detail
// gain, the rebuild from the coarser level and the block filter. Sets
// `mapChanged` when a later fill gave another map than the first one.
void referenceBand(EngineImage* img, const MaskPlane& band, int32_t s, const SmoothSettings& st, bool* mapChanged)
{
    PyramidSet* set = nullptr;
    ASSERT_EQ(smoothBandPyramid(nullptr, img, &band, s, st.levelCount, st.chromaLevelCount, &set), 0);
    ASSERT_EQ(pyrBuildAll(nullptr, set), 0);
    PlanePyramid& luma = set->planes[0];
    SamplePlane& G = luma.levels[st.levelCount - 1];
    const int32_t sc = s >> (st.levelCount - 1);
    if (st.liftGain) {
        EXPECT_EQ(smoothCoarseLift(nullptr, &G, &band, sc, uint32_t(st.liftGain), &G), ENGINE_OK);
    }
    const int boxW = band.right - band.left, boxH = band.bottom - band.top;
    const int mapW = boxW + 8, mapH = boxH + 8, mapStride = (mapW + 3) & ~3;
    std::vector<uint8_t> map(size_t(mapStride) * mapH, 0), firstMap;
    const int lw = luma.levels[0].width - luma.levels[0].marginLeft - luma.levels[0].marginRight;
    const int lh = luma.levels[0].height - luma.levels[0].marginTop - luma.levels[0].marginBottom;
    *mapChanged = false;
    for (int p = 0; p < set->planeCount; ++p) {
        PlanePyramid& pp = set->planes[p];
        const SmoothPlaneGains& g = p == 0 ? st.luma : st.chroma;
        const int top = pp.levelCount - 1;
        for (int L = top; L >= 0; --L) {
            LevelFilterRequest rq{};
            rq.mix = g.smoothWeight[L] >= 256 ? 0u : uint32_t(256 - g.smoothWeight[L]);
            rq.plane = uint32_t(p);
            rq.level = uint32_t(L);
            rq.flags = (g.levelFlags >> (8 * std::min(L, 3))) & 0xFFu;
            const int pw = pp.levels[0].width - pp.levels[0].marginLeft - pp.levels[0].marginRight;
            const int ph = pp.levels[0].height - pp.levels[0].marginTop - pp.levels[0].marginBottom;
            SmoothWeightMap wm{map.data(), mapW, mapH, mapStride, {4, 4, 4, 4}, (s * pw / lw) >> L, (s * ph / lh) >> L};
            if (rq.flags) {
                const int gl = std::min({4, band.left, G.marginLeft / sc});
                const int gt = std::min({4, band.top, G.marginTop / sc});
                const int gr = std::min({4, band.width - band.right, G.marginRight / sc});
                const int gb = std::min({4, band.height - band.bottom, G.marginBottom / sc});
                for (int my = band.top - gt; my < band.bottom + gb; ++my)
                    for (int mx = band.left - gl; mx < band.right + gr; ++mx) {
                        const int m = band.data[my * band.stride + mx];
                        const int gv = G.data[((my - band.top) * sc + G.marginTop) * G.stride +
                                              (mx - band.left) * sc + G.marginLeft];
                        const int v = (m * smoothToneWeights[gv] * g.weightScale[L]) >> 16;
                        map[size_t(my - band.top + 4) * mapStride + (mx - band.left + 4)] = uint8_t(std::min(v, 255));
                    }
                if (firstMap.empty())
                    firstMap = map;
                else if (map != firstMap)
                    *mapChanged = true;
            }
            if (L < top && g.detailGain[L] != 256) {
                SamplePlane& d = pp.details[L];
                ASSERT_EQ(planeGain(d.data, d.stride, SAMPLE_S8, d.data, d.stride, SAMPLE_S8, d.width, d.height,
                                    g.detailGain[L]),
                          0);
            }
            if (p == 0 || L == top) {
                if (L < top) {
                    ASSERT_EQ(pyrLevelAt(nullptr, &pp.levels[L], &pp.details[L], &pp.levels[L + 1]), 0);
                    rq.guide = &pp.levels[L + 1];
                }
                ASSERT_EQ(smoothLevelBlocks(nullptr, &pp.levels[L], &wm, &rq, &pp.levels[L]), 0);
            } else {
                ASSERT_EQ(smoothLevelBlocks(nullptr, &pp.details[L], &wm, &rq, &pp.details[L]), 0);
                ASSERT_EQ(pyrLevelAt(nullptr, &pp.levels[L], &pp.details[L], &pp.levels[L + 1]), 0);
            }
        }
    }
    ASSERT_EQ(pyrImageTransfer(set, img, 0), 0);
    pyrFree(nullptr, set);
    memFree(nullptr, set);
}

} // namespace

// Filtering the luma top level changes the coarse level the weight maps come
// from, so every later level fills its map afresh; run with its planes on
// threads or one after another, a band gives the bytes of the plain walk.
TEST(SkinSmooth, BandRefillsTheWeightMapFromTheCoarseLevelAsItIs)
{
    const struct {
        int s, levels, strength, lift;
    } cases[] = {{2, 2, 50, 50}, {2, 2, 80, 0}, {4, 3, 50, 50}, {4, 3, 30, 0}};
    for (const auto& c : cases) {
        // Darker skin keeps the coarse luma where the tone weights climb.
        Yuy2 im(64, 64, 5 + c.s + c.lift);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                uint8_t& v = im.buf[size_t(y) * im.pitch + 2 * x];
                v = uint8_t(v - 40 - ((x + 3 * y) % 17 < 4 ? 30 : 0));
            }
        const int mw = 64 / c.s;
        MaskPlane band{};
        ASSERT_EQ(planeCreate(nullptr, &band, mw, mw), 0);
        for (int y = 0; y < mw; ++y)
            for (int x = 0; x < mw; ++x)
                band.data[y * band.stride + x] = uint8_t(x < 1 || y < 1 ? 0 : 120 + (x * 13 + y * 7) % 136);
        band.left = 8 / c.s;
        band.top = 4 / c.s;
        band.right = mw - band.left;
        band.bottom = mw - band.top;
        SmoothSettings st{};
        st.levelCount = c.levels;
        st.chromaLevelCount = c.levels - 1;
        SmoothPlaneGains g[2];
        smoothStrengthSet(g, c.levels, c.strength, 259);
        st.luma = g[0];
        st.chroma = g[1];
        st.liftGain = smoothLiftGain(c.lift);
        Yuy2 ref = im;
        ref.img.data = ref.buf.data();
        bool mapChanged = false;
        referenceBand(&ref.img, band, c.s, st, &mapChanged);
        EXPECT_TRUE(mapChanged) << "case s " << c.s << " strength " << c.strength;
        EXPECT_NE(ref.buf, im.buf);
        for (int32_t threads : {1, 0}) {
            Yuy2 got = im;
            got.img.data = got.buf.data();
            smoothSetBandThreads(threads);
            EXPECT_EQ(smoothBand(nullptr, &got.img, &got.img, &band, c.s, 0, &st), 0);
            smoothSetBandThreads(0);
            EXPECT_EQ(got.buf, ref.buf) << "case s " << c.s << " strength " << c.strength << " threads " << threads;
        }
        planeFree(nullptr, &band);
    }
}
