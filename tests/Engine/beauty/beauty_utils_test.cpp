// Accessors and settings of the beautify engine.
#include "beauty_utils.h"
#include "skin_face_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Creates an engine and checks on the way out that destroying it succeeds, so each test also
// covers the teardown of whatever state it left in the engine. The tests fill the engine's fields
// directly where they need faces without running an analysis.
struct Engine {
    BeautyEngine* e = nullptr;
    Engine() { EXPECT_EQ(beautyCreate(nullptr, nullptr, &e), 0); }
    ~Engine() { EXPECT_EQ(beautyDestroy(e), ENGINE_OK); }
};

TEST(BeautyUtils, SettersAndFaceFlag)
{
    Engine a;
    ASSERT_NE(a.e, nullptr);
    EXPECT_EQ(beautySetEngineVariant(a.e, 3), ENGINE_OK);
    EXPECT_EQ(a.e->variant, 3);
    EXPECT_EQ(beautySetGivenAngle(a.e, 90), ENGINE_OK);
    EXPECT_EQ(a.e->givenAngle, 90);
    EXPECT_EQ(beautySetGivenMirror(a.e, 1, 240), ENGINE_OK);
    EXPECT_EQ(a.e->mirror, 1);
    EXPECT_EQ(a.e->mirrorAxis, 240);
    EXPECT_EQ(beautySetGivenOffset(a.e, -4, 7), ENGINE_OK);
    EXPECT_EQ(a.e->givenDx, -4);
    EXPECT_EQ(a.e->givenDy, 7);
    EXPECT_EQ(beautySetEngineVariant(nullptr, 1), ENGINE_ERR_NULL_ARG);
    EXPECT_EQ(beautySetGivenAngle(nullptr, 1), ENGINE_ERR_NULL_ARG);
    EXPECT_EQ(beautySetGivenMirror(nullptr, 1, 1), ENGINE_ERR_NULL_ARG);
    EXPECT_EQ(beautySetGivenOffset(nullptr, 1, 1), ENGINE_ERR_NULL_ARG);

    const FeatureSwitch sw[3] = {FEATURE_ON, FEATURE_OFF, FEATURE_FAILED};
    struct Case {
        int face;
        uint8_t want;
    };
    // Face -1 would read in front of the array; it has to give 0, as a null array does below.
    const Case cases[] = {{0, FEATURE_ON}, {2, FEATURE_FAILED}, {-1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(beautyGetFaceFlag(sw, c.face), c.want) << c.face;
    EXPECT_EQ(beautyGetFaceFlag(nullptr, 0), 0);
}

TEST(BeautyUtils, LandmarksReadBackAndCopy)
{
    Engine a, b;
    ASSERT_NE(a.e, nullptr);
    ASSERT_NE(b.e, nullptr);
    // Face 1 is used, not face 0, so an accessor that ignores its index would read an empty slot.
    a.e->faceCount = 2;
    a.e->boxes[1] = FaceBox{10, 20, 110, 140};
    a.e->rollAngles[1] = 15;
    a.e->sets[1].count = 4;
    for (int i = 0; i < 4; ++i)
        a.e->sets[1].point[i] = LandmarkPoint{30 + i, 40 + 2 * i};

    // Points come back as x, y pairs: point 3 is {33, 46} and lands in pts[6] and pts[7]. The
    // caller must provide two numbers for each point of the set.
    int32_t pts[8] = {}, count = -1;
    FaceBox box{};
    beautyGetFaceLandmarks(a.e, 1, pts, &count, &box);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(pts[6], 33);
    EXPECT_EQ(pts[7], 46);
    EXPECT_EQ(box.right, 110);
    // Out of range or null outputs: nothing written, nothing read.
    count = -1;
    beautyGetFaceLandmarks(a.e, 32, pts, &count, nullptr);
    beautyGetFaceLandmarks(a.e, -1, pts, &count, nullptr);
    beautyGetFaceLandmarks(nullptr, 1, pts, &count, nullptr);
    EXPECT_EQ(count, -1);
    // A null output skips only itself; the count is still delivered without a points array.
    beautyGetFaceLandmarks(a.e, 1, nullptr, &count, nullptr);
    EXPECT_EQ(count, 4);

    ASSERT_EQ(beautyCopyFaces(b.e, a.e), ENGINE_OK);
    EXPECT_EQ(b.e->faceCount, 2);
    EXPECT_EQ(b.e->rollAngles[1], 15);
    EXPECT_EQ(b.e->boxes[1].bottom, 140);
    EXPECT_EQ(b.e->sets[1].count, 4);
    // Point 3 was set to y = 40 + 2 * 3 = 46, so the points travel along with their count.
    EXPECT_EQ(b.e->sets[1].point[3].y, 46);
    EXPECT_EQ(beautyCopyFaces(b.e, nullptr), ENGINE_ERR_NULL_ARG);
}

// An engine with `n` analysed faces whose contexts hold ready-made masks
// (a context with a mask does not rebuild it).
struct MaskEngine : Engine {
    explicit MaskEngine(int n, int imageHeight = 48)
    {
        e->faceCount = n;
        // Only the height is filled in, because the split of a given mask works out its scale from
        // the image height and the mask height; no pixels are needed.
        e->source.height = imageHeight;
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(beautyFaceCreate(nullptr, 0x100000, &e->faces[i]), 0);
    }
    // Replaces a face's mask with literal rows. It returns void because ASSERT needs that, and the
    // rows must fit in w x h, as nothing here checks them.
    void setMask(int face, int w, int h, std::initializer_list<std::initializer_list<int>> rows)
    {
        MaskPlane& m = e->faces[face]->skinMask;
        // The old plane goes first, since creating a new one over it would lose the only pointer
        // to its memory.
        planeFree(nullptr, &m);
        ASSERT_EQ(planeCreate(nullptr, &m, w, h), 0);
        int y = 0;
        for (const auto& r : rows) {
            int x = 0;
            for (int v : r)
                m.data[y * m.stride + x++] = uint8_t(v);
            ++y;
        }
    }
};

// The region's data points at the start of the buffer, not at the region's corner, so left and top
// are part of the index. Right and bottom are exclusive, and the result holds the rows without
// padding.
std::vector<int> regionPixels(const BeautyMaskRegion& r)
{
    std::vector<int> v;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            v.push_back(r.data[y * r.stride + x]);
    return v;
}

// Leaves out the padding between width and stride, so the vector can be compared with a literal.
std::vector<int> planePixels(const MaskPlane& m)
{
    std::vector<int> v;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            v.push_back(m.data[y * m.stride + x]);
    return v;
}

TEST(BeautyUtils, ReservedValueAndScratchRecords)
{
    Engine a;
    EXPECT_EQ(beautySetEngineReserved(a.e, 77), ENGINE_OK);
    EXPECT_EQ(a.e->reservedValue, 77);
    EXPECT_EQ(beautySetEngineReserved(nullptr, 1), ENGINE_ERR_NULL_ARG);
    BeautyScratch s{};
    // Buffer 2 stays null to show that a gap among the buffers does not stop the ones after it
    // from being freed.
    for (int i = 0; i < 5; ++i)
        s.buffer[i] = i == 2 ? nullptr : memAlloc(nullptr, 16);
    beautyScratchFree(nullptr, &s);
    for (void* b : s.buffer)
        EXPECT_EQ(b, nullptr);
    beautyScratchFree(nullptr, nullptr);
    // Buffers left in the engine's records are freed with it (the leak
    // checker of the sanitizer build would report them otherwise).
    a.e->scratch[15].buffer[4] = memAlloc(nullptr, 32);
    a.e->scratch[0].buffer[0] = memAlloc(nullptr, 32);
}

TEST(BeautyUtils, GetSkinMaskPerFaceAndMerged)
{
    MaskEngine m(3);
    m.setMask(0, 3, 2, {{0, 200, 0}, {10, 0, 0}});
    m.setMask(1, 3, 2, {{50, 100, 0}, {0, 0, 255}});
    m.setMask(2, 4, 2, {{255, 255, 255, 255}, {255, 255, 255, 255}});   // another size: left out
    BeautyMaskRegion r{};
    ASSERT_EQ(beautyGetSkinMask(m.e, 1, &r), ENGINE_OK);
    // A single face's region points straight into that face's mask, so it is valid only while that
    // mask is neither freed nor replaced.
    EXPECT_EQ(r.data, m.e->faces[1]->skinMask.data);
    EXPECT_EQ(regionPixels(r), (std::vector<int>{50, 100, 0, 0, 0, 255}));
    ASSERT_EQ(beautyGetSkinMask(m.e, -1, &r), ENGINE_OK);
    // The merged mask lives in a buffer of the engine itself. Its stride of 4 for a width of 3
    // shows why callers have to step by stride.
    EXPECT_EQ(r.data, m.e->combinedMask);
    EXPECT_EQ(r.stride, 4);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 2);
    // Each pixel is the larger of faces 0 and 1: max(0, 50) = 50, max(200, 100) = 200, and so on.
    // Had face 2 taken part, its mask would have forced 255.
    EXPECT_EQ(regionPixels(r), (std::vector<int>{50, 200, 0, 10, 0, 255}));
    // The faces' own masks are untouched by the merge.
    EXPECT_EQ(planePixels(m.e->faces[0]->skinMask), (std::vector<int>{0, 200, 0, 10, 0, 0}));

    const struct {
        int face;
        uint32_t flags;
        EngineStatus want;
    } errors[] = {{3, 0, ENGINE_ERR_NULL_ARG}, {0, BEAUTY_ONE_CONTEXT, ENGINE_ERR_FACE_INDEX}};
    for (const auto& c : errors) {
        // The last row leaves BEAUTY_ONE_CONTEXT set, and the call after the loop depends on it. A
        // new row must therefore go before that one.
        m.e->analysisFlags = c.flags;
        EXPECT_EQ(beautyGetSkinMask(m.e, c.face, &r), c.want) << c.face;
    }
    // One context for all faces: face -1 is context 0's own mask.
    ASSERT_EQ(beautyGetSkinMask(m.e, -1, &r), ENGINE_OK);
    EXPECT_EQ(r.data, m.e->faces[0]->skinMask.data);
    m.e->analysisFlags = 0;
    EXPECT_EQ(beautyGetSkinMask(nullptr, 0, &r), ENGINE_ERR_NULL_ARG);
    EXPECT_EQ(beautyGetSkinMask(m.e, 0, nullptr), ENGINE_ERR_NULL_ARG);
    beautyFaceDestroy(m.e->faces[1]);
    // Clearing the slot keeps the engine from holding a pointer to the destroyed context when it
    // is torn down itself.
    m.e->faces[1] = nullptr;
    EXPECT_EQ(beautyGetSkinMask(m.e, 1, &r), ENGINE_ERR_NULL_ARG);
}

TEST(BeautyUtils, SetSkinMaskSplitsByFace)
{
    // Image 48 high, mask 12 high: scale 4. Face 0's box centre (2, 2) in mask
    // pixels lies on nothing; the nearest square reaching a pixel finds the
    // left blob. Face 1's centre sits on the right blob. Face 2's centre
    // reaches no pixel within half the mask width: its mask stays empty.
    MaskEngine m(3);
    // A square of radius 1 around (2, 2) already touches (3, 3), so this face takes the left blob.
    m.e->boxes[0] = FaceBox{0, 0, 16, 16};     // centre (2, 2)
    m.e->boxes[1] = FaceBox{36, 4, 44, 12};    // centre (10, 2)
    // The nearest filled pixels, (3, 4) and (4, 4), lie 6 rows above this centre. That is exactly
    // half of the 12-pixel width and already counts as out of reach.
    m.e->boxes[2] = FaceBox{0, 40, 8, 47};     // centre (1, 10)
    std::vector<uint8_t> buf(16 * 14, 0);
    // The region (1, 1)..(13, 13) of a 16-wide buffer: a 12 x 12 mask.
    auto at = [&](int x, int y) -> uint8_t& { return buf[(y + 1) * 16 + x + 1]; };
    at(3, 3) = 100; at(3, 4) = 110; at(4, 4) = 120;        // left blob
    at(9, 2) = 200; at(10, 2) = 210; at(10, 3) = 220;      // right blob
    at(11, 4) = 90;                                         // diagonal only: not connected
    BeautyMaskRegion r{buf.data(), 16, 1, 1, 13, 13};
    ASSERT_EQ(beautySetSkinMask(m.e, -1, &r), ENGINE_OK);
    // Lists the non-zero pixels as y * 100 + x, so 310 stands for x = 10, y = 3. This is
    // unambiguous while the mask is narrower than 100.
    auto pixels = [](const MaskPlane& p) {
        std::vector<int> v;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (p.data[y * p.stride + x])
                    v.push_back(y * 100 + x);
        return v;
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.e->faces[i]->skinMask.width, 12);
        EXPECT_EQ(m.e->faces[i]->skinMask.height, 12);
    }
    EXPECT_EQ(pixels(m.e->faces[0]->skinMask), (std::vector<int>{303, 403, 404}));
    EXPECT_EQ(pixels(m.e->faces[1]->skinMask), (std::vector<int>{209, 210, 310}));
    // The split carries the mask's values over, not just its shape: (10, 3) keeps its 220.
    EXPECT_EQ(m.e->faces[1]->skinMask.data[3 * m.e->faces[1]->skinMask.stride + 10], 220);
    EXPECT_TRUE(pixels(m.e->faces[2]->skinMask).empty());

    // One face: the whole region unchanged.
    ASSERT_EQ(beautySetSkinMask(m.e, 2, &r), ENGINE_OK);
    // Naming one face skips the search for a blob, so (11, 4), which the split gave to nobody, is
    // present here as 411.
    EXPECT_EQ(pixels(m.e->faces[2]->skinMask), (std::vector<int>{209, 210, 303, 310, 403, 404, 411}));

    // One region has no width (left and right are both 3), the other has a proper size but no
    // pixels; each is refused.
    BeautyMaskRegion empty{buf.data(), 16, 3, 3, 3, 9}, none{nullptr, 16, 0, 0, 4, 4};
    const struct {
        int face;
        const BeautyMaskRegion* region;
        uint32_t flags;
        EngineStatus want;
    } errors[] = {{0, &empty, 0, ENGINE_ERR_NULL_ARG}, {0, &none, 0, ENGINE_ERR_NULL_ARG},
                  {0, nullptr, 0, ENGINE_ERR_NULL_ARG}, {3, &r, 0, ENGINE_ERR_NULL_ARG},
                  {1, &r, BEAUTY_ONE_CONTEXT, ENGINE_ERR_FACE_INDEX}};
    for (const auto& c : errors) {
        // As in the reading test, the last row leaves the one-context flag set for the call after
        // the loop.
        m.e->analysisFlags = c.flags;
        EXPECT_EQ(beautySetSkinMask(m.e, c.face, c.region), c.want) << c.face;
    }
    // One context for all faces: face -1 hands the whole mask to context 0.
    ASSERT_EQ(beautySetSkinMask(m.e, -1, &r), ENGINE_OK);
    // Seven pixels are the two blobs of three plus the lone diagonal one, so nothing was split
    // off.
    EXPECT_EQ(pixels(m.e->faces[0]->skinMask).size(), 7u);
}

TEST(BeautyUtils, ImageViewWrappers)
{
    BeautyImageView a{}, b{};
    ASSERT_EQ(beautyViewCreate(nullptr, &a, 5, 3, BEAUTY_FORMAT_BGR), ENGINE_OK);
    ASSERT_EQ(beautyViewCreate(nullptr, &b, 5, 3, BEAUTY_FORMAT_BGR), ENGINE_OK);
    EXPECT_EQ(a.format, BEAUTY_FORMAT_BGR);
    EXPECT_EQ(a.width, 5);
    ASSERT_NE(a.data, nullptr);
    // Each pixel gets its own value, y * 16 + x, so a reading names its place: 36 is (4, 2) and 19
    // is (3, 1).
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            beautyViewSetPixel(&a, x, y, uint32_t(y * 16 + x));
    ASSERT_EQ(beautyViewCopy(&a, &b), ENGINE_OK);
    EXPECT_EQ(beautyViewGetPixel(&b, 4, 2), 36u);
    // The moved view borrows b's pixels, so it is not freed at the end and must not be used after
    // b is. With the offset (3, 1) its pixel (1, 1) is b's (4, 2).
    BeautyImageView moved{};
    ASSERT_EQ(beautyViewOffset(&moved, &b, 3, 1), ENGINE_OK);
    EXPECT_EQ(moved.format, BEAUTY_FORMAT_BGR);
    EXPECT_EQ(beautyViewGetPixel(&moved, 1, 1), 36u);
    // An offset of 9 lies beyond the width of 5. The refused call must leave the view it was given
    // in its previous state.
    EXPECT_NE(beautyViewOffset(&moved, &b, 9, 1), ENGINE_OK);
    EXPECT_EQ(beautyViewGetPixel(&moved, 0, 0), 19u);   // unchanged by the refused move
    BeautyImageView grey{};
    ASSERT_EQ(beautyViewCreate(nullptr, &grey, 5, 3, BEAUTY_FORMAT_GREY), ENGINE_OK);
    EXPECT_EQ(beautyViewConvert(&a, &grey), ENGINE_OK);
    beautyViewFree(nullptr, &a);
    beautyViewFree(nullptr, &b);
    beautyViewFree(nullptr, &grey);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(beautyViewCreate(nullptr, &a, 0, 3, BEAUTY_FORMAT_BGR), ENGINE_ERR_NULL_ARG);
}

} // namespace

namespace {

// Two synthetic faces side by side, analysed by the engine with their 16-point
// sets: the merged mask is the maximum of the faces' masks, and splitting it
// back gives each face the region around its own box.
TEST(BeautyUtils, SkinMasksOfAnAnalysedPhoto)
{
    skintest::FacePhoto photo(0);
    std::vector<uint8_t> px(512 * 256 * 2);
    EngineImage img{};
    img.width = 512;
    img.height = 256;
    img.layout = LAYOUT_YUY2;
    img.pitch[0] = 1024;
    img.data = px.data();
    // The 64-unit photo is enlarged four times and drawn twice, with x % 256 starting it again for
    // the right half.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x)
            imageSetPixel(&img, x, y, photo.colour((x % 256) / 4, y / 4, skintest::Tint::Colour));
    // Describes the same buffer as img: one record is for drawing through the core, the other is
    // the form the analysis takes. The pitch is 1024 because this layout uses two bytes per pixel.
    OffscreenImage rec{FORMAT_YUY2, 512, 256, {px.data(), nullptr, nullptr, nullptr}, {1024, 0, 0, 0}};
    BeautyFaceList faces{};
    faces.count = 2;
    std::vector<LandmarkPoint> pts[2];
    LandmarkRef refs[2];
    for (int f = 0; f < 2; ++f) {
        faces.box[f] = FaceBox{photo.box[0] * 4 + 256 * f, photo.box[1] * 4, photo.box[2] * 4 + 256 * f,
                               photo.box[3] * 4};
        // The extra 2 puts each point in the middle of its enlarged 4 x 4 block: unit 10 covers
        // pixels 40..43 and becomes 42.
        for (int k = 0; k < 16; ++k)
            pts[f].push_back({photo.points16[2 * k] * 4 + 2 + 256 * f, photo.points16[2 * k + 1] * 4 + 2});
        // The pointer is taken only after the last push_back, which may move the vector's storage.
        refs[f] = {pts[f].data(), 16};
    }
    Engine en;
    ASSERT_EQ(beautyAnalyzeFaces(en.e, &rec, &faces, refs, nullptr, nullptr, BEAUTY_SKIN_MASKER), ENGINE_OK);
    BeautyMaskRegion one[2], merged{};
    for (int f = 0; f < 2; ++f)
        ASSERT_EQ(beautyGetSkinMask(en.e, f, &one[f]), ENGINE_OK) << f;
    ASSERT_EQ(beautyGetSkinMask(en.e, -1, &merged), ENGINE_OK);
    ASSERT_EQ(merged.right, 256);
    ASSERT_EQ(merged.bottom, 128);
    auto at = [](const BeautyMaskRegion& r, int x, int y) { return int(r.data[y * r.stride + x]); };
    // These are mask pixels, at half the photo's size: x = 52 is photo pixel 104, and the second
    // face, 256 pixels to the right, is 128 further on.
    const int cheekL = 52, cheekR = 52 + 128, cheekY = 64;
    // The two cheek checks make sure the masks hold something, since the comparison of maxima
    // below would also hold for empty masks.
    EXPECT_GT(at(one[0], cheekL, cheekY), 128);
    EXPECT_GT(at(one[1], cheekR, cheekY), 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(at(merged, x, y), std::max(at(one[0], x, y), at(one[1], x, y))) << x << "," << y;

    std::vector<uint8_t> copy(size_t(merged.stride) * 128);
    // The merged region points into the engine, so the test keeps its own copy, both to pass in
    // and to compare with after the faces' masks have been replaced.
    std::memcpy(copy.data(), merged.data, copy.size());
    BeautyMaskRegion given{copy.data(), merged.stride, 0, 0, 256, 128};
    ASSERT_EQ(beautySetSkinMask(en.e, -1, &given), ENGINE_OK);
    for (int f = 0; f < 2; ++f) {
        const MaskPlane& m = en.e->faces[f]->skinMask;
        ASSERT_EQ(m.width, 256);
        EXPECT_EQ(en.e->faces[f]->maskScale, 2);
        // Each face must keep the value at its own cheek and have 0 at the other's. This relies on
        // the two faces forming separate areas in the merged mask.
        const int own = f ? cheekR : cheekL, other = f ? cheekL : cheekR;
        EXPECT_EQ(m.data[cheekY * m.stride + own], copy[cheekY * merged.stride + own]) << f;
        EXPECT_EQ(m.data[cheekY * m.stride + other], 0) << f;
    }
}

} // namespace
