// Field warps of the mouth corners and cheeks (point anchors and line-segment
// pairs, the region border held fixed) and the nose shading through blurred
// polygon masks.
#include <cstring>

#include "engine_size.h"
#include "reshape_private.h"

static inline int32_t even(int32_t v) { return v & ~1; }
static inline int32_t imin(int32_t a, int32_t b) { return a < b ? a : b; }
static inline int32_t imax(int32_t a, int32_t b) { return a > b ? a : b; }
// Shifting through unsigned keeps negative values clear of undefined behaviour. The Q15 result
// fits 32 bits for whole numbers from -65536 to 65535; anything larger wraps.
static inline int32_t shl15(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 15); }

// ---------------------------------------------------------------------------
// Controls
// ---------------------------------------------------------------------------

void warpInitFaceRegion(WarpRegion* region, int32_t keyPointCount, LandmarkPoint* keyPoints, int32_t strength,
                        const WarpRect* clip)
{
    // 3276800 is 100 in Q15, so the stored ratio is 2 * strength / 100: strength 50 gives 1.0
    // (32768) and strength 100 gives 2.0. The key points are held by pointer and must outlive the
    // region, while the clip is copied. The parts list is not set here, so it must already be null
    // or valid before controls are built.
    region->strengthQ15 = fxDiv(shl15(static_cast<int32_t>(2.0 * strength)), 3276800);
    region->keyPoints = keyPoints;
    region->keyPointCount = keyPointCount;
    region->clip = *clip;
    const LandmarkPoint* K = keyPoints;
    region->eyeMouthDistance = ((K[2].y + K[3].y + 1) >> 1) - ((K[0].y + K[1].y + 1) >> 1);
    // 9830 / 32768 is about 0.3, and adding 16384 rounds to nearest: a distance of 100 gives
    // (983000 + 16384) >> 15 = 30.
    region->mouthLift = (region->eyeMouthDistance * 9830 + 16384) >> 15;
    region->mouthLiftCopy = region->mouthLift;
}

// Computes the pixel rectangle one part may touch and stores it with even edges. Kind 3 is only
// cut down to the clip, while the cheek kinds first enlarge the caller's clip to hold their
// rectangle. Callers pass the region's own clip, so that growth stays in force for parts built
// later and the order of calls matters.
void warpPartRect(WarpRect* clip, const LandmarkPoint* K, int32_t kind, WarpPart* part)
{
    int32_t left, top, right, bottom;
    if (kind == 3) {
        const int32_t emd = ((K[2].y + K[3].y + 1) >> 1) - ((K[0].y + K[1].y + 1) >> 1);
        const int32_t v = (emd * 9830 + 16384) >> 15;
        const int32_t xs[4] = {K[2].x, K[3].x, K[10].x, K[11].x};
        const int32_t ys[4] = {K[2].y, K[3].y, K[10].y, K[11].y};
        int32_t minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
        for (int n = 1; n < 4; ++n) {
            minX = imin(minX, xs[n]);
            maxX = imax(maxX, xs[n]);
            minY = imin(minY, ys[n]);
            maxY = imax(maxY, ys[n]);
        }
        // A quarter of the width is added at each side: x from 100 to 180 gives q = 20, hence 80
        // to 200. The vertical margin is the same 0.3 share of the eye to mouth distance that
        // warpInitFaceRegion stores as mouthLift.
        const int32_t q = ((maxX - minX + 1) >> 1) / 2;
        left = minX - q;
        top = minY - v;
        right = maxX + q;
        bottom = maxY + v;
    } else {
        // kind 6: first cheek (K2, K16, K14, K0, K6); kind 7 its mirror.
        const bool first = kind == 6;
        const LandmarkPoint& mc = first ? K[2] : K[3];
        const LandmarkPoint& cl = first ? K[16] : K[17];
        const LandmarkPoint& nw = first ? K[14] : K[15];
        const LandmarkPoint& eo = first ? K[0] : K[1];
        const LandmarkPoint& ei = first ? K[6] : K[7];
        const int32_t g = mc.y - cl.y;
        const int32_t minX = imin(imin(nw.x, mc.x), cl.x), maxX = imax(imax(mc.x, cl.x), nw.x);
        const int32_t w = maxX - minX + 1;
        // Mean x of the four nose points, used as the inner limit so that neither cheek rectangle
        // passes the middle of the nose.
        const int32_t nose = first ? (K[14].x + K[13].x + K[12].x + K[15].x + 2) / 4
                                   : (K[15].x + K[13].x + K[12].x + K[14].x + 2) / 4;
        if (first) {
            left = minX - w / 6;
            right = imin(maxX + w / 6, nose);
        } else {
            right = maxX + w / 6;
            left = imax(nose, minX - w / 6);
        }
        // The top never rises above the mean height of the two eye points, and the bottom never
        // drops below the mouth corner.
        top = imax((eo.y + ei.y) / 2, imin(imin(nw.y, cl.y), mc.y) - g);
        bottom = imin(imax(imax(mc.y, cl.y), nw.y) + g / 3, mc.y);
        if (left < clip->left)
            clip->left = left;
        if (top < clip->top)
            clip->top = top;
        if (right > clip->right)
            clip->right = right;
        if (bottom > clip->bottom)
            clip->bottom = bottom;
    }
    WarpRect r;
    // Left and top round up to even and right and bottom round down, so rounding only shrinks the
    // rectangle: edges 81 and 125 become 82 and 124. Even edges stay on the two-pixel chroma grid.
    // If the inputs are crossed, the far edge is first taken as the near edge plus one, which can
    // leave an empty rectangle after rounding.
    r.left = even(imax(left, clip->left) + 1);
    r.top = even(imax(top, clip->top) + 1);
    r.right = even(imin(clip->right, left > right ? left + 1 : right));
    r.bottom = even(imin(top > bottom ? top + 1 : bottom, clip->bottom));
    part->rect = r;
}

// The new node goes in front of the head, so a list reads back in reverse order of the calls.
// warpBuildBlendMask depends on that order. On failure the list is unchanged; on success the node
// belongs to the list until warpFreeControls releases it.
int32_t warpAppendAnchor(WarpAnchor** head, LandmarkPoint from, LandmarkPoint to)
{
    WarpAnchor* a = static_cast<WarpAnchor*>(memAlloc(nullptr, sizeof(WarpAnchor)));
    if (!a)
        return WARP_ERR_NO_MEMORY;
    a->from = from;
    a->to = to;
    a->next = *head;
    *head = a;
    return 0;
}

// Both arguments must point to two points, start then end, which are copied into the node. As with
// anchors, the newest pair becomes the head.
int32_t warpAppendSegmentPair(WarpSegmentPair** head, const LandmarkPoint* fromSegment,
                              const LandmarkPoint* toSegment)
{
    WarpSegmentPair* s = static_cast<WarpSegmentPair*>(memAlloc(nullptr, sizeof(WarpSegmentPair)));
    if (!s)
        return WARP_ERR_NO_MEMORY;
    s->fromStart = fromSegment[0];
    s->fromEnd = fromSegment[1];
    s->toStart = toSegment[0];
    s->toEnd = toSegment[1];
    s->next = *head;
    *head = s;
    return 0;
}

// Unlike the anchor and segment lists, parts are added at the tail and keep creation order.
// Zeroing the node gives it empty control lists and a null next, which the walk to the tail relies
// on. Returns null, with the list untouched, when allocation fails.
static WarpPart* appendPart(WarpRegion* region)
{
    WarpPart* p = static_cast<WarpPart*>(memAlloc(nullptr, sizeof(WarpPart)));
    if (!p)
        return nullptr;
    std::memset(p, 0, sizeof(*p));
    WarpPart** tail = &region->parts;
    while (*tail)
        tail = &(*tail)->next;
    *tail = p;
    return p;
}

// Builds one cheek part: a horizontal segment that moves up by m and, above it, two anchors that
// move up by m / 2, so the lift weakens towards the eye. A failed part allocation is not returned;
// the caller sees it from the parts list.
static void cheekControls(WarpRegion* region, LandmarkPoint* K, bool first, int32_t m)
{
    WarpPart* part = appendPart(region);
    if (!part)
        return;
    if (first) {
        const int32_t cw = K[14].x - K[16].x;
        const int32_t ym = (K[12].y + K[14].y) / 2;
        // The segment lies a third of the way from ym down to the mouth corner: with ym = 310 and
        // a corner at 370, ys is 330. It spans the middle half of the cheek width, from one
        // quarter to three quarters.
        const int32_t ys = (K[2].y - ym) / 3 + ym;
        const int32_t saved = K[16].y;
        // warpPartRect reads the cheek point from K, so its height is replaced by ym for this one
        // call. It must be put back afterwards, because K is the region's shared key point array
        // and later parts read it too.
        K[16].y = ym;
        warpPartRect(&region->clip, K, 6, part);
        K[16].y = saved;
        const LandmarkPoint from[2] = {{K[16].x + cw / 4, ys}, {K[16].x + 3 * cw / 4, ys}};
        const LandmarkPoint to[2] = {{from[0].x, ys - m}, {from[1].x, ys - m}};
        warpAppendSegmentPair(&part->segments, from, to);
        warpAppendAnchor(&part->anchors, {K[16].x + cw / 8, ym}, {K[16].x + cw / 8, ym - m / 2});
        warpAppendAnchor(&part->anchors, {K[14].x - cw / 8, ym}, {K[14].x - cw / 8, ym - m / 2});
    } else {
        // Mirror of the branch above: the width is measured from K[15] to K[17], and offsets from
        // K[17] run towards smaller x, so cw is again positive when the outer point lies outside
        // the nose.
        const int32_t cw = K[17].x - K[15].x;
        const int32_t ym = (K[13].y + K[15].y) / 2;
        const int32_t ys = (K[3].y - ym) / 3 + ym;
        const int32_t saved = K[17].y;
        K[17].y = ym;
        warpPartRect(&region->clip, K, 7, part);
        K[17].y = saved;
        const LandmarkPoint from[2] = {{K[17].x - cw / 4, ys}, {K[17].x + (-3 * cw) / 4, ys}};
        const LandmarkPoint to[2] = {{from[0].x, ys - m}, {from[1].x, ys - m}};
        warpAppendSegmentPair(&part->segments, from, to);
        warpAppendAnchor(&part->anchors, {K[17].x - cw / 8, ym}, {K[17].x - cw / 8, ym - m / 2});
        warpAppendAnchor(&part->anchors, {K[15].x + cw / 8, ym}, {K[15].x + cw / 8, ym - m / 2});
    }
}

// Adds the parts for one warp type: 3 moves the mouth corners, 4 lifts both cheeks and 5 outlines
// the nose for shading. groupFlags is read for type 3 only, where a zero third flag means success
// with nothing added. After an error, parts already added stay in the region, so warpFreeControls
// is still needed.
int32_t warpBuildPartControls(WarpRegion* region, int32_t warpType, const int32_t groupFlags[3])
{
    LandmarkPoint* K = region->keyPoints;
    if (warpType == 3) {
        if (!groupFlags[2])
            return 0;
        WarpPart* part = appendPart(region);
        if (!part)
            return WARP_ERR_NO_MEMORY;
        warpPartRect(&region->clip, K, 3, part);
        // 10922 is one third in Q15 and the last shift halves, so k is about a sixth of mouthLift
        // times the strength. A lift of 30 at strength 1.0 gives t = 327660 + 16384 = 344044, then
        // 10, then k = 5. Subtracting t >> 31 adds one for small negative t, so that halving
        // rounds towards zero.
        const int64_t t = ((static_cast<int64_t>(region->mouthLift) * 10922) * region->strengthQ15 >> 15) + 16384;
        const int32_t k = static_cast<int32_t>(((t >> 15) - (t >> 31)) >> 1);
        // Each corner moves outwards and up by the same k, since y grows downwards.
        warpAppendAnchor(&part->anchors, K[2], {K[2].x - k, K[2].y - k});
        warpAppendAnchor(&part->anchors, K[3], {K[3].x + k, K[3].y - k});
        return 0;
    }
    if (warpType == 4) {
        // 655360 is 20 in Q15, so the lift is a twentieth of the eye to mouth distance times the
        // strength: 100 at strength 1.0 gives 5. The minimum of 2 keeps the half-size anchor moves
        // in cheekControls at one pixel or more.
        const int32_t m = imax(static_cast<int32_t>(static_cast<int64_t>(region->eyeMouthDistance) *
                                                    region->strengthQ15 / 655360),
                               2);
        WarpPart* before = region->parts;
        cheekControls(region, K, true, m);
        if (region->parts == before)
            return WARP_ERR_NO_MEMORY;
        WarpPart* last = region->parts;
        while (last->next)
            last = last->next;
        cheekControls(region, K, false, m);
        if (!last->next)
            return WARP_ERR_NO_MEMORY;
        return 0;
    }
    if (warpType == 5) {
        WarpPart* part = appendPart(region);
        if (!part)
            return WARP_ERR_NO_MEMORY;
        const WarpRect& c = region->clip;
        const int32_t nw = imax(K[15].x - K[14].x, 1);
        int32_t left = imin(K[6].x, K[14].x) - nw / 2;
        int32_t right = imax(K[7].x, K[15].x) + (nw >> 1);
        int32_t top = imin(K[9].y, K[5].y) - nw / 2;
        int32_t bottom = imin(imax(K[15].y, K[14].y) + (nw >> 1), K[10].y);
        // Crossed edges are repaired before clamping to the clip. The even rounding that follows
        // matches warpPartRect.
        if (right < left)
            right = left + 1;
        if (bottom < top)
            bottom = top + 1;
        left = imax(left, c.left);
        top = imax(top, c.top);
        right = imin(right, c.right);
        bottom = imin(bottom, c.bottom);
        part->rect = {even(left + 1), even(top + 1), even(right), even(bottom)};
        const int32_t n = K[13].x - K[12].x, b = K[23].x - K[20].x, h = imax(K[14].y - K[12].y, 1);
        // The order is a contract with warpBuildBlendMask: entries 0 to 8 outline one side of the
        // nose, 9 to 17 the other side and 18 to 23 the strip between them. Moving, adding or
        // removing an entry means changing the polygon table there as well.
        const LandmarkPoint v[24] = {
            {(K[8].x - K[9].x) / 3 + K[9].x, (3 * K[9].y + K[7].y) / 4},
            {(3 * K[23].x + K[9].x) / 4, (K[7].y + K[9].y) / 2},
            {K[23].x - b / 8, K[23].y},
            {(K[13].x + K[23].x) / 2 - n / 8, (K[13].y + K[23].y) / 2},
            {K[13].x - n / 8, K[13].y},
            {K[13].x, (K[15].y + 3 * K[13].y) / 4},
            {(K[13].x + K[15].x) / 2, (K[13].y + K[15].y) / 2},
            {(K[23].x + 3 * K[13].x) / 4, (K[23].y + 3 * K[13].y) / 4},
            {b / 12 + K[13].x, (15 * K[23].y + K[13].y) / 16},
            {K[5].x - (K[6].x - K[4].x) / 3, (3 * K[5].y + K[6].y) / 4},
            {K[12].x - b / 12, (K[12].y + 15 * K[20].y) / 16},
            {(K[20].x + 3 * K[12].x) / 4, (3 * K[12].y + K[20].y) / 4},
            {(K[12].x + K[14].x) / 2, (K[14].y + K[12].y) / 2},
            {K[12].x, (K[14].y + 3 * K[12].y) / 4},
            {K[12].x + n / 8, K[12].y},
            {(K[12].x + K[20].x) / 2 + n / 8, (K[20].y + K[12].y) / 2},
            {K[20].x + b / 8, K[20].y},
            {(K[5].x + 3 * K[20].x) / 4, (K[5].y + K[6].y) / 2},
            {(K[20].x + K[23].x) / 2 - 1, K[20].y},
            {K[12].x + (7 * n) / 16, K[12].y},
            {K[12].x + (7 * n) / 16, K[14].y - h / 5},
            {K[13].x + (-7 * n) / 16, K[15].y - h / 5},
            {K[13].x + (-7 * n) / 16, K[13].y},
            {(K[20].x + K[23].x) / 2 + 1, K[23].y},
        };
        // Source and target are the same point, so these anchors carry no movement; the list
        // serves to hand the polygon vertices to the shading step.
        for (int i = 0; i < 24; ++i)
            warpAppendAnchor(&part->anchors, v[i], v[i]);
        return 0;
    }
    return WARP_ERR_UNSUPPORTED;
}

// Frees each part with its anchors and segment pairs, reading every next pointer before its node
// is released. The parts pointer ends up null, so a second call does nothing and the region can
// take new controls. Key points are not freed.
void warpFreeControls(WarpRegion* region)
{
    if (!region)
        return;
    WarpPart* p = region->parts;
    while (p) {
        WarpPart* next = p->next;
        for (WarpAnchor* a = p->anchors; a;) {
            WarpAnchor* n = a->next;
            memFree(nullptr, a);
            a = n;
        }
        for (WarpSegmentPair* s = p->segments; s;) {
            WarpSegmentPair* n = s->next;
            memFree(nullptr, s);
            s = n;
        }
        memFree(nullptr, p);
        p = next;
    }
    region->parts = nullptr;
}

// Accepts a null pointer or an empty list and leaves the caller's head null.
void warpFreeSegmentList(WarpSegmentPair** head)
{
    if (!head)
        return;
    for (WarpSegmentPair* s = *head; s;) {
        WarpSegmentPair* n = s->next;
        memFree(nullptr, s);
        s = n;
    }
    *head = nullptr;
}

void warpFreeSegmentCopies(WarpSegmentCopy** head)
{
    if (!head)
        return;
    for (WarpSegmentCopy* s = *head; s;) {
        WarpSegmentCopy* n = s->next;
        memFree(nullptr, s);
        s = n;
    }
    *head = nullptr;
}

// ---------------------------------------------------------------------------
// Plane binding
// ---------------------------------------------------------------------------

void warpBindPlanesSized(WarpPlaneBinding* b, const OffscreenImage* srcView, const OffscreenImage* dstView,
                         int32_t offsetX, int32_t offsetY, int32_t width, int32_t height)
{
    // These four fields are the only ones that survive the memset, so they may be set before
    // binding. Everything else is rebuilt from the views, and planes the format does not use stay
    // null.
    const int32_t strength = b->shadeStrength, blur = b->shadeBlurBase;
    const int32_t fw = b->frameWidth, fh = b->frameHeight;
    std::memset(b, 0, sizeof(*b));
    b->shadeStrength = strength;
    b->shadeBlurBase = blur;
    b->frameWidth = fw;
    b->frameHeight = fh;
    b->bounds = {0, 0, srcView->width, srcView->height};
    b->boundsQ15 = {0, 0, shl15(srcView->width), shl15(srcView->height)};
    // The size given here may differ from the source view's. The bounds limit sampling, while this
    // width and height are what warpBuildBlendMask takes as the image size.
    b->widthQ15 = shl15(width);
    b->heightQ15 = shl15(height);
    b->format = srcView->format;
    b->offsetX = offsetX;
    b->offsetY = offsetY;
    // Without a destination view the source planes are also the destination, and the edit works in
    // place.
    const OffscreenImage* d = dstView ? dstView : srcView;
    b->dstWidth = d->width;
    b->dstHeight = d->height;
    const int planes = warpFormatThreePlane(b->format) ? 3 : warpFormatTwoPlane(b->format) ? 2 : 1;
    for (int n = 0; n < planes; ++n) {
        b->src[n] = srcView->plane[n];
        b->srcPitch[n] = srcView->pitch[n];
        b->dst[n] = d->plane[n];
        b->dstPitch[n] = d->pitch[n];
    }
}

void warpBindPlanes(WarpPlaneBinding* b, const OffscreenImage* srcView, const OffscreenImage* dstView,
                    int32_t offsetX, int32_t offsetY)
{
    warpBindPlanesSized(b, srcView, dstView, offsetX, offsetY, srcView->width, srcView->height);
}

// ---------------------------------------------------------------------------
// Field warp
// ---------------------------------------------------------------------------

namespace {
// The target position is in Q15, while dx and dy are whole pixels leading from the target back to
// the source.
struct AnchorQ {
    int32_t toX, toY, dx, dy;
};
// Start and end points and unit normals are in Q15, and srcDir is in whole pixels. The proj pair
// is the target direction divided by its squared length, scaled so that fieldDisplace gets a Q15
// position along the segment.
struct SegmentQ {
    int32_t fromStartX, fromStartY, toStartX, toStartY, toEndX, toEndY;
    int32_t projX, projY, normX, normY, srcNormX, srcNormY, srcDirX, srcDirY;
};

// The weight falls as the reciprocal of q. The table serves the middle range in steps of 4096,
// indexes 8 to 1023; smaller and larger values are computed, and anything beyond 31 bits has no
// influence.
inline uint32_t weightOf(int64_t q)
{
    if (q >= 32768 && q < 4194304)
        return fxReciprocalTable()[q >> 12];
    if (q > 0x7fffffff)
        return 0;
    return static_cast<uint32_t>(fxReciprocalSafe(static_cast<uint32_t>(q)));
}

// Takes two Q15 offsets and returns squared pixels times 32, plus 128. An offset of 10 pixels
// becomes 10240 after the shift, then 3200, and the result is 3328. The added 128 keeps the value
// above zero, so a pixel exactly on a control still gets a finite weight.
inline int64_t sqDist(int64_t a, int64_t b)
{
    a >>= 5;
    b >>= 5;
    return ((a * a) >> 15) + ((b * b) >> 15) + 128;
}

// Sum-then-divide with the fixed-point division, scaled down when a sum
// outgrows 32 bits.
inline int32_t divSums(int64_t s, int64_t w)
{
    // Halving both sums leaves their ratio nearly unchanged while bringing them into the range
    // fxDiv accepts. The sums hold whole pixels times weight, so the quotient is a displacement in
    // Q15.
    while (s > 0x7fffffffLL || s < -0x7fffffffLL || w > 0x7fffffffLL) {
        s /= 2;
        w /= 2;
    }
    return fxDiv(static_cast<int32_t>(s), static_cast<int32_t>(w));
}
} // namespace

// Maps a destination position back to the source position to read, both in Q15. The displacement
// is a weighted mean over all controls, with near ones counting most. Working backwards gives
// every destination pixel a value, so the warp leaves no holes.
static void fieldDisplace(const WarpPlaneBinding* b, const AnchorQ* anchors, int32_t na, const SegmentQ* segs,
                          int32_t ns, int32_t* outX, int32_t* outY, int32_t x, int32_t y)
{
    int64_t W = 0, Sx = 0, Sy = 0;
    for (int32_t n = 0; n < na; ++n) {
        const uint32_t w = weightOf(sqDist(static_cast<int64_t>(x) - anchors[n].toX,
                                           static_cast<int64_t>(y) - anchors[n].toY));
        W += w;
        Sx += static_cast<int64_t>(anchors[n].dx) * w;
        Sy += static_cast<int64_t>(anchors[n].dy) * w;
    }
    for (int32_t n = 0; n < ns; ++n) {
        const SegmentQ& s = segs[n];
        const int64_t px = (static_cast<int64_t>(x) - s.toStartX) >> 15;
        const int64_t py = (static_cast<int64_t>(y) - s.toStartY) >> 15;
        // u is the position along the target segment, 0 at its start and 32768 at its end, and v
        // is the signed Q15 distance from its line. Applying the same u and v to the source
        // segment gives the point this pair alone would read.
        const int64_t u = (s.projX * px + s.projY * py) >> 4;
        const int64_t v = px * s.normX + py * s.normY;
        const int64_t srcX = s.fromStartX + s.srcDirX * u + ((s.srcNormX * v) >> 15);
        const int64_t srcY = s.fromStartY + s.srcDirY * u + ((s.srcNormY * v) >> 15);
        int64_t q;
        // Past either end the distance is taken to that end point, otherwise straight to the line,
        // so influence fades around the segment rather than along its endless extension.
        if (u < 0)
            q = sqDist(static_cast<int64_t>(x) - s.toStartX, static_cast<int64_t>(y) - s.toStartY);
        else if (u > 32768)
            q = sqDist(static_cast<int64_t>(x) - s.toEndX, static_cast<int64_t>(y) - s.toEndY);
        else
            q = sqDist(v < 0 ? -v : v, 0);
        const uint32_t w = weightOf(q);
        W += w;
        // The shift turns the offset into whole pixels, the unit of the anchors' dx and dy, so
        // both kinds of control can share one sum.
        Sx += ((srcX - x) >> 15) * static_cast<int64_t>(w);
        Sy += ((srcY - y) >> 15) * static_cast<int64_t>(w);
    }
    const uint32_t* border = fxBorderWeightTable();
    // Distances to the four edges in whole pixels. An edge nearer than 256 pixels adds weight to W
    // but nothing to Sx or Sy, which pulls the mean towards zero movement. Near a corner two or
    // more edges add up.
    const int32_t d[4] = {(x - b->boundsQ15.left) >> 15, (b->boundsQ15.right - x) >> 15, (y - b->boundsQ15.top) >> 15,
                          (b->boundsQ15.bottom - y) >> 15};
    for (int k = 0; k < 4; ++k)
        if (d[k] >= 0 && d[k] < 256)
            W += border[d[k]];
    // This constant also stands for no movement. It keeps the divisor above zero even without
    // controls and lets the displacement die away far from them.
    W += 2052;
    *outX = x + divSums(Sx, W);
    *outY = y + divSums(Sy, W);
}

void warpFieldDisplace(const WarpPlaneBinding* b, const void* anchors, int32_t na, const void* segs, int32_t ns,
                       int32_t* outX, int32_t* outY, int32_t x, int32_t y);
// The parameters are void pointers because AnchorQ and SegmentQ are local to this file. The arrays
// must have exactly those layouts, and x and y are in Q15.
void warpFieldDisplace(const WarpPlaneBinding* b, const void* anchors, int32_t na, const void* segs, int32_t ns,
                       int32_t* outX, int32_t* outY, int32_t x, int32_t y)
{
    fieldDisplace(b, static_cast<const AnchorQ*>(anchors), na, static_cast<const SegmentQ*>(segs), ns, outX, outY, x,
                  y);
}

// Byte offset of pixel x's luma within a row. In format 0x506 the two lumas of each four-byte
// group are swapped: x = 0 reads byte 2 and x = 1 reads byte 0.
static inline int32_t lumaByte(uint32_t format, int32_t x)
{
    if (format == 0x501)
        return 2 * x;
    if (format == 0x506)
        return (x & 1) ? 2 * x - 2 : 2 * x + 2;
    return x;
}

// Writes destination pixel (x, y) from source position (sx, sy) in Q15.
static void fieldSample(const WarpPlaneBinding* b, int32_t x, int32_t y, int32_t sx, int32_t sy)
{
    const int32_t w = b->bounds.right, h = b->bounds.bottom;
    const uint32_t f = b->format;
    // Keep every read inside the region.
    const int32_t maxX = shl15(w - 1) - 1, maxY = shl15(h - 1) - 1;
    // The upper limits lie one unit below the last column and row, so c + 1 and r + 1 are still
    // inside the region. This needs a region at least two pixels wide and high.
    sx = sx < 0 ? 0 : (sx > maxX ? maxX : sx);
    sy = sy < 0 ? 0 : (sy > maxY ? maxY : sy);
    const int32_t c = sx >> 15, r = sy >> 15, fx = sx & 32767, fy = sy & 32767;
    const uint8_t* s0 = b->src[0] + static_cast<int64_t>(r) * b->srcPitch[0];
    const uint8_t* s1 = s0 + b->srcPitch[0];
    const int32_t o0 = lumaByte(f, c), o1 = lumaByte(f, c + 1);
    const int32_t top = s0[o0] * 32768 + (s0[o1] - s0[o0]) * fx;
    const int32_t bottom = s1[o0] * 32768 + (s1[o1] - s1[o0]) * fx;
    const int64_t val = (top + ((static_cast<int64_t>(bottom - top) * fy) >> 15)) >> 15;
    uint8_t* drow = b->dst[0] + static_cast<int64_t>(y) * b->dstPitch[0];
    drow[lumaByte(f, x)] = static_cast<uint8_t>(val < 0 ? 0 : (val > 255 ? 255 : val));
    // Chroma is shared by two columns, so it is written once per pair, at the odd one. It is
    // copied from the source position without interpolation.
    if (!(x & 1))
        return;
    if (warpFormatPacked422(f)) {
        const uint8_t* sp = s0 + 4 * (c >> 1);
        uint8_t* dp = drow + 4 * (x >> 1);
        dp[1] = sp[1];
        dp[3] = sp[3];
    } else if (warpFormatThreePlane(f)) {
        // Every three-plane format but 0x603 also halves chroma vertically and is written on odd
        // rows only. Shifting by 16 instead of 15 halves the coordinate: 10.5 pixels is 344064 in
        // Q15 and gives chroma index 5.
        const bool c420 = f != 0x603;
        if (c420 && !(y & 1))
            return;
        const int32_t sr = c420 ? sy >> 16 : sy >> 15, dr = c420 ? y >> 1 : y;
        for (int p = 1; p <= 2; ++p)
            b->dst[p][static_cast<int64_t>(dr) * b->dstPitch[p] + (x >> 1)] =
                b->src[p][static_cast<int64_t>(sr) * b->srcPitch[p] + (sx >> 16)];
    } else if (warpFormatTwoPlane(f)) {
        const bool c420 = f != 0x803;
        if (c420 && !(y & 1))
            return;
        const int32_t sr = c420 ? sy >> 16 : sy >> 15, dr = c420 ? y >> 1 : y;
        // The two chroma bytes are interleaved, so the offset is rounded down to the start of a
        // pair and both bytes are copied together, whichever comes first.
        const uint8_t* sp = b->src[1] + static_cast<int64_t>(sr) * b->srcPitch[1] + even(c);
        uint8_t* dp = b->dst[1] + static_cast<int64_t>(dr) * b->dstPitch[1] + even(x);
        dp[0] = sp[0];
        dp[1] = sp[1];
    }
}

// Formats the edits do not otherwise handle: packed 3-byte pixels and 16-bit
// 5-6-5 pixels, every channel bilinear; within one pixel of the region edge
// the nearest sample, and nothing for positions farther out.
static bool fieldFormat565(uint32_t f) { return f == 0x101 || f == 0x105; }
static bool fieldFormat3(uint32_t f) { return f == 0x201 || f == 0x204 || f == 0x401; }

// Repeating the top bits in the low ones stretches the range fully: 31 becomes 248 | 7 = 255, and
// 0 stays 0.
static inline int32_t expand5(int32_t v) { return (v << 3) | (v >> 2); }
static inline int32_t expand6(int32_t v) { return (v << 2) | (v >> 4); }

// Channels (8-bit) of pixel x of a row.
static inline void otherChannels(uint32_t f, const uint8_t* row, int32_t x, int32_t c[3])
{
    if (fieldFormat565(f)) {
        const int32_t v = row[2 * x] | (row[2 * x + 1] << 8);
        c[0] = expand5(v >> 11);
        c[1] = expand6((v >> 5) & 63);
        c[2] = expand5(v & 31);
    } else {
        c[0] = row[3 * x];
        c[1] = row[3 * x + 1];
        c[2] = row[3 * x + 2];
    }
}

static inline void otherStore(uint32_t f, uint8_t* row, int32_t x, const int32_t c[3])
{
    if (fieldFormat565(f)) {
        // Rounded scaling back to 5 and 6 bits. It undoes the expansion: 16 expands to 132, and
        // (132 * 31 + 127) / 255 is 16 again.
        const int32_t r = (c[0] * 31 + 127) / 255, g = (c[1] * 63 + 127) / 255, bl = (c[2] * 31 + 127) / 255;
        const int32_t v = (r << 11) | (g << 5) | bl;
        row[2 * x] = static_cast<uint8_t>(v & 255);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
    } else {
        row[3 * x] = static_cast<uint8_t>(c[0]);
        row[3 * x + 1] = static_cast<uint8_t>(c[1]);
        row[3 * x + 2] = static_cast<uint8_t>(c[2]);
    }
}

static void fieldSampleOther(const WarpPlaneBinding* b, int32_t x, int32_t y, int32_t sx, int32_t sy)
{
    const int32_t w = b->bounds.right, h = b->bounds.bottom;
    const uint32_t f = b->format;
    const int64_t maxX = static_cast<int64_t>(w - 1) << 15, maxY = static_cast<int64_t>(h - 1) << 15;
    if (sx < -32768 || sy < -32768 || sx > maxX + 32768 || sy > maxY + 32768)
        return; // outside the region: the pixel keeps its value
    uint8_t* drow = b->dst[0] + static_cast<int64_t>(y) * b->dstPitch[0];
    int32_t out[3];
    // Positions on the last column or row also come here, so the bilinear path below can read c +
    // 1 and r + 1 without leaving the region.
    if (sx < 0 || sy < 0 || sx >= maxX || sy >= maxY) {
        // Near the edge: nearest sample inside the region.
        int32_t c = (sx + 16384) >> 15, r = (sy + 16384) >> 15;
        c = c < 0 ? 0 : (c > w - 1 ? w - 1 : c);
        r = r < 0 ? 0 : (r > h - 1 ? h - 1 : r);
        otherChannels(f, b->src[0] + static_cast<int64_t>(r) * b->srcPitch[0], c, out);
        otherStore(f, drow, x, out);
        return;
    }
    const int32_t c = sx >> 15, r = sy >> 15, fx = sx & 32767, fy = sy & 32767;
    const uint8_t* s0 = b->src[0] + static_cast<int64_t>(r) * b->srcPitch[0];
    const uint8_t* s1 = s0 + b->srcPitch[0];
    int32_t p00[3], p10[3], p01[3], p11[3];
    otherChannels(f, s0, c, p00);
    otherChannels(f, s0, c + 1, p10);
    otherChannels(f, s1, c, p01);
    otherChannels(f, s1, c + 1, p11);
    for (int k = 0; k < 3; ++k) {
        const int32_t top = p00[k] * 32768 + (p10[k] - p00[k]) * fx;
        const int32_t bottom = p01[k] * 32768 + (p11[k] - p01[k]) * fx;
        const int64_t v = (top + ((static_cast<int64_t>(bottom - top) * fy) >> 15)) >> 15;
        out[k] = static_cast<int32_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
    otherStore(f, drow, x, out);
}

// Evaluates the field at every second column and row and averages between, which saves about three
// quarters of the costly evaluations. Returns 1 when done, and also when the layout has no
// sampler; ENGINE_ERR_NO_MEMORY means no pixel was written.
int32_t warpApplyField(WarpPlaneBinding* b, const WarpPart* part)
{
    const bool supported = warpFormatSupported(b->format);
    if (!supported && !fieldFormat565(b->format) && !fieldFormat3(b->format))
        return 1; // no sampler for this layout: the region stays as it is
    void (*sample)(const WarpPlaneBinding*, int32_t, int32_t, int32_t, int32_t) =
        supported ? fieldSample : fieldSampleOther;
    // Other layouts evaluate the field at pixel centres.
    const int32_t half = supported ? 0 : 16384;
    int32_t na = 0, ns = 0;
    for (const WarpAnchor* a = part->anchors; a; a = a->next)
        ++na;
    for (const WarpSegmentPair* s = part->segments; s; s = s->next)
        ++ns;
    const int32_t w = b->bounds.right, h = b->bounds.bottom;
    // A margin stays untouched. For a region of 100 by 100, xLast is 96 and yLast is 97, so
    // columns 2 to 95 and rows 3 to 97 are written. Regions too small for this run no loop at all.
    const int32_t xLast = even(w - 3), yLast = 3 + even(h - 6);
    const int32_t cols = xLast + 2 > 2 ? xLast + 2 : 2;
    int64_t anchorBytes = 0, segBytes = 0, rowBytes = 0;
    // Empty lists still reserve one element, so a size is never zero. The row buffer holds two
    // rows with an x and a y for each column.
    if (!engineSizeMul(&anchorBytes, na > 0 ? na : 1, sizeof(AnchorQ)) ||
        !engineSizeMul(&segBytes, ns > 0 ? ns : 1, sizeof(SegmentQ)) ||
        !engineSizeMul3(&rowBytes, cols, 4, sizeof(int32_t)))
        return ENGINE_ERR_NO_MEMORY;
    // Each allocation is tried only if the one before it succeeded, so the single test below
    // covers them all.
    AnchorQ* anchors = static_cast<AnchorQ*>(memAlloc(nullptr, static_cast<int32_t>(anchorBytes)));
    SegmentQ* segs = anchors ? static_cast<SegmentQ*>(memAlloc(nullptr, static_cast<int32_t>(segBytes))) : nullptr;
    int32_t* rows = segs ? static_cast<int32_t*>(memAlloc(nullptr, static_cast<int32_t>(rowBytes))) : nullptr;
    if (!anchors || !segs || !rows) {
        memFree(nullptr, anchors);
        memFree(nullptr, segs);
        memFree(nullptr, rows);
        return ENGINE_ERR_NO_MEMORY;
    }
    int32_t k = 0;
    for (const WarpAnchor* a = part->anchors; a; a = a->next, ++k)
        anchors[k] = {shl15(a->to.x), shl15(a->to.y), a->from.x - a->to.x, a->from.y - a->to.y};
    k = 0;
    for (const WarpSegmentPair* s = part->segments; s; s = s->next, ++k) {
        SegmentQ& q = segs[k];
        q.srcDirX = s->fromEnd.x - s->fromStart.x;
        q.srcDirY = s->fromEnd.y - s->fromStart.y;
        const int32_t L1 = static_cast<int32_t>(fxHypot(shl15(q.srcDirX), shl15(q.srcDirY)));
        q.srcNormX = fxDiv(shl15(-q.srcDirY), L1);
        q.srcNormY = fxDiv(shl15(q.srcDirX), L1);
        const int32_t Dx = shl15(s->toEnd.x - s->toStart.x), Dy = shl15(s->toEnd.y - s->toStart.y);
        const int32_t L2 = static_cast<int32_t>(fxHypot(Dx, Dy));
        // Shifting by 3 makes S the squared length divided by 64, which keeps it in 32 bits for
        // moderate lengths. The shifts by 2 here and by 4 in fieldDisplace take the 64 out again.
        // A horizontal 80-pixel segment gives S = 100 in Q15 and projX = 6553; at px = 40, u is
        // 6553 * 40 >> 4 = 16382, about half way.
        const int64_t ax = Dx >> 3, ay = Dy >> 3;
        const int32_t S = static_cast<int32_t>(((ax * ax) >> 15) + ((ay * ay) >> 15));
        q.projX = fxDiv(Dx, S) >> 2;
        q.projY = fxDiv(Dy, S) >> 2;
        // The normal is the direction turned by a quarter, the same way as for the source segment,
        // so the sign of v means the same side in both.
        q.normX = fxDiv(-Dy, L2);
        q.normY = fxDiv(Dx, L2);
        q.fromStartX = shl15(s->fromStart.x);
        q.fromStartY = shl15(s->fromStart.y);
        q.toStartX = shl15(s->toStart.x);
        q.toStartY = shl15(s->toStart.y);
        q.toEndX = shl15(s->toEnd.x);
        q.toEndY = shl15(s->toEnd.y);
    }
    // Two alternating rows of source positions (x and y per column).
    int32_t* prev = rows;
    int32_t* cur = rows + 2 * cols;
    for (int32_t y = 3; y <= yLast && xLast >= 2; y += 2) {
        for (int32_t x = 2; x <= xLast; x += 2) {
            fieldDisplace(b, anchors, na, segs, ns, &cur[2 * x], &cur[2 * x + 1], shl15(x) + half, shl15(y) + half);
            cur[2 * x] -= half;
            cur[2 * x + 1] -= half;
        }
        // Odd columns take the mean of their even neighbours. Entries alternate x and y, so 2 * x
        // - 2 and 2 * x + 2 are the neighbours' x values, and 2 * x - 1 and 2 * x + 3 their y
        // values.
        for (int32_t x = 3; x < xLast; x += 2) {
            cur[2 * x] = (cur[2 * x - 2] + cur[2 * x + 2]) >> 1;
            cur[2 * x + 1] = (cur[2 * x - 1] + cur[2 * x + 3]) >> 1;
        }
        // The even row between two evaluated rows can be written only once the lower one is known.
        // The first evaluated row has no predecessor, so nothing is written above it.
        if (y > 3)
            for (int32_t x = 2; x < xLast; ++x)
                sample(b, x, y - 1, (prev[2 * x] + cur[2 * x]) >> 1, (prev[2 * x + 1] + cur[2 * x + 1]) >> 1);
        for (int32_t x = 2; x < xLast; ++x)
            sample(b, x, y, cur[2 * x], cur[2 * x + 1]);
        // The finished row becomes the previous one, and the older buffer is reused for the next.
        int32_t* t = prev;
        prev = cur;
        cur = t;
    }
    memFree(nullptr, anchors);
    memFree(nullptr, segs);
    memFree(nullptr, rows);
    return 1;
}

// ---------------------------------------------------------------------------
// Nose shading
// ---------------------------------------------------------------------------

int32_t warpBuildBlendMask(WarpPlaneBinding* b, const WarpPart* nose, int32_t roll)
{
    LandmarkPoint v[24];
    int32_t n = 0;
    // The list is read from its head, which reverses the order in which warpBuildPartControls
    // added the points. The strip between the sides therefore comes first as vertices 0 to 5,
    // followed by the two sides as 6 to 14 and 15 to 23. Fewer than 24 points means nothing is
    // shaded, and the call still succeeds.
    for (const WarpAnchor* a = nose->anchors; a && n < 24; a = a->next)
        v[n++] = a->from;
    if (n < 24)
        return 1;
    const int32_t imgW = b->widthQ15 >> 15, imgH = b->heightQ15 >> 15;
    WarpRect rect = nose->rect;
    int32_t rw = rect.right - rect.left, rh = rect.bottom - rect.top;
    int32_t originX = 0, originY = 0; // rectangle position relative to the bound planes
    if (roll != 0) {
        int32_t tw = 0, th = 0;
        rotatedBoxBounds(b->frameWidth, b->frameHeight, &rect, 1, roll, v, 24, 0, &tw, &th);
        // Half the size difference is the offset between two frames sharing one centre: tw = 1200
        // and imgW = 1000 give ox = 100. The rectangle and the vertices must shift together to
        // stay aligned.
        const int32_t ox = (tw - imgW) / 2, oy = (th - imgH) / 2;
        rect.left -= ox;
        rect.right -= ox;
        rect.top -= oy;
        rect.bottom -= oy;
        for (int i = 0; i < 24; ++i) {
            v[i].x -= ox;
            v[i].y -= oy;
        }
        // A rectangle reaching past the left edge is cut there: left -6 and right 50 leave a width
        // of 50 starting at 0. The top edge is treated alike.
        if (rect.left < 1) {
            rw = rect.right;
            rect.left = 0;
        } else {
            rw = rect.right - rect.left;
        }
        if (rect.top < 1) {
            rh = rect.bottom;
            rect.top = 0;
        } else {
            rh = rect.bottom - rect.top;
        }
        // Without roll the origin stays at zero, because the bound planes then begin at the
        // rectangle itself. With roll they hold the whole image, and the rectangle's corner must
        // be added.
        originX = rect.left;
        originY = rect.top;
    }
    if (rw < 1 || rh < 1)
        return 1;
    // Both masks share one block, the second starting after rh rows of the first, so one free
    // releases them.
    const int32_t stride = align4(rw);
    int64_t bytes = 0;
    if (!engineSizeMul3(&bytes, stride, rh, 2))
        return ENGINE_ERR_NO_MEMORY;
    uint8_t* masks = static_cast<uint8_t*>(memAlloc(nullptr, static_cast<int32_t>(bytes)));
    if (!masks)
        return ENGINE_ERR_NO_MEMORY;
    std::memset(masks, 0, static_cast<size_t>(bytes));
    uint8_t* m1 = masks;
    uint8_t* m2 = masks + static_cast<int64_t>(stride) * rh;
    for (int i = 0; i < 24; ++i) {
        v[i].x -= rect.left;
        v[i].y -= rect.top;
    }
    int32_t scratch[24];
    // Start index and vertex count of each polygon. The first fills the brightening mask m1; the
    // two sides share the darkening mask m2.
    const int32_t polys[3][2] = {{0, 6}, {6, 9}, {15, 9}};
    for (int p = 0; p < 3; ++p) {
        int32_t bounds[4];
        polygonBounds(v + polys[p][0], polys[p][1], bounds);
        // Vertices may lie outside the rectangle, so the fill bounds are limited to the mask size.
        bounds[0] = bounds[0] < 0 ? 0 : (bounds[0] > rw ? rw : bounds[0]);
        bounds[2] = bounds[2] < 0 ? 0 : (bounds[2] > rw ? rw : bounds[2]);
        bounds[1] = bounds[1] < 0 ? 0 : (bounds[1] > rh ? rh : bounds[1]);
        bounds[3] = bounds[3] < 0 ? 0 : (bounds[3] > rh ? rh : bounds[3]);
        polygonFill(p == 0 ? m1 : m2, stride, bounds, v + polys[p][0], polys[p][1], scratch, -1, 255);
    }
    // The blur softens the polygon edges so the shading has no visible outline. A base of 27 gives
    // size 9, which needs a mask wider than 8 pixels; narrower masks keep hard edges.
    const int32_t size = imax(b->shadeBlurBase / 3, 3);
    if (2 * (size >> 1) < rw) {
        if (!boxBlur3(m1, rw, rh, stride, 0, m1, size) || !boxBlur3(m2, rw, rh, stride, 0, m2, size)) {
            memFree(nullptr, masks);
            return ENGINE_ERR_NO_MEMORY;
        }
    }
    const int32_t s = b->shadeStrength;
    uint8_t bright[256], dark[256];
    // The side polygons get the weaker change: a strength of 50 yields 40 for brightening and -30
    // for darkening.
    contrastLut(s * 40 / 50, 0, bright);
    contrastLut(-(s * 30 / 50), 0, dark);
    const uint32_t f = b->format;
    // Clip to the image (rolled) or to the bound region (upright).
    const int32_t limW = roll != 0 ? imgW - rect.left : b->bounds.right;
    const int32_t limH = roll != 0 ? imgH - rect.top : b->bounds.bottom;
    for (int32_t y = 0; y < rh && y < limH; ++y) {
        if (originY + y < 0)
            continue;
        uint8_t* row = b->dst[0] + static_cast<int64_t>(originY + y) * b->dstPitch[0];
        const uint8_t* a1 = m1 + static_cast<int64_t>(y) * stride;
        const uint8_t* a2 = m2 + static_cast<int64_t>(y) * stride;
        for (int32_t x = 0; x < rw && x < limW; ++x) {
            if (originX + x < 0)
                continue;
            uint8_t& p = row[lumaByte(f, originX + x)];
            int32_t val = p;
            // Pixels with a zero mask must skip this step, since the weights add up to 255 but the
            // shift divides by 256: a value of 200 would come out as 199. Where the blurred masks
            // overlap, darkening works on the brightened result.
            if (a1[x])
                val = ((255 - a1[x]) * val + a1[x] * bright[val]) >> 8;
            if (a2[x])
                val = ((255 - a2[x]) * val + a2[x] * dark[val]) >> 8;
            p = static_cast<uint8_t>(val);
        }
    }
    memFree(nullptr, masks);
    return 1;
}

// Entry for planes bound to the nose rectangle itself. The format is checked here because
// warpBuildBlendMask goes straight to luma bytes without testing it.
int32_t warpBlendMaskUpright(WarpPlaneBinding* b, const WarpPart* nose)
{
    if (!warpFormatSupported(b->format))
        return WARP_ERR_UNSUPPORTED;
    return warpBuildBlendMask(b, nose, 0);
}
