// Face-part edit handle, per-face set-up (key points, working frame, regions)
// and the application of an edit to a face list.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine_size.h"
#include "reshape_private.h"

// Places face edits from landmarks and runs them on the rectangles they touch. warpApply walks the
// face list; for each face warpFaceRegion turns the key points upright, derives rectangles and
// controls, and turns these back into image coordinates. warpApplyRegion then works on views of
// those rectangles, through the radial warp for types 0 to 2 and through the field parts for types
// 3 to 5. The two steps communicate through the handle (roll, frame size, region list, radial
// set-up, parts), so warpFaceRegion must have run for the same face first, and one handle cannot
// serve two calls at once.
bool warpFormatSupported(uint32_t f)
{
    return f == 0x501 || f == 0x506 || f == 0x601 || f == 0x603 || f == 0x605 || f == 0x801 || f == 0x802 ||
           f == 0x803;
}
bool warpFormatPacked422(uint32_t f) { return f == 0x501 || f == 0x506; }
bool warpFormatThreePlane(uint32_t f) { return f == 0x601 || f == 0x603 || f == 0x605; }
bool warpFormatTwoPlane(uint32_t f) { return f == 0x801 || f == 0x802 || f == 0x803; }
// The two planar codes left out here, 0x603 and 0x803, keep one chroma row per image row. The
// views and copies below test for those two directly instead of calling this function.
bool warpFormatChroma420(uint32_t f) { return f == 0x601 || f == 0x605 || f == 0x801 || f == 0x802; }
int32_t warpBytesPerPixel(uint32_t f)
{
    if (f == 0x201 || f == 0x204)
        return 3;
    if (f == 0x501 || f == 0x506 || f == 0x101 || f == 0x105)
        return 2;
    // For the planar formats this is the size of a luma sample; their chroma is worked out
    // separately wherever it is needed. Unknown codes end up here too, so a result of 1 does not
    // show that a format is supported.
    return 1;
}

// ---------------------------------------------------------------------------
// Handle
// ---------------------------------------------------------------------------

static void* zalloc(int32_t size)
{
    void* p = memAlloc(nullptr, size);
    // faceWarpAlloc relies on the clearing: after a partly failed set-up, faceWarpFree tells what
    // was obtained by testing the pointers for null.
    if (p)
        std::memset(p, 0, static_cast<size_t>(size));
    return p;
}

// Builds either a complete handle or none. On failure *out is left as it was, and whatever had
// been allocated is released again.
int32_t faceWarpAlloc(FaceWarp** out)
{
    if (!out)
        return WARP_ERR_ARG;
    FaceWarp* w = static_cast<FaceWarp*>(zalloc(sizeof(FaceWarp)));
    if (!w)
        return WARP_ERR_NO_MEMORY;
    w->regions = static_cast<WarpRegionList*>(zalloc(sizeof(WarpRegionList)));
    if (w->regions)
        w->regions->rects = static_cast<WarpRect*>(zalloc(3 * sizeof(WarpRect)));
    w->radial = static_cast<RadialWarpSetup*>(zalloc(sizeof(RadialWarpSetup)));
    w->field = static_cast<WarpRegion*>(zalloc(sizeof(WarpRegion)));
    w->binding = static_cast<WarpPlaneBinding*>(zalloc(sizeof(WarpPlaneBinding)));
    // The results are tested together because zeroed blocks make a half-built handle fit for
    // faceWarpFree. The rectangles hang on the region list, so the list pointer has to be tested
    // before them.
    if (!w->regions || !w->regions->rects || !w->radial || !w->field || !w->binding) {
        faceWarpFree(&w);
        return WARP_ERR_NO_MEMORY;
    }
    *out = w;
    return 0;
}

// Also clears the caller's pointer, so a second call through the same variable does nothing.
void faceWarpFree(FaceWarp** warp)
{
    if (!warp || !*warp)
        return;
    FaceWarp* w = *warp;
    // The rectangles can be reached only through the region list, and the part controls only
    // through the field, so the contents go before the blocks that point to them.
    if (w->regions)
        memFree(nullptr, w->regions->rects);
    memFree(nullptr, w->regions);
    if (w->field)
        warpFreeControls(w->field);
    memFree(nullptr, w->field);
    memFree(nullptr, w->radial);
    memFree(nullptr, w->binding);
    memFree(nullptr, w);
    *warp = nullptr;
}

int32_t warpOpen(int32_t warpType, int32_t planeMode, FaceWarp** out)
{
    if (!out || planeMode < 1 || planeMode > 2)
        return WARP_ERR_ARG;
    FaceWarp* w = nullptr;
    int32_t st = faceWarpAlloc(&w);
    if (st)
        return st;
    w->warpType = warpType;
    w->planeMode = planeMode;
    w->strength = 50;
    // Type 0 is the one type that uses both values: the first narrows the face, the second
    // enlarges the eyes. Type 2 takes its eye strength from the first value.
    w->secondStrength = warpType == 0 ? 50 : 0;
    *out = w;
    return 0;
}

int32_t warpSetStrength(FaceWarp* warp, int32_t pair[2])
{
    if (!warp || !pair)
        return WARP_ERR_ARG;
    int32_t kept[2];
    for (int n = 0; n < 2; ++n) {
        int32_t v = pair[n] < 0 ? 0 : (pair[n] > 100 ? 100 : pair[n]);
        pair[n] = v;
        // The caller sees the clamped value, the handle keeps the raised one: a pair of 3 and 120
        // is written back as 3 and 100, while 5 and 100 are kept. Zero stays zero, because
        // warpApply takes a strength of 0 as nothing to do.
        kept[n] = (v >= 1 && v <= 4) ? 5 : v;
    }
    warp->strength = kept[0];
    warp->secondStrength = kept[1];
    return 0;
}

int32_t warpClose(FaceWarp* warp)
{
    // This clears the local copy of the pointer only; the caller's own variable still holds the
    // old address and must not be used again.
    faceWarpFree(&warp);
    return 0;
}

// ---------------------------------------------------------------------------
// Turning rectangles and points with the frame
// ---------------------------------------------------------------------------

namespace {
// Cosine and sine of a turn about the origin, with the bounds of the turned frame. Subtracting
// minX and minY moves that frame back to an origin of 0,0.
struct Turn {
    float c, s, minX, minY, maxX, maxY;
};

// Turns the four frame corners to find the new bounds. For 640 x 480 and 90 degrees the corners
// land at x from -480 to 0 and y from 0 to 640, so minX is -480, the new frame is 480 x 640, and a
// point (x, y) goes to (480 - y, x).
Turn makeTurn(int32_t width, int32_t height, int32_t angle)
{
    Turn t{};
    const float a = static_cast<float>(angle) * 0.017453292f;
    t.c = std::cos(a);
    t.s = std::sin(a);
    const float xs[4] = {0.0f, static_cast<float>(width), 0.0f, static_cast<float>(width)};
    const float ys[4] = {0.0f, 0.0f, static_cast<float>(height), static_cast<float>(height)};
    for (int n = 0; n < 4; ++n) {
        const float x = xs[n] * t.c - ys[n] * t.s;
        const float y = xs[n] * t.s + ys[n] * t.c;
        if (n == 0 || x < t.minX)
            t.minX = x;
        if (n == 0 || y < t.minY)
            t.minY = y;
        if (n == 0 || x > t.maxX)
            t.maxX = x;
        if (n == 0 || y > t.maxY)
            t.maxY = y;
    }
    return t;
}

// Float to int with the value held inside the i32 range (landmarks far
// outside the image must not make the conversion undefined).
int32_t toInt(float v)
{
    // The comparison is written negated so that a NaN, for which every comparison is false, also
    // takes the lower limit instead of reaching the cast.
    if (!(v > -1073741824.0f))
        return -1073741824;
    if (v > 1073741824.0f)
        return 1073741824;
    return static_cast<int32_t>(v);
}

// Rounds halves away from zero, 2.5 to 3 and -2.5 to -3. Plain truncation would lose a pixel after
// a quarter turn, where the float cosine is not quite 0 and 480 can come out slightly smaller.
int32_t roundAway(float v) { return toInt(v < 0 ? v - 0.5f : v + 0.5f); }

// The coordinates come in by value, so ox and oy may point at the very point being turned, as the
// point loop below does.
void turnRound(const Turn& t, int32_t x, int32_t y, int32_t* ox, int32_t* oy)
{
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    *ox = roundAway(fx * t.c - fy * t.s - t.minX);
    *oy = roundAway(fx * t.s + fy * t.c - t.minY);
}
} // namespace

void rotateBoxesAndPoints(int32_t width, int32_t height, WarpRect* rects, int32_t rectCount, int32_t angleDegrees,
                          LandmarkPoint* points, int32_t pointCount, int32_t* outWidth, int32_t* outHeight)
{
    // Width and height are those of the frame before the turn. To undo a turn, pass the turned
    // size and the negative angle: (100, 50) in 640 x 480 goes to (430, 100) at 90 degrees, and
    // 480 x 640 with -90 brings it back.
    const Turn t = makeTurn(width, height, angleDegrees);
    for (int32_t n = 0; rects && n < rectCount; ++n) {
        int32_t x0, y0, x1, y1;
        turnRound(t, rects[n].left, rects[n].top, &x0, &y0);
        turnRound(t, rects[n].right, rects[n].bottom, &x1, &y1);
        // A turn can swap which corner is the lesser one, so the corners are sorted again. Two
        // opposite corners are enough only for multiples of 90 degrees; rotatedBoxBounds handles
        // slanted angles.
        rects[n] = {x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1, x0 < x1 ? x1 : x0, y0 < y1 ? y1 : y0};
    }
    for (int32_t n = 0; points && n < pointCount; ++n)
        turnRound(t, points[n].x, points[n].y, &points[n].x, &points[n].y);
    if (outWidth)
        *outWidth = roundAway(t.maxX - t.minX);
    if (outHeight)
        *outHeight = roundAway(t.maxY - t.minY);
}

void rotatedBoxBounds(int32_t width, int32_t height, WarpRect* rects, int32_t rectCount, int32_t angleDegrees,
                      LandmarkPoint* points, int32_t pointCount, int32_t q15Flag, int32_t* outWidth,
                      int32_t* outHeight)
{
    const Turn t = makeTurn(width, height, angleDegrees);
    // The shift must have the same scale as the coordinates it is subtracted from, so with q15Flag
    // set the rectangles and points have to be given in 1/32768 pixel. The frame size and the
    // returned sizes stay in whole pixels.
    const float mx = q15Flag ? t.minX * 32768.0f : t.minX;
    const float my = q15Flag ? t.minY * 32768.0f : t.minY;
    auto turn = [&](int32_t x, int32_t y, int32_t* ox, int32_t* oy) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        *ox = toInt(std::floor(fx * t.c - fy * t.s - mx));
        *oy = toInt(std::floor(fx * t.s + fy * t.c - my));
    };
    for (int32_t n = 0; rects && n < rectCount; ++n) {
        // At a slanted angle each of the four corners can be an extreme, so the result is the box
        // around all of them: a 100 x 100 box turned by 45 degrees becomes about 141 wide. Results
        // are floored here, not rounded as in rotateBoxesAndPoints.
        const int32_t xs[4] = {rects[n].left, rects[n].right, rects[n].left, rects[n].right};
        const int32_t ys[4] = {rects[n].top, rects[n].top, rects[n].bottom, rects[n].bottom};
        WarpRect b{};
        for (int k = 0; k < 4; ++k) {
            int32_t x, y;
            turn(xs[k], ys[k], &x, &y);
            if (k == 0 || x < b.left)
                b.left = x;
            if (k == 0 || y < b.top)
                b.top = y;
            if (k == 0 || x > b.right)
                b.right = x;
            if (k == 0 || y > b.bottom)
                b.bottom = y;
        }
        rects[n] = b;
    }
    for (int32_t n = 0; points && n < pointCount; ++n)
        turn(points[n].x, points[n].y, &points[n].x, &points[n].y);
    if (outWidth)
        *outWidth = toInt(std::floor(t.maxX - t.minX));
    if (outHeight)
        *outHeight = toInt(std::floor(t.maxY - t.minY));
}

// ---------------------------------------------------------------------------
// Region views and copies
// ---------------------------------------------------------------------------

void warpRegionView(OffscreenImage* view, const OffscreenImage* image, int32_t x, int32_t y, int32_t bytesPerPixel)
{
    // The view borrows the image's pixels and pitches; nothing is copied. Format, width and height
    // are left for the caller to set. x and y may be negative when the image is itself a view, as
    // for an eye block that starts left of its face region.
    const uint32_t f = image->format;
    for (int n = 0; n < 4; ++n) {
        view->plane[n] = nullptr;
        view->pitch[n] = image->pitch[n];
    }
    // A missing plane stays missing in the view, so that the copies below
    // still see it as null.
    if (image->plane[0])
        view->plane[0] = image->plane[0] + static_cast<int64_t>(y) * image->pitch[0] +
                         static_cast<int64_t>(x) * (warpFormatThreePlane(f) || warpFormatTwoPlane(f) ? 1 : bytesPerPixel);
    if (warpFormatThreePlane(f)) {
        const int32_t cy = f == 0x603 ? y : y / 2;
        for (int n = 1; n <= 2; ++n)
            if (image->plane[n])
                view->plane[n] = image->plane[n] + static_cast<int64_t>(cy) * image->pitch[n] + x / 2;
    } else if (warpFormatTwoPlane(f) && image->plane[1]) {
        const int32_t cy = f == 0x803 ? y : y / 2;
        // Chroma bytes lie in pairs here, one pair for two pixels, so the offset has to be even: x
        // = 7 gives byte 6. An odd offset would start in the middle of a pair and swap the two
        // components.
        view->plane[1] = image->plane[1] + static_cast<int64_t>(cy) * image->pitch[1] + (x & ~1);
    }
}

// True when the planes of `image` that its (supported) format uses are there
// and each pitch holds a row of the image (as warpCopyRegion copies it).
static bool warpPlanesFit(const OffscreenImage* image)
{
    const uint32_t f = image->format;
    const int64_t w = image->width;
    if (!image->plane[0])
        return false;
    if (warpFormatThreePlane(f))
        return image->pitch[0] >= w && image->plane[1] && image->plane[2] && image->pitch[1] >= w / 2 &&
               image->pitch[2] >= w / 2;
    if (warpFormatTwoPlane(f))
        return image->pitch[0] >= w && image->plane[1] && image->pitch[1] >= w;
    // The row length is computed in 64 bits, so a very large width cannot wrap round and seem to
    // fit the pitch.
    return image->pitch[0] >= w * warpBytesPerPixel(f);
}

void warpCopyRegion(OffscreenImage* dst, const OffscreenImage* src, int32_t width, int32_t height,
                    int32_t bytesPerPixel)
{
    // The source's format decides the plane layout for both sides, so dst must have the same
    // format. The size comes from the arguments, not from the width and height stored in the
    // images.
    const uint32_t f = src->format;
    auto rows = [](uint8_t* d, int32_t dp, const uint8_t* s, int32_t sp, int32_t bytes, int32_t n) {
        // Equal pointers mean that the block is already in place. A null plane, or a chroma row
        // that shrinks to 0 bytes for a one-pixel width, is skipped.
        if (d == s || !d || !s || bytes <= 0)
            return;
        copyPlaneRows(d, dp, s, sp, bytes, n);
    };
    if (warpFormatThreePlane(f)) {
        rows(dst->plane[0], dst->pitch[0], src->plane[0], src->pitch[0], width, height);
        const int32_t ch = f == 0x603 ? height : height / 2;
        for (int n = 1; n <= 2; ++n)
            rows(dst->plane[n], dst->pitch[n], src->plane[n], src->pitch[n], width / 2, ch);
    } else if (warpFormatTwoPlane(f)) {
        rows(dst->plane[0], dst->pitch[0], src->plane[0], src->pitch[0], width, height);
        rows(dst->plane[1], dst->pitch[1], src->plane[1], src->pitch[1], width, f == 0x803 ? height : height / 2);
    } else {
        rows(dst->plane[0], dst->pitch[0], src->plane[0], src->pitch[0], width * bytesPerPixel, height);
    }
}

int32_t warpCopyToWork(WarpWork* work, const OffscreenImage* image, int32_t width, int32_t height,
                       int32_t bytesPerPixel)
{
    if (!work || !image || width < 1 || height < 1 || bytesPerPixel < 1)
        return WARP_ERR_ARG;
    const uint32_t f = image->format;
    const bool three = warpFormatThreePlane(f), two = warpFormatTwoPlane(f);
    const int32_t chromaRows = (f == 0x603 || f == 0x803) ? height : height / 2;
    int64_t luma = 0, chroma = 0, bytes = 0;
    // The planes lie one after another in a single block with the image's own pitches. For format
    // 0x601 with pitches 640, 320 and 320 and 480 rows, luma takes 307200 bytes, chroma 240 x 640
    // = 153600, and the block 460800.
    const int64_t chromaPitch = three ? static_cast<int64_t>(image->pitch[1]) + image->pitch[2]
                                      : (two ? image->pitch[1] : 0);
    if (image->pitch[0] < 1 || chromaPitch < 0 || !engineSizeMul(&luma, height, image->pitch[0]) ||
        !engineSizeMul(&chroma, chromaRows, chromaPitch) || !engineSizeAdd(&bytes, luma, chroma))
        return WARP_ERR_NO_MEMORY;
    // Rows of the block must fit the image's pitches.
    const int64_t rowBytes = (three || two) ? width : static_cast<int64_t>(width) * bytesPerPixel;
    if (rowBytes > image->pitch[0] || (three && (width / 2 > image->pitch[1] || width / 2 > image->pitch[2])) ||
        (two && width > image->pitch[1]))
        return WARP_ERR_ARG;
    // A large enough buffer is used again. Otherwise the new one is obtained before the old one is
    // freed, so a failed allocation leaves the work block with its earlier buffer.
    if (!work->buffer || work->bufferBytes < bytes) {
        uint8_t* buffer = static_cast<uint8_t*>(memAlloc(nullptr, static_cast<int32_t>(bytes)));
        if (!buffer)
            return WARP_ERR_NO_MEMORY;
        memFree(nullptr, work->buffer);
        work->buffer = buffer;
        work->bufferBytes = bytes;
    }
    OffscreenImage& o = work->image;
    // The description is rebuilt even when the buffer is reused, because the plane offsets depend
    // on this call's format, rows and pitches.
    std::memset(&o, 0, sizeof(o));
    o.format = f;
    o.width = width;
    o.height = height;
    o.plane[0] = work->buffer;
    o.pitch[0] = image->pitch[0];
    if (three) {
        o.plane[1] = work->buffer + luma;
        o.pitch[1] = image->pitch[1];
        o.plane[2] = o.plane[1] + static_cast<int64_t>(chromaRows) * image->pitch[1];
        o.pitch[2] = image->pitch[2];
    } else if (two) {
        o.plane[1] = work->buffer + luma;
        o.pitch[1] = image->pitch[1];
    }
    warpCopyRegion(&o, image, width, height, bytesPerPixel);
    return 0;
}

// A block of width x height pixels of the view's format in one buffer, laid
// out with luma stride rounded up to 4. Returns the buffer (caller frees) or null.
static uint8_t* makeScratch(OffscreenImage* img, uint32_t format, int32_t width, int32_t height)
{
    const int32_t bpp = warpBytesPerPixel(format);
    const bool planes = warpFormatThreePlane(format) || warpFormatTwoPlane(format);
    const int32_t stride = align4(planes ? width : width * bpp);
    int64_t bytes = 0;
    // Twice the luma size covers the chroma of every planar layout: 0x603 and 0x803 need exactly
    // stride x height more, the others half of that. A width of 50 and height of 40 gives stride
    // 52 and 4160 bytes, of which 0x601 uses 2080 for luma and 520 for each chroma plane.
    if (width < 1 || height < 1 || stride < 1 || !engineSizeMul3(&bytes, stride, height, planes ? 2 : 1))
        return nullptr;
    uint8_t* buf = static_cast<uint8_t*>(memAlloc(nullptr, static_cast<int32_t>(bytes)));
    if (!buf)
        return nullptr;
    // Only the description is cleared. The pixels are not set here, so the callers copy the
    // picture into the block before they use it.
    std::memset(img, 0, sizeof(*img));
    img->format = format;
    img->width = width;
    img->height = height;
    img->plane[0] = buf;
    img->pitch[0] = stride;
    uint8_t* chroma = buf + static_cast<int64_t>(stride) * height;
    if (warpFormatThreePlane(format)) {
        const int32_t rows = format == 0x603 ? height : height / 2;
        img->pitch[1] = img->pitch[2] = stride / 2;
        img->plane[1] = chroma;
        img->plane[2] = chroma + static_cast<int64_t>(stride / 2) * rows;
    } else if (warpFormatTwoPlane(format)) {
        img->pitch[1] = stride;
        img->plane[1] = chroma;
    }
    return buf;
}

// ---------------------------------------------------------------------------
// Per-face set-up
// ---------------------------------------------------------------------------

static inline int32_t even(int32_t v) { return v & ~1; }
static inline int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Key points K0..K3 (and K12..K17, K20, K23 for 95 points) from a landmark set.
static int32_t takeKeyPoints(const LandmarkPoint* L, int32_t count, int32_t type, LandmarkPoint* K)
{
    if (count == 4 || count == 16) {
        // Types 4 and 5 need key points beyond K3, and those can be derived from the 95-point set
        // only.
        if (type == 4 || type == 5)
            return WARP_ERR_ARG;
        if (count == 4) {
            for (int n = 0; n < 4; ++n)
                K[n] = L[n];
        } else {
            K[0] = L[0];
            K[1] = L[7];
            K[2] = L[8];
            K[3] = L[10];
        }
        return 0;
    }
    if (count != 95)
        return WARP_ERR_UNSUPPORTED;
    K[0] = L[39];
    K[1] = L[57];
    K[2] = L[75];
    K[3] = L[81];
    K[14] = L[67];
    K[15] = L[70];
    K[16] = L[3];
    K[17] = L[15];
    // K12 and K13 lie a quarter of the span in from points 45 and 51, two thirds of the way down
    // to points 67 and 70; K20 and K23 lie a sixth of that height above. With point 45 at (200,
    // 300), point 51 at x 280 and point 67 at y 360, q is 20, K12 is (220, 340) and K20 is (220,
    // 290).
    const int32_t q = (L[51].x - L[45].x) / 4;
    K[12] = {L[45].x + q, L[45].y + 2 * (L[67].y - L[45].y) / 3};
    K[13] = {L[51].x - q, L[51].y + 2 * (L[70].y - L[51].y) / 3};
    K[20] = {K[12].x, L[45].y - (L[67].y - L[45].y) / 6};
    K[23] = {K[13].x, L[51].y - (L[70].y - L[51].y) / 6};
    return 0;
}

// Direction of the line from point 39 to point 57 in whole degrees from 0 to 359, growing
// clockwise on screen because y runs downwards. With dx = 100 and dy = -100 the acute angle is 45
// and the roll 315.
static int32_t rollOf(const LandmarkPoint* L)
{
    const double dx = static_cast<double>(L[57].x) - L[39].x;
    const double dy = static_cast<double>(L[57].y) - L[39].y;
    int32_t roll;
    if (std::fabs(dx) < 0.001) {
        roll = dy > 0 ? 90 : 270;
    } else if (std::fabs(dy) < 0.001) {
        roll = dx > 0 ? 0 : 180;
    } else {
        const double t = std::atan2(std::fabs(dy), std::fabs(dx)) * 57.295780181884766;
        double a;
        if (dx > 0 && dy > 0)
            a = t;
        else if (dx < 0 && dy > 0)
            a = 180.0 - t;
        else if (dx < 0)
            a = 180.0 + t;
        else
            a = 360.0 - t;
        // The remainder is needed because rounding can reach a full turn: 359.7 becomes 360 and
        // must be 0.
        roll = (static_cast<int32_t>(a + 0.5) + 360) % 360;
    }
    // Small tilts count as upright, which lets warpFaceRegion and warpApply take the path without
    // a turned frame. 15 and 345 themselves still count as tilted.
    if (roll < 15 || roll > 345)
        roll = 0;
    return roll;
}

// A group of four points cannot carry a warp when two of them nearly coincide, meaning at most 2
// pixels apart in both x and y.
static bool groupDegenerate(const LandmarkPoint* p)
{
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            if (std::abs(p[a].x - p[b].x) <= 2 && std::abs(p[a].y - p[b].y) <= 2)
                return true;
    return false;
}

// Clamps and aligns a rectangle turned back into the image: even left and
// top, width and height multiples of 4. margin raises the top to row 2 and
// lowers a bottom at or beyond the last row to height - 2 before the widths
// are taken from the old corners.
static void alignToImage(WarpRect* r, int32_t width, int32_t height, bool margin)
{
    const int32_t oldLeft = r->left, oldTop = r->top;
    // The corner is made even because the chroma offsets are half the luma ones. For example 101,
    // 51, 230, 181 inside a 640 x 480 image becomes 100, 50, 228, 178: the sides of 129 and 130
    // are cut to 128.
    int32_t left = even(r->left < 0 ? 0 : r->left);
    int32_t right = r->right > width ? width : r->right;
    int32_t top = margin ? (r->top < 2 ? 2 : r->top) : (r->top < 0 ? 0 : r->top);
    top = even(top);
    int32_t bottom = r->bottom;
    if (margin) {
        if (bottom >= height - 1)
            bottom = height - 2;
    } else if (bottom > height) {
        bottom = height;
    }
    r->left = left;
    // The width is measured from the old left, so a rectangle hanging over the left edge is moved
    // rather than cut: -10 to 118 becomes 0 to 128. The loop at the end takes back what this
    // pushes over the right edge.
    r->right = left + ((right - oldLeft) & ~3);
    r->top = top;
    // A bottom above the old top would give a negative height; the rectangle is made empty
    // instead, and the size tests before the warp then skip it.
    r->bottom = oldTop > bottom ? top : top + ((bottom - oldTop) & ~3);
    // Keep the rectangle inside the image after the alignment. Measured from
    // the old top, a top raised to the margin can take the bottom back to the
    // image's last row; that rectangle still lies inside and is kept.
    while (r->right > width && r->right - 4 >= r->left)
        r->right -= 4;
    while (r->bottom > height && r->bottom - 4 >= r->top)
        r->bottom -= 4;
}

void warpGrowRegion(int32_t frameWidth, int32_t frameHeight, int32_t strength, int32_t eyeStrength,
                    RadialWarpSetup* setup, WarpRect* rects, int32_t* count)
{
    setup->grown = 1;
    int32_t left = setup->faceBox.left, top = setup->faceBox.top;
    int32_t right = setup->faceBox.right, bottom = setup->faceBox.bottom;
    const float s = static_cast<float>(strength);
    float f;
    // The side growth flattens as the strength rises, with slopes of 7, 4 and 1.5 per 500. The
    // pieces nearly meet: 65 gives 0.910 and 66 gives 0.918, 85 gives 1.070 and 86 gives 1.073.
    if (strength < 66)
        f = 7.0f * s / 500.0f;
    else if (strength <= 85)
        f = (4.0f * s + 195.0f) / 500.0f;
    else
        f = (1.5f * s + 407.5f) / 500.0f;
    // At strength 50 f is 0.7, so a box 200 wide grows by 17 on each side. With a height of 240, v
    // is 168, which moves the top up by 21 and the bottom down by 28.
    const int32_t g = static_cast<int32_t>(static_cast<float>(right - left) * f * 0.125f);
    left -= g;
    right += g;
    const float v = static_cast<float>(bottom - top) * 7.0f * s / 500.0f;
    top -= static_cast<int32_t>(0.125f * v);
    bottom += static_cast<int32_t>(v / 6.0f);
    if (left < 0)
        left = 0;
    if (right > frameWidth)
        right = frameWidth;
    if (top < 0)
        top = 0;
    const int32_t ht = (bottom < frameHeight ? bottom : frameHeight) - top;
    // 6554 / 65536 is a tenth, and adding 32768 rounds it: a height of 288 moves the top down by
    // 29. The height itself is kept unless the moved box would pass the frame's bottom, where it
    // is cut.
    const int32_t y = top + static_cast<int32_t>((static_cast<int64_t>(ht) * 6554 + 32768) >> 16);
    const int32_t l2 = even(left), t2 = even(y);
    const int32_t width = (right - left) & ~3;
    const int32_t height = (y + ht > frameHeight) ? ((frameHeight - y) & ~3) : (ht & ~3);
    setup->faceBox = {l2, t2, l2 + width, t2 + height};
    rects[0] = setup->faceBox;
    const LandmarkPoint* K = setup->keyPoints;
    // K0 and K6 are the two ends of the first eye, K7 and K1 those of the second. They are made
    // relative to the grown face box because the limits below are its width and height.
    int32_t p0[2] = {K[0].x - l2, K[0].y - t2}, p1[2] = {K[6].x - l2, K[6].y - t2};
    int32_t p2[2] = {K[7].x - l2, K[7].y - t2}, p3[2] = {K[1].x - l2, K[1].y - t2};
    int32_t eyes[8];
    growFaceSpans(p0, p1, p2, p3, eyeStrength, eyes);
    for (int k = 0; k < 2; ++k) {
        int32_t x = eyes[4 * k], yy = eyes[4 * k + 1];
        // The size is taken before the corner is clamped, so an eye block starting left of or
        // above the face box slides inwards at full size. One that starts beyond the right or
        // bottom edge gets a negative size, and eyeRegions skips it.
        int32_t ew = eyes[4 * k + 2] - x, eh = eyes[4 * k + 3] - yy;
        if (x < 0)
            x = 0;
        if (yy < 0)
            yy = 0;
        if (x + ew > width)
            ew = width - x - 1;
        if (yy + eh > height)
            eh = height - yy - 1;
        const int32_t el = even(l2 + x), et = even(t2 + yy);
        // The eye rectangles are stored but not counted. warpApply loops over the counted face
        // region alone, and eyeRegions fetches entries 1 and 2 from the list itself.
        rects[1 + k] = {el, et, el + (ew & ~3), et + (eh & ~3)};
    }
    *count = 1;
}

// Prepares the handle for one face. *out receives the handle's own list, so it must not be freed
// and holds good only until the next face is prepared. For types 3 to 5 the parts and controls
// stay in the field for warpApplyRegion, and warpApply frees them when the face is done.
int32_t warpFaceRegion(FaceWarp* warp, const OffscreenImage* image, const FaceBox* box, int32_t orientation,
                       const LandmarkPoint* points, int32_t pointCount, int32_t warpType, const int32_t strengths[2],
                       WarpRegionList** out)
{
    if (!warp || !image || !box || !points || !strengths || !out)
        return WARP_ERR_ARG;
    const int32_t W = image->width, H = image->height;
    const uint32_t f = image->format;
    if (W < 1 || H < 1)
        return WARP_ERR_ARG;
    if (!warpFormatSupported(f))
        return WARP_ERR_UNSUPPORTED;
    // These formats share a chroma sample between two pixels across, so an odd width would leave a
    // pixel without its pair. The next test also asks for even rows where chroma has half of them.
    if ((W & 1) && (f == 0x501 || f == 0x506 || f == 0x603 || f == 0x803))
        return WARP_ERR_ARG;
    if (((W | H) & 1) && (f == 0x601 || f == 0x605))
        return WARP_ERR_ARG;
    warp->width = W;
    warp->height = H;
    warp->format = f;

    // Coordinates far outside any image would overflow the geometry below.
    for (int32_t n = 0; n < pointCount; ++n)
        if (points[n].x < -(1 << 24) || points[n].x > (1 << 24) || points[n].y < -(1 << 24) || points[n].y > (1 << 24))
            return WARP_ERR_ARG;
    LandmarkPoint K[36];
    std::memset(K, 0, sizeof(K));
    int32_t st = takeKeyPoints(points, pointCount, warpType, K);
    if (st)
        return st;
    // The angle that brings the face upright. Type 5 is left out of this turn because it follows
    // the measured roll instead.
    const int32_t angle = orientation == 2 ? 90 : orientation == 3 ? 270 : orientation == 4 ? 180 : 0;
    const bool turned = (orientation >= 2 && orientation <= 4) && warpType != 5;
    // Type 5 alone reads the roll, and takeKeyPoints has already refused it for the smaller sets,
    // so those need no value here.
    if (pointCount == 95)
        warp->roll = rollOf(points);

    int32_t FW = W, FH = H;
    if (turned) {
        // The entries in use must all be turned: up to K23 for the 95-point set, K0 to K3
        // otherwise. From here on the geometry lives in the upright frame of FW x FH, not in the
        // image.
        rotateBoxesAndPoints(W, H, nullptr, 0, angle, K, pointCount == 95 ? 24 : 4, &FW, &FH);
    } else if (warpType == 5 && warp->roll != 0) {
        // K12, K13, K20 and K23 are built from separate x and y offsets, which fit an upright
        // face. So the landmarks are turned first and the key points taken again from them, on a
        // copy because the caller's points are const.
        LandmarkPoint copy[95];
        std::memcpy(copy, points, sizeof(copy));
        rotatedBoxBounds(W, H, nullptr, 0, -warp->roll, copy, 95, 0, &FW, &FH);
        std::memset(K, 0, sizeof(K));
        takeKeyPoints(copy, 95, warpType, K);
    }

    // Face box from the eye and mouth corners.
    int32_t minX = K[0].x, maxX = K[0].x, minY = K[0].y, maxY = K[0].y;
    for (int n = 1; n < 4; ++n) {
        minX = K[n].x < minX ? K[n].x : minX;
        maxX = K[n].x > maxX ? K[n].x : maxX;
        minY = K[n].y < minY ? K[n].y : minY;
        maxY = K[n].y > maxY ? K[n].y : maxY;
    }
    const int32_t bw = maxX - minX, bh = maxY - minY;
    // The box reaches two fifths of the span to the sides and below, three fifths above. Key
    // points spanning x 200 to 300 and y 220 to 330 give left 160, top 154, right 340 and bottom
    // 374.
    WarpRect face = {even(minX - 2 * bw / 5 + 1), even(minY + 1 - 3 * bh / 5), even(maxX + 2 * bw / 5),
                     even(maxY + 2 * bh / 5)};
    if (face.bottom <= face.top)
        face.bottom = face.top + 2;
    if (face.right <= face.left)
        face.right = face.left + 2;
    if (face.top < 0)
        face.top = 0;
    if (face.left < 0)
        face.left = 0;
    if (face.right > FW)
        face.right = even(FW);
    if (face.bottom > FH)
        face.bottom = even(FH);

    // Derived eye and mouth points.
    LandmarkPoint* S = K + 24;
    // S is the tail of K, entries 24 to 35, so K0 to K3 stay readable while the derived points are
    // filled in. The reorder further down copies them back to the front.
    S[0] = K[0];
    S[7] = K[1];
    S[8] = K[2];
    S[10] = K[3];
    int32_t a, b;
    // With the two eye points within 5 pixels across, three tenths of their distance would be
    // almost nothing and the derived points would coincide. The second eye is then set 6 pixels to
    // the right with inner offsets of 1.
    if (K[0].x - K[1].x >= -5 && K[0].x - K[1].x <= 5) {
        S[7].x = K[0].x + 6;
        a = 1;
        b = -1;
    } else {
        // The inner eye ends lie three tenths of the way towards the other eye: x 200 and 300 give
        // offsets 30 and -30, so 230 and 270.
        a = 3 * (K[1].x - K[0].x) / 10;
        b = -3 * (K[1].x - K[0].x) / 10;
    }
    const int32_t ex = S[7].x, ey = K[1].y - K[0].y;
    S[3] = {K[0].x + a, K[0].y + 3 * ey / 10};
    S[4] = {ex + b, K[1].y + (-3 * ey) / 10};
    // d is built from the sum of two eye-to-mouth heights. With both eyes at y 220 and both mouth
    // corners at 320 it is 600, so u is 30, t1 is -33, t2 is -27 and vv is 10; the mouth points
    // then lie 10 above and 20 below the mouth centre.
    const int32_t d = 3 * ((K[2].y + K[3].y) - (K[0].y + K[1].y));
    const int32_t u = d / 20, t1 = (-10 * u) / 9, t2 = (-9 * u) / 10;
    S[1] = {K[0].x - K[0].y / 10, S[3].y + t1};
    S[2] = {S[3].x + K[0].y / 10, S[3].y + t2};
    S[5] = {S[4].x - S[4].y / 10, S[4].y + t2};
    S[6] = {ex + K[1].y / 10, S[4].y + t1};
    const int32_t mx = (K[2].x + K[3].x) / 2, my = (K[2].y + K[3].y) / 2, vv = d / 60;
    S[9] = {mx, my - vv};
    S[11] = {mx, my + 2 * vv};
    for (int n = 0; n < 12; ++n) {
        S[n].x = clampi(S[n].x, 0, FW - 1);
        S[n].y = clampi(S[n].y, 0, FH - 1);
    }
    // The groups are first eye, second eye and mouth. They are tested after the clamping, since
    // points outside the frame can fall together on its edge. One usable group is enough to go on.
    const int32_t groups[3] = {groupDegenerate(S) ? 0 : 1, groupDegenerate(S + 4) ? 0 : 1,
                               groupDegenerate(S + 8) ? 0 : 1};
    if (!groups[0] && !groups[1] && !groups[2])
        return WARP_ERR_ARG;
    // Puts the four measured corners first, so K0 to K3 keep their meaning, and the derived points
    // after them. Entries from K12 on are not touched, which the type 5 set-up below depends on.
    static const int kOrder[12] = {0, 7, 8, 10, 1, 2, 3, 4, 6, 5, 9, 11};
    for (int r = 0; r < 12; ++r)
        K[r] = S[kOrder[r]];
    warp->frameWidth = FW;
    warp->frameHeight = FH;

    WarpRegionList* list = warp->regions;
    if (warpType >= 0 && warpType <= 2) {
        RadialWarpSetup* rs = warp->radial;
        rs->faceBox = face;
        std::memcpy(rs->keyPoints, K, sizeof(rs->keyPoints));
        // The first value is the narrowing strength and the second the eye strength. For type 2
        // the narrowing is 0, so the face box is not widened, and the handle's first strength goes
        // to the eyes.
        int32_t first = warpType == 0 ? strengths[0] : warpType == 1 ? strengths[0] : 0;
        int32_t second = warpType == 0 ? strengths[1] : warpType == 1 ? 0 : strengths[0];
        int32_t count = 0;
        warpGrowRegion(FW, FH, first, second, rs, list->rects, &count);
        rs->orientation = orientation;
        list->count = count;
        const int32_t meaningful = second == 0 ? 1 : 3;
        if (turned) {
            // An eye region too small to warp in the upright frame (or one
            // whose corners crossed) stays unused: turning stores the lesser
            // and greater corners and would make it a valid block elsewhere.
            bool unused[3] = {false, false, false};
            for (int32_t n = 1; n < meaningful; ++n)
                unused[n] = list->rects[n].right - list->rects[n].left < 3 ||
                            list->rects[n].bottom - list->rects[n].top < 3;
            // FW and FH are the size before this turn back, and the negative angle undoes the one
            // above. The key points go along, because the warp needs them in the same coordinates
            // as the rectangles.
            rotateBoxesAndPoints(FW, FH, list->rects, meaningful, -angle, rs->keyPoints, 12, nullptr, nullptr);
            for (int32_t n = 0; n < meaningful; ++n) {
                alignToImage(&list->rects[n], W, H, true);
                if (unused[n])
                    list->rects[n] = {0, 0, 0, 0};
            }
            // Without an eye strength the eye regions are not turned back;
            // left in the upright frame they would point at other pixels.
            for (int32_t n = meaningful; n < 3; ++n)
                list->rects[n] = {0, 0, 0, 0};
        }
    } else {
        WarpRect clip = {face.left < 0 ? 0 : face.left, face.top < 0 ? 0 : face.top,
                         face.right > FW ? FW : face.right, face.bottom > FH ? FH : face.bottom};
        // The field may still hold the controls of an earlier face; they are released before the
        // new ones are built.
        warpFreeControls(warp->field);
        warpInitFaceRegion(warp->field, 12, K, strengths[0], &clip);
        st = warpBuildPartControls(warp->field, warpType, groups);
        if (st) {
            warpFreeControls(warp->field);
            return st;
        }
        if (warpType == 5) {
            warp->binding->shadeStrength = strengths[0];
            // The horizontal distance between the two upper derived points, measured in the
            // upright frame where x runs across the face.
            warp->binding->shadeBlurBase = K[23].x - K[20].x;
        }
        list->count = 0;
        // Rectangles are clamped in the upright frame and then turned back with their anchors and
        // segments, so the controls still match the pixels they move. Without a turn they are
        // already in image coordinates.
        for (WarpPart* p = warp->field->parts; p; p = p->next) {
            p->rect.left = clampi(p->rect.left, 0, FW);
            p->rect.right = clampi(p->rect.right, 0, FW);
            p->rect.top = clampi(p->rect.top, 0, FH);
            p->rect.bottom = clampi(p->rect.bottom, 0, FH);
            if (turned) {
                rotateBoxesAndPoints(FW, FH, &p->rect, 1, -angle, nullptr, 0, nullptr, nullptr);
                for (WarpAnchor* an = p->anchors; an; an = an->next)
                    rotateBoxesAndPoints(FW, FH, nullptr, 0, -angle, &an->from, 1, nullptr, nullptr),
                        rotateBoxesAndPoints(FW, FH, nullptr, 0, -angle, &an->to, 1, nullptr, nullptr);
                for (WarpSegmentPair* sp = p->segments; sp; sp = sp->next) {
                    LandmarkPoint* pts[4] = {&sp->fromStart, &sp->fromEnd, &sp->toStart, &sp->toEnd};
                    for (LandmarkPoint* q : pts)
                        rotateBoxesAndPoints(FW, FH, nullptr, 0, -angle, q, 1, nullptr, nullptr);
                }
                alignToImage(&p->rect, W, H, false);
            }
            // The list has room for three rectangles. The stored copy must stay identical to the
            // part's own, because warpApplyRegion finds the part by comparing the two byte for
            // byte.
            if (list->count < 3)
                list->rects[list->count++] = p->rect;
        }
    }
    // K is a local array, so the field must not keep a pointer to it after the return.
    warp->field->keyPoints = nullptr;
    warp->orientationAngle = turned ? angle : 0;
    *out = list;
    return 0;
}

// ---------------------------------------------------------------------------
// Applying the edit to one region
// ---------------------------------------------------------------------------

static int32_t eyeRegions(FaceWarp* warp, OffscreenImage* faceView, const WarpRect* region, int32_t bpp)
{
    // The radial set-up is shared with the narrowing. Strength and profile are set here for the
    // eyes, and warpApplyRegion sets them again before it narrows.
    const int32_t eyeStrength = warp->warpType == 0 ? warp->secondStrength : warp->strength;
    RadialWarpSetup* rs = warp->radial;
    eyeWarpSetup(eyeStrength, rs);
    rs->profile = eyeWarpProfile;
    const uint32_t f = faceView->format;
    for (int k = 1; k <= 2; ++k) {
        const WarpRect e = warp->regions->rects[k];
        const int32_t ew = e.right - e.left, eh = e.bottom - e.top;
        // The offsets are relative to the face region because faceView starts there; the limits in
        // the test below are those of the image.
        const int32_t dx = e.left - region->left, dy = e.top - region->top;
        // A turned face's eye block may reach a little past its face region
        // after the alignment; it is warped wherever it lies in the image.
        if (ew < 3 || eh < 3 || e.left < 0 || e.top < 0 || e.right > warp->width || e.bottom > warp->height)
            continue;
        OffscreenImage eyeView;
        std::memset(&eyeView, 0, sizeof(eyeView));
        warpRegionView(&eyeView, faceView, dx, dy, bpp);
        eyeView.format = f;
        eyeView.width = ew;
        eyeView.height = eh;
        OffscreenImage work;
        uint8_t* buf = makeScratch(&work, f, ew, eh);
        if (!buf)
            return WARP_ERR_NO_MEMORY;
        // The scratch block starts as a copy of the eye, so wherever the warp writes nothing the
        // copy back returns the same pixels.
        warpCopyRegion(&work, &eyeView, ew, eh, bpp);
        int32_t st = radialWarpRegion(rs, &e, &eyeView, &work, bpp, 2, 2, eyeStrength, f);
        if (st) {
            memFree(nullptr, buf);
            return st;
        }
        // The warped block (chroma included) goes back first; the sharpening
        // then rewrites the luma from the warped copy.
        warpCopyRegion(&eyeView, &work, ew, eh, bpp);
        // The sharpening reads the scratch block and writes the image, so it does not take in its
        // own results. It is left out for blocks of 8 pixels or less in either direction.
        if (warp->planeMode == 2 && ew > 8 && eh > 8) {
            if (f == 0x501)
                sharpenPackedLuma(work.plane[0], ew, eh, work.pitch[0], eyeView.plane[0], eyeView.pitch[0], 0.5f);
            else if (f == 0x506)
                sharpenPackedLumaPairs(work.plane[0], ew, eh, work.pitch[0], eyeView.plane[0], eyeView.pitch[0],
                                       0.5f);
            else
                sharpenPlaneLuma(work.plane[0], ew, eh, work.pitch[0], eyeView.plane[0], eyeView.pitch[0], 0.5f);
        }
        memFree(nullptr, buf);
    }
    return 0;
}

// Runs the handle's edit on one rectangle that warpFaceRegion produced for the current face. Types
// 3 to 5 pass both views to the field or the shading; types 0 to 2 work in place on srcView and
// ignore dstView.
int32_t warpApplyRegion(FaceWarp* warp, OffscreenImage* srcView, OffscreenImage* dstView, const WarpRect* region)
{
    if (!warp || !srcView || !region)
        return WARP_ERR_ARG;
    if (srcView->width != region->right - region->left || srcView->height != region->bottom - region->top)
        return WARP_ERR_ARG;
    const uint32_t f = srcView->format;
    const int32_t bpp = warpBytesPerPixel(f);
    const int32_t type = warp->warpType;
    if (type >= 3 && type <= 5) {
        WarpPart* part = warp->field->parts;
        // The region names its part by its exact rectangle, so a caller may not adjust it on the
        // way. If no part matches there is nothing to do, which counts as success.
        while (part && std::memcmp(&part->rect, region, sizeof(WarpRect)) != 0)
            part = part->next;
        if (!part)
            return 0;
        WarpPlaneBinding* b = warp->binding;
        // The shading also gets the whole image size, because for a rolled face its view starts at
        // the image origin and not at the part's corner.
        if (type == 5)
            warpBindPlanesSized(b, srcView, dstView, 0, 0, warp->width, warp->height);
        else
            warpBindPlanes(b, srcView, dstView, 0, 0);
        b->frameWidth = warp->frameWidth;
        b->frameHeight = warp->frameHeight;
        if (type == 5) {
            int32_t st = warpBuildBlendMask(b, part, warp->roll);
            return st == 1 ? 0 : st;
        }
        // Controls relative to the part's top-left corner.
        WarpPart rel = *part;
        const int32_t ox = part->rect.left, oy = part->rect.top;
        for (WarpAnchor* a = part->anchors; a; a = a->next) {
            a->from.x -= ox;
            a->from.y -= oy;
            a->to.x -= ox;
            a->to.y -= oy;
        }
        for (WarpSegmentPair* s = part->segments; s; s = s->next) {
            LandmarkPoint* pts[4] = {&s->fromStart, &s->fromEnd, &s->toStart, &s->toEnd};
            for (LandmarkPoint* p : pts) {
                p->x -= ox;
                p->y -= oy;
            }
        }
        int32_t st = warpApplyField(b, &rel);
        // A result of 1 is answered as 0, so that it does not end the face list.
        return st == 1 ? 0 : st;
    }
    if (type == 0 || type == 2) {
        // For type 0 the eyes are enlarged first and the narrowing then resamples the region with
        // the changed eyes in it. Type 2 ends here.
        int32_t st = eyeRegions(warp, srcView, region, bpp);
        if (st || type == 2)
            return st;
    }
    if (type == 0 || type == 1) {
        RadialWarpSetup* rs = warp->radial;
        // Replaces the eye values that eyeRegions left in the shared set-up. The call passes no
        // work image, unlike the one for the eyes.
        narrowSetup(warp->strength, rs);
        rs->profile = narrowProfile;
        return radialWarpRegion(rs, region, srcView, nullptr, bpp, 1, warp->planeMode, warp->strength, f);
    }
    return 0;
}

int32_t warpApplyRegionTo(FaceWarp* warp, OffscreenImage* srcView, OffscreenImage* dstView, const WarpRect* region)
{
    if (!warp || !srcView || !region)
        return WARP_ERR_ARG;
    // The region is matched against srcView later, so comparing the two views here is enough to
    // hold dstView to the same size.
    if (dstView && (dstView->width != srcView->width || dstView->height != srcView->height))
        return WARP_ERR_ARG;
    return warpApplyRegion(warp, srcView, dstView, region);
}

// ---------------------------------------------------------------------------
// Applying the edit to a face list
// ---------------------------------------------------------------------------

int32_t warpApply(FaceWarp* warp, OffscreenImage* src, const WarpFaceSet* faces, OffscreenImage* dst)
{
    if (!warp || !src || !faces || !faces->orientations)
        return WARP_ERR_ARG;
    // Before anything is written: a missing plane or a pitch shorter than a
    // row would be read or written out of bounds.
    const bool known = warpFormatSupported(src->format);
    // An unsupported format is let through, as its planes cannot be judged here; warpFaceRegion
    // answers it with WARP_ERR_UNSUPPORTED.
    if (known && (!warpPlanesFit(src) || (dst && dst != src && !warpPlanesFit(dst))))
        return WARP_ERR_ARG;
    // The first strength decides alone: for type 0 a value of 0 also skips the eyes, whatever the
    // second strength is.
    if (warp->strength == 0)
        return 0;
    if (dst && (dst->width != src->width || dst->height != src->height || dst->format != src->format))
        return WARP_ERR_ARG;
    const uint32_t f = src->format;
    const int32_t bpp = warpBytesPerPixel(f);
    const int32_t type = warp->warpType;
    // These types edit the pixels in place. Types 3 and 4 read one block and write another, so
    // they need a separate source below.
    const bool direct = (type == 0 || type == 1 || type == 2 || type == 5) && warpFormatSupported(f);
    OffscreenImage* work = src;
    if (direct && dst && dst != src) {
        // The whole picture is copied first, so pixels outside the regions and faces that are
        // skipped also arrive in dst, while src stays as it was.
        warpCopyRegion(dst, src, src->width, src->height, bpp);
        work = dst;
    }
    if (faces->count < 1)
        return 0;
    // Landmarks per face: 190 points for 2 faces give 95. takeKeyPoints refuses results other than
    // 4, 16 and 95.
    const int32_t per = faces->totalPoints / faces->count;
    const int32_t pair[2] = {warp->strength, warp->secondStrength};
    for (int32_t i = 0; i < faces->count; ++i) {
        const int32_t o = faces->orientations[i];
        if (o < 1 || o > 4)
            continue;
        const LandmarkPoint* pts = faces->points ? faces->points + static_cast<int64_t>(i) * per : nullptr;
        WarpRegionList* list = nullptr;
        int32_t st = warpFaceRegion(warp, src, faces->boxes ? &faces->boxes[i] : nullptr, o, pts, per, type, pair,
                                    &list);
        if (st)
            return st;
        warp->radial->imageWidth = src->width;
        warp->radial->imageHeight = src->height;
        for (int32_t k = 0; k < list->count; ++k) {
            const WarpRect rect = list->rects[k];
            const int32_t rw = rect.right - rect.left, rh = rect.bottom - rect.top;
            if (rw < 3 || rh < 3)
                continue;
            // Type 5 is exempt because the rectangle of a rolled face lies in the upright frame,
            // whose bounds differ from the image's.
            if (type != 5 && (rect.left < 0 || rect.top < 0 || rect.right > src->width || rect.bottom > src->height))
                continue;
            if (direct) {
                OffscreenImage view;
                std::memset(&view, 0, sizeof(view));
                // A rolled nose part lies in the upright frame: the shading
                // finds its place in the image from the image origin.
                if (type == 5 && warp->roll != 0)
                    warpRegionView(&view, work, 0, 0, bpp);
                else
                    warpRegionView(&view, work, rect.left, rect.top, bpp);
                view.format = f;
                view.width = rw;
                view.height = rh;
                st = warpApplyRegion(warp, &view, nullptr, &rect);
            } else if (dst && dst->plane[0] != src->plane[0]) {
                OffscreenImage sv, dv;
                std::memset(&sv, 0, sizeof(sv));
                std::memset(&dv, 0, sizeof(dv));
                warpRegionView(&sv, src, rect.left, rect.top, bpp);
                warpRegionView(&dv, dst, rect.left, rect.top, bpp);
                sv.format = dv.format = f;
                sv.width = dv.width = rw;
                sv.height = dv.height = rh;
                // The block is copied before the field runs, so dst shows the source wherever the
                // field writes nothing.
                warpCopyRegion(&dv, &sv, rw, rh, bpp);
                st = warpApplyRegionTo(warp, &sv, &dv, &rect);
                // When another face follows, the result also goes back into src, since the next
                // face reads its pixels from there and may overlap this one. src is therefore
                // modified even though dst was given.
                if (!st && i + 1 < faces->count)
                    warpCopyRegion(&sv, &dv, rw, rh, bpp);
            } else {
                OffscreenImage sv, scratch;
                std::memset(&sv, 0, sizeof(sv));
                warpRegionView(&sv, src, rect.left, rect.top, bpp);
                sv.format = f;
                sv.width = rw;
                sv.height = rh;
                uint8_t* buf = makeScratch(&scratch, f, rw, rh);
                if (!buf) {
                    warpFreeControls(warp->field);
                    return WARP_ERR_NO_MEMORY;
                }
                // In place the field would read pixels it has already moved, so it reads an
                // unwarped copy and writes to the image.
                warpCopyRegion(&scratch, &sv, rw, rh, bpp);
                st = warpApplyRegionTo(warp, &scratch, &sv, &rect);
                memFree(nullptr, buf);
            }
            if (st) {
                warpFreeControls(warp->field);
                return st;
            }
        }
        // The controls belong to this face and have been shifted by the run, so they are dropped
        // before the next face.
        warpFreeControls(warp->field);
    }
    return 0;
}
