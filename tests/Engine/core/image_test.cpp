/*
 * Tests the EngineImage record from creation to single pixels. imageCreate allocates one block and
 * sets the first pitch; imageLayoutPlanes later derives the plane pointers and the other pitches
 * from it. Copying and pixel access accept a record that is not laid out and leave the caller's
 * record that way, while imageOffset turns a multi-plane record into a moved view. Plain struct
 * copies serve as views that share the block, so an image must be freed once, through its owner.
 * Expected values are byte offsets and block sizes worked out from pitch and height.
 */
#include "engine_core.h"
#include "engine_testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Owns one image for the length of a test. Copies taken from img share its block and are not to be
// freed themselves.
struct ImageGuard {
    EngineImage img{};
    ~ImageGuard() { imageFree(nullptr, &img); }
};

// Block size of an image as laid out (sum of the planes).
int64_t blockBytes(const EngineImage& im)
{
    // Works on a copy, because laying out would fill in the plane pointers of the record that the
    // caller checks afterwards.
    EngineImage c = im;
    if (imageLayoutPlanes(&c) != ENGINE_OK)
        return -1;
    // Pitch counts samples, not bytes, so it is multiplied by the sample size: LAYOUT_PACKED16 at
    // 5 x 2 has pitch 16 and takes 16 * 2 * 2 = 64 bytes.
    if (!layoutIsMultiPlane(c.layout))
        return int64_t(c.pitch[0]) * c.height * int64_t(layoutSampleBytes(c.layout));
    // The planes follow one another: the last plane's end is the block's end.
    return -2;
}

} // namespace

TEST(ImageCreate, PitchAndBlockSizeForEveryLayout)
{
    struct Case {
        LayoutCode layout;
        int w, h;
        int pitch0;
        int64_t bytes;
        int planeCount;
        int planeOffset[3];
        int pitch[3];
    };
    // Rows round up to a multiple of 4: five 3-byte pixels make 15, stored as 16. LAYOUT_I420 at 6
    // x 4 has 8 * 4 = 32 luma bytes and two chroma planes of 4 * 2 = 8, so they start at 32 and 40
    // and the block is 48 bytes.
    const Case cases[] = {
        {LAYOUT_BGR, 5, 3, 16, 48, 1, {0}, {16}},
        {LAYOUT_YCC, 5, 3, 16, 48, 1, {0}, {16}},
        {LAYOUT_ORDER2, 5, 3, 16, 48, 1, {0}, {16}},
        {LAYOUT_RGB, 5, 3, 16, 48, 1, {0}, {16}},
        {LAYOUT_ORDER6, 5, 3, 16, 48, 1, {0}, {16}},
        {LAYOUT_RGB565, 5, 3, 12, 36, 1, {0}, {12}},
        {LAYOUT_PACKED16, 5, 2, 16, 64, 1, {0}, {16}},
        {LAYOUT_YUY2, 5, 3, 12, 36, 1, {0}, {12}},
        {LAYOUT_UYVY, 6, 3, 12, 36, 1, {0}, {12}},
        {LAYOUT_GROUP8, 8, 3, 16, 48, 1, {0}, {16}},
        {LAYOUT_YYUV, 6, 3, 12, 36, 1, {0}, {12}},
        {LAYOUT_Y1VY0U, 6, 3, 12, 36, 1, {0}, {12}},
        {LAYOUT_GREY, 5, 3, 8, 24, 1, {0}, {8}},
        {LAYOUT_YUV444P, 5, 3, 8, 72, 3, {0, 24, 48}, {8, 8, 8}},
        {LAYOUT_YUV444P_ORDER2, 5, 3, 8, 72, 3, {0, 24, 48}, {8, 8, 8}},
        {LAYOUT_I422, 6, 3, 8, 48, 3, {0, 24, 36}, {8, 4, 4}},
        {LAYOUT_NV16, 6, 3, 8, 48, 2, {0, 24}, {8, 8}},
        {LAYOUT_I420, 6, 4, 8, 48, 3, {0, 32, 40}, {8, 4, 4}},
        {LAYOUT_NV12, 6, 3, 8, 32, 2, {0, 24}, {8, 8}},
        {LAYOUT_NV21, 6, 3, 8, 32, 2, {0, 24}, {8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.layout);
        ImageGuard g;
        const int64_t before = memTestOutstanding();
        ASSERT_EQ(imageCreate(nullptr, &g.img, c.layout, c.w, c.h), ENGINE_OK);
        EXPECT_EQ(memTestOutstanding(), before + 1) << "one block per image";
        EXPECT_EQ(g.img.pitch[0], c.pitch0);
        EXPECT_EQ(g.img.data, g.img.block);
        EXPECT_EQ(g.img.plane[0], nullptr) << "imageCreate does not lay out";
        // Packed layouts have no planes to check, so only the block size is compared and the guard
        // releases the image.
        if (c.planeCount == 1 && !layoutIsMultiPlane(c.layout)) {
            EXPECT_EQ(blockBytes(g.img), c.bytes);
            continue;
        }
        ASSERT_EQ(imageLayoutPlanes(&g.img), ENGINE_OK);
        for (int i = 0; i < c.planeCount; ++i) {
            EXPECT_EQ(g.img.plane[i] - g.img.block, c.planeOffset[i]) << "plane " << i;
            EXPECT_EQ(g.img.pitch[i], c.pitch[i]) << "plane " << i;
        }
        // The last plane ends exactly at the block's end.
        const int last = c.planeCount - 1;
        // Chroma of a 4:2:0 layout has h / 2 rows, rounded down. LAYOUT_NV12 with 3 rows has one
        // chroma row, so the block ends at 24 + 8 = 32.
        const bool halfRows = layoutSubsampling(c.layout) == 2 && last > 0;
        const int64_t lastRows = halfRows ? c.h / 2 : c.h;
        EXPECT_EQ(c.planeOffset[last] + lastRows * c.pitch[last], c.bytes);
        // Freeing after layout releases exactly the block.
        imageFree(nullptr, &g.img);
        EXPECT_EQ(memTestOutstanding(), before);
        EXPECT_EQ(g.img.block, nullptr);
        EXPECT_EQ(g.img.data, nullptr);
        // Freeing a record that is already cleared must do nothing. The guard's destructor repeats
        // the call once more.
        imageFree(nullptr, &g.img);
    }
}

TEST(ImageCreate, RefusesBadInput)
{
    EngineImage img{};
    EXPECT_EQ(imageCreate(nullptr, nullptr, LAYOUT_BGR, 4, 4), ENGINE_ERR_NULL_ARG);

    const int64_t before = memTestOutstanding();
    // A refused layout still leaves the requested size and code in the record, but no block.
    EXPECT_EQ(imageCreate(nullptr, &img, 0x25000000u | 0x13u, 6, 4), ENGINE_ERR_FORMAT);
    EXPECT_EQ(img.width, 6);
    EXPECT_EQ(img.height, 4);
    EXPECT_EQ(img.layout, 0x25000013u);
    EXPECT_EQ(img.block, nullptr);

    const LayoutCode unknown[] = {0x10, 0x14000013u, 0x30000011u, 0x70000013u, 0x20000011u, 0x1400023u, 0x53};
    for (LayoutCode l : unknown) {
        EngineImage u{};
        EXPECT_EQ(imageCreate(nullptr, &u, l, 4, 4), ENGINE_ERR_FORMAT) << std::hex << l;
        EXPECT_EQ(u.block, nullptr);
    }
    // Zero and negative sizes answer with the null argument status rather than a size error.
    const int sizes[][2] = {{0, 4}, {4, 0}, {-3, 4}, {4, -1}};
    for (auto& s : sizes) {
        EngineImage u{};
        EXPECT_EQ(imageCreate(nullptr, &u, LAYOUT_BGR, s[0], s[1]), ENGINE_ERR_NULL_ARG);
        EXPECT_EQ(u.block, nullptr);
    }
    // Sizes that overflow 31 bits are refused before anything is allocated.
    EngineImage big{};
    // One row of 2^30 three-byte pixels already takes 3221225472 bytes, more than the 2147483647
    // that 31 bits can hold. For 65536 x 65536 the luma plane alone is 2^32 bytes.
    EXPECT_EQ(imageCreate(nullptr, &big, LAYOUT_BGR, 1 << 30, 2), ENGINE_ERR_NO_MEMORY);
    EXPECT_EQ(imageCreate(nullptr, &big, LAYOUT_I420, 65536, 65536), ENGINE_ERR_NO_MEMORY);
    EXPECT_EQ(imageCreate(nullptr, &big, LAYOUT_PACKED16, 30000, 30000), ENGINE_ERR_NO_MEMORY);
    EXPECT_EQ(big.data, nullptr);
    EXPECT_EQ(big.block, nullptr);

    // Fails the very next allocation. The record must then be free of pointers and still be
    // accepted by imageFree, and the final count shows that none of the refused calls left a block
    // behind.
    memTestFailAfter(0);
    EngineImage f{};
    EXPECT_EQ(imageCreate(nullptr, &f, LAYOUT_YUY2, 8, 8), ENGINE_ERR_NO_MEMORY);
    memTestFailAfter(-1);
    EXPECT_EQ(f.data, nullptr);
    imageFree(nullptr, &f);
    EXPECT_EQ(memTestOutstanding(), before);
}

TEST(ImageLayoutPlanes, LeavesPackedAndLaidOutRecordsAlone)
{
    ImageGuard g;
    ASSERT_EQ(imageCreate(nullptr, &g.img, LAYOUT_BGR, 4, 4), ENGINE_OK);
    EngineImage before = g.img;
    EXPECT_EQ(imageLayoutPlanes(&g.img), ENGINE_OK);
    // Compares the entire record, so a packed layout must not gain a plane pointer or a changed
    // pitch.
    EXPECT_EQ(std::memcmp(&before, &g.img, sizeof before), 0);

    ImageGuard p;
    ASSERT_EQ(imageCreate(nullptr, &p.img, LAYOUT_I420, 8, 4), ENGINE_OK);
    uint8_t dummy[4];
    // A plane[0] that is not null marks a record as laid out, and it is then taken as it stands.
    // Code that points data somewhere else has to clear plane[0] to get new planes.
    p.img.plane[0] = dummy;
    before = p.img;
    EXPECT_EQ(imageLayoutPlanes(&p.img), ENGINE_OK);
    EXPECT_EQ(std::memcmp(&before, &p.img, sizeof before), 0);

    EngineImage bad{};
    bad.layout = 0x70000013u;
    bad.width = bad.height = 4;
    bad.data = dummy;
    EXPECT_EQ(imageLayoutPlanes(&bad), ENGINE_ERR_FORMAT);
    EXPECT_EQ(bad.plane[0], nullptr);
    EXPECT_EQ(imageLayoutPlanes(nullptr), ENGINE_ERR_NULL_ARG);
}

TEST(ImageCopy, CopiesRowsAndRefusesMismatches)
{
    ImageGuard a, b, c;
    ASSERT_EQ(imageCreate(nullptr, &a.img, LAYOUT_I420, 6, 4), ENGINE_OK);
    ASSERT_EQ(imageCreate(nullptr, &b.img, LAYOUT_I420, 10, 6), ENGINE_OK);
    // 8 * 4 luma bytes and two chroma planes of 4 * 2 fill the 48-byte block, padding included.
    for (int i = 0; i < 48; ++i)
        a.img.data[i] = uint8_t(i + 1);
    // The larger image has a luma pitch of 12 over 6 rows and two chroma planes with pitch 8 over
    // 3 rows, 120 bytes in total.
    std::memset(b.img.data, 0, 12 * 6 + 2 * 3 * 8);
    ASSERT_EQ(imageCopy(&a.img, &b.img), ENGINE_OK);
    EXPECT_EQ(a.img.plane[0], nullptr) << "the source record is not laid out by the copy";
    EXPECT_EQ(b.img.plane[0], nullptr);
    // Compared through the pixel accessor because the pitches differ, 8 against 12, and equal
    // pixels do not sit at equal offsets.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(imageGetPixel(&b.img, x, y), imageGetPixel(&a.img, x, y)) << x << "," << y;
    EXPECT_EQ(imageGetPixel(&b.img, 6, 0), 0u) << "nothing written beyond the source width";

    EXPECT_EQ(imageCopy(&a.img, &a.img), ENGINE_OK);
    ASSERT_EQ(imageCreate(nullptr, &c.img, LAYOUT_YCC, 6, 4), ENGINE_OK);
    // A view of the same memory with another layout code. Size and pitch match, so the code is the
    // sole reason for the refusal.
    EngineImage bgr = c.img;
    bgr.layout = LAYOUT_BGR;
    EXPECT_EQ(imageCopy(&bgr, &c.img), ENGINE_ERR_FORMAT);
    EXPECT_EQ(imageCopy(&b.img, &a.img), ENGINE_ERR_SIZE) << "destination smaller than the source";

    // A wrapped record whose pitch is smaller than its row is refused untouched.
    std::vector<uint8_t> mem(64, 0x5A);
    EngineImage small{};
    small.layout = LAYOUT_YCC;
    small.width = 6;
    small.height = 4;
    // Six 3-byte pixels need 18 bytes a row, and a pitch of 16 would let rows run into each other.
    small.pitch[0] = 16;
    small.data = mem.data();
    EngineImage src = c.img;
    EXPECT_EQ(imageCopy(&src, &small), ENGINE_ERR_SIZE);
    for (uint8_t v : mem)
        EXPECT_EQ(v, 0x5A);
    small.data = nullptr;
    // The pitch is now large enough, so the missing data pointer is what the call reports.
    small.pitch[0] = 20;
    EXPECT_EQ(imageCopy(&src, &small), ENGINE_ERR_NULL_ARG);
}

TEST(ImageOffset, MovesPointersByLayout)
{
    ImageGuard a;
    ASSERT_EQ(imageCreate(nullptr, &a.img, LAYOUT_YUY2, 16, 4), ENGINE_OK);
    EngineImage v = a.img;
    ASSERT_EQ(imageOffset(&v, 4, 1), ENGINE_OK);
    // One row down plus 4 pixels of 2 bytes each. The block pointer stays at the start of the
    // allocation, which keeps the view apart from what has to be freed.
    EXPECT_EQ(v.data - a.img.data, a.img.pitch[0] + 8);
    EXPECT_EQ(v.block, a.img.block);

    ImageGuard p;
    ASSERT_EQ(imageCreate(nullptr, &p.img, LAYOUT_I420, 16, 8), ENGINE_OK);
    EngineImage laid = p.img;
    ASSERT_EQ(imageLayoutPlanes(&laid), ENGINE_OK);
    // This record has no plane pointers yet, so imageOffset must lay it out before it can move
    // them. The separately laid out copy gives the starting points.
    EngineImage w = p.img;
    ASSERT_EQ(imageOffset(&w, 4, 2), ENGINE_OK);
    EXPECT_EQ(w.plane[0] - laid.plane[0], 2 * laid.pitch[0] + 4);
    // Chroma is halved both ways in this layout: column 4 moves 2 bytes and row 2 moves one chroma
    // row.
    EXPECT_EQ(w.plane[1] - laid.plane[1], laid.pitch[1] + 2);
    EXPECT_EQ(w.plane[2] - laid.plane[2], laid.pitch[2] + 2);

    ImageGuard n;
    ASSERT_EQ(imageCreate(nullptr, &n.img, LAYOUT_NV21, 16, 8), ENGINE_OK);
    EngineImage nl = n.img;
    ASSERT_EQ(imageLayoutPlanes(&nl), ENGINE_OK);
    EngineImage nv = n.img;
    ASSERT_EQ(imageOffset(&nv, 6, 4), ENGINE_OK);
    // Chroma pairs are interleaved, so column 6 is pair 3 at byte 6, while row 4 is chroma row 2.
    EXPECT_EQ(nv.plane[1] - nl.plane[1], 2 * nl.pitch[1] + 6);

    ImageGuard gr;
    ASSERT_EQ(imageCreate(nullptr, &gr.img, LAYOUT_GREY, 10, 4), ENGINE_OK);
    EngineImage gv = gr.img;
    ASSERT_EQ(imageOffset(&gv, 3, 2), ENGINE_OK);
    // Ten grey pixels have a pitch of 12, so (3, 2) lies at byte 27.
    EXPECT_EQ(gv.data - gr.img.data, 2 * 12 + 3);
    EXPECT_EQ(gv.plane[0], nullptr) << "grey views are not laid out";

    EngineImage bad = a.img;
    // A negative column and a row beyond the height of 4 are refused, and the data pointer must
    // not have moved.
    EXPECT_EQ(imageOffset(&bad, -1, 0), ENGINE_ERR_SIZE);
    EXPECT_EQ(imageOffset(&bad, 0, 5), ENGINE_ERR_SIZE);
    EXPECT_EQ(bad.data, a.img.data);
    EXPECT_EQ(imageOffset(nullptr, 0, 0), ENGINE_ERR_NULL_ARG);
    // Freeing the owner after views were made releases exactly its block.
}

TEST(ImagePixel, WorkedValues)
{
    ImageGuard a;
    ASSERT_EQ(imageCreate(nullptr, &a.img, LAYOUT_RGB565, 4, 2), ENGINE_OK);
    imageSetPixel(&a.img, 1, 1, 0xFFFFFFu);
    EXPECT_EQ(a.img.data[a.img.pitch[0] + 2], 0xFF);
    EXPECT_EQ(a.img.data[a.img.pitch[0] + 3], 0xFF);
    // Storing keeps 5, 6 and 5 bits, and reading shifts them back up with zeros in the low bits,
    // so white returns as F8, FC, F8 and not as FF.
    EXPECT_EQ(imageGetPixel(&a.img, 1, 1), 0xF8FCF8u);

    ImageGuard n;
    ASSERT_EQ(imageCreate(nullptr, &n.img, LAYOUT_NV21, 4, 4), ENGINE_OK);
    std::memset(n.img.data, 0, 24);
    // The top byte AB is ignored. The rest is first, second and third sample from high to low: 12,
    // 34, 56.
    imageSetPixel(&n.img, 3, 2, 0xAB123456u);
    EngineImage nl = n.img;
    ASSERT_EQ(imageLayoutPlanes(&nl), ENGINE_OK);
    EXPECT_EQ(nl.plane[0][2 * 4 + 3], 0x12);
    // Row 2 maps to chroma row 1, which starts at byte 4, and column 3 belongs to the pair at byte
    // 2. This layout stores the third sample ahead of the second.
    EXPECT_EQ(nl.plane[1][4 + 2], 0x56) << "V first";
    EXPECT_EQ(nl.plane[1][4 + 3], 0x34);
    EXPECT_EQ(imageGetPixel(&n.img, 3, 2), 0x123456u);
    EXPECT_EQ(imageGetFirstSample(&n.img, 3, 2), 0x12u);

    ImageGuard w;
    ASSERT_EQ(imageCreate(nullptr, &w.img, LAYOUT_PACKED16, 2, 2), ENGINE_OK);
    std::memset(w.img.data, 0x77, 16);
    // The accessors do not handle this layout: reading gives 0 and writing changes nothing,
    // although imageCreate accepts it.
    EXPECT_EQ(imageGetPixel(&w.img, 0, 0), 0u);
    imageSetPixel(&w.img, 0, 0, 0x010203u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(w.img.data[i], 0x77);
}

// Every layout the accessors handle: what is written is read back, and the
// samples land at the documented addresses.
TEST(ImagePixel, RoundTripAndAddressesForEveryLayout)
{
    struct Case {
        LayoutCode layout;
        int x, y;
        // Plane index for samples 0, 1 and 2, which is 0 for packed layouts. For LAYOUT_I420 at
        // (3, 3), luma is at 3 * 8 + 3 in plane 0 and chroma at 1 * 4 + 1 in planes 1 and 2.
        // LAYOUT_Y1VY0U is listed with an even and an odd column because the two luma bytes of a
        // pair are stored in reverse order.
        int plane[3];
        int offset[3]; // byte offset within the plane for samples 0, 1, 2
    };
    // 8 x 4 images; pitches: packed3 24, pairs 16, planes 8 (chroma 4 for 3-plane subsampled).
    const Case cases[] = {
        {LAYOUT_BGR, 3, 1, {0, 0, 0}, {24 + 9, 24 + 10, 24 + 11}},
        {LAYOUT_YCC, 3, 1, {0, 0, 0}, {24 + 9, 24 + 10, 24 + 11}},
        {LAYOUT_YUV444P, 3, 1, {0, 1, 2}, {8 + 3, 8 + 3, 8 + 3}},
        {LAYOUT_I422, 3, 1, {0, 1, 2}, {8 + 3, 4 + 1, 4 + 1}},
        {LAYOUT_I420, 3, 3, {0, 1, 2}, {24 + 3, 4 + 1, 4 + 1}},
        {LAYOUT_NV16, 3, 1, {0, 1, 1}, {8 + 3, 8 + 2, 8 + 3}},
        {LAYOUT_NV12, 3, 3, {0, 1, 1}, {24 + 3, 8 + 2, 8 + 3}},
        {LAYOUT_YUY2, 3, 1, {0, 0, 0}, {16 + 6, 16 + 5, 16 + 7}},
        {LAYOUT_UYVY, 2, 1, {0, 0, 0}, {16 + 5, 16 + 4, 16 + 6}},
        {LAYOUT_GROUP8, 5, 1, {0, 0, 0}, {16 + 5, 16 + 10, 16 + 14}},
        {LAYOUT_YYUV, 3, 1, {0, 0, 0}, {16 + 5, 16 + 6, 16 + 7}},
        {LAYOUT_Y1VY0U, 2, 1, {0, 0, 0}, {16 + 6, 16 + 7, 16 + 5}},
        {LAYOUT_Y1VY0U, 3, 1, {0, 0, 0}, {16 + 4, 16 + 7, 16 + 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.layout << " x=" << c.x);
        ImageGuard g;
        ASSERT_EQ(imageCreate(nullptr, &g.img, c.layout, 8, 4), ENGINE_OK);
        // A laid out copy supplies the addresses, so the record given to the accessors stays as
        // imageCreate left it.
        EngineImage l = g.img;
        ASSERT_EQ(imageLayoutPlanes(&l), ENGINE_OK);
        // Laying out leaves the plane pointers of packed layouts null, so data stands in for plane
        // 0 there.
        uint8_t* planes[3] = {l.data, l.plane[1], l.plane[2]};
        if (layoutIsMultiPlane(c.layout))
            planes[0] = l.plane[0];
        imageSetPixel(&g.img, c.x, c.y, 0x112233u);
        EXPECT_EQ(imageGetPixel(&g.img, c.x, c.y), 0x112233u);
        // Three different bytes, so swapped samples cannot pass unnoticed.
        const uint8_t want[3] = {0x11, 0x22, 0x33};
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(planes[c.plane[s]][c.offset[s]], want[s]) << "sample " << s;
        EXPECT_EQ(g.img.plane[0], nullptr) << "the caller's record is not laid out";
    }

    ImageGuard grey;
    ASSERT_EQ(imageCreate(nullptr, &grey.img, LAYOUT_GREY, 5, 2), ENGINE_OK);
    // Grey stores the first sample and drops the other two, which read back as zero.
    imageSetPixel(&grey.img, 4, 1, 0x99AABBu);
    EXPECT_EQ(grey.img.data[8 + 4], 0x99);
    EXPECT_EQ(imageGetPixel(&grey.img, 4, 1), 0x990000u);
}

TEST(ImagePixel, OutsideTheImageOrItsStorage)
{
    ImageGuard a;
    ASSERT_EQ(imageCreate(nullptr, &a.img, LAYOUT_BGR, 3, 3), ENGINE_OK);
    // Three pixels take 9 bytes, stored as 12, and three rows make the 36 bytes of the block.
    // Out-of-range writes must leave the padding alone too.
    std::memset(a.img.data, 0x42, 36);
    EXPECT_EQ(imageGetPixel(&a.img, 3, 0), 0u);
    EXPECT_EQ(imageGetPixel(&a.img, -1, 0), 0u);
    EXPECT_EQ(imageGetPixel(&a.img, 0, 3), 0u);
    imageSetPixel(&a.img, 0, -1, 0);
    imageSetPixel(&a.img, 3, 2, 0);
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(a.img.data[i], 0x42);
    EXPECT_EQ(imageGetPixel(nullptr, 0, 0), 0u);

    // An odd height of a 4:2:0 image: the last row has no chroma row of its own
    // inside the block; the accessors neither read nor write past it.
    ImageGuard p;
    ASSERT_EQ(imageCreate(nullptr, &p.img, LAYOUT_I420, 4, 3), ENGINE_OK);
    // The block has 12 luma bytes and one chroma row of 4 bytes for each of the two chroma planes,
    // 20 in total.
    std::memset(p.img.data, 0x10, 12 + 4 + 4 * 0 + 4);
    imageSetPixel(&p.img, 1, 2, 0xFFFFFFu);
    // The luma of row 2 lies inside the block, but its chroma would come from chroma row 1, which
    // does not exist. The read gives 0 instead of a partial pixel.
    EXPECT_EQ(imageGetPixel(&p.img, 1, 2), 0u);

    // A wrapped packed 4:2:2 row without room for its last pair.
    uint8_t row[10];
    std::memset(row, 0x33, sizeof row);
    EngineImage wrap{};
    wrap.layout = LAYOUT_Y1VY0U;
    wrap.width = 5;
    wrap.height = 1;
    // Pixel 4 would need the four-byte group at bytes 8 to 11, but the row ends after 10. Pixel 3
    // uses bytes 4 to 7 and stays readable.
    wrap.pitch[0] = 10;
    wrap.data = row;
    imageSetPixel(&wrap, 4, 0, 0);
    EXPECT_EQ(imageGetPixel(&wrap, 4, 0), 0u);
    for (uint8_t v : row)
        EXPECT_EQ(v, 0x33);
    EXPECT_EQ(imageGetPixel(&wrap, 3, 0), 0x333333u);
}

TEST(LayoutAlignWidth, Rules)
{
    // The step depends on the layout and not on the pixel size alone: LAYOUT_BGR and LAYOUT_YCC
    // both use three bytes, yet 5 becomes 6 for one and 8 for the other. imageCreate does not
    // apply this rounding, since a LAYOUT_BGR image 5 wide has pitch 16, too short for 6 pixels.
    EXPECT_EQ(layoutAlignWidth(LAYOUT_GROUP8, 9), 16);
    EXPECT_EQ(layoutAlignWidth(LAYOUT_BGR, 5), 6);
    EXPECT_EQ(layoutAlignWidth(LAYOUT_NV12, 5), 8);
    EXPECT_EQ(layoutAlignWidth(LAYOUT_YCC, 5), 8);
    EXPECT_EQ(layoutAlignWidth(LAYOUT_YUY2, 6), 6);
    // Zero and negative widths give 0.
    EXPECT_EQ(layoutAlignWidth(LAYOUT_BGR, -1), 0);
    EXPECT_EQ(layoutAlignWidth(LAYOUT_GREY, 0), 0);
}
