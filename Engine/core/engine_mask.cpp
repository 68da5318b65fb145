// Mask planes: 8-bit planes with a region of interest, box operations,
// morphology, component labelling, region fills and value replacement.
#include "engine_core.h"
#include "engine_size.h"

#include <algorithm>
#include <cstring>

// Implements operations on 8-bit mask planes whose records carry pixels, a stride and a region of
// interest with exclusive right and bottom edges. Public functions check their planes first, then
// reach pixels through rowOf; optional member and replace callbacks decide which pixels match and
// what they become. Some operations scan the whole plane, others only the ROI, and fills and
// merges write a new ROI back. A plane fresh from planeCreate or moved by planeShift has an empty
// ROI, so ROI-bound loops visit nothing until it is set, for example by planeBoundingBox. Filters
// that may run in place build their result in a temporary plane, copy it back and free it with the
// same ctx.
static inline bool planeOk(const MaskPlane* p)
{
    return p && p->data && p->width >= 1 && p->height >= 1 && p->stride >= p->width;
}

// ROI inside the plane (possibly empty).
static inline bool roiOk(const MaskPlane* p)
{
    // Right and bottom are exclusive, so left == right or top == bottom passes as an empty region.
    // Loops that run from left to right - 1 rely on this order to stay inside the plane.
    return 0 <= p->left && p->left <= p->right && p->right <= p->width && 0 <= p->top && p->top <= p->bottom &&
           p->bottom <= p->height;
}

static inline uint8_t* rowOf(const MaskPlane* p, int32_t y)
{
    // The product is widened to 64 bits because y * stride can pass the int32_t range on a large
    // plane.
    return p->data + int64_t(y) * p->stride;
}

// With no callback, membership is plain equality with value; with one, value is just a parameter
// handed on to it, and any nonzero result counts as a match.
static inline bool isMember(MaskMemberFn member, int32_t pixel, int32_t value)
{
    return member ? member(pixel, value) != 0 : pixel == value;
}

// Without a callback the new pixel is value itself. Either result is narrowed to 8 bits, so 256
// becomes 0 and -1 becomes 255.
static inline uint8_t replaced(MaskReplaceFn replace, int32_t pixel, int32_t value)
{
    return uint8_t(replace ? replace(pixel, value) : value);
}

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

EngineStatus planeCreate(memCtx ctx, MaskPlane* plane, int32_t width, int32_t height)
{
    if (!plane || width < 1 || height < 1)
        return ENGINE_ERR_NULL_ARG;
    int64_t bytes;
    // Rounds the row length up to a multiple of 4: width 5 gives (5 + 3) & ~3 = 8, and width 8
    // stays 8. The 64-bit sum cannot overflow near INT32_MAX.
    const int64_t stride = (int64_t(width) + 3) & ~int64_t(3);
    uint8_t* data = nullptr;
    // The narrowing cast below is reached only when engineSizeMul accepts the product; a rejected
    // size leaves data null and ends as ENGINE_ERR_NO_MEMORY.
    if (engineSizeMul(&bytes, stride, height))
        data = static_cast<uint8_t*>(memAlloc(ctx, int32_t(bytes)));
    plane->data = data;
    if (!data)
        return ENGINE_ERR_NO_MEMORY;
    plane->width = width;
    plane->height = height;
    plane->stride = int32_t(stride);
    plane->left = plane->top = plane->right = plane->bottom = 0;
    return ENGINE_OK;
}

void planeFree(memCtx ctx, MaskPlane* plane)
{
    if (!plane || !plane->data)
        return;
    memFree(ctx, plane->data);
    // Clearing the pointer makes a second planeFree on this record a no-op and makes planeOk
    // reject it. Another record sharing the pixels is not updated.
    plane->data = nullptr;
}

// Copies pixels and ROI between planes of equal size. The two public wrappers differ only in
// sizeStatus, the code returned for a size or stride mismatch. Strides may differ, since the copy
// goes row by row.
[[nodiscard]] static EngineStatus copyPlane(const MaskPlane* src, MaskPlane* dst, EngineStatus sizeStatus)
{
    if (!src || !dst)
        return ENGINE_ERR_NULL_ARG;
    if (src->width != dst->width || src->height != dst->height)
        return sizeStatus;
    // Records that share pixels count as already copied. This returns before the ROI assignments,
    // so a second record on the same buffer keeps its own ROI.
    if (src == dst || src->data == dst->data)
        return ENGINE_OK;
    if (!src->data || !dst->data)
        return ENGINE_ERR_NULL_ARG;
    if (src->stride < src->width || dst->stride < dst->width || src->width < 0 || src->height < 0)
        return sizeStatus;
    copyRows(dst->data, dst->stride, src->data, src->stride, src->width, src->height);
    dst->left = src->left;
    dst->top = src->top;
    dst->right = src->right;
    dst->bottom = src->bottom;
    return ENGINE_OK;
}

EngineStatus planeCopy(const MaskPlane* src, MaskPlane* dst)
{
    return copyPlane(src, dst, ENGINE_ERR_SIZE);
}

EngineStatus skinPlaneCopy(const MaskPlane* src, MaskPlane* dst)
{
    return copyPlane(src, dst, ENGINE_ERR_COPY_SIZE);
}

// Fills the full width and height whatever the ROI is, and leaves both the ROI and the padding
// bytes between width and stride untouched.
void planeFill(MaskPlane* plane, uint8_t value)
{
    if (!planeOk(plane))
        return;
    for (int32_t y = 0; y < plane->height; ++y)
        std::memset(rowOf(plane, y), value, size_t(plane->width));
}

// Builds a view, not a copy: out points at the plane's pixels, so it may be used only while the
// plane's buffer lives and must not be freed separately. The ROI is not carried over.
void planeAsImage(const MaskPlane* plane, EngineImage* out)
{
    if (!plane || !out)
        return;
    // Zeroing the whole record first leaves the fields not assigned below, such as the other
    // pitches, at zero rather than stale.
    std::memset(static_cast<void*>(out), 0, sizeof *out);
    out->width = plane->width;
    out->height = plane->height;
    out->layout = LAYOUT_GREY;
    out->pitch[0] = plane->stride;
    out->data = plane->data;
}

// ---------------------------------------------------------------------------
// Boxes
// ---------------------------------------------------------------------------

void rectClamp(PlaneBox* box, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY)
{
    if (!box)
        return;
    box->left = std::max(box->left, minX);
    box->top = std::max(box->top, minY);
    box->right = std::min(box->right, maxX);
    box->bottom = std::min(box->bottom, maxY);
}

PlaneBox* rectUnion(PlaneBox* out, const PlaneBox* a, const PlaneBox* b)
{
    if (!out || !a || !b)
        return out;
    // The result is built in a local first, so out may be the same object as a or b. Empty boxes
    // get no special treatment: joining {0,0,0,0} with a distant box stretches the union to the
    // origin, which is why planeMergeMax handles empty ROIs before calling this.
    const PlaneBox r{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                     std::max(a->bottom, b->bottom)};
    *out = r;
    return out;
}

PlaneBox* rectIntersect(PlaneBox* out, const PlaneBox* a, const PlaneBox* b)
{
    if (!out || !a || !b)
        return out;
    // Boxes that do not overlap give left >= right or top >= bottom rather than a normalised empty
    // box. planeMergeMin tests for exactly that.
    const PlaneBox r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                     std::min(a->bottom, b->bottom)};
    *out = r;
    return out;
}

void planeBoundingBox(MaskPlane* plane)
{
    if (!planeOk(plane))
        return;
    // Starting values are the reverse of a valid box, so the first nonzero pixel sets every edge,
    // and r still being -1 after the scan means that none was found. The old ROI plays no part in
    // the scan.
    int32_t l = plane->width, t = plane->height, r = -1, b = -1;
    for (int32_t y = 0; y < plane->height; ++y) {
        const uint8_t* p = rowOf(plane, y);
        for (int32_t x = 0; x < plane->width; ++x)
            if (p[x]) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                // Rows are visited in ascending order, so the latest row with a hit is also the
                // largest and needs no max.
                b = y;
            }
    }
    if (r < 0) {
        plane->left = plane->top = plane->right = plane->bottom = 0;
        return;
    }
    plane->left = l;
    plane->top = t;
    plane->right = r + 1 == plane->width ? plane->width - 1 : r + 1;
    plane->bottom = b + 1 == plane->height ? plane->height - 1 : b + 1;
}

// Box of the pixels that differ from value; false when there are none.
static bool trimBox(const MaskPlane* plane, int32_t value, PlaneBox* box)
{
    // The comparison is done in int32_t, so a value outside 0..255 differs from every pixel and
    // yields the whole plane.
    auto differs = [&](int32_t y, int32_t x) { return int32_t(rowOf(plane, y)[x]) != value; };
    auto rowHas = [&](int32_t y) {
        for (int32_t x = 0; x < plane->width; ++x)
            if (differs(y, x))
                return true;
        return false;
    };
    int32_t r0 = 0;
    while (r0 < plane->height && !rowHas(r0))
        ++r0;
    if (r0 == plane->height)
        return false;
    int32_t r1 = plane->height - 1;
    // Needs no lower bound: row r0 is known to hold a differing pixel, so the search stops there
    // at the latest.
    while (!rowHas(r1))
        --r1;
    int32_t c0 = plane->width, c1 = -1;
    for (int32_t y = r0; y <= r1; ++y)
        for (int32_t x = 0; x < plane->width; ++x)
            if (differs(y, x)) {
                c0 = std::min(c0, x);
                c1 = std::max(c1, x);
            }
    *box = PlaneBox{c0, r0, c1 + 1, r1 + 1};
    return true;
}

PlaneBox* planeTrimBox(PlaneBox* out, const MaskPlane* plane, int32_t value)
{
    if (!out || !planeOk(plane))
        return out;
    PlaneBox b;
    // A uniform plane gives a box with left == right and top == bottom, which reads as empty.
    // skinPlaneTrimBox reports the same case with different coordinates, so callers should test
    // for emptiness rather than for fixed numbers.
    if (!trimBox(plane, value, &b))
        b = PlaneBox{1, plane->height, 1, plane->height};
    *out = PlaneBox{b.left + plane->left, b.top + plane->top, b.right + plane->left, b.bottom + plane->top};
    return out;
}

PlaneBox* skinPlaneTrimBox(PlaneBox* out, const MaskPlane* plane, int32_t value)
{
    if (!out || !planeOk(plane))
        return out;
    PlaneBox b;
    if (trimBox(plane, value, &b))
        *out = PlaneBox{b.left + plane->left, b.top + plane->top, b.right + plane->left, b.bottom + plane->top};
    else
        *out = PlaneBox{plane->left + plane->width, plane->top + plane->height, plane->left + 1,
                        plane->top + plane->height};
    return out;
}

// ---------------------------------------------------------------------------
// Morphology
// ---------------------------------------------------------------------------

[[nodiscard]] static EngineStatus squareFilter(memCtx ctx, const MaskPlane* src, MaskPlane* dst, int32_t size,
                                               bool maximum)
{
    if (!planeOk(src) || !planeOk(dst))
        return ENGINE_ERR_NULL_ARG;
    if (src->width != dst->width || src->height != dst->height)
        return ENGINE_ERR_SIZE;
    // The window is 2h + 1 pixels wide: size 3 gives h = 1 and a 3 x 3 window, and size 4 gives h
    // = 2 and 5 x 5. Size 1, zero or negative gives h = 0, which is a plain copy.
    const int32_t h = size > 0 ? size / 2 : 0;
    MaskPlane tmp{};
    MaskPlane* out = dst;
    // In-place filtering needs a separate output, because each window reads source pixels that
    // earlier steps would already have overwritten.
    if (src == dst || src->data == dst->data) {
        const EngineStatus st = planeCreate(ctx, &tmp, src->width, src->height);
        if (st != ENGINE_OK)
            return st;
        out = &tmp;
    }
    // Pixels closer than h to an edge are never filtered, so this copy is what gives them their
    // source values. If the window is larger than the plane, the loops do not run and the copy is
    // the whole result.
    copyRows(out->data, out->stride, src->data, src->stride, src->width, src->height);
    const int32_t W = src->width, H = src->height;
    for (int32_t y = h; y < H - h; ++y) {
        uint8_t* o = rowOf(out, y);
        for (int32_t x = h; x < W - h; ++x) {
            int32_t v = maximum ? 0 : 255;
            for (int32_t j = -h; j <= h; ++j) {
                const uint8_t* p = rowOf(src, y + j) + x;
                for (int32_t i = -h; i <= h; ++i)
                    v = maximum ? std::max(v, int32_t(p[i])) : std::min(v, int32_t(p[i]));
            }
            o[x] = uint8_t(v);
        }
    }
    if (out == &tmp) {
        copyRows(dst->data, dst->stride, tmp.data, tmp.stride, W, H);
        planeFree(ctx, &tmp);
    }
    return ENGINE_OK;
}

EngineStatus planeDilate(memCtx ctx, const MaskPlane* src, MaskPlane* dst, int32_t size)
{
    return squareFilter(ctx, src, dst, size, true);
}

EngineStatus planeErode(memCtx ctx, const MaskPlane* src, MaskPlane* dst, int32_t size)
{
    return squareFilter(ctx, src, dst, size, false);
}

// Maximum or minimum over the cross of radius r through (x, y): the column
// segment first, then the row segment, stopping once the extreme is reached.
static inline uint8_t crossExtreme(const MaskPlane* p, int32_t x, int32_t y, int32_t r, bool maximum)
{
    const int32_t stop = maximum ? 255 : 0;
    int32_t v = maximum ? 0 : 255;
    for (int32_t j = -r; j <= r && v != stop; ++j) {
        const int32_t s = rowOf(p, y + j)[x];
        v = maximum ? std::max(v, s) : std::min(v, s);
    }
    const uint8_t* row = rowOf(p, y);
    for (int32_t i = -r; i <= r && v != stop; ++i)
        v = maximum ? std::max(v, int32_t(row[x + i])) : std::min(v, int32_t(row[x + i]));
    return uint8_t(v);
}

// Closes small gaps by a cross-shaped dilation followed by an erosion of the same radius, in
// place. The ROI travels to the temporary and back, so it ends unchanged. A negative radius acts
// as 0.
EngineStatus planeClose(memCtx ctx, MaskPlane* plane, int32_t radius)
{
    if (!planeOk(plane))
        return SKIN_ERR_ARG;
    const int32_t r = std::max(radius, 0);
    MaskPlane tmp{};
    const EngineStatus st = planeCreate(ctx, &tmp, plane->width, plane->height);
    if (st != ENGINE_OK)
        return st;
    (void)skinPlaneCopy(plane, &tmp);
    for (int pass = 0; pass < 2; ++pass) {
        // Pass 0 dilates and pass 1 erodes; swapping them would give an opening, which removes
        // small specks instead of filling small holes.
        const bool maximum = pass == 0;
        for (int32_t y = r; y < plane->height - r; ++y) {
            // Output goes to tmp while plane stays the unmodified input of the pass. The strip of
            // r pixels along the edges is never written, so it keeps the values from the initial
            // copy through both passes.
            uint8_t* o = rowOf(&tmp, y);
            for (int32_t x = r; x < plane->width - r; ++x)
                o[x] = crossExtreme(plane, x, y, r, maximum);
        }
        (void)skinPlaneCopy(&tmp, plane);
    }
    planeFree(ctx, &tmp);
    return ENGINE_OK;
}

EngineStatus planeErodeCross(memCtx ctx, const MaskPlane* src, MaskPlane* dst, int32_t r)
{
    if (!planeOk(src) || !planeOk(dst))
        return ENGINE_ERR_NULL_ARG;
    if (src->width != dst->width || src->height != dst->height)
        return ENGINE_ERR_SIZE;
    // Returns success without touching dst when no pixel has a full cross around it. With width 5,
    // r = 2 leaves one interior column (2 < 3), while r = 3 leaves none (3 >= 2).
    if (r < 0 || r >= src->width - r || r >= src->height - r)
        return ENGINE_OK;
    MaskPlane tmp{};
    const EngineStatus st = planeCreate(ctx, &tmp, src->width, src->height);
    if (st != ENGINE_OK)
        return st;
    for (int32_t y = 0; y < src->height; ++y) {
        uint8_t* o = rowOf(&tmp, y);
        // Unlike squareFilter, pixels within r of an edge become 0 instead of keeping their source
        // value. Building the result in tmp lets dst be the same plane as src.
        std::memset(o, 0, size_t(src->width));
        if (y < r || y >= src->height - r)
            continue;
        for (int32_t x = r; x < src->width - r; ++x)
            o[x] = crossExtreme(src, x, y, r, false);
    }
    copyRows(dst->data, dst->stride, tmp.data, tmp.stride, src->width, src->height);
    planeFree(ctx, &tmp);
    return ENGINE_OK;
}

// ---------------------------------------------------------------------------
// Component labelling
// ---------------------------------------------------------------------------

namespace {
// Table indices must fit in the 14 bits of kIndexMask, which gives 16384 entries. The largest
// label, index + 1 = 16384, still fits in int16_t.
constexpr int32_t kMaxEntries = 16384;
// Set in a root's link when its component touches an edge of the plane. It sits just above the
// index bits, so a root's link stays positive.
constexpr int16_t kBorder = 0x4000;
constexpr int16_t kIndexMask = 0x3FFF;
} // namespace

// Index of the root entry of the entry `index`.
static inline int32_t rootOf(const LabelEntry* table, int32_t index)
{
    int16_t link = table[index].link;
    while (link < 0)
        link = table[int16_t(~link) & kIndexMask].link;
    return link & kIndexMask;
}

static inline void addCount(LabelEntry& e, int32_t n)
{
    // Counts wrap modulo 65536 and are stored in a signed field: 40000 pixels read back as -25536,
    // so readers must convert to uint16_t. The unsigned arithmetic avoids signed overflow.
    e.count = int16_t(uint16_t(uint16_t(e.count) + uint16_t(n)));
}

// Labels 4-connected components in one raster pass, joining each member pixel to its left and
// upper neighbours. labels is a tight width x height array holding table index + 1, with 0 for no
// component. Labels are not rewritten after merges; readers go through table[label - 1].link &
// 0x3FFF to get the component's root index.
void planeLabelComponents(const uint8_t* data, int32_t width, int32_t height, int32_t stride, MaskMemberFn member,
                          int32_t value, int16_t* labels, LabelEntry* table, int32_t capacity)
{
    if (!data || !labels || width < 1 || height < 1 || (height > 1 && stride < width))
        return;
    // Clearing comes before the table check, so a call without a table still leaves labels zeroed.
    std::memset(labels, 0, size_t(width) * size_t(height) * sizeof(int16_t));
    if (!table || capacity < 1)
        return;
    capacity = std::min(capacity, kMaxEntries);
    int32_t n = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = data + int64_t(y) * stride;
        int16_t* lab = labels + int64_t(y) * width;
        const int16_t* up = y > 0 ? lab - width : nullptr;
        for (int32_t x = 0; x < width; ++x) {
            if (!isMember(member, row[x], value))
                continue;
            const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            // Neighbours count only when they carry a label: a member left
            // unlabelled by a full table has no entry to join.
            const int32_t leftLabel = x > 0 ? lab[x - 1] : 0;
            const int32_t upLabel = up ? up[x] : 0;
            int32_t root;
            if (leftLabel > 0 && upLabel > 0) {
                const int32_t a = rootOf(table, leftLabel - 1), b = rootOf(table, upLabel - 1);
                // The smaller index survives, so a component is represented by its earliest entry.
                // With roots 2 and 5 meeting, entry 5's count and border flag move into 2 before 5
                // is turned into a link.
                root = std::min(a, b);
                if (a != b) {
                    const int32_t gone = std::max(a, b);
                    addCount(table[root], table[gone].count);
                    if (table[gone].link & kBorder)
                        table[root].link = int16_t(table[root].link | kBorder);
                    table[gone].link = int16_t(~table[root].link);
                }
            } else if (leftLabel > 0) {
                root = rootOf(table, leftLabel - 1);
            } else if (upLabel > 0) {
                root = rootOf(table, upLabel - 1);
            } else {
                // With the table full, new components stay at label 0, while pixels touching an
                // existing component are still labelled and counted.
                if (n >= capacity)
                    continue;
                root = n++;
                table[root].count = 0;
                table[root].link = int16_t(root);
            }
            addCount(table[root], 1);
            if (border)
                table[root].link = int16_t(table[root].link | kBorder);
            lab[x] = int16_t(root + 1);
        }
    }
    // Gives merged entries their root's final link and count, so a lookup by any label needs no
    // chain walk. Rewriting in ascending order is harmless, because a copied root link still leads
    // later chains to the same root.
    for (int32_t i = 0; i < n; ++i)
        if (table[i].link < 0) {
            const int32_t root = rootOf(table, i);
            table[i].link = table[root].link;
            table[i].count = table[root].count;
        }
}

// Joins two label trees and returns the surviving root, which is the smaller one. Both labels must
// already have entries whose chains end in a self-parented root, or the walks do not end. Equal
// roots fall through to the last assignment, which only rewrites the self link.
uint32_t labelUnion(uint32_t* parent, uint32_t a, uint32_t b)
{
    if (!parent)
        return 0;
    while (parent[a] != a)
        a = parent[a];
    while (parent[b] != b)
        b = parent[b];
    if (a < b) {
        parent[b] = a;
        return a;
    }
    parent[a] = b;
    return b;
}

static inline uint32_t findRoot(uint32_t* parent, uint32_t a)
{
    uint32_t r = a;
    while (parent[r] != r)
        r = parent[r];
    while (parent[a] != r) { // path compression
        const uint32_t next = parent[a];
        parent[a] = r;
        a = next;
    }
    return r;
}

// Labels 8-connected regions of non-background pixels in the ROI and returns their number. labels
// needs room for ROI width x ROI height entries, packed without padding. On a positive result the
// caller owns *records; otherwise it is null. Running out of provisional labels returns -1, and
// other failures return a status code through the same integer.
int32_t planeLabelBoxes(memCtx ctx, const MaskPlane* plane, uint8_t background, uint32_t* labels, uint8_t** records)
{
    if (!planeOk(plane) || !labels || !records || !roiOk(plane))
        return ENGINE_ERR_NULL_ARG;
    *records = nullptr;
    const int32_t rw = plane->right - plane->left, rh = plane->bottom - plane->top;
    if (rw < 1 || rh < 1)
        return 0;
    const int64_t area = int64_t(rw) * rh;
    // Upper limit on provisional labels, not on final regions: shapes whose parts meet late use
    // several. A 640 x 480 ROI allows 307200 / 32 = 9600, and small ROIs get at least 1000.
    const int64_t capacity = std::max<int64_t>(area / 32, 1000);
    int64_t bytes;
    if (!engineSizeMul(&bytes, capacity + 1, 2 * int64_t(sizeof(uint32_t))))
        return ENGINE_ERR_NO_MEMORY;
    uint32_t* parent = static_cast<uint32_t*>(memAlloc(ctx, int32_t(bytes)));
    if (!parent)
        return ENGINE_ERR_NO_MEMORY;
    // One allocation holds both arrays, each with capacity + 1 slots because label 0 is reserved
    // for background. Freeing parent therefore frees compact too.
    uint32_t* compact = parent + capacity + 1;
    uint32_t next = 1;
    for (int32_t y = 0; y < rh; ++y) {
        const uint8_t* p = rowOf(plane, plane->top + y) + plane->left;
        uint32_t* lab = labels + int64_t(y) * rw;
        const uint32_t* up = y > 0 ? lab - rw : nullptr;
        for (int32_t x = 0; x < rw; ++x) {
            // Written before the skip test because later pixels read this cell as a neighbour. The
            // ROI's first row and column stay 0, so the reads of lab[x - 1] and up[x - 1] never
            // leave the array.
            lab[x] = 0;
            if (y == 0 || x == 0 || p[x] == background)
                continue;
            // Already labelled 8-neighbours: W, NW, N, NE.
            uint32_t found = 0;
            const uint32_t nb[4] = {lab[x - 1], up[x - 1], up[x], x + 1 < rw ? up[x + 1] : 0};
            for (uint32_t l : nb) {
                if (l == 0)
                    continue;
                // The first labelled neighbour supplies a root and later ones are merged into it.
                // If W has label 3 and NE has label 1, parent[3] becomes 1 and the pixel gets 1.
                found = found ? labelUnion(parent, found, l) : findRoot(parent, l);
            }
            if (!found) {
                if (next > uint32_t(capacity)) {
                    memFree(ctx, parent);
                    return -1;
                }
                parent[next] = next;
                found = next++;
            }
            lab[x] = found;
        }
    }
    // Second pass: compact labels 1..n in order of first appearance.
    for (uint32_t i = 0; i < next; ++i)
        compact[i] = 0;
    uint32_t n = 0;
    for (int64_t i = 0; i < area; ++i) {
        if (!labels[i])
            continue;
        // Provisional labels that merged share a root and so get one final number. If 1 and 2 were
        // joined and 3 stands alone, the final labels are 1, 1 and 2.
        const uint32_t r = findRoot(parent, labels[i]);
        if (!compact[r])
            compact[r] = ++n;
        labels[i] = compact[r];
    }
    memFree(ctx, parent);
    if (n == 0)
        return 0;
    int64_t recBytes;
    if (!engineSizeMul(&recBytes, n, 5 * int64_t(sizeof(int32_t))))
        return ENGINE_ERR_NO_MEMORY;
    int32_t* rec = static_cast<int32_t*>(memAlloc(ctx, int32_t(recBytes)));
    if (!rec)
        return ENGINE_ERR_NO_MEMORY;
    for (uint32_t i = 0; i < n; ++i) {
        // Each record is five int32_t: minimum x, minimum y, maximum x, maximum y, pixel count.
        // These starting values let the first pixel set all four limits.
        rec[5 * i] = INT32_MAX;
        rec[5 * i + 1] = INT32_MAX;
        rec[5 * i + 2] = -1;
        rec[5 * i + 3] = -1;
        rec[5 * i + 4] = 0;
    }
    for (int32_t y = 0; y < rh; ++y)
        for (int32_t x = 0; x < rw; ++x) {
            const uint32_t l = labels[int64_t(y) * rw + x];
            if (!l)
                continue;
            int32_t* r = rec + 5 * (l - 1);
            // Record coordinates are in plane space, while labels is indexed from the ROI corner.
            // The maxima are inclusive, unlike the right and bottom of a plane's ROI.
            const int32_t px = plane->left + x, py = plane->top + y;
            r[0] = std::min(r[0], px);
            r[1] = std::min(r[1], py);
            r[2] = std::max(r[2], px);
            r[3] = std::max(r[3], py);
            r[4] += 1;
        }
    *records = reinterpret_cast<uint8_t*>(rec);
    return int32_t(n);
}

// ---------------------------------------------------------------------------
// Fills and replacement
// ---------------------------------------------------------------------------

int32_t planeRegionFill(MaskPlane* plane, int32_t x, int32_t y, int32_t oldValue, uint8_t newValue, int32_t* stack,
                        int32_t stackCapacity)
{
    if (!planeOk(plane) || !roiOk(plane) || !stack || stackCapacity < 6 || oldValue == int32_t(newValue) ||
        oldValue < 0 || oldValue > 255)
        return 0;
    const int32_t W = plane->right - plane->left, H = plane->bottom - plane->top;
    const int32_t xs = x - plane->left, ys = y - plane->top;
    if (xs < 0 || ys < 0 || xs >= W || ys >= H)
        return 0;
    const uint8_t c = uint8_t(oldValue);
    auto px = [&](int32_t col, int32_t row) -> uint8_t& { return rowOf(plane, plane->top + row)[plane->left + col]; };
    if (px(xs, ys) != c)
        return 0;
    int32_t top = 0; // slots used
    // A stack entry is a span a..b plus a signed row s, whose size is the row to scan and whose
    // sign is the direction, negative for upward. An entry that does not fit is dropped, so a
    // short stack can leave part of the area unfilled.
    auto push = [&](int32_t a, int32_t b, int32_t s) {
        const int32_t row = s < 0 ? -s : s;
        if (row < H && top < stackCapacity - 3) {
            stack[top] = a;
            stack[top + 1] = b;
            stack[top + 2] = s;
            top += 3;
        }
    };
    int32_t x0 = xs, x1 = xs;
    while (x0 > 0 && px(x0 - 1, ys) == c)
        --x0;
    while (x1 + 1 < W && px(x1 + 1, ys) == c)
        ++x1;
    for (int32_t i = x0; i <= x1; ++i)
        px(i, ys) = newValue;
    int32_t count = x1 - x0 + 1;
    int32_t minC = x0, maxC = x1, minR = ys, maxR = ys;
    auto addRun = [&](int32_t a, int32_t b, int32_t row) {
        for (int32_t i = a; i <= b; ++i)
            px(i, row) = newValue;
        count += b - a + 1;
        minC = std::min(minC, a);
        maxC = std::max(maxC, b);
        minR = std::min(minR, row);
        maxR = std::max(maxR, row);
    };
    if (ys + 1 < H)
        push(x0, x1, ys + 1);
    // From row 5 the two seeds are s = 6, row 6 going down, and s = -4, row 4 going up. For either
    // sign, s + 1 is the next row onward and 1 - s the row behind: -4 gives -3 (row 3, up) and 5
    // (row 5, down).
    if (ys > 0)
        push(x0, x1, 1 - ys);
    while (top > 0) {
        top -= 3;
        const int32_t a = stack[top], b = stack[top + 1], s = stack[top + 2];
        const int32_t r = s < 0 ? -s : s;
        // A leak past the parent span is connected only through the span's
        // own end pixel on this row; without it the fill would cross a
        // diagonal gap.
        if (a > 0 && px(a, r) == c && px(a - 1, r) == c) {
            int32_t L = a - 1;
            while (L > 0 && px(L - 1, r) == c)
                --L;
            addRun(L, a - 1, r);
            push(L, a - 1, s + 1);
            // A leak can wrap around the end of the parent span, so the row behind is searched
            // too. One pixel of leak needs no such search: the pixel behind it borders the parent
            // span and is either filled already or no match.
            if (L < a - 1)
                push(L, a - 1, 1 - s);
        }
        if (b + 1 < W && px(b, r) == c && px(b + 1, r) == c) {
            int32_t R = b + 1;
            while (R + 1 < W && px(R + 1, r) == c)
                ++R;
            addRun(b + 1, R, r);
            push(b + 1, R, s + 1);
            if (b + 1 < R)
                push(b + 1, R, 1 - s);
        }
        for (int32_t u = a; u <= b; ++u) {
            if (px(u, r) != c)
                continue;
            int32_t v = u;
            while (v + 1 <= b && px(v + 1, r) == c)
                ++v;
            addRun(u, v, r);
            push(u, v, s + 1);
            // Resumes after the run just filled, so one parent span can spawn several separate
            // child spans.
            u = v;
        }
    }
    // The span limits are relative to the old ROI corner, so it has to be saved before left and
    // top are overwritten.
    const int32_t oldLeft = plane->left, oldTop = plane->top;
    plane->left = oldLeft + minC;
    plane->top = oldTop + minR;
    plane->right = std::min(oldLeft + maxC + 1, plane->width);
    plane->bottom = std::min(oldTop + maxR + 1, plane->height);
    return count;
}

void planeReplaceValue(MaskPlane* plane, int32_t from, uint8_t to)
{
    if (!planeOk(plane) || !roiOk(plane) || from < 0 || from > 255)
        return;
    for (int32_t y = plane->top; y < plane->bottom; ++y) {
        uint8_t* p = rowOf(plane, y);
        for (int32_t x = plane->left; x < plane->right; ++x)
            if (p[x] == from)
                p[x] = to;
    }
}

// Returns the number of matching pixels in the ROI, including those whose replacement equals the
// old value; planeFloodFill leaves such pixels out. The ROI is not changed.
int32_t planeReplaceIf(MaskPlane* plane, MaskMemberFn member, int32_t value, MaskReplaceFn replace,
                       int32_t newValue)
{
    if (!planeOk(plane) || !roiOk(plane))
        return 0;
    int32_t n = 0;
    for (int32_t y = plane->top; y < plane->bottom; ++y) {
        uint8_t* p = rowOf(plane, y);
        for (int32_t x = plane->left; x < plane->right; ++x)
            if (isMember(member, p[x], value)) {
                p[x] = replaced(replace, p[x], newValue);
                ++n;
            }
    }
    return n;
}

// Fills the 4-connected area of matching pixels around (x, y), given in plane coordinates, and
// shrinks the ROI to what changed. It returns 0 for a bad argument, a failed allocation or a start
// pixel that does not match. The ROI may not reach past 32767 because stacked coordinates are
// int16_t.
int32_t planeFloodFill(memCtx ctx, MaskPlane* plane, int32_t x, int32_t y, MaskMemberFn member, int32_t value,
                       MaskReplaceFn replace, int32_t newValue)
{
    if (!planeOk(plane) || !roiOk(plane) || x < plane->left || x >= plane->right || y < plane->top ||
        y >= plane->bottom || plane->right > 32767 || plane->bottom > 32767)
        return 0;
    const int64_t entries = int64_t(plane->right - plane->left) * (plane->bottom - plane->top);
    int64_t bytes;
    if (!engineSizeMul(&bytes, entries, 2 * int64_t(sizeof(int16_t))))
        return 0;
    int16_t* stack = static_cast<int16_t*>(memAlloc(ctx, int32_t(bytes)));
    if (!stack)
        return 0;
    int64_t queued = 0;
    auto push = [&](int32_t px, int32_t py) {
        if (queued < entries - 4) {
            stack[2 * queued] = int16_t(px);
            stack[2 * queued + 1] = int16_t(py);
            ++queued;
        }
    };
    stack[0] = int16_t(x);
    stack[1] = int16_t(y);
    queued = 1;
    int32_t count = 0, minX = x, maxX = x, minY = y, maxY = y;
    while (queued > 0) {
        --queued;
        const int32_t px = stack[2 * queued], py = stack[2 * queued + 1];
        uint8_t& p = rowOf(plane, py)[px];
        // Membership is tested on removal, not when queued, so a pixel queued by several
        // neighbours is dropped once its new value stops matching.
        if (!isMember(member, p, value))
            continue;
        const uint8_t nv = replaced(replace, p, newValue);
        // A pixel that would not change must not queue its neighbours, or matching pixels would
        // requeue each other without end. If replaced pixels still match, the callback must reach
        // a value it leaves unchanged; a pixel changed twice counts twice.
        if (nv == p)
            continue;
        p = nv;
        ++count;
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
        if (px > plane->left)
            push(px - 1, py);
        if (px + 1 < plane->right)
            push(px + 1, py);
        if (py > plane->top)
            push(px, py - 1);
        if (py + 1 < plane->bottom)
            push(px, py + 1);
    }
    memFree(ctx, stack);
    if (count > 0) {
        plane->left = minX;
        plane->top = minY;
        plane->right = std::min(maxX + 1, plane->width);
        plane->bottom = std::min(maxY + 1, plane->height);
    }
    return count;
}

// Steps along the longer axis and writes both end points. There is no clipping, so both ends must
// lie inside the buffer.
void planeDrawLine(uint8_t* data, int32_t stride, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   MaskReplaceFn replace, int32_t value)
{
    if (!data)
        return;
    const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
    const int64_t n = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    for (int64_t i = 0; i <= n; ++i) {
        // Division truncates towards zero: from (0,0) to (4,2), n is 4 and the rows are 0, 0, 1,
        // 1, 2. When both ends coincide, n is 0 and the test avoids dividing by it, leaving a
        // single point.
        const int64_t x = x0 + (n ? dx * i / n : 0), y = y0 + (n ? dy * i / n : 0);
        uint8_t& p = data[y * stride + x];
        p = replaced(replace, p, value);
    }
}

// Draws an outline around the members in the ROI: the extreme rows and columns, then lines joining
// the ends of successive rows. These parts overlap, so a replace callback can run more than once
// on a pixel. The ROI stays as it was, and nothing is drawn if there are no members or the
// allocation fails.
void planeHullOutline(MaskPlane* plane, MaskMemberFn member, int32_t value, MaskReplaceFn replace, int32_t newValue)
{
    if (!planeOk(plane) || !roiOk(plane))
        return;
    // Outermost member pixels of every row of the ROI (-1: none).
    const int32_t rows = plane->bottom - plane->top;
    if (rows < 1 || plane->right <= plane->left)
        return;
    int32_t first = -1, last = -1, colL = plane->width, colR = -1;
    struct Ends {
        int32_t l, r;
    };
    int64_t bytes = 0;
    if (!engineSizeMul(&bytes, rows, int64_t(sizeof(Ends))))
        return;
    Ends* ends = static_cast<Ends*>(memAlloc(nullptr, int32_t(bytes)));
    if (!ends)
        return;
    for (int32_t i = 0; i < rows; ++i) {
        const uint8_t* p = rowOf(plane, plane->top + i);
        ends[i] = Ends{-1, -1};
        for (int32_t x = plane->left; x < plane->right; ++x)
            if (isMember(member, p[x], value)) {
                // Row ends are recorded before anything is drawn, because the marks made later can
                // change which pixels still test as members.
                if (ends[i].l < 0)
                    ends[i].l = x;
                ends[i].r = x;
            }
        if (ends[i].l >= 0) {
            if (first < 0)
                first = i;
            last = i;
            colL = std::min(colL, ends[i].l);
            colR = std::max(colR, ends[i].r);
        }
    }
    if (first < 0) {
        memFree(nullptr, ends);
        return;
    }
    auto mark = [&](int32_t x, int32_t y) {
        uint8_t& p = rowOf(plane, y)[x];
        p = replaced(replace, p, newValue);
    };
    // Spans of the topmost and bottommost rows.
    for (int32_t i : {first, last}) {
        for (int32_t x = ends[i].l; x <= ends[i].r; ++x)
            mark(x, plane->top + i);
        // A single-row shape would otherwise have its span marked twice, running the replace
        // callback on it again. The column loop stops early for the same reason.
        if (first == last)
            break;
    }
    // Spans of the leftmost and rightmost columns.
    for (int32_t col : {colL, colR}) {
        int32_t y0 = -1, y1 = -1;
        for (int32_t i = first; i <= last; ++i)
            if (isMember(member, rowOf(plane, plane->top + i)[col], value) || ends[i].l == col || ends[i].r == col) {
                if (y0 < 0)
                    y0 = i;
                y1 = i;
            }
        for (int32_t i = y0; y0 >= 0 && i <= y1; ++i)
            mark(col, plane->top + i);
        if (colL == colR)
            break;
    }
    // Segments between the outermost pixels of consecutive rows that hold members.
    int32_t prev = first;
    for (int32_t i = first + 1; i <= last; ++i) {
        if (ends[i].l < 0)
            continue;
        // Rows without members are skipped and prev stays on the last row that had some, so the
        // line bridges the gap. With members in rows 2 and 5 only, it runs straight from row 2 to
        // row 5.
        planeDrawLine(plane->data, plane->stride, ends[prev].l, plane->top + prev, ends[i].l, plane->top + i, replace,
                      newValue);
        planeDrawLine(plane->data, plane->stride, ends[prev].r, plane->top + prev, ends[i].r, plane->top + i, replace,
                      newValue);
        prev = i;
    }
    memFree(nullptr, ends);
}

// ---------------------------------------------------------------------------
// Resizing, spans, merges, skin masker extras
// ---------------------------------------------------------------------------

EngineStatus planeResizeNearest(const MaskPlane* src, MaskPlane* dst)
{
    if (!planeOk(src) || !planeOk(dst))
        return ENGINE_ERR_NULL_ARG;
    // Steps are 16.16 fixed point. Going from 5 columns to 3, sx = 327680 / 3 = 109226, so the
    // source columns are 0, 1 and 3. Positions are truncated, not rounded.
    const int64_t sx = (int64_t(src->width) << 16) / dst->width, sy = (int64_t(src->height) << 16) / dst->height;
    int64_t py = 0;
    for (int32_t y = 0; y < dst->height; ++y, py += sy) {
        const uint8_t* s = rowOf(src, int32_t(std::min<int64_t>(py >> 16, src->height - 1)));
        uint8_t* d = rowOf(dst, y);
        int64_t px = 0;
        for (int32_t x = 0; x < dst->width; ++x, px += sx)
            d[x] = s[std::min<int64_t>(px >> 16, src->width - 1)];
    }
    return ENGINE_OK;
}

uint32_t spanAtLeast(const uint8_t* values, int32_t count, int32_t threshold)
{
    if (!values || count < 0)
        return 0;
    int32_t first = count, last = 0;
    for (int32_t i = 0; i < count; ++i)
        if (int32_t(values[i]) >= threshold) {
            if (first == count)
                first = i;
            last = i + 1;
        }
    // Packs the exclusive end into the high half and the first index into the low half: {0, 9, 9,
    // 0} with threshold 5 gives 0x00030001. With no hit the end is 0 and the start is count. Each
    // half has 16 bits, so count should not exceed 65535.
    return (uint32_t(last) << 16) | (uint32_t(first) & 0xFFFFu);
}

static bool sameSize(const MaskPlane* a, const MaskPlane* b)
{
    return a->width == b->width && a->height == b->height;
}

// Writes a - b, floored at 0, inside the ROI of a; elsewhere dst equals a. dst may be a itself but
// must not share pixels with b, since the copy would overwrite b before it is read.
void planeSubtractMasked(const MaskPlane* a, const MaskPlane* b, MaskPlane* dst)
{
    if (!planeOk(a) || !planeOk(b) || !planeOk(dst) || !sameSize(a, b) || !roiOk(a))
        return;
    if (planeCopy(a, dst) != ENGINE_OK)
        return;
    for (int32_t y = a->top; y < a->bottom; ++y) {
        const uint8_t* pa = rowOf(a, y);
        const uint8_t* pb = rowOf(b, y);
        uint8_t* d = rowOf(dst, y);
        for (int32_t x = a->left; x < a->right; ++x)
            if (pb[x])
                d[x] = pb[x] < pa[x] ? uint8_t(pa[x] - pb[x]) : 0;
    }
}

static inline bool roiEmpty(const MaskPlane* p)
{
    return p->left >= p->right || p->top >= p->bottom;
}

// The destination of a merge starts as whichever input it already is, or as a
// copy of b; returns the other input.
static const MaskPlane* mergeStart(const MaskPlane* a, const MaskPlane* b, MaskPlane* dst)
{
    if (dst == a || dst->data == a->data)
        return b;
    if (dst == b || dst->data == b->data)
        return a;
    (void)planeCopy(b, dst);
    return a;
}

void planeMergeMax(const MaskPlane* a, const MaskPlane* b, MaskPlane* dst)
{
    if (!planeOk(a) || !planeOk(b) || !planeOk(dst) || !sameSize(a, b) || !sameSize(a, dst) || !roiOk(a) ||
        !roiOk(b))
        return;
    const MaskPlane* other = mergeStart(a, b, dst);
    if (roiEmpty(other))
        return;
    // An empty destination takes over the other plane whole, pixels and ROI, because a union with
    // its empty box would stretch the ROI wrongly.
    if (roiEmpty(dst)) {
        (void)planeCopy(other, dst);
        return;
    }
    for (int32_t y = other->top; y < other->bottom; ++y) {
        const uint8_t* s = rowOf(other, y);
        uint8_t* d = rowOf(dst, y);
        // Only the ROI of the other input is visited; its pixels outside that region do not count,
        // and dst keeps its own there.
        for (int32_t x = other->left; x < other->right; ++x)
            d[x] = std::max(d[x], s[x]);
    }
    const PlaneBox da{dst->left, dst->top, dst->right, dst->bottom}, ob{other->left, other->top, other->right,
                                                                        other->bottom};
    PlaneBox u;
    rectUnion(&u, &da, &ob);
    dst->left = u.left;
    dst->top = u.top;
    dst->right = u.right;
    dst->bottom = u.bottom;
}

void planeMergeMin(const MaskPlane* a, const MaskPlane* b, MaskPlane* dst)
{
    if (!planeOk(a) || !planeOk(b) || !planeOk(dst) || !sameSize(a, b) || !sameSize(a, dst) || !roiOk(a) ||
        !roiOk(b))
        return;
    const MaskPlane* other = mergeStart(a, b, dst);
    if (roiEmpty(dst))
        return;
    const PlaneBox da{dst->left, dst->top, dst->right, dst->bottom}, ob{other->left, other->top, other->right,
                                                                        other->bottom};
    PlaneBox in;
    rectIntersect(&in, &da, &ob);
    // An empty merged mask, or no overlap: the result is empty.
    if (roiEmpty(other) || in.left >= in.right || in.top >= in.bottom) {
        // Clears the pixels as well as the ROI, so whole-plane readers such as planeCentroid also
        // see an empty mask.
        planeFill(dst, 0);
        dst->left = dst->top = dst->right = dst->bottom = 0;
        return;
    }
    // Only the overlap is computed: ROI columns 2..10 and 6..14 give 6..10. Pixels of dst outside
    // it keep their old values and are excluded only by the narrowed ROI.
    for (int32_t y = in.top; y < in.bottom; ++y) {
        const uint8_t* s = rowOf(other, y);
        uint8_t* d = rowOf(dst, y);
        for (int32_t x = in.left; x < in.right; ++x)
            d[x] = std::min(d[x], s[x]);
    }
    dst->left = in.left;
    dst->top = in.top;
    dst->right = in.right;
    dst->bottom = in.bottom;
}

// Averages the positions of pixels at or above threshold over the whole plane, ignoring the ROI. A
// result of (0, 0) can mean no such pixel, a rejected plane or a real centre at the origin.
MaskCentroid planeCentroid(const MaskPlane* plane, uint8_t threshold)
{
    MaskCentroid c{0, 0};
    if (!planeOk(plane))
        return c;
    int64_t n = 0, sr = 0, sc = 0;
    for (int32_t y = 0; y < plane->height; ++y) {
        const uint8_t* p = rowOf(plane, y);
        for (int32_t x = 0; x < plane->width; ++x)
            if (p[x] >= threshold) {
                ++n;
                sr += y;
                sc += x;
            }
    }
    if (n > 0) {
        // Integer division drops the fraction: hits in rows 2 and 5 give 7 / 2 = 3. The sums are
        // 64-bit because coordinates added over a large plane can exceed 31 bits.
        c.row = int32_t(sr / n);
        c.column = int32_t(sc / n);
    }
    return c;
}

// Moves the contents right by dx and down by dy, or the other way for negative values, and fills
// the uncovered area with 0. With dx = 2, column 5 takes column 3, and columns 0 and 1 become 0.
EngineStatus planeShift(memCtx ctx, MaskPlane* plane, int32_t dx, int32_t dy)
{
    if (!planeOk(plane))
        return ENGINE_ERR_NULL_ARG;
    MaskPlane tmp{};
    const EngineStatus st = planeCreate(ctx, &tmp, plane->width, plane->height);
    if (st != ENGINE_OK)
        return st;
    for (int32_t y = 0; y < plane->height; ++y) {
        uint8_t* d = rowOf(&tmp, y);
        // Computed in 64 bits so that an extreme dy cannot overflow; a shift beyond the plane just
        // gives zeros.
        const int64_t sy = int64_t(y) - dy;
        for (int32_t x = 0; x < plane->width; ++x) {
            const int64_t sx = int64_t(x) - dx;
            d[x] = (sx >= 0 && sx < plane->width && sy >= 0 && sy < plane->height) ? rowOf(plane, int32_t(sy))[sx] : 0;
        }
    }
    copyRows(plane->data, plane->stride, tmp.data, tmp.stride, plane->width, plane->height);
    planeFree(ctx, &tmp);
    // The old ROI no longer matches the moved contents, so it is emptied and the caller must set
    // it again before any ROI-bound operation.
    plane->left = plane->top = plane->right = plane->bottom = 0;
    return ENGINE_OK;
}
