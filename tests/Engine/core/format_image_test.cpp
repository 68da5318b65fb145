/*
 * Checks the FormatImage functions on tiny images: allocation and release, conversion between
 * codes, nearest and bilinear resizing, decimation, cropping, cropping with a scale, and the
 * separate CropBuffer records. A typical test fills source rows through Img, runs one call and
 * compares output rows as byte vectors. Converters and resizers need a destination that is already
 * allocated, while the two crop functions allocate theirs and are given an empty Img. In the
 * comments below 16 stands for FMTIMG_BGR, 32 for FMTIMG_YCC and 33 for FMTIMG_YUYV. Several
 * unsupported cases return ENGINE_OK without writing, so the tests check the pixels as well as the
 * status.
 */
#include "engine_core.h"
#include "engine_testing.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Owns a format image for the length of a test.
struct Img {
    // Zeroed at the start, because the destructor passes the record to fmtImageFree even if
    // nothing was ever allocated into it.
    FormatImage f{};
    // For the crop functions, which fill in the record and allocate its planes themselves.
    Img() = default;
    // EXPECT and not ASSERT, since a fatal assertion returns from the function, which gtest does
    // not support in a constructor. A failed allocation is therefore reported and the test body
    // still runs.
    Img(uint32_t format, int w, int h) { EXPECT_EQ(fmtImageAlloc(nullptr, &f, format, w, h), ENGINE_OK); }
    ~Img() { fmtImageFree(nullptr, &f); }
    uint8_t* row(int plane, int y) { return f.plane[plane] + y * f.stride[plane]; }
    // Fills every plane's rows with seeded bytes (seed 0: zeros).
    void randomise(uint32_t seed)
    {
        // The plane count comes from the code's numeric value: apart from the two three-plane
        // codes, those from FMTIMG_NV21 upward count as two planes and the lower ones as one. A
        // new code has to fit this order or be added here.
        const int planes = f.format == FMTIMG_I420 || f.format == FMTIMG_I422 ? 3
                           : f.format >= FMTIMG_NV21                           ? 2
                                                                               : 1;
        for (int p = 0; p < planes; ++p) {
            // Chroma planes of the 4:2:0 codes have height / 2 rows, rounded down, so an image 3
            // rows high has one chroma row. The 4:2:2 codes keep the full height.
            const bool half = p > 0 && (f.format == FMTIMG_NV21 || f.format == FMTIMG_NV12 || f.format == FMTIMG_I420);
            const int rows = half ? f.height / 2 : f.height;
            // Whole strides are filled, padding included. Adding the plane index to the seed gives
            // the planes different content, so reading from the wrong plane shows.
            std::vector<uint8_t> bytes = testimg::randomBytes(size_t(rows * f.stride[p]), seed + p);
            if (seed == 0)
                bytes.assign(bytes.size(), 0);
            // A 4:2:0 image one row high has no chroma rows. The vector is then empty and its data
            // pointer may be null, which memcpy must not be given.
            if (!bytes.empty())
                std::memcpy(f.plane[p], bytes.data(), bytes.size());
        }
    }
};

// A vector lets one EXPECT_EQ compare length and content, and gtest prints the bytes when they
// differ.
std::vector<uint8_t> bytesOf(const uint8_t* p, int n)
{
    return std::vector<uint8_t>(p, p + n);
}

} // namespace

TEST(FormatImage, AllocStridesAndCodes)
{
    Img a(FMTIMG_YUYV, 5, 3);
    // Strides round up to a multiple of 4: five pixels of two bytes make 10, stored as 12. Three
    // such rows are the 36 bytes that must read as zero.
    EXPECT_EQ(a.f.stride[0], 12);
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(a.f.plane[0][i], 0);
    Img b(FMTIMG_NV12, 5, 3);
    EXPECT_EQ(b.f.stride[0], 8);
    EXPECT_EQ(b.f.stride[1], 4);
    ASSERT_NE(b.f.plane[1], nullptr);
    // Writes the planes to their last byte: 8 * 3 = 24 for luma, and a single chroma row of 4
    // because 3 / 2 is 1. Five columns give two whole chroma pairs.
    std::memset(b.f.plane[0], 1, 24);
    std::memset(b.f.plane[1], 2, 4);
    Img c(FMTIMG_I420, 6, 4);
    EXPECT_EQ(c.f.stride[0], 8);
    EXPECT_EQ(c.f.stride[1], 4);
    EXPECT_EQ(c.f.stride[2], 4);
    std::memset(c.f.plane[1], 3, 8);
    std::memset(c.f.plane[2], 3, 8);
    Img d(FMTIMG_BGR, 3, 1);
    EXPECT_EQ(d.f.stride[0], 12);

    FormatImage e{};
    // A refused code still leaves the requested format and size in the record, but no plane.
    EXPECT_EQ(fmtImageAlloc(nullptr, &e, 17, 4, 2), SKIN_ERR_FORMAT);
    EXPECT_EQ(e.format, 17u);
    EXPECT_EQ(e.width, 4);
    EXPECT_EQ(e.height, 2);
    EXPECT_EQ(e.plane[0], nullptr);
    EXPECT_EQ(fmtImageAlloc(nullptr, nullptr, FMTIMG_BGR, 4, 2), SKIN_ERR_NULL);
    FormatImage neg{};
    EXPECT_EQ(fmtImageAlloc(nullptr, &neg, FMTIMG_BGR, -4, 2), SKIN_ERR_ARG);
    EXPECT_EQ(neg.plane[0], nullptr);
    // No pixels, no block.
    FormatImage zero{};
    EXPECT_EQ(fmtImageAlloc(nullptr, &zero, FMTIMG_NV12, 0, 4), ENGINE_OK);
    EXPECT_EQ(zero.plane[0], nullptr);

    // A refused second plane: the first stays for fmtImageFree.
    const int64_t before = memTestOutstanding();
    FormatImage part{};
    // Lets one allocation through and refuses the next. The planes are separate blocks, so the
    // caller still has to free a record whose allocation failed halfway.
    memTestFailAfter(1);
    EXPECT_EQ(fmtImageAlloc(nullptr, &part, FMTIMG_I422, 8, 2), ENGINE_ERR_NO_MEMORY);
    memTestFailAfter(-1);
    EXPECT_NE(part.plane[0], nullptr);
    EXPECT_EQ(part.plane[1], nullptr);
    fmtImageFree(nullptr, &part);
    EXPECT_EQ(memTestOutstanding(), before);
}

TEST(FormatImage, FreeClearsTheCodesPlanesOnly)
{
    uint8_t marker = 0;
    struct Case {
        uint32_t code;
        int planes;
    };
    for (const Case c : {Case{FMTIMG_I422, 3}, Case{FMTIMG_NV16, 2}, Case{FMTIMG_YCC, 1}}) {
        FormatImage f{};
        ASSERT_EQ(fmtImageAlloc(nullptr, &f, c.code, 4, 2), ENGINE_OK);
        // Plane slots that the code does not use point at a local variable. Releasing by pointer
        // value instead of by the code's plane count would try to free stack memory.
        for (int i = c.planes; i < 4; ++i)
            f.plane[i] = &marker;
        fmtImageFree(nullptr, &f);
        for (int i = 0; i < c.planes; ++i)
            EXPECT_EQ(f.plane[i], nullptr) << c.code;
        for (int i = c.planes; i < 4; ++i)
            EXPECT_EQ(f.plane[i], &marker) << c.code << " plane " << i;
        // Size and stride survive the free, so a null plane pointer is the sign of a released
        // image. Four pixels take 12 bytes in the one-plane code here and 4 in the first plane of
        // the others.
        EXPECT_EQ(f.width, 4);
        EXPECT_EQ(f.stride[0], c.planes == 1 ? 12 : 4);
    }
    fmtImageFree(nullptr, nullptr);
}

TEST(FormatImage, CopyAndConvert)
{
    // 2 x 2, luma (10, 20) / (30, 40), one chroma pair (100, 200).
    struct Case {
        uint32_t from;
        std::vector<uint8_t> yuyv;
        std::vector<uint8_t> yccRow1;
    };
    for (const Case& c : {Case{FMTIMG_NV12, {10, 100, 20, 200, 30, 100, 40, 200}, {30, 100, 200, 40, 100, 200}},
                          Case{FMTIMG_NV21, {10, 200, 20, 100, 30, 200, 40, 100}, {30, 200, 100, 40, 200, 100}}}) {
        // The two luma rows share the one chroma row of a 4:2:0 image. Both codes get the same
        // stored bytes 100, 200, so NV21 has to come out swapped, as 10, 200, 20, 100.
        Img src(c.from, 2, 2), dst(FMTIMG_YUYV, 2, 2), ycc(FMTIMG_YCC, 2, 2);
        src.row(0, 0)[0] = 10, src.row(0, 0)[1] = 20, src.row(0, 1)[0] = 30, src.row(0, 1)[1] = 40;
        src.row(1, 0)[0] = 100, src.row(1, 0)[1] = 200;
        ASSERT_EQ(fmtConvertImage(&src.f, &dst.f), ENGINE_OK);
        EXPECT_EQ(bytesOf(dst.row(0, 0), 4), std::vector<uint8_t>(c.yuyv.begin(), c.yuyv.begin() + 4));
        EXPECT_EQ(bytesOf(dst.row(0, 1), 4), std::vector<uint8_t>(c.yuyv.begin() + 4, c.yuyv.end()));
        ASSERT_EQ(fmtConvertImage(&src.f, &ycc.f), ENGINE_OK);
        EXPECT_EQ(bytesOf(ycc.row(0, 1), 6), c.yccRow1);
    }

    // Three-plane and 4:2:2 sources into 33.
    Img i420(FMTIMG_I420, 4, 2), i422(FMTIMG_I422, 4, 2), nv16(FMTIMG_NV16, 4, 2), out(FMTIMG_YUYV, 4, 2);
    // The loop goes by pointer because a copied Img would hand the same planes to two destructors.
    for (Img* s : {&i420, &i422, &nv16}) {
        s->randomise(0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                s->row(0, y)[x] = uint8_t(10 * y + x);
    }
    // The marked chroma sample belongs to columns 2 and 3. For 4:2:0 it sits in chroma row 0,
    // which also serves luma row 1; the two 4:2:2 codes have a chroma row of their own for luma
    // row 1. In the two-plane image the second pair is bytes 2 and 3.
    i420.row(1, 0)[1] = 50, i420.row(2, 0)[1] = 60;
    i422.row(1, 1)[1] = 51, i422.row(2, 1)[1] = 61;
    nv16.row(1, 1)[2] = 52, nv16.row(1, 1)[3] = 62;
    ASSERT_EQ(fmtConvertImage(&i420.f, &out.f), ENGINE_OK);
    EXPECT_EQ(bytesOf(out.row(0, 1), 8), (std::vector<uint8_t>{10, 0, 11, 0, 12, 50, 13, 60}));
    ASSERT_EQ(fmtConvertImage(&i422.f, &out.f), ENGINE_OK);
    EXPECT_EQ(bytesOf(out.row(0, 1) + 4, 4), (std::vector<uint8_t>{12, 51, 13, 61}));
    ASSERT_EQ(fmtConvertImage(&nv16.f, &out.f), ENGINE_OK);
    EXPECT_EQ(bytesOf(out.row(0, 1) + 4, 4), (std::vector<uint8_t>{12, 52, 13, 62}));

    // 33 to 32 and back; 16 through the row converters.
    Img yuyv(FMTIMG_YUYV, 2, 1), ycc(FMTIMG_YCC, 2, 1), back(FMTIMG_YUYV, 2, 1);
    // The bytes are first luma, U, second luma, V. Code 32 repeats the pair for both pixels,
    // giving 1, 2, 4 and 3, 2, 4, and since they agree the way back restores the original bytes.
    const uint8_t mp[4] = {1, 2, 3, 4};
    std::memcpy(yuyv.row(0, 0), mp, 4);
    ASSERT_EQ(fmtConvertImage(&yuyv.f, &ycc.f), ENGINE_OK);
    EXPECT_EQ(bytesOf(ycc.row(0, 0), 6), (std::vector<uint8_t>{1, 2, 4, 3, 2, 4}));
    ASSERT_EQ(fmtConvertImage(&ycc.f, &back.f), ENGINE_OK);
    EXPECT_EQ(bytesOf(back.row(0, 0), 4), bytesOf(mp, 4));
    Img bgr(FMTIMG_BGR, 5, 3), viaFmt(FMTIMG_YCC, 5, 3);
    bgr.randomise(5);
    ASSERT_EQ(fmtConvertImage(&bgr.f, &viaFmt.f), ENGINE_OK);
    // Whole strides are compared, so the reference buffer starts at zero to match the padding that
    // follows the 15 bytes of a row in the converted image.
    std::vector<uint8_t> direct(size_t(viaFmt.f.stride[0]) * 3, 0);
    bgrToYuv444(bgr.f.plane[0], uint32_t(bgr.f.stride[0]), direct.data(), uint32_t(viaFmt.f.stride[0]), 5, 3);
    EXPECT_EQ(bytesOf(viaFmt.f.plane[0], int(direct.size())), direct);

    // Same format copies; unlisted pairs leave dst alone; sizes must agree.
    Img copy(FMTIMG_BGR, 5, 3);
    ASSERT_EQ(fmtConvertImage(&bgr.f, &copy.f), ENGINE_OK);
    EXPECT_EQ(bytesOf(copy.f.plane[0], 3 * 16), bytesOf(bgr.f.plane[0], 3 * 16));
    Img i420b(FMTIMG_I420, 5, 3), yccb(FMTIMG_YCC, 5, 3);
    i420b.randomise(9);
    std::memset(yccb.f.plane[0], 7, size_t(yccb.f.stride[0]) * 3);
    // A pair of codes without a converter still returns ENGINE_OK, so callers cannot tell from the
    // status that nothing was written. The fill of 7 is what shows it.
    EXPECT_EQ(fmtConvertImage(&i420b.f, &yccb.f), ENGINE_OK);
    EXPECT_EQ(yccb.f.plane[0][20], 7);
    Img taller(FMTIMG_YCC, 5, 4);
    // Conversion reports a size mismatch as SKIN_ERR_ARG. The plain copy below is given two
    // different codes and answers SKIN_ERR_FORMAT.
    EXPECT_EQ(fmtConvertImage(&bgr.f, &taller.f), SKIN_ERR_ARG);
    EXPECT_EQ(fmtConvertImage(nullptr, &taller.f), SKIN_ERR_NULL);
    EXPECT_EQ(fmtImageCopy(&bgr.f, &taller.f), SKIN_ERR_FORMAT);
    EXPECT_EQ(fmtImageCopy(&bgr.f, nullptr), SKIN_ERR_NULL);

    // An odd width leaves the last column, a 4:2:0 odd height the last row.
    Img odd(FMTIMG_NV12, 3, 3), oddOut(FMTIMG_YUYV, 3, 3);
    odd.randomise(3);
    // The converter works in blocks of 2 x 2, and a 3 x 3 image holds one. Column 2 and row 2 of
    // the output keep the zeros from allocation, while row 1 is converted.
    ASSERT_EQ(fmtConvertImage(&odd.f, &oddOut.f), ENGINE_OK);
    EXPECT_EQ(oddOut.row(0, 0)[4], 0);
    EXPECT_EQ(oddOut.row(0, 2)[0], 0);
    EXPECT_EQ(oddOut.row(0, 1)[0], odd.row(0, 1)[0]);
}

TEST(FormatImage, NearestResizers)
{
    EXPECT_EQ(fmtImageResize(nullptr, nullptr, nullptr), SKIN_ERR_NULL);
    Img i420(FMTIMG_I420, 4, 4), i420s(FMTIMG_I420, 2, 2), ycc(FMTIMG_YCC, 4, 4), yccs(FMTIMG_YCC, 2, 2);
    // Three outcomes for what cannot be resized: a three-plane code gives SKIN_ERR_FORMAT,
    // differing codes give SKIN_ERR_ARG, and code 32 returns ENGINE_OK with the destination left
    // at zero.
    EXPECT_EQ(fmtImageResize(nullptr, &i420.f, &i420s.f), SKIN_ERR_FORMAT);
    EXPECT_EQ(fmtImageResize(nullptr, &i420.f, &yccs.f), SKIN_ERR_ARG);
    ycc.randomise(1);
    EXPECT_EQ(fmtImageResize(nullptr, &ycc.f, &yccs.f), ENGINE_OK);
    EXPECT_EQ(yccs.f.plane[0][0] | yccs.f.plane[0][5], 0) << "32 is not resized";

    // 16: pixel (x, y) of a halved image is source (2x, 2y); equal sizes copy.
    Img bgr(FMTIMG_BGR, 4, 4), half(FMTIMG_BGR, 2, 2), same(FMTIMG_BGR, 4, 4);
    bgr.randomise(2);
    ASSERT_EQ(fmtImageResize(nullptr, &bgr.f, &half.f), ENGINE_OK);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(bytesOf(half.row(0, y) + 3 * x, 3), bytesOf(bgr.row(0, 2 * y) + 6 * x, 3));
    ASSERT_EQ(fmtResizeBgrNearest(&bgr.f, &same.f), ENGINE_OK);
    EXPECT_EQ(bytesOf(same.f.plane[0], 48), bytesOf(bgr.f.plane[0], 48));
    EXPECT_EQ(fmtResizeBgrNearest(&ycc.f, &half.f), SKIN_ERR_FORMAT);

    // 33 halved: Y0 from column 4k, Y1 and chroma from column 4k + 2.
    Img yuyv(FMTIMG_YUYV, 8, 2), yuyvHalf(FMTIMG_YUYV, 4, 1);
    // Bytes equal their own offset, so the expected values can be read as source positions. Output
    // pair 0 takes luma from bytes 0 and 4, and chroma from 5 and 7, which belong to the pair at
    // column 2.
    for (int i = 0; i < 16; ++i)
        yuyv.row(0, 0)[i] = uint8_t(i);
    ASSERT_EQ(fmtImageResize(nullptr, &yuyv.f, &yuyvHalf.f), ENGINE_OK);
    EXPECT_EQ(bytesOf(yuyvHalf.row(0, 0), 8), (std::vector<uint8_t>{0, 5, 4, 7, 8, 13, 12, 15}));

    // 4:2:0 two-plane halved in Q8 with a half-pixel start: columns 0, 2, 4, 6.
    Img nv(FMTIMG_NV12, 8, 4), nvHalf(FMTIMG_NV12, 4, 2);
    nv.randomise(4);
    ASSERT_EQ(fmtImageResize(nullptr, &nv.f, &nvHalf.f), ENGINE_OK);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(nvHalf.row(0, y)[x], nv.row(0, 2 * y)[2 * x]);
    // Output chroma pairs 0 and 1 come from source pairs 0 and 2, so the second one starts at byte
    // 4 of the source row.
    EXPECT_EQ(bytesOf(nvHalf.row(1, 0), 2), bytesOf(nv.row(1, 0), 2));
    EXPECT_EQ(bytesOf(nvHalf.row(1, 0) + 2, 2), bytesOf(nv.row(1, 0) + 4, 2));

    // Shrinking into a larger image writes nothing.
    Img big(FMTIMG_BGR, 5, 5);
    EXPECT_EQ(fmtShrinkBgrBilinear(&bgr.f, &big.f), ENGINE_OK);
    EXPECT_EQ(big.f.plane[0][0] | big.f.plane[0][47], 0);
    EXPECT_EQ(fmtShrinkBgrBilinear(&bgr.f, &ycc.f), SKIN_ERR_ARG);
    // A one-row source is read within its row.
    Img thin(FMTIMG_BGR, 4, 1), thinHalf(FMTIMG_BGR, 2, 1);
    for (int i = 0; i < 12; ++i)
        thin.row(0, 0)[i] = uint8_t(10 * i);
    // There is no second row to blend with, and the positions fall exactly on columns 0 and 2.
    // Column 2 starts at byte 6, hence 60, 70, 80.
    ASSERT_EQ(fmtShrinkBgrBilinear(&thin.f, &thinHalf.f), ENGINE_OK);
    EXPECT_EQ(bytesOf(thinHalf.row(0, 0), 6), (std::vector<uint8_t>{0, 10, 20, 60, 70, 80}));
}

TEST(FormatImage, Decimate)
{
    Img nv(FMTIMG_NV12, 8, 4), d(FMTIMG_NV12, 4, 2), i422(FMTIMG_I422, 8, 4), d422(FMTIMG_I422, 2, 2);
    nv.randomise(6);
    i422.randomise(7);
    EXPECT_EQ(fmtImageDecimate(nullptr, &nv.f, &d.f, 2, 2), ENGINE_OK);
    // With factor 2 both ways, output pixel (3, 1) is source pixel (6, 2). Chroma steps in whole
    // pairs, so pair 1 comes from pair 2.
    EXPECT_EQ(d.row(0, 1)[3], nv.row(0, 2)[6]);
    EXPECT_EQ(bytesOf(d.row(1, 0) + 2, 2), bytesOf(nv.row(1, 0) + 4, 2));
    // The horizontal factor serves both ways for 4:2:2.
    EXPECT_EQ(fmtImageDecimate(nullptr, &i422.f, &d422.f, 2, 9), ENGINE_OK);
    // Output row 1 comes from source row 2, so the vertical factor 9 had no effect. The
    // destination is also narrower than 8 / 2, which is accepted.
    EXPECT_EQ(d422.row(0, 1)[1], i422.row(0, 2)[2]);
    EXPECT_EQ(d422.row(2, 1)[0], i422.row(2, 2)[0]);
    // Factors too large for the source: nothing; negative: refused.
    Img untouched(FMTIMG_NV12, 4, 2);
    // Four output columns at factor 3 would need 12 source columns and there are 8. The call
    // returns ENGINE_OK, unlike the negative factor and the differing codes below.
    EXPECT_EQ(fmtImageDecimate(nullptr, &nv.f, &untouched.f, 3, 2), ENGINE_OK);
    EXPECT_EQ(fmtImageDecimate(nullptr, &nv.f, &untouched.f, -1, 2), SKIN_ERR_ARG);
    EXPECT_EQ(fmtImageDecimate(nullptr, &nv.f, &d422.f, 2, 2), SKIN_ERR_ARG);
    EXPECT_EQ(fmtImageDecimate(nullptr, nullptr, &d.f, 2, 2), SKIN_ERR_NULL);
}

TEST(FormatImage, Crop)
{
    // 33: left 3 and right 9 take columns 2 to 7.
    Img src(FMTIMG_YUYV, 10, 3);
    for (int i = 0; i < 20; ++i)
        src.row(0, 1)[i] = uint8_t(i);
    // The rectangle is left, top, right, bottom, with right and bottom exclusive. Left and right
    // round down to even, 3 to 2 and 9 to 8, because two pixels share a chroma pair. That gives 6
    // columns, starting at byte 4.
    const int32_t rect[4] = {3, 1, 9, 2};
    Img dst;
    ASSERT_EQ(fmtImageCrop(nullptr, &src.f, rect, &dst.f), ENGINE_OK);
    EXPECT_EQ(dst.f.width, 6);
    EXPECT_EQ(dst.f.height, 1);
    EXPECT_EQ(bytesOf(dst.row(0, 0), 12), bytesOf(src.row(0, 1) + 4, 12));
    const int32_t narrow[4] = {2, 0, 3, 2}; // both ends round down to column 2
    Img none;
    EXPECT_EQ(fmtImageCrop(nullptr, &src.f, narrow, &none.f), SKIN_ERR_ARG);
    EXPECT_EQ(none.f.plane[0], nullptr);

    // 16: three bytes a pixel from (left, top).
    Img bgr(FMTIMG_BGR, 5, 4), cut;
    bgr.randomise(8);
    const int32_t r16[4] = {1, 2, 4, 4};
    ASSERT_EQ(fmtImageCrop(nullptr, &bgr.f, r16, &cut.f), ENGINE_OK);
    // 4 - 1 = 3 columns. Output row 1 is source row 2 + 1 = 3, starting 3 bytes in.
    EXPECT_EQ(cut.f.width, 3);
    EXPECT_EQ(bytesOf(cut.row(0, 1), 9), bytesOf(bgr.row(0, 3) + 3, 9));

    // A rectangle outside the source is refused before anything is made.
    const int32_t outside[4] = {2, 0, 7, 2};
    Img refused;
    // Right edge 7 exceeds the width 5. This function refuses such a rectangle, whereas
    // fmtImageCropScale adjusts it or clamps its samples.
    EXPECT_EQ(fmtImageCrop(nullptr, &bgr.f, outside, &refused.f), SKIN_ERR_ARG);
    EXPECT_EQ(refused.f.plane[0], nullptr);
    // Other codes: nothing.
    Img nv(FMTIMG_NV12, 4, 4), nvCut;
    // The rectangle does fit this 4 x 4 image, so it is the code alone that leaves the destination
    // without planes.
    EXPECT_EQ(fmtImageCrop(nullptr, &nv.f, r16, &nvCut.f), ENGINE_OK);
    EXPECT_EQ(nvCut.f.plane[0], nullptr);
}

TEST(FormatImage, CropScale)
{
    Img src(FMTIMG_YUYV, 4, 2);
    const int32_t full[4] = {0, 0, 4, 2};
    Img none;
    // Zero and negative factors are refused before a destination plane exists, and so is a missing
    // rectangle.
    EXPECT_EQ(fmtImageCropScale(nullptr, &src.f, 0.0f, full, &none.f), SKIN_ERR_ARG);
    EXPECT_EQ(fmtImageCropScale(nullptr, &src.f, 1.0f, nullptr, &none.f), SKIN_ERR_NULL);
    EXPECT_EQ(fmtImageCropScale(nullptr, &src.f, -2.0f, full, &none.f), SKIN_ERR_ARG);

    // 33 at factor 1 over the whole image steps by (W - 1) / W: columns 0, 0, 1, 2
    // and rows 0, 0.
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 8; ++i)
            src.row(0, y)[i] = uint8_t(10 * y + i);
    Img out;
    ASSERT_EQ(fmtImageCropScale(nullptr, &src.f, 1.0f, full, &out.f), ENGINE_OK);
    ASSERT_EQ(out.f.width, 4);
    ASSERT_EQ(out.f.height, 2);
    // Luma comes from bytes 0, 0, 2 and 4. Chroma follows the second pixel of the output pair:
    // columns 0 and 2 give source pairs 0 and 1, hence 1, 3 and then 5, 7. Output row 1 also reads
    // source row 0, because 1 * 1 / 2 is cut to 0.
    const std::vector<uint8_t> row = {0, 1, 0, 3, 2, 5, 4, 7};
    EXPECT_EQ(bytesOf(out.row(0, 0), 8), row);
    EXPECT_EQ(bytesOf(out.row(0, 1), 8), row);

    // Left past the width: one column left, none at factor 2.
    const int32_t past[4] = {9, 0, 12, 2};
    Img one, zero;
    // Left 9 is pulled back to the last column, 3, and right to 4, which leaves a width of 1. At
    // factor 2 that width divides down to 0 and the call fails.
    ASSERT_EQ(fmtImageCropScale(nullptr, &src.f, 1.0f, past, &one.f), ENGINE_OK);
    EXPECT_EQ(one.f.width, 1);
    EXPECT_EQ(fmtImageCropScale(nullptr, &src.f, 2.0f, past, &zero.f), SKIN_ERR_ARG);
    EXPECT_EQ(zero.f.width, 0) << "the allocated record stays with the caller";

    // Planar at factor 2: luma columns and rows 0, 2, 4, 6; chroma pairs 0 and 2.
    Img nv(FMTIMG_NV12, 8, 4), nvOut;
    nv.randomise(12);
    const int32_t nvRect[4] = {0, 0, 8, 4};
    ASSERT_EQ(fmtImageCropScale(nullptr, &nv.f, 2.0f, nvRect, &nvOut.f), ENGINE_OK);
    ASSERT_EQ(nvOut.f.width, 4);
    // The output is 8 / 2 by 4 / 2. Output row 1 reads source row 2, and chroma pair 1 reads
    // source pair 2 at byte 4.
    ASSERT_EQ(nvOut.f.height, 2);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(nvOut.row(0, 1)[x], nv.row(0, 2)[2 * x]);
    EXPECT_EQ(bytesOf(nvOut.row(1, 0) + 2, 2), bytesOf(nv.row(1, 0) + 4, 2));
    // A rectangle reaching outside the image samples its clamped edge.
    const int32_t shifted[4] = {-3, -2, 9, 5};
    Img clamped;
    ASSERT_EQ(fmtImageCropScale(nullptr, &nv.f, 1.0f, shifted, &clamped.f), ENGINE_OK);
    // For this code the rectangle is not cut to the image: the width is 9 - (-3) = 12. Output
    // column 11 maps to 8 and clamps to 7, and output row 6 maps to 4 and clamps to 3.
    EXPECT_EQ(clamped.f.width, 12);
    EXPECT_EQ(clamped.row(0, 0)[0], nv.row(0, 0)[0]);
    EXPECT_EQ(clamped.row(0, 6)[11], nv.row(0, 3)[7]);

    // 16 at factor 2: the shrink samples (2x, 2y) exactly.
    Img bgr(FMTIMG_BGR, 4, 4), bgrOut;
    bgr.randomise(13);
    const int32_t bgrRect[4] = {0, 0, 4, 4};
    ASSERT_EQ(fmtImageCropScale(nullptr, &bgr.f, 2.0f, bgrRect, &bgrOut.f), ENGINE_OK);
    ASSERT_EQ(bgrOut.f.width, 2);
    EXPECT_EQ(bytesOf(bgrOut.row(0, 1) + 3, 3), bytesOf(bgr.row(0, 2) + 6, 3));
    // The temporary is released on failure too.
    const int64_t before = memTestOutstanding();
    Img failed;
    // The first allocation succeeds and the second is refused. The block count is compared while
    // the Img is still alive, so the function itself must have released what it got, not the
    // destructor.
    memTestFailAfter(1);
    EXPECT_EQ(fmtImageCropScale(nullptr, &bgr.f, 2.0f, bgrRect, &failed.f), ENGINE_ERR_NO_MEMORY);
    memTestFailAfter(-1);
    EXPECT_EQ(memTestOutstanding(), before);

    // 32: nothing.
    Img ycc(FMTIMG_YCC, 4, 4), yccOut;
    // Code 32 returns ENGINE_OK and allocates nothing, so a caller has to look at the plane
    // pointer before using the result.
    EXPECT_EQ(fmtImageCropScale(nullptr, &ycc.f, 2.0f, bgrRect, &yccOut.f), ENGINE_OK);
    EXPECT_EQ(yccOut.f.plane[0], nullptr);
}

TEST(FormatImage, CropBuffers)
{
    Img nv(FMTIMG_NV21, 8, 4);
    nv.randomise(20);
    const int32_t rect[4] = {1, 0, 3, 2};
    CropBuffer buf{};
    // The size is right - left by bottom - top, here 2 x 2, and the stride rounds up to 4. The
    // rectangle stays in the record, because fmtPlaneCropCopy reads its position from there.
    ASSERT_EQ(cropBufferAlloc(nullptr, &buf, rect), ENGINE_OK);
    EXPECT_EQ(buf.width, 2);
    EXPECT_EQ(buf.height, 2);
    EXPECT_EQ(buf.stride, 4);
    EXPECT_EQ(buf.rect[2], 3);
    EXPECT_EQ(cropBufferAlloc(nullptr, nullptr, rect), SKIN_ERR_NULL);

    // Component 2 is the second byte of each chroma pair.
    ASSERT_EQ(fmtPlaneCropCopy(&nv.f, &buf, 2, 1), ENGINE_OK);
    // The rectangle counts samples of the chosen component, not luma pixels. Chroma column 1 is
    // therefore pair 1, whose second byte is byte 3, and column 2 in the next row is byte 5.
    EXPECT_EQ(buf.data[0], nv.row(1, 0)[3]);
    EXPECT_EQ(buf.data[buf.stride + 1], nv.row(1, 1)[5]);
    // The last argument sets the direction: 1 copies from the image into the buffer, and 0 writes
    // the buffer back into the image.
    buf.data[0] = 0xAB;
    ASSERT_EQ(fmtPlaneCropCopy(&nv.f, &buf, 2, 0), ENGINE_OK);
    EXPECT_EQ(nv.row(1, 0)[3], 0xAB);
    ASSERT_EQ(fmtPlaneCropCopy(&nv.f, &buf, 0, 1), ENGINE_OK);
    EXPECT_EQ(buf.data[buf.stride], nv.row(0, 1)[1]);
    // Component 3 is an error, but a negative component returns ENGINE_OK.
    EXPECT_EQ(fmtPlaneCropCopy(&nv.f, &buf, 3, 1), SKIN_ERR_ARG);
    EXPECT_EQ(fmtPlaneCropCopy(&nv.f, &buf, -1, 1), ENGINE_OK);
    // The rect must fit the component's plane (chroma is 4 x 2 pairs here).
    const int32_t wide[4] = {3, 0, 5, 2};
    CropBuffer outside{};
    ASSERT_EQ(cropBufferAlloc(nullptr, &outside, wide), ENGINE_OK);
    // Right edge 5 passes the 4 chroma pairs of a row but lies within the 8 luma columns, so the
    // same buffer fails for component 1 and works for component 0.
    EXPECT_EQ(fmtPlaneCropCopy(&nv.f, &outside, 1, 1), SKIN_ERR_EMPTY_FACE_BOX);
    EXPECT_EQ(fmtPlaneCropCopy(&nv.f, &outside, 0, 1), ENGINE_OK);
    // A buffer width that no longer equals the width of its rectangle is refused as well.
    outside.width = 3;
    EXPECT_EQ(fmtPlaneCropCopy(&nv.f, &outside, 0, 1), SKIN_ERR_EMPTY_FACE_BOX);
    outside.width = 2;

    // Q8 nearest scaling between buffers: 4 x 4 to 2 x 2 takes 0 and 2.
    const int32_t r4[4] = {0, 0, 4, 4}, r2[4] = {0, 0, 2, 2}, r21[4] = {0, 0, 2, 1};
    CropBuffer big{}, small{}, flat{};
    ASSERT_EQ(cropBufferAlloc(nullptr, &big, r4), ENGINE_OK);
    ASSERT_EQ(cropBufferAlloc(nullptr, &small, r2), ENGINE_OK);
    ASSERT_EQ(cropBufferAlloc(nullptr, &flat, r21), ENGINE_OK);
    for (int i = 0; i < 16; ++i)
        big.data[i] = uint8_t(i);
    ASSERT_EQ(cropBufferScale(&big, &small), ENGINE_OK);
    EXPECT_EQ(small.data[0], 0);
    EXPECT_EQ(small.data[1], 2);
    // Output (1, 1) takes source (2, 2), and 2 * 4 + 2 = 10.
    EXPECT_EQ(small.data[small.stride + 1], 10);
    // The flat buffer would need a step of 2 across and 4 down, and one ratio has to serve both
    // directions.
    EXPECT_EQ(cropBufferScale(&big, &flat), SKIN_ERR_ARG) << "different ratios";
    EXPECT_EQ(cropBufferScale(&big, nullptr), SKIN_ERR_NULL);

    // CropBuffer has no guard type here, so the test frees the buffers by hand. Freeing clears the
    // size and the stride too, unlike fmtImageFree, which leaves them in place.
    for (CropBuffer* b : {&buf, &outside, &big, &small, &flat}) {
        cropBufferFree(nullptr, b);
        EXPECT_EQ(b->data, nullptr);
        EXPECT_EQ(b->width | b->height | b->stride, 0);
    }
    cropBufferFree(nullptr, nullptr);
}
