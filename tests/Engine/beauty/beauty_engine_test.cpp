// The beautify engine's handle, face analysis and driver.
#include "beauty_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Gives each test its own handle and checks the result of destroying it on every way out of the
// test, early ASSERT returns included.
struct Engine {
    BeautyEngine* e = nullptr;
    Engine() { EXPECT_EQ(beautyCreate(nullptr, nullptr, &e), 0); }
    ~Engine() { EXPECT_EQ(beautyDestroy(e), ENGINE_OK); }
};

// A YUY2 image with its own pixels. `img` points into `buf`, so the object must outlive every use
// of `img`, and a copied object would still point at the first one's pixels. The pitch is in bytes
// and may exceed the 2 * w a row needs; the padding gets the fill value as well.
struct Yuy2Image {
    std::vector<uint8_t> buf;
    OffscreenImage img{};
    Yuy2Image(int w, int h, int pitch, uint8_t fill)
    {
        buf.assign(size_t(pitch) * h, fill);
        img.format = FORMAT_YUY2;
        img.width = w;
        img.height = h;
        img.plane[0] = buf.data();
        img.pitch[0] = pitch;
    }
};

// Makes one face per angle. Each box sits one pixel further right than the last (left = 10, 11,
// 12, ...), so a test can tell from a box which face it came from.
BeautyFaceList facesAt(std::initializer_list<int> angles)
{
    BeautyFaceList l{};
    int i = 0;
    for (int a : angles) {
        l.box[i] = {10 + i, 10, 40 + i, 40};
        l.rollAngle[i] = a;
        ++i;
    }
    l.count = i;
    return l;
}

std::vector<int> switchesOf(const BeautySettings& s, int face)
{
    // Each section holds one flag byte per face, so this gathers a single face's byte across the
    // sections, in section order.
    std::vector<int> v;
    for (int k = 0; k < BEAUTY_SECTION_COUNT; ++k)
        v.push_back(s.section[k].flag[face]);
    return v;
}

} // namespace

TEST(BeautyEngine, CreateDestroyAndOrientation)
{
    EXPECT_EQ(beautyDestroy(nullptr), 0);
    EXPECT_EQ(beautyCreate(nullptr, nullptr, nullptr), ENGINE_ERR_NULL_ARG);
    Engine en;
    ASSERT_NE(en.e, nullptr);
    EXPECT_EQ(en.e->variant, 1);
    EXPECT_EQ(en.e->givenAngle, -1);
    ASSERT_NE(en.e->keypoints, nullptr);
    // The reserved bytes must be zero from creation on, before any analysis has run.
    for (int i = 0; i < BEAUTY_RESERVED_BYTES; ++i)
        ASSERT_EQ(en.e->reserved[i], 0);
    // The listed angles up to 30 degrees either side of 0, 90, 180 and 270 give codes 1, 2, 4 and
    // 3; note that 180 is 4 and 270 is 3. 45 falls between two bands and gives 0. Angles are not
    // wrapped, so -90 and 360 give 0 as well.
    const int codes[][2] = {{0, 1}, {30, 1}, {330, 1}, {60, 2}, {90, 2}, {120, 2}, {150, 4}, {180, 4},
                            {210, 4}, {240, 3}, {270, 3}, {300, 3}, {45, 0}, {-90, 0}, {360, 0}};
    for (const auto& c : codes)
        EXPECT_EQ(beautyOrientationOfAngle(c[0]), c[1]) << c[0];
}

TEST(BeautyEngine, MergeSwitch)
{
    // Only a 1 or 2 from the other side is taken, and only over a 1 or 2 of one's own. States 3
    // and 4 cannot be overridden, and an incoming 0, 3 or 7 changes nothing.
    const struct {
        uint8_t mine, theirs, after;
    } cases[] = {{2, 1, 1}, {1, 2, 2}, {3, 1, 3}, {4, 1, 4}, {2, 0, 2}, {2, 3, 2}, {2, 7, 2}};
    for (const auto& c : cases) {
        uint8_t a[32], b[32];
        std::memset(a, c.mine, 32);
        std::memset(b, c.theirs, 32);
        beautyMergeSwitch(a, b, 5);
        // The casts make the message print numbers; a uint8_t would be streamed as a character.
        EXPECT_EQ(a[5], c.after) << int(c.mine) << "/" << int(c.theirs);
        // The merge touches the byte of the given face alone.
        EXPECT_EQ(a[4], c.mine);
    }
}

TEST(BeautyAnalyze, RollAnglesMarksAndSettingsOut)
{
    Engine en;
    Yuy2Image im(64, 48, 128, 100);
    BeautyFaceList faces = facesAt({0, 90, 180, 270, 45});
    BeautySettings out[5];
    BeautyFaceInfo info;
    // No landmarks wanted (layout 2).
    ASSERT_EQ(beautyAnalyzeFaces(en.e, &im.img, &faces, nullptr, out, &info, 0x100002), 0);
    const int want[] = {1, 2, 4, 3, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(en.e->orientation[i], want[i]) << i;
    EXPECT_EQ(info.count, 5);
    // The record refers to the engine's own arrays instead of holding copies, so it is usable only
    // while the engine lives, and later analyses show through it.
    EXPECT_EQ(info.keypoints, en.e->keypoints);
    EXPECT_EQ(info.reserved, en.e->reserved);
    EXPECT_EQ(info.box[1].left, 11);
    // Set count 0: every landmark section is unavailable; sections 4..9 off.
    const std::vector<int> none = {4, 4, 4, 4, 2, 2, 2, 2, 2, 2, 2, 4, 4, 4, 4, 4};
    for (int i = 0; i < 5; ++i) {
        // Settings record i is read at face i, the one byte per section that the analysis fills in
        // for that record.
        EXPECT_EQ(switchesOf(out[i], i), none) << i;
        EXPECT_EQ(out[i].section[5].flag[(i + 1) % 32], 4);  // other faces' bytes stay 4
        // 30 is the starting amount here; the merge test below relies on it when the caller passes
        // a negative amount.
        EXPECT_EQ(out[i].section[6].value[0], 30);
    }
    // Default layout: a face at 45 degrees fails; the upright ones do not.
    ASSERT_EQ(beautyAnalyzeFaces(en.e, &im.img, &faces, nullptr, out, nullptr, 0x100000), 0);
    // A failed face gets 3 in the sections that need landmarks (0 to 3 and 10 to 15), while 4 to 9
    // stay at 2. The call itself still returns 0, so callers must look at the flags to find such a
    // face.
    EXPECT_EQ(switchesOf(out[4], 4), (std::vector<int>{3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3}));
    EXPECT_EQ(switchesOf(out[0], 0), (std::vector<int>(16, 2)));
    EXPECT_NE(en.e->statusBits & (4u << 16), 0u);
    // `info` was not passed to the second call, yet it shows that call's result, because it points
    // at the engine's key points. The failed face has no points in its group.
    EXPECT_EQ(info.keypoints[4].group[0].points, nullptr);
}

TEST(BeautyAnalyze, CountsAndLayoutsFromGivenLandmarks)
{
    Engine en;
    Yuy2Image im(64, 48, 128, 100);
    // 40 faces are cut to 32; a negative count is refused.
    BeautyFaceList many{};
    // The count claims 40 while only 32 boxes are filled, so the engine must cut the count before
    // it walks the list.
    many.count = 40;
    for (int i = 0; i < 32; ++i)
        many.box[i] = {i, 0, i + 10, 10};
    EXPECT_EQ(beautyAnalyzeFaces(en.e, &im.img, &many, nullptr, nullptr, nullptr, 2), 0);
    EXPECT_EQ(en.e->faceCount, 32);
    // Faces past the eighth keep their own failure mark.
    many.rollAngle[20] = 45;
    std::vector<BeautySettings> all(32);
    EXPECT_EQ(beautyAnalyzeFaces(en.e, &im.img, &many, nullptr, all.data(), nullptr, 0x100000), 0);
    EXPECT_EQ(all[20].section[0].flag[20], 3);
    EXPECT_EQ(all[21].section[0].flag[21], 2);
    BeautyFaceList neg = facesAt({0});
    // facesAt set the count to 1; the boxes stay valid, so the negative count is the only reason
    // for the refusal.
    neg.count = -1;
    EXPECT_EQ(beautyAnalyzeFaces(en.e, &im.img, &neg, nullptr, nullptr, nullptr, 2), ENGINE_ERR_NULL_ARG);
    // A refused call leaves the previous analysis in place.
    EXPECT_EQ(en.e->faceCount, 32);
    EXPECT_EQ(beautyAnalyzeFaces(en.e, &im.img, nullptr, nullptr, nullptr, nullptr, 2), ENGINE_ERR_NULL_ARG);

    // Given 16-point sets: sections 11 and 14 unavailable, 16-slot key points.
    BeautyFaceList two = facesAt({0, 0});
    // Each coordinate is a base plus the slot number, so a value names its slot: x = 313 is slot
    // 13 of the second face.
    std::vector<LandmarkPoint> p0(16), p1(16);
    for (int i = 0; i < 16; ++i) {
        p0[i] = {100 + i, 200 + i};
        p1[i] = {300 + i, 400 + i};
    }
    LandmarkRef refs[2] = {{p0.data(), 16}, {p1.data(), 16}};
    BeautySettings out[2];
    ASSERT_EQ(beautyAnalyzeFaces(en.e, &im.img, &two, refs, out, nullptr, 0x100000), 0);
    // The request had 0 in its low four bits; the given 16-point sets turned that into layout 1,
    // so the point count decides over the requested layout.
    EXPECT_EQ(en.e->analysisFlags & 15u, 1u);
    EXPECT_EQ(switchesOf(out[1], 1), (std::vector<int>{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 4, 2, 2, 4, 2}));
    const KeypointGroups& k = en.e->keypoints[1];
    // The groups use 15 of the 16 slots and the last group stays empty.
    const int counts[8] = {2, 2, 2, 2, 2, 1, 4, 0};
    for (int g = 0; g < 8; ++g)
        EXPECT_EQ(k.group[g].count, counts[g]) << g;
    EXPECT_EQ(k.group[0].points[1].x, 313);  // slot 13
    EXPECT_EQ(k.group[5].points[0].x, 315);  // slot 15
    EXPECT_EQ(k.group[6].points[3].y, 411);  // slot 11
    // The engine keeps its own copy of the points.
    p1[0].x = -1;
    // Each face has its own context here, so the second face's points are set 0 of context 1, not
    // set 1.
    EXPECT_EQ(en.e->faces[1]->landmarks[0].points[0].x, 300);

    // Counts above a set's slots, or differing between faces, are refused.
    std::vector<LandmarkPoint> big(120);
    // Both faces have the same count, so only its size can be the reason for the refusal; the next
    // case has counts that differ.
    LandmarkRef tooMany[2] = {{big.data(), 120}, {big.data(), 120}};
    EXPECT_EQ(beautyAnalyzeFaces(en.e, &im.img, &two, tooMany, nullptr, nullptr, 0), ENGINE_ERR_NULL_ARG);
    LandmarkRef mixed[2] = {{p0.data(), 16}, {big.data(), 95}};
    EXPECT_EQ(beautyAnalyzeFaces(en.e, &im.img, &two, mixed, nullptr, nullptr, 0), ENGINE_ERR_NULL_ARG);

    // The 4-slot layout without points: every face failed, -1202.
    ASSERT_EQ(beautyAnalyzeFaces(en.e, &im.img, &two, nullptr, out, nullptr, 3), ENGINE_ERR_POINT_OUTSIDE);
    EXPECT_EQ(switchesOf(out[0], 0), (std::vector<int>{3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3}));
    EXPECT_EQ(en.e->sets[0].count, 4);
}

namespace {
// Collects the percentages across callbacks. It is shared by all runs, so clear it before each run
// whose reports are counted.
std::vector<int> g_reports;
// Returning 0 lets the run go on.
int record(int percent, int reserved, void*)
{
    EXPECT_EQ(reserved, 0);
    g_reports.push_back(percent);
    return 0;
}
// A nonzero result stops the run, and beautyProcess hands that same number back to its caller.
int stopAt12(int percent, int, void*) { return percent == 12 ? 77 : 0; }
} // namespace

TEST(BeautyProcess, ChecksCopyAndProgress)
{
    Engine en;
    // A row needs 10 * 2 = 20 bytes, so the source has 4 bytes of padding per row and the
    // destination 20.
    Yuy2Image src(10, 6, 24, 0), dst(10, 6, 40, 0xEE);
    for (size_t i = 0; i < src.buf.size(); ++i)
        src.buf[i] = uint8_t(i * 7);
    EXPECT_EQ(beautyProcess(nullptr, &src.img, nullptr, nullptr, nullptr, &dst.img, nullptr, nullptr),
              ENGINE_ERR_NULL_ARG);
    Yuy2Image small(8, 6, 24, 0);
    EXPECT_EQ(beautyProcess(en.e, &src.img, nullptr, nullptr, nullptr, &small.img, nullptr, nullptr),
              ENGINE_ERR_SIZE);
    OffscreenImage odd = src.img, oddDst = dst.img;
    // Both records get the same format, so the refusal comes from the format itself and not from a
    // mismatch between them.
    odd.format = oddDst.format = 0x401;
    EXPECT_EQ(beautyProcess(en.e, &odd, nullptr, nullptr, nullptr, &oddDst, nullptr, nullptr), ENGINE_ERR_FORMAT);
    // Rows are copied with each record's own pitch; the destination's padding stays.
    ASSERT_EQ(beautyProcess(en.e, &src.img, nullptr, nullptr, nullptr, &dst.img, nullptr, nullptr), 0);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(dst.buf[size_t(y) * 40 + x], src.buf[size_t(y) * 24 + x]);
        for (int x = 20; x < 40; ++x)
            ASSERT_EQ(dst.buf[size_t(y) * 40 + x], 0xEE);
    }
    // A pitch too short for its row is refused before anything is written.
    Yuy2Image narrow(10, 6, 16, 0x11);
    EXPECT_EQ(beautyProcess(en.e, &src.img, nullptr, nullptr, nullptr, &narrow.img, nullptr, nullptr),
              ENGINE_ERR_SIZE);
    EXPECT_EQ(narrow.buf[0], 0x11);

    // Two faces without landmarks: 4, 8, ..., 92 and no edit reports.
    BeautyFaceList two = facesAt({0, 0});
    ASSERT_EQ(beautyAnalyzeFaces(en.e, &src.img, &two, nullptr, nullptr, nullptr, 0x100002), 0);
    g_reports.clear();
    ASSERT_EQ(beautyProcess(en.e, &src.img, nullptr, nullptr, nullptr, &dst.img, record, nullptr), 0);
    // 4 + 4 * 22 = 92 is the last of the 23 reports. The run with no faces further down makes one
    // report, so each of the two faces accounts for eleven.
    ASSERT_EQ(g_reports.size(), 23u);
    for (size_t i = 0; i < g_reports.size(); ++i)
        EXPECT_EQ(g_reports[i], int(4 + 4 * i));
    // 12 is the third report, so the run is stopped partway.
    EXPECT_EQ(beautyProcess(en.e, &src.img, nullptr, nullptr, nullptr, &dst.img, stopAt12, nullptr), 77);

    // An analysis record claiming more faces than were analysed is cut back.
    BeautyFaceInfo info;
    ASSERT_EQ(beautyAnalyzeFaces(en.e, &src.img, &two, nullptr, nullptr, &info, 0x100002), 0);
    // The count is cut to the two analysed faces, which gives the same 23 reports as before.
    info.count = 1000;
    g_reports.clear();
    ASSERT_EQ(beautyProcess(en.e, &src.img, nullptr, &info, nullptr, &dst.img, record, nullptr), 0);
    EXPECT_EQ(g_reports.size(), 23u);
    // A negative count is treated as no faces, which leaves a single report.
    info.count = -5;
    g_reports.clear();
    ASSERT_EQ(beautyProcess(en.e, &src.img, nullptr, &info, nullptr, &dst.img, record, nullptr), 0);
    EXPECT_EQ(g_reports.size(), 1u);
}

// A photo large enough to be copied in row ranges on several threads: every
// plane's rows arrive whole (odd heights, chroma planes with their own row
// counts) and the padding of the destination's rows stays.
TEST(BeautyProcess, LargeCopyInRowRanges)
{
    Engine en;
    // Both sizes are odd, so the chroma planes round up: 4001 gives 2001 columns and 1501 gives
    // 751 rows.
    const int w = 4001, h = 1501, cw = (w + 1) / 2, ch = (h + 1) / 2;
    // Each plane has a different amount of padding, and the destination adds two more bytes, so
    // using another plane's pitch or the other image's would show.
    const int pitch[3] = {w + 3, cw + 5, cw + 1};
    const int rows[3] = {h, ch, ch}, bytes[3] = {w, cw, cw};
    std::vector<uint8_t> in[3], out[3];
    OffscreenImage src{}, dst{};
    src.format = dst.format = FORMAT_I420;
    src.width = dst.width = w;
    src.height = dst.height = h;
    // A fixed seed repeats the same pixels on every run. Unsigned arithmetic wraps by definition,
    // and the top byte is taken because the low bits of such a generator repeat quickly.
    uint32_t seed = 12345;
    for (int p = 0; p < 3; ++p) {
        in[p].resize(size_t(pitch[p]) * rows[p]);
        for (auto& b : in[p]) {
            seed = seed * 1664525u + 1013904223u;
            b = uint8_t(seed >> 24);
        }
        out[p].assign(size_t(pitch[p] + 2) * rows[p], 0xEE);
        src.plane[p] = in[p].data();
        src.pitch[p] = pitch[p];
        dst.plane[p] = out[p].data();
        dst.pitch[p] = pitch[p] + 2;
    }
    ASSERT_EQ(beautyProcess(en.e, &src, nullptr, nullptr, nullptr, &dst, nullptr, nullptr), 0);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < rows[p]; ++y) {
            const uint8_t* a = in[p].data() + size_t(y) * pitch[p];
            const uint8_t* b = out[p].data() + size_t(y) * (pitch[p] + 2);
            ASSERT_EQ(std::memcmp(a, b, size_t(bytes[p])), 0) << "plane " << p << " row " << y;
            // Starts at the first byte after the picture data and runs to the end of the
            // destination's own pitch.
            for (int x = bytes[p]; x < pitch[p] + 2; ++x)
                ASSERT_EQ(b[x], 0xEE) << "plane " << p << " row " << y;
        }
}

TEST(BeautyProcess, MergesSwitchesAndAmounts)
{
    Engine en;
    Yuy2Image src(64, 48, 128, 100), dst(64, 48, 128, 0);
    // The second face, at 45 degrees, fails its landmark step and brings the state 3 that the
    // caller must not be able to override.
    BeautyFaceList two = facesAt({0, 45});
    BeautySettings mine[2];
    ASSERT_EQ(beautyAnalyzeFaces(en.e, &src.img, &two, nullptr, mine, nullptr, 0x100000), 0);
    BeautySettings caller[2];
    // A switch of 0 is ignored by the merge, so sections not set below keep the state from the
    // analysis.
    std::memset(caller, 0, sizeof caller);
    for (int i = 0; i < 2; ++i) {
        beautySetFaceFlag(caller[i].section[1].flag, 1, i);   // face 1: failed (3) stays
        beautySetFaceFlag(caller[i].section[5].flag, 1, i);
        caller[i].section[5].value[0] = 70;
        beautySetFaceFlag(caller[i].section[6].flag, 1, i);
        caller[i].section[6].value[0] = -1;                    // keeps 30
        // Amounts merge one by one: in the same section, the -1 leaves the first amount alone
        // while 12 replaces the second.
        caller[i].section[6].value[1] = 12;
    }
    ASSERT_EQ(beautyProcess(en.e, &src.img, caller, nullptr, nullptr, &dst.img, nullptr, nullptr), 0);
    EXPECT_EQ(en.e->settings[0].section[1].flag[0], 1);
    EXPECT_EQ(en.e->settings[1].section[1].flag[1], 3);
    EXPECT_EQ(en.e->settings[1].section[5].flag[1], 1);
    EXPECT_EQ(en.e->settings[0].section[5].value[0], 70);
    EXPECT_EQ(en.e->settings[0].section[6].value[0], 30);
    EXPECT_EQ(en.e->settings[0].section[6].value[1], 12);
    // The smoothing step set the context's amounts.
    EXPECT_EQ(en.e->faces[0]->smoothAmount, 70);
    EXPECT_EQ(en.e->faces[0]->coarseLift, 30);
    EXPECT_EQ(en.e->faces[0]->smoothMode, 259);
}

TEST(BeautyProcess, OneContextRunsForTheFirstSelectedFace)
{
    Engine en;
    Yuy2Image src(64, 48, 128, 100), dst(64, 48, 128, 0);
    BeautyFaceList two = facesAt({0, 0});
    ASSERT_EQ(beautyAnalyzeFaces(en.e, &src.img, &two, nullptr, nullptr, nullptr, 0x101002), 0);
    ASSERT_NE(en.e->faces[0], nullptr);
    // With these flags a single context serves both faces: it sits in slot 0, counts two faces,
    // and slot 1 stays null.
    EXPECT_EQ(en.e->faces[1], nullptr);
    EXPECT_EQ(en.e->faces[0]->faceCount, 2);
    BeautySettings caller[2];
    std::memset(caller, 0, sizeof caller);
    // Only the second face's record asks for anything, so the amount 64 can reach the context only
    // if that record is used.
    beautySetFaceFlag(caller[1].section[5].flag, 1, 1);
    caller[1].section[5].value[0] = 64;
    // One entry per face, nonzero meaning selected. Face 1 is the first selected one, so its
    // settings drive the shared context.
    const int32_t select[2] = {0, 1};
    ASSERT_EQ(beautyProcess(en.e, &src.img, caller, nullptr, select, &dst.img, nullptr, nullptr), 0);
    EXPECT_EQ(en.e->faces[0]->smoothAmount, 64);
    // This record holds no faces, so a selection that names face 1 cannot be met and the call is
    // refused.
    BeautyFaceInfo info{};
    EXPECT_EQ(beautyProcess(en.e, &src.img, caller, &info, select, &dst.img, nullptr, nullptr),
              ENGINE_ERR_FACE_INDEX);
}

TEST(BeautyAnalyze, LandmarkStepFailuresMarkTheirFaces)
{
    Engine en;
    BeautyFaceList three = facesAt({0, 0, 0});
    BeautySettings out[3];
    // Per face: no image, so every face's landmark step fails.
    EXPECT_EQ(beautyAnalyzeFaces(en.e, nullptr, &three, nullptr, out, nullptr, 0x100000), ENGINE_ERR_NULL_ARG);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(out[i].section[0].flag[i], 3) << i;
    // Tracking: the two faces aligned together are the ones marked, not face 2.
    Engine tr;
    EXPECT_EQ(beautyAnalyzeFaces(tr.e, nullptr, &three, nullptr, out, nullptr, 0x10000), ENGINE_ERR_NULL_ARG);
    EXPECT_EQ(out[0].section[0].flag[0], 3);
    EXPECT_EQ(out[1].section[0].flag[1], 3);
    EXPECT_EQ(out[2].section[0].flag[2], 4);  // no landmarks yet, but not failed
}
