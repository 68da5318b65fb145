// Film data loading, selections, the working table, the tone curve and renders.
#include "film_test_support.h"

#include "film_alloc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace filmtest;

// Exercises the film library from loading its data block, through choosing tables by number, to
// rendering a record, and compares the bytes with slower reference calculations made here. A
// selection copies a table from the loaded block into the record's state; a render folds the
// chosen tables into one working table and runs the source through it. The loaded block is shared
// by the whole process, so tests hold it in a scoped object that frees it, and some tests rely on
// finding none loaded. The allocation failure switch is shared too: each test that sets it puts it
// back to -1 before going on.
TEST(FilmData, LoadNeedsTheExactSizeAndTablesReadBackFromTheirOffsets)
{
    // The longer copy really owns the extra byte, so the oversized call is given a length that
    // matches its buffer.
    std::vector<uint8_t> d = patternData();
    std::vector<uint8_t> longer = d;
    longer.push_back(0);
    EXPECT_EQ(filmLoadData(d.data(), kFilmDataBytes - 1), FILM_ERR_STATE);
    EXPECT_EQ(filmLoadData(longer.data(), kFilmDataBytes + 1), FILM_ERR_STATE);
    EXPECT_EQ(filmData(), nullptr);

    LoadedData loaded(d);
    ASSERT_EQ(loaded.status, FILM_OK);
    // A wrong size later leaves the loaded block as it was.
    EXPECT_EQ(filmLoadData(d.data(), 1000), FILM_ERR_STATE);
    ASSERT_NE(filmData(), nullptr);
    EXPECT_EQ(std::memcmp(filmData(), d.data(), d.size()), 0);

    // This record has no source image; selecting tables needs only its state.
    Record rec;
    ASSERT_EQ(filmSetFilmType(&rec.img, 1), FILM_OK);
    struct Pick {
        std::function<int(FilmImage*, int)> select;
        int n;
        std::function<uint8_t*(FilmState*)> buffer;
        size_t offset, bytes;
    };
    // Numbers start at 1 in each family, while the tables lie in one run: film n is table n - 1,
    // contrast n is 27 + n, saturation n is 31 + n and special n is 35 + n. Special 7 is therefore
    // table 42, the last of 43. With 3 x 4913 = 14739 bytes a table, the grain tables begin at 43
    // x 14739 = 633777, and grain n lies (n - 1) x 12288 bytes further on.
    const std::vector<Pick> picks = {
        {filmSelectLut, 1, [](FilmState* s) { return s->filmLutData; }, 0, kFilmLutBytes},
        {filmSelectLut, 28, [](FilmState* s) { return s->filmLutData; }, 27u * kFilmLutBytes, kFilmLutBytes},
        {filmSelectContrast, 4, [](FilmState* s) { return s->contrastLut; }, 31u * kFilmLutBytes, kFilmLutBytes},
        {filmSelectSaturation, 1, [](FilmState* s) { return s->saturationLut; }, 32u * kFilmLutBytes, kFilmLutBytes},
        {filmSelectSpecial, 7, [](FilmState* s) { return s->specialLut; }, 42u * kFilmLutBytes, kFilmLutBytes},
        {filmSelectGrainTable, 1, [](FilmState* s) { return s->grainTable; }, 633777, kFilmGrainTableBytes},
        {filmSelectGrainTable, 23, [](FilmState* s) { return s->grainTable; }, 633777 + 22u * 12288,
         kFilmGrainTableBytes},
    };
    for (const Pick& p : picks) {
        ASSERT_EQ(p.select(&rec.img, p.n), FILM_OK);
        EXPECT_EQ(std::memcmp(p.buffer(rec.st()), d.data() + p.offset, p.bytes), 0) << "offset " << p.offset;
    }
    // The state keeps the number as well as the bytes, and the last film and grain picks in the
    // list were 28 and 23.
    EXPECT_EQ(rec.st()->filmLut, 28);
    EXPECT_EQ(rec.st()->grain, 23);
}

TEST(FilmData, OutOfRangeNumbersAreRefusedAndChangeNothing)
{
    // Data is loaded so that a refusal comes from the number and not from a missing block.
    LoadedData loaded(patternData());
    Record rec;
    filmSetFilmType(&rec.img, 2);
    ASSERT_EQ(filmSelectLut(&rec.img, 3), FILM_OK);
    ASSERT_EQ(filmSelectGrainTable(&rec.img, 2), FILM_OK);
    ASSERT_EQ(filmSelectContrast(&rec.img, 1), FILM_OK);
    ASSERT_EQ(filmSelectSaturation(&rec.img, 1), FILM_OK);
    ASSERT_EQ(filmSelectSpecial(&rec.img, 1), FILM_OK);
    // The recorded number alone would not show a table that was overwritten before the refusal, so
    // the bytes are kept for comparison as well.
    const std::vector<uint8_t> lutBefore(rec.st()->filmLutData, rec.st()->filmLutData + kFilmLutBytes);

    struct Bad {
        std::function<int(FilmImage*, int)> select;
        int n;
    };
    // The upper cases include the first number past each family: 28 film tables, 23 grain tables,
    // 4 contrast, 4 saturation and 7 special. Zero is left out because it is valid and switches
    // the stage off.
    const std::vector<Bad> bad = {
        {filmSelectLut, -1}, {filmSelectLut, 29}, {filmSelectLut, 1000000},
        {filmSelectGrainTable, -1}, {filmSelectGrainTable, 24},
        {filmSelectContrast, -1}, {filmSelectContrast, 5},
        {filmSelectSaturation, -2}, {filmSelectSaturation, 5},
        {filmSelectSpecial, -1}, {filmSelectSpecial, 8},
    };
    for (const Bad& b : bad)
        EXPECT_EQ(b.select(&rec.img, b.n), FILM_ERR_RANGE) << b.n;
    // Type 0 ("none") with 29 is refused too.
    filmSetFilmType(&rec.img, 0);
    EXPECT_EQ(filmSelectLut(&rec.img, 29), FILM_ERR_RANGE);

    // Still 3 after both the refusals and the change of film type, so setting the type does not
    // reset the film number.
    EXPECT_EQ(rec.st()->filmLut, 3);
    EXPECT_EQ(rec.st()->grain, 2);
    EXPECT_EQ(rec.st()->contrast, 1);
    EXPECT_EQ(rec.st()->saturation, 1);
    EXPECT_EQ(rec.st()->special, 1);
    EXPECT_EQ(std::memcmp(rec.st()->filmLutData, lutBefore.data(), kFilmLutBytes), 0);
}

TEST(FilmData, MissingDataIsReportedWhenATableIsAskedFor)
{
    // Precondition: data still loaded from an earlier test would make the selections below
    // succeed.
    ASSERT_EQ(filmData(), nullptr);
    Record rec;
    filmSetFilmType(&rec.img, 1);
    EXPECT_EQ(filmSelectLut(&rec.img, 4), FILM_ERR_NO_DATA);
    EXPECT_EQ(filmSelectGrainTable(&rec.img, 4), FILM_ERR_NO_DATA);
    EXPECT_EQ(filmSelectContrast(&rec.img, 2), FILM_ERR_NO_DATA);
    EXPECT_EQ(filmSelectSaturation(&rec.img, 2), FILM_ERR_NO_DATA);
    EXPECT_EQ(filmSelectSpecial(&rec.img, 2), FILM_ERR_NO_DATA);
    // A selection that fails for lack of data must not leave its number behind, or the state would
    // name a table it never copied.
    EXPECT_EQ(rec.st()->filmLut, 0);
    EXPECT_EQ(rec.st()->contrast, 0);
    // Switching a stage off needs no data.
    EXPECT_EQ(filmSelectLut(&rec.img, 0), FILM_OK);
    EXPECT_EQ(filmSelectContrast(&rec.img, 0), FILM_OK);
    // A film type outside 1..4 only records the number, as without a table.
    filmSetFilmType(&rec.img, 9);
    EXPECT_EQ(filmSelectLut(&rec.img, 4), FILM_OK);
    EXPECT_EQ(rec.st()->filmLut, 4);
}

// Nodes stand 16 apart and the low four bits of the input weigh the two neighbours. For 17 that is
// (15 x 16 + 1 x 32) >> 4 = 17. The last node holds 255 instead of 256, so the top cell falls
// slightly short: 250 gives (6 x 240 + 10 x 255) >> 4 = 3990 >> 4 = 249.
TEST(FilmLut, IdentityTableWorkedValues)
{
    const std::vector<uint8_t> id = identityTable();
    const struct {
        uint8_t in, out;
    } cases[] = {{0, 0}, {17, 17}, {128, 128}, {240, 240}, {250, 249}, {255, 254}};
    for (const auto& c : cases) {
        const uint8_t in[3] = {c.in, c.in, c.in};
        uint8_t out[3];
        filmLutLookup(id.data(), in, out);
        EXPECT_EQ(out[0], c.out) << int(c.in);
        EXPECT_EQ(out[2], c.out) << int(c.in);
    }
    // (1 x 240 + 15 x 255) >> 4 on one byte, the others at nodes.
    const uint8_t mixed[3] = {255, 128, 17};
    uint8_t out[3];
    // Three different inputs also pin the axis order: the first byte runs along the fastest index
    // of the table and comes out of the first plane, so a swapped axis or plane would put 17 or
    // 128 in the wrong place.
    filmLutLookup(id.data(), mixed, out);
    EXPECT_EQ(out[0], 254);
    EXPECT_EQ(out[1], 128);
    EXPECT_EQ(out[2], 17);
}

TEST(FilmLut, OptimisedApplyMatchesTheReference)
{
    // Random tables and pixels; odd widths, unaligned rows, strides with slack.
    for (int trial = 0; trial < 6; ++trial) {
        const std::vector<uint8_t> lut = randomTable(100 + trial);
        // Gives widths 1, 9, 15, 23, 29 and 37, with 0, 5 or 10 spare bytes at the end of each
        // row.
        const int width = 1 + 7 * trial + (trial % 2);
        const int height = 3 + trial;
        const int stride = width * 3 + (trial % 3) * 5;
        testimg::GuardedBuffer a(static_cast<size_t>(stride) * height, 1 + trial % 7);
        testimg::GuardedBuffer b(static_cast<size_t>(stride) * height, 3 + trial % 5);
        const std::vector<uint8_t> px = testimg::randomBytes(static_cast<size_t>(stride) * height, 7 + trial);
        std::memcpy(a.data(), px.data(), px.size());
        std::memcpy(b.data(), px.data(), px.size());
        filmApplyLutReference(lut.data(), a.data(), width, height, stride);
        filmApplyLut(lut.data(), b.data(), width, height, stride);
        // Compares whole strides, so a kernel that spills into the spare bytes of a row fails here
        // even when the pixels are right.
        EXPECT_EQ(std::memcmp(a.data(), b.data(), px.size()), 0) << "trial " << trial;
        EXPECT_TRUE(a.guardsIntact() && b.guardsIntact());
    }
    // Every input byte value on every channel, from one row into another.
    const std::vector<uint8_t> lut = randomTable(77);
    FilmPackedLut* packed = new FilmPackedLut;
    filmPackLut(lut.data(), packed);
    // The extra byte lets the output start one byte in, so source and destination are not aligned
    // alike.
    std::vector<uint8_t> src(256 * 3), ref(256 * 3), dst(256 * 3 + 1);
    for (int v = 0; v < 256; ++v) {
        src[3 * v] = static_cast<uint8_t>(v);
        src[3 * v + 1] = static_cast<uint8_t>(255 - v);
        // Multiplying by 7, an odd number, permutes the values modulo 256, so this channel also
        // takes every byte value once, but in a different order from the other two.
        src[3 * v + 2] = static_cast<uint8_t>((v * 7) & 255);
    }
    ref = src;
    filmApplyLutReference(lut.data(), ref.data(), 256, 1, 256 * 3);
    filmApplyPackedRow(packed, src.data(), dst.data() + 1, 256);
    EXPECT_EQ(std::memcmp(ref.data(), dst.data() + 1, ref.size()), 0);
    // The plain form of the kernel (processors without the SIMD one).
    std::fill(dst.begin(), dst.end(), 0);
    // The buffer was cleared first, so bytes left by the previous kernel cannot make this one
    // pass.
    filmApplyPackedRowPlain(packed, src.data(), dst.data() + 1, 256);
    EXPECT_EQ(std::memcmp(ref.data(), dst.data() + 1, ref.size()), 0);
    // Every width up to two blocks and a tail, in place.
    for (int width = 1; width <= 40; ++width) {
        std::vector<uint8_t> a(src.begin(), src.begin() + 3 * width), b = a;
        filmApplyLutReference(lut.data(), a.data(), width, 1, 3 * width);
        // Source and destination are the same row, so a kernel that writes ahead of what it has
        // read would corrupt its own input.
        filmApplyPackedRow(packed, b.data(), b.data(), width);
        ASSERT_EQ(a, b) << "width " << width;
    }
    delete packed;
}

TEST(FilmLut, ComposeAppliesTheSecondTableAfterTheFirst)
{
    const std::vector<uint8_t> first = randomTable(5), second = randomTable(6);
    std::vector<uint8_t> composed = first;
    // Composition works in place: each entry of the first table is treated as a pixel, looked up
    // in the second table and stored back.
    ASSERT_EQ(filmComposeLut(composed.data(), second.data()), FILM_OK);
    // Covers the first and last entries, the end of the first axis (16), the first step along the
    // second (17) and the centre of the cube: 2456 = 8 + 8 x 17 + 8 x 289.
    for (int e : {0, 1, 16, 17, 300, 2456, 4912}) {
        // A table is three planes of 4913 bytes, one for each output channel, so an entry's colour
        // is gathered from the same index in each plane.
        const uint8_t in[3] = {first[e], first[kFilmEntries + e], first[2 * kFilmEntries + e]};
        uint8_t out[3];
        filmLutLookup(second.data(), in, out);
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(composed[p * kFilmEntries + e], out[p]);
    }
    // Out of memory: -2 and the first table unchanged.
    std::vector<uint8_t> kept = first;
    // The argument is how many allocations may still succeed, so 0 fails the very next one; -1
    // turns the failure off.
    filmTestFailAllocAfter(0);
    EXPECT_EQ(filmComposeLut(kept.data(), second.data()), FILM_ERR_NO_MEMORY);
    filmTestFailAllocAfter(-1);
    EXPECT_EQ(kept, first);
}

// The tone curve of a grade from its formula: 255 - round(255 f(1 - j / 255)).
static int toneCurveEntry(double e, int j)
{
    if (j == 0)
        return 0;
    // The curve is worked out on the inverted value and inverted back at the end, which is why an
    // exponent below 1 darkens the result here instead of lifting it.
    const int i = 255 - j;
    const double x = i / 255.0;
    // Slope of the straight piece near zero, chosen so that both pieces meet at x = 0.018, where
    // each gives 0.018^e. For e = 1 / 1.8 it is about 5.96.
    const double s = std::pow(0.018, e) / 0.018;
    const double y = x <= 0.018 ? x * s : std::pow(x, e);
    // Adding 0.5 before the cast rounds to nearest, as y is never negative. For e = 1 / 1.8 and j
    // = 128, i is 127, y is about 0.679 and 255 y rounds to 173, so the entry is 82.
    return 255 - std::min(static_cast<int>(y * 255.0 + 0.5), 255);
}

TEST(FilmLut, ToneCurvesOfTheFourGrades)
{
    const double exps[4] = {1 / 1.8, 1 / 1.4, 1.4, 1.8};
    for (int grade = 1; grade <= 4; ++grade) {
        FilmState st{};
        st.contrast = grade;
        filmBuildToneCurve(&st);
        for (int j = 0; j < 256; ++j)
            ASSERT_EQ(st.toneCurve[j], toneCurveEntry(exps[grade - 1], j)) << "grade " << grade << " j " << j;
        EXPECT_EQ(st.toneCurve[0], 0);
        EXPECT_EQ(st.toneCurve[255], 255);
        // A curve that never falls keeps the order of tones; with the fixed ends, black stays 0
        // and white stays 255.
        for (int j = 1; j < 256; ++j)
            EXPECT_GE(st.toneCurve[j], st.toneCurve[j - 1]);
    }
    // High darkens the middle, Low lifts it.
    FilmState high{}, low{};
    high.contrast = 1;
    low.contrast = 4;
    filmBuildToneCurve(&high);
    filmBuildToneCurve(&low);
    // From the formula, entry 128 is 82 for grade 1 and 182 for grade 4, so both limits leave room
    // and check only the direction.
    EXPECT_LT(high.toneCurve[128], 100);
    EXPECT_GT(low.toneCurve[128], 160);
    // Grade 0 leaves the curve as it was.
    FilmState none{};
    // A marker value: a builder that cleared or rewrote the curve for grade 0 would lose it.
    none.toneCurve[10] = 77;
    filmBuildToneCurve(&none);
    EXPECT_EQ(none.toneCurve[10], 77);
}

TEST(FilmScale, GrainScaleForImageSizes)
{
    // The mode 0 cases follow the longer side, adding 0.1 for each full 64 pixels above 1424: 1488
    // gives 1.1, 1551 still gives 1.1 and 1552 gives 1.2. By that step 8000 would reach 11.2, but
    // the result stops at 10.0. Modes 3 and -1 give 1.0 even for a large image.
    const struct {
        int w, h, mode;
        double want;
    } cases[] = {
        {1423, 800, 0, 1.0}, {1424, 800, 0, 1.0}, {1488, 800, 0, 1.1}, {800, 1551, 0, 1.1}, {1552, 10, 0, 1.2},
        {8000, 6000, 0, 10.0}, {1899, 1, 1, 1.0}, {1986, 1, 1, 1.1}, {3341, 1, 2, 1.0}, {3342, 1, 2, 1.1},
        {4000, 3000, 2, 1.5}, {9000, 9000, 3, 1.0}, {9000, 9000, -1, 1.0},
    };
    for (const auto& c : cases) {
        // Starts at a value no case expects, so a call that leaves the result unwritten is
        // noticed.
        double out = -1;
        EXPECT_EQ(filmScaleForSize(&out, c.w, c.h, c.mode), 0);
        EXPECT_DOUBLE_EQ(out, c.want) << c.w << "x" << c.h << " mode " << c.mode;
    }
}

// A small source with padding bytes that must travel with their rows.
static testimg::Image sampleImage(int width, int height, uint32_t seed)
{
    return testimg::random(width, height, 3, seed, 3);
}

TEST(FilmRender, NothingSelectedGivesTheSourceBack)
{
    const testimg::Image src = sampleImage(13, 9, 1);
    Record rec(src);
    ASSERT_EQ(filmRender(&rec.img), FILM_OK);
    // By default the source is stored with its rows reversed and the render reverses them again,
    // so the output matches the source in row order, padding included.
    EXPECT_EQ(rec.output(), src.data);
    // With noFlip the copy is straight and the render reverses it.
    Record straight(src, 1);
    ASSERT_EQ(filmRender(&straight.img), FILM_OK);
    const std::vector<uint8_t> out = straight.output();
    for (int y = 0; y < src.height; ++y)
        EXPECT_EQ(std::memcmp(out.data() + static_cast<size_t>(y) * src.stride,
                              src.row(src.height - 1 - y), static_cast<size_t>(src.stride)),
                  0);
}

TEST(FilmRender, StagesComposeInTheirOrder)
{
    // Random tables give different results when composed in a different order, so a swapped stage
    // shows.
    const std::vector<uint8_t> d = randomTablesData(1000);
    LoadedData loaded(d);
    const testimg::Image src = sampleImage(11, 7, 2);

    // The working table each case must end up with, from the formula.
    const auto composed = [&](std::initializer_list<int> tables, int curveGrade) {
        // Builds the expected table from a list of table indexes, not selection numbers. The first
        // is copied and each later one is composed onto the result. A curve grade other than 0
        // acts once, straight after the second table, which is the contrast table in the cases
        // that use it.
        std::vector<uint8_t> w;
        int k = 0;
        for (int t : tables) {
            if (k++ == 0)
                w.assign(tableIn(d, t), tableIn(d, t) + kFilmLutBytes);
            else
                filmComposeLut(w.data(), tableIn(d, t));
            if (curveGrade && k == 2) {
                const double exps[4] = {1 / 1.8, 1 / 1.4, 1.4, 1.8};
                // The curve replaces the output bytes of the table, so it acts after film and
                // contrast but before anything composed later.
                for (uint8_t& b : w)
                    b = static_cast<uint8_t>(toneCurveEntry(exps[curveGrade - 1], b));
            }
        }
        return w;
    };
    struct Case {
        const char* what;
        int type, lut, contrast, saturation, special;
        std::vector<uint8_t> want;
    };
    // The tone curve appears only where a film table and a contrast table are both chosen;
    // contrast alone gives its plain table. In the full case film 20, contrast 4, saturation 3 and
    // special 7 become tables 19, 31, 34 and 42. Film type 0 still applies the film table chosen
    // with it.
    const std::vector<Case> cases = {
        {"type 0 with film LUT 28", 0, 28, 0, 0, 0, composed({27}, 0)},
        {"contrast 2 alone, no tone curve", 0, 0, 2, 0, 0, composed({29}, 0)},
        {"film 5 then contrast 2 then its tone curve", 1, 5, 2, 0, 0, composed({4, 29}, 2)},
        {"saturation 1 alone", 0, 0, 0, 1, 0, composed({32}, 0)},
        {"everything", 3, 20, 4, 3, 7, [&] {
             std::vector<uint8_t> w = composed({19, 31}, 4);
             filmComposeLut(w.data(), tableIn(d, 34));
             filmComposeLut(w.data(), tableIn(d, 42));
             return w;
         }()},
        {"special 1 after saturation 4", 0, 0, 0, 4, 1, composed({35, 36}, 0)},
    };
    for (const Case& c : cases) {
        Record rec(src);
        filmSetFilmType(&rec.img, c.type);
        ASSERT_EQ(filmSelectLut(&rec.img, c.lut), FILM_OK);
        ASSERT_EQ(filmSelectContrast(&rec.img, c.contrast), FILM_OK);
        ASSERT_EQ(filmSelectSaturation(&rec.img, c.saturation), FILM_OK);
        ASSERT_EQ(filmSelectSpecial(&rec.img, c.special), FILM_OK);
        ASSERT_EQ(filmRender(&rec.img), FILM_OK) << c.what;
        ASSERT_EQ(rec.st()->workingLutValid, 1);
        // Checking the working table apart from the pixels tells a composition error from an error
        // in applying the table.
        EXPECT_EQ(std::memcmp(rec.st()->workingLut, c.want.data(), kFilmLutBytes), 0) << c.what;
        EXPECT_EQ(rec.output(), applied(c.want.data(), src)) << c.what;
    }
}

TEST(FilmRender, SettingsAreAbsoluteAndCanBeSwitchedOff)
{
    std::vector<uint8_t> d = patternData();
    // Film 4 reads table 3, so this is the table the selection below picks up.
    putTable(d, 3, randomTable(3));
    LoadedData loaded(d);
    const testimg::Image src = sampleImage(9, 5, 3);
    Record rec(src);
    filmSetFilmType(&rec.img, 1);
    ASSERT_EQ(filmSelectLut(&rec.img, 4), FILM_OK);
    ASSERT_EQ(filmRender(&rec.img), FILM_OK);
    const std::vector<uint8_t> once = rec.output();
    ASSERT_EQ(filmRender(&rec.img), FILM_OK);
    // A second render starts from the kept source, not from the previous output; otherwise the
    // look would be applied twice.
    EXPECT_EQ(rec.output(), once);
    EXPECT_EQ(once, applied(tableIn(d, 3), src));
    ASSERT_EQ(filmSelectLut(&rec.img, 0), FILM_OK);
    ASSERT_EQ(filmRender(&rec.img), FILM_OK);
    EXPECT_EQ(rec.output(), src.data);
}

TEST(FilmRender, RunningOutOfMemoryIsReportedAndKeepsTheOutput)
{
    LoadedData loaded(randomTablesData(2000));
    const testimg::Image src = sampleImage(12, 8, 4);
    Record rec(src);
    filmSetFilmType(&rec.img, 1);
    ASSERT_EQ(filmSelectLut(&rec.img, 2), FILM_OK);
    ASSERT_EQ(filmSelectGrainTable(&rec.img, 3), FILM_OK);
    ASSERT_EQ(filmRender(&rec.img), FILM_OK);
    const std::vector<uint8_t> first = rec.output();
    // Change the look, then make each allocation of the next render fail in turn.
    ASSERT_EQ(filmSelectContrast(&rec.img, 1), FILM_OK);
    ASSERT_EQ(filmSelectSaturation(&rec.img, 2), FILM_OK);
    ASSERT_EQ(filmSelectGrainTable(&rec.img, 11), FILM_OK);
    // A changed grain table and scale give the next render grain work to redo, so its allocations
    // are tested along with those for the tables.
    ASSERT_EQ(filmSetGrainScale(&rec.img, 8.0), FILM_OK);
    int failures = 0;
    // Lets n allocations succeed before one fails, moving the failure one step later each round
    // until the render needs no more than n. The bound of 64 ends the loop if it never succeeds,
    // and the final comparison with the first output then fails.
    for (int n = 0; n < 64; ++n) {
        filmTestFailAllocAfter(n);
        const int rc = filmRender(&rec.img);
        filmTestFailAllocAfter(-1);
        if (rc == FILM_OK)
            break;
        ++failures;
        EXPECT_EQ(rc, FILM_ERR_NO_MEMORY) << "allocation " << n;
        // The output must remain the complete earlier picture, and the record must stay usable,
        // since the next round renders it again.
        EXPECT_EQ(rec.output(), first) << "allocation " << n;
    }
    EXPECT_GE(failures, 5); // field, strip, crop buffers, composition, packed table
    EXPECT_NE(rec.output(), first);

    // A first render that cannot get its output leaves none.
    Record fresh(src);
    filmTestFailAllocAfter(0);
    EXPECT_EQ(filmRender(&fresh.img), FILM_ERR_NO_MEMORY);
    filmTestFailAllocAfter(-1);
    EXPECT_EQ(fresh.img.data, nullptr);
}

// A render into the caller's buffer: the bytes of the record's own render,
// with the record's output neither made nor touched, and the buffer kept as
// it was when the render fails.
TEST(FilmRender, IntoTheCallersBufferGivesTheSameBytes)
{
    LoadedData loaded(randomTablesData(3000));
    const testimg::Image src = sampleImage(14, 9, 7);
    // Runs without grain and with it. Two separate records must give equal bytes, so the grain has
    // to be repeatable for equal settings.
    for (int grain : {0, 5}) {
        Record own(src), into(src);
        for (Record* r : {&own, &into}) {
            filmSetFilmType(&r->img, 1);
            ASSERT_EQ(filmSelectLut(&r->img, 4), FILM_OK);
            ASSERT_EQ(filmSelectContrast(&r->img, 2), FILM_OK);
            ASSERT_EQ(filmSelectGrainTable(&r->img, grain), FILM_OK);
        }
        ASSERT_EQ(filmRender(&own.img), FILM_OK);
        // The caller's buffer must hold height x stride bytes of the source. The fill value
        // exposes bytes the render fails to write, row padding included.
        std::vector<uint8_t> out(static_cast<size_t>(src.height) * src.stride, 0xA5);
        ASSERT_EQ(filmRenderTo(&into.img, out.data()), FILM_OK) << "grain " << grain;
        EXPECT_EQ(out, own.output()) << "grain " << grain;
        EXPECT_EQ(into.img.data, nullptr) << "grain " << grain;

        // Any allocation of a later render failing leaves the buffer as it was.
        ASSERT_EQ(filmSelectSaturation(&into.img, 1), FILM_OK);
        // Changing the look gives the later render new tables to prepare, so it has to allocate
        // and can meet the failure.
        ASSERT_EQ(filmSelectGrainTable(&into.img, 9), FILM_OK);
        const std::vector<uint8_t> before = out;
        filmTestFailAllocAfter(0);
        EXPECT_EQ(filmRenderTo(&into.img, out.data()), FILM_ERR_NO_MEMORY);
        filmTestFailAllocAfter(-1);
        EXPECT_EQ(out, before);
    }
    Record rec(src);
    // A null destination is reported with the same code as a failed allocation.
    EXPECT_EQ(filmRenderTo(&rec.img, nullptr), FILM_ERR_NO_MEMORY);
}

TEST(FilmRender, SourceChangesAndReleases)
{
    const testimg::Image small = sampleImage(5, 4, 5), large = sampleImage(17, 11, 6);
    Record rec(small);
    ASSERT_EQ(filmRender(&rec.img), FILM_OK);
    // A failed source copy keeps the previous source.
    filmTestFailAllocAfter(0);
    EXPECT_EQ(filmSetSource(&rec.img, large.data.data(), large.width, large.height, large.stride, 0),
              FILM_ERR_NO_MEMORY);
    filmTestFailAllocAfter(-1);
    // The size must still describe the old pixels; new dimensions with the old copy would make a
    // later render read past it.
    EXPECT_EQ(rec.img.width, small.width);
    // A larger source later gets an output of its own size.
    ASSERT_EQ(filmSetSource(&rec.img, large.data.data(), large.width, large.height, large.stride, 0), FILM_OK);
    ASSERT_EQ(filmRender(&rec.img), FILM_OK);
    EXPECT_EQ(rec.output(), large.data);
    // Bad sources are refused.
    const struct {
        const uint8_t* px;
        int w, h, stride;
    } bad[] = {{nullptr, 4, 4, 12}, {large.data.data(), 0, 4, 12}, {large.data.data(), 4, -1, 12},
               {large.data.data(), 5, 4, 14}, {large.data.data(), 1 << 30, 4, 1 << 30}};
    for (const auto& b : bad)
        EXPECT_EQ(filmSetSource(&rec.img, b.px, b.w, b.h, b.stride, 0), FILM_ERR_NO_MEMORY);
    // Release clears the record; a second release is harmless.
    EXPECT_EQ(filmRelease(&rec.img), FILM_OK);
    EXPECT_EQ(rec.img.data, nullptr);
    EXPECT_EQ(rec.img.state, nullptr);
    EXPECT_EQ(filmRelease(&rec.img), FILM_OK);
    // A record without a source renders nothing.
    Record empty;
    EXPECT_EQ(filmRender(&empty.img), FILM_ERR_NO_MEMORY);
    // A state that cannot be made.
    FilmImage bare{};
    filmTestFailAllocAfter(0);
    // Failing to make the state gives the state error, not the out-of-memory code that a failed
    // render or source copy returns.
    EXPECT_EQ(filmInit(&bare), FILM_ERR_STATE);
    filmTestFailAllocAfter(-1);
    EXPECT_EQ(filmInit(nullptr), FILM_ERR_STATE);
    EXPECT_EQ(filmSelectLut(nullptr, 1), FILM_ERR_STATE);
}

TEST(FilmRender, FlipRows)
{
    // Covers an empty buffer, a single row, an even count and an odd count whose middle row stays
    // put. Row r starts with byte 8r, so with five rows the first must begin with 32 after the
    // flip.
    for (int h : {0, 1, 2, 5}) {
        std::vector<uint8_t> buf(static_cast<size_t>(h) * 8);
        for (size_t i = 0; i < buf.size(); ++i)
            buf[i] = static_cast<uint8_t>(i);
        filmFlipRows(buf.data(), h, 8);
        for (int r = 0; r < h; ++r)
            EXPECT_EQ(buf[static_cast<size_t>(r) * 8], static_cast<uint8_t>((h - 1 - r) * 8));
    }
}

TEST(FilmStages, EachStageTableAppliedOnItsOwn)
{
    const std::vector<uint8_t> d = randomTablesData(3000);
    LoadedData loaded(d);
    const testimg::Image src = sampleImage(11, 6, 8);
    struct Stage {
        const char* what;
        // State, pixels, width, height and stride, in that order. These calls change the pixels in
        // place and take them from the caller, so the record needs no source.
        int (*apply)(FilmState*, uint8_t*, int, int, int);
        int (*select)(FilmImage*, int);
        int n, table;
    };
    // The last two numbers are the selection and the table it must read, for example saturation 2
    // and table 33.
    const Stage stages[] = {
        {"film", filmApplyFilmLut, filmSelectLut, 9, 8},
        {"contrast", filmApplyContrastLut, filmSelectContrast, 3, 30},
        {"saturation", filmApplySaturationLut, filmSelectSaturation, 2, 33},
        {"special", filmApplySpecialLut, filmSelectSpecial, 5, 40},
    };
    for (const Stage& s : stages) {
        Record rec;
        filmSetFilmType(&rec.img, 1);
        // Each stage starts from a fresh copy, so the result shows that table alone and not a
        // chain of stages.
        testimg::Image px = src;
        // Before any table was copied there is nothing to apply.
        EXPECT_EQ(s.apply(rec.st(), px.data.data(), px.width, px.height, px.stride), FILM_ERR_NO_DATA) << s.what;
        EXPECT_EQ(px.data, src.data) << s.what;
        ASSERT_EQ(s.select(&rec.img, s.n), FILM_OK);
        ASSERT_EQ(s.apply(rec.st(), px.data.data(), px.width, px.height, px.stride), FILM_OK) << s.what;
        EXPECT_EQ(px.data, applied(tableIn(d, s.table), src)) << s.what;
        EXPECT_EQ(s.apply(rec.st(), nullptr, px.width, px.height, px.stride), FILM_ERR_NO_MEMORY) << s.what;
        EXPECT_EQ(s.apply(nullptr, px.data.data(), px.width, px.height, px.stride), FILM_ERR_STATE) << s.what;
    }
}

TEST(FilmStages, ToneCurvePassAndConditionalBuild)
{
    // The conditional builder leaves the curve alone without a film table.
    Record rec;
    filmSetFilmType(&rec.img, 1);
    // Set directly in the state, so the curve builder can be tested without film data or a copied
    // table.
    rec.st()->contrast = 4;
    filmBuildToneCurveForFilm(rec.st());
    for (int j = 0; j < 256; ++j)
        ASSERT_EQ(rec.st()->toneCurve[j], 0);
    rec.st()->filmLut = 3;
    filmBuildToneCurveForFilm(rec.st());
    FilmState want{};
    want.contrast = 4;
    filmBuildToneCurve(&want);
    // Once a film number is present, the conditional builder must give exactly the curve of the
    // unconditional one.
    EXPECT_EQ(std::memcmp(rec.st()->toneCurve, want.toneCurve, 256), 0);

    // Every pixel byte goes through the curve; row padding stays.
    const testimg::Image src = sampleImage(7, 5, 9);
    testimg::Image px = src;
    ASSERT_EQ(filmApplyToneCurve(rec.st(), px.data.data(), px.width, px.height, px.stride), FILM_OK);
    for (int y = 0; y < src.height; ++y)
        for (int k = 0; k < src.stride; ++k) {
            const uint8_t before = src.row(y)[k];
            // Only the first 3 x width bytes of a row are pixels; the rest up to the stride must
            // keep their values.
            ASSERT_EQ(px.row(y)[k], k < 3 * src.width ? want.toneCurve[before] : before) << y << "," << k;
        }
}

TEST(FilmStages, WeightCurvesOfTheSevenShapes)
{
    // A half circle of radius 256 sampled every two units, with the root cut down to an integer.
    // At i = 64 the distance from the centre is 128, so the root of 65536 - 16384 = 49152 gives
    // 221.
    const auto arc = [](int i) { return static_cast<int>(std::sqrt(65536.0 - (2.0 * i - 256) * (2.0 * i - 256))); };
    const struct {
        int shape;
        int at0, at64, at127, at128, at192, at255;
    } cases[] = {
        {FILM_WEIGHT_FLAT, 256, 256, 256, 256, 256, 256},
        {FILM_WEIGHT_RISE, 0, 128, 254, 256, 256, 256},
        {FILM_WEIGHT_FALL, 256, 256, 256, 256, 128, 2},
        {FILM_WEIGHT_TENT, 0, 128, 254, 256, 128, 2},
        {FILM_WEIGHT_ARC_RISE, 0, arc(64), 255, 256, 256, 256},
        {FILM_WEIGHT_ARC_FALL, 256, 256, 256, 256, arc(192), 31},
        {FILM_WEIGHT_DOME, 0, 221, 255, 256, 221, 31},
    };
    for (const auto& c : cases) {
        // Sixteen bits are needed because the top weight is 256, one more than a byte can hold.
        uint16_t curve[256];
        ASSERT_EQ(filmBuildWeightCurve(curve, c.shape), FILM_OK);
        EXPECT_EQ(curve[0], c.at0) << c.shape;
        EXPECT_EQ(curve[64], c.at64) << c.shape;
        EXPECT_EQ(curve[127], c.at127) << c.shape;
        EXPECT_EQ(curve[128], c.at128) << c.shape;
        EXPECT_EQ(curve[192], c.at192) << c.shape;
        EXPECT_EQ(curve[255], c.at255) << c.shape;
        for (int i = 0; i < 256; ++i)
            ASSERT_LE(curve[i], 256) << c.shape << " at " << i;
    }
    uint16_t kept[256];
    // A marker value, to show that a refused shape number leaves the caller's curve unwritten.
    std::fill(std::begin(kept), std::end(kept), 7);
    EXPECT_EQ(filmBuildWeightCurve(kept, 7), FILM_ERR_RANGE);
    EXPECT_EQ(filmBuildWeightCurve(kept, -1), FILM_ERR_RANGE);
    EXPECT_EQ(kept[0], 7);
}
