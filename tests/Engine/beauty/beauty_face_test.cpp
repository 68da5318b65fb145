// Per-face settings records, views and the per-face context with its setters.
#include "beauty_face.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Owns one face context for the length of a test, so a failed ASSERT that leaves the test body
// early still destroys it. The constructor uses EXPECT because gtest's ASSERT macros return from
// the function, which a constructor does not allow; a test therefore has to look at f itself
// before relying on it.
struct FaceHolder {
    BeautyFace* f = nullptr;
    FaceHolder() { EXPECT_EQ(beautyFaceCreate(nullptr, 0, &f), 0); }
    ~FaceHolder() { beautyFaceDestroy(f); }
};

} // namespace

TEST(BeautySettings, DefaultsAndValueCounts)
{
    BeautySettings s;
    // The pattern makes a field the defaults function leaves unwritten show up, since 0x5A bytes
    // match none of the expected numbers.
    std::memset(&s, 0x5A, sizeof s);
    beautySettingsDefaults(&s);
    // Row k holds the two values of section k. Where the value count below is 0 or 1, the unused
    // values must still be written as 0, as in section 1 with {50, 0}.
    const int expected[16][2] = {{0, 0},   {50, 0}, {0, 0},  {50, 0}, {50, 45}, {50, 0}, {30, 30}, {0xEAC599, 50},
                                 {50, 0},  {50, 0}, {50, 0}, {50, 0}, {50, 0},  {50, 0}, {50, 0},  {30, 0}};
    const int counts[16] = {0, 1, 0, 1, 2, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int k = 0; k < BEAUTY_SECTION_COUNT; ++k) {
        for (int b = 0; b < BEAUTY_MAX_FACES; ++b)
            ASSERT_EQ(s.section[k].flag[b], FEATURE_NO_LAYOUT) << k;
        EXPECT_EQ(s.section[k].value[0], expected[k][0]) << k;
        EXPECT_EQ(s.section[k].value[1], expected[k][1]) << k;
        EXPECT_EQ(beautySectionValueCount(k), counts[k]) << k;
    }
    // The indices just outside 0..15 must answer 0, so a caller can loop over the count without
    // checking the section first.
    EXPECT_EQ(beautySectionValueCount(16), 0);
    EXPECT_EQ(beautySectionValueCount(-1), 0);
}

TEST(BeautySettings, SetFaceFlagWritesOneByteAllOrNothing)
{
    struct {
        int face;
        // Face -1 addresses the whole range 0..31. For the refused faces 32 and 1000 the range
        // -1..-2 is empty, so the check below expects no byte to change.
        int firstSet, lastSet;  // range of bytes expected to hold 1
    } cases[] = {{5, 5, 5}, {-1, 0, 31}, {0, 0, 0}, {31, 31, 31}, {32, -1, -2}, {1000, -1, -2}};
    for (const auto& c : cases) {
        uint8_t buf[40];
        // The fill value 2 differs from the written 1, and the 8 bytes after the 32 face flags
        // catch a write that runs past them.
        std::memset(buf, 2, sizeof buf);
        beautySetFaceFlag(buf, 1, c.face);
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(buf[i], (i >= c.firstSet && i <= c.lastSet) ? 1 : 2) << "face " << c.face << " byte " << i;
    }
    beautySetFaceFlag(nullptr, 1, 0); // harmless
}

TEST(BeautyView, MapFormatAndLayoutCodes)
{
    uint8_t px[64] = {};
    struct {
        uint32_t format;
        int number;
        bool packed;
        uint32_t layout;
    } cases[] = {
        {0x501, 2, true, 0x20000013},  {0x506, 1, true, 0x24000013},  {0x601, 5, false, 0x50000013},
        {0x603, 6, false, 0x30000013}, {0x604, 10, false, 0x10000013}, {0x801, 3, false, 0x51000013},
        {0x802, 4, false, 0x52800013}, {0x803, 9, false, 0x35000013},  {0x401, 0, false, 0x10000011},
    };
    for (const auto& c : cases) {
        OffscreenImage img{};
        img.format = c.format;
        img.width = 8;
        img.height = 4;
        for (int i = 0; i < 4; ++i) {
            // Each plane gets its own address and each pitch its own number (16 to 19), so a
            // swapped or skipped plane cannot pass. The addresses are only compared here.
            img.plane[i] = px + 8 * i;
            img.pitch[i] = 16 + i;
        }
        BeautyImageView v;
        // Stale 0x77 bytes prove that the map clears what it does not fill, such as planes 1 to 3
        // of a packed format.
        std::memset(&v, 0x77, sizeof v);
        beautyMapFormat(&v, &img);
        EXPECT_EQ(v.format, c.number) << std::hex << c.format;
        EXPECT_EQ(v.width, 8);
        EXPECT_EQ(v.height, 4);
        // Number 0 is the answer for a format the map does not take, here 0x401: the size is still
        // carried over, but the view gets no pixels and no pitch.
        if (c.number == 0) {
            EXPECT_EQ(v.data, nullptr);
            EXPECT_EQ(v.pitch[0], 0);
        } else {
            EXPECT_EQ(v.data, px);
            EXPECT_EQ(v.pitch[0], 16);
            EXPECT_EQ(v.plane[1], c.packed ? nullptr : px + 8);
            EXPECT_EQ(v.pitch[3], c.packed ? 0 : 19);
        }
        // Left uninitialised on purpose of the check: layout and block have to be written by the
        // conversion itself.
        EngineImage e;
        beautyImageFromView(&e, &v);
        EXPECT_EQ(e.layout, c.layout) << std::hex << c.format;
        EXPECT_EQ(e.block, nullptr);
    }
    // The numbers the map never produces still convert; 11 and above 15 stay.
    const struct {
        int number;
        uint32_t layout;
    } more[] = {{7, 0x23000013}, {8, 0x21000013}, {12, 0x13}, {13, 0x22000013},
                {14, 0x500013},  {15, 0x400013},  {11, 11},  {99, 99}};
    for (const auto& m : more) {
        BeautyImageView v{};
        v.format = m.number;
        EngineImage e;
        beautyImageFromView(&e, &v);
        EXPECT_EQ(e.layout, m.layout) << m.number;
    }
}

TEST(BeautyFaceContext, DefaultsAndSetters)
{
    FaceHolder h;
    BeautyFace* c = h.f;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->variant, 1);
    // Both lists run in the same order, so a failure prints the position of the field; index 8,
    // for example, is smoothMode with 259.
    const int defaults[] = {c->eyeBrighten, c->mouthWhiten, c->toneAmount,   c->toneSecond,   c->toneExtra,
                            c->coarseLift,  c->curveGain,   c->eyeSmooth,    c->smoothMode,   c->smoothAmount,
                            c->brighten,    c->brightenAlt, c->tintAmount,   c->regionAmountA, c->regionAmountB};
    const int want[] = {100, 50, 30, 0, 0, 0, 0, 50, 259, 50, 0, 0, 50, 50, 50};
    for (size_t i = 0; i < sizeof want / sizeof want[0]; ++i)
        EXPECT_EQ(defaults[i], want[i]) << i;
    EXPECT_EQ(c->tintColour, 0xABD7EFu);

    // For this setter -1 means "keep" for each amount on its own: the tone stays 30 while the tint
    // goes from 50 to 20. The next call shows that 0 is a real amount and not another way to keep
    // the old one.
    EXPECT_EQ(beautySetSkinToneAmounts(c, -1, 20), 0);
    EXPECT_EQ(c->toneAmount, 30);
    EXPECT_EQ(c->tintAmount, 20);
    EXPECT_EQ(beautySetSkinToneAmounts(c, 0, -1), 0);
    EXPECT_EQ(c->toneAmount, 0);
    EXPECT_EQ(c->tintAmount, 20);
    EXPECT_EQ(beautySetSkinToneSecond(c, 7), ENGINE_OK);
    // A negative amount is ignored here yet still reported as success, so the status does not tell
    // whether the value was taken.
    EXPECT_EQ(beautySetSkinToneSecond(c, -5), ENGINE_OK);
    EXPECT_EQ(c->toneSecond, 7);
    // This amount may be negative: -5 is stored, and only -1 in the next call leaves the field as
    // it was.
    EXPECT_EQ(beautySetSkinBrighten(c, -5), ENGINE_OK);
    EXPECT_EQ(c->brighten, -5);
    EXPECT_EQ(beautySetSkinBrighten(c, -1), ENGINE_OK);
    EXPECT_EQ(c->brighten, -5);
    EXPECT_EQ(beautySetSkinToneExtra(c, 9), ENGINE_OK);
    EXPECT_EQ(beautySetSkinToneExtra(c, -1), ENGINE_OK);
    EXPECT_EQ(c->toneExtra, 9);
    // Returns the amount it replaces, not a status: first the default 50, then the 70 just stored.
    // The mode setter below hands back its old 259 in the same way.
    EXPECT_EQ(beautySetSmoothAmount(c, 70), 50);
    EXPECT_EQ(beautySetSmoothAmount(c, 10), 70);
    EXPECT_EQ(beautySetCoarseLift(c, 40), 0);
    EXPECT_EQ(beautySetSmoothMode(c, 0), 259);
    EXPECT_EQ(c->smoothMode, 0);

    EXPECT_EQ(beautySetVariant(nullptr, 1), ENGINE_ERR_NULL_ARG);
    EXPECT_EQ(beautySetSmoothAmount(nullptr, 1), ENGINE_ERR_NULL_ARG);
    EXPECT_EQ(beautySetTintColour(nullptr, 1), ENGINE_ERR_NULL_ARG);
    beautyFaceDestroy(nullptr);
}

TEST(BeautyFaceContext, SetInputCopiesAndReplaces)
{
    FaceHolder h;
    BeautyImageView view{};
    view.width = 40;
    view.height = 30;
    view.format = BEAUTY_FORMAT_YUY2;
    FaceBox boxes[2] = {{1, 2, 20, 22}, {5, 6, 30, 28}};
    int32_t angles[2] = {0, 90};
    // Two sets of different length show that each face's points are copied by that face's own
    // count.
    std::vector<LandmarkPoint> pts0(16), pts1(95);
    for (int i = 0; i < 16; ++i)
        pts0[i] = {i, i + 1};
    for (int i = 0; i < 95; ++i)
        pts1[i] = {2 * i, i};
    LandmarkRef refs[2] = {{pts0.data(), 16}, {pts1.data(), 95}};
    BeautyFaceInput in{boxes, angles, refs, 2, 0};
    EXPECT_EQ(beautyFaceSetInput(nullptr, &view, &in), ENGINE_ERR_NULL_ARG);
    EXPECT_EQ(beautyFaceSetInput(h.f, nullptr, &in), ENGINE_ERR_NULL_ARG);
    EXPECT_EQ(beautyFaceSetInput(h.f, &view, nullptr), ENGINE_ERR_NULL_ARG);
    ASSERT_EQ(beautyFaceSetInput(h.f, &view, &in), 0);
    // The copies are the context's own.
    boxes[0].left = 99;
    // The last point was {188, 94}. Had the context kept the caller's pointer, the check of
    // points[94].x below would read -7.
    pts1[94].x = -7;
    EXPECT_EQ(h.f->faceCount, 2);
    EXPECT_EQ(h.f->input.layout, 0x20000013u);
    EXPECT_EQ(h.f->boxes[0].left, 1);
    EXPECT_EQ(h.f->rollAngles[1], 90);
    EXPECT_EQ(h.f->landmarks[0].count, 16);
    EXPECT_EQ(h.f->landmarks[1].points[94].x, 188);

    // A built mask is dropped by the next input; a count of 0 copies nothing.
    ASSERT_EQ(planeCreate(nullptr, &h.f->skinMask, 4, 4), 0);
    // The earlier call left two faces in the context, so the null pointers checked below also show
    // that the old copies are gone.
    BeautyFaceInput none{nullptr, nullptr, nullptr, 0, 0};
    ASSERT_EQ(beautyFaceSetInput(h.f, &view, &none), 0);
    EXPECT_EQ(h.f->skinMask.data, nullptr);
    EXPECT_EQ(h.f->boxes, nullptr);
    EXPECT_EQ(h.f->landmarks, nullptr);
    EXPECT_EQ(h.f->faceCount, 0);
}

TEST(BeautyFaceContext, EyeLineCodes)
{
    // The code follows the longer of the two differences, with its sign. Ties go to the horizontal
    // codes: (40, 40) gives 1 and (-40, 40) gives 4. Two equal points, with no direction at all,
    // give 4 as well.
    const struct {
        LandmarkPoint a, b;
        int code;
    } cases[] = {
        {{100, 100}, {140, 130}, 1}, {{100, 100}, {90, 150}, 3}, {{100, 100}, {60, 100}, 4},
        {{100, 100}, {100, 60}, 2},  {{100, 100}, {140, 140}, 1}, {{100, 100}, {100, 100}, 4},
        {{100, 100}, {60, 140}, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(beautyEyeLineCode(c.b.x - c.a.x, c.b.y - c.a.y), c.code) << c.b.x << "," << c.b.y;
}

TEST(BeautyFaceContext, MouthAngles)
{
    // Angles run from 0 to 359 and grow as p1 turns towards smaller y: from (10, 30) to (10, 10)
    // is 90, the reverse 270. Swapping the points turns the result by 180, so their order matters.
    const struct {
        LandmarkPoint p0, p1;
        int angle;
    } cases[] = {
        {{10, 20}, {30, 20}, 0},   {{30, 20}, {10, 20}, 180}, {{10, 10}, {10, 30}, 270}, {{10, 30}, {10, 10}, 90},
        {{0, 0}, {10, 10}, 315},   {{0, 10}, {10, 0}, 45},    {{10, 0}, {0, 10}, 225},   {{10, 10}, {0, 0}, 135},
    };
    for (const auto& c : cases)
        EXPECT_EQ(beautyMouthAngle(c.p0, c.p1), c.angle) << c.p0.x << "," << c.p0.y << " " << c.p1.x << "," << c.p1.y;
}
