// Region labelling of 32-bit rasters: a two-pass 8-connected labeller with an
// explicit union table, and the two choosers that keep one region near a box.
#include "engine_raster.h"
#include "engine_size.h"

#include <cstdlib>
#include <cstring>

namespace {

// Row access of a 32-bit one-channel raster: contiguous cells or row table.
struct CellRows {
    // Byte address of row 0; used when rows is null, with step as the byte distance between rows.
    // A non-null rows table takes precedence.
    uint8_t* base;
    uint8_t* const* rows;
    int64_t step;
    uint32_t* row(int32_t y) const
    {
        return reinterpret_cast<uint32_t*>(rows ? rows[y] : base + y * step);
    }
};

// Per-region sums of the statistics pass.
struct RegionSums {
    // Both the integer and the float sums are collected on every run; the form of the call decides
    // which pair the centroids are divided from.
    int64_t x;
    int64_t y;
    float fx;
    float fy;
};

// The union table: entry k holds its parent in `label` (its final label after
// resolution) and the box of the cells given to it.
class LabelTable {
public:
    explicit LabelTable(RegionStats* t) : t_(t) {}

    uint32_t parent(uint32_t k) const { return uint32_t(t_[k].label); }

    // Parents are never larger than their own index and a root is its own parent, so each step
    // goes down and the walk must end.
    uint32_t root(uint32_t k) const
    {
        while (uint32_t(t_[k].label) < k)
            k = uint32_t(t_[k].label);
        return k;
    }

    // Every entry from i up to its root (included) gets parent r; r's box
    // takes in the former root's box.
    void link(uint32_t i, uint32_t r)
    {
        uint32_t k = i;
        for (;;) {
            const uint32_t p = uint32_t(t_[k].label);
            t_[k].label = int32_t(r);
            if (p >= k)
                break;
            k = p;
        }
        // k is now the former root. If it is r itself, this changes nothing.
        widen(r, k);
    }

    // Joins the sets of two labels and returns the surviving root. The smaller root wins, which
    // keeps every parent at or below its index. For example, roots 3 and 7 leave 3 as root, and
    // the path from b to 7 points straight at 3. Equal labels just have their path shortened.
    uint32_t unite(uint32_t a, uint32_t b)
    {
        const uint32_t ra = root(a);
        if (a == b) {
            link(a, ra);
            return ra;
        }
        const uint32_t rb = root(b);
        const uint32_t r = ra < rb ? ra : rb;
        link(b, r);
        link(a, r);
        return r;
    }

    void widen(uint32_t into, uint32_t from)
    {
        RegionStats& d = t_[into];
        const RegionStats& s = t_[from];
        if (s.left < d.left)
            d.left = s.left;
        if (s.top < d.top)
            d.top = s.top;
        if (s.right > d.right)
            d.right = s.right;
        if (s.bottom > d.bottom)
            d.bottom = s.bottom;
    }

    RegionStats& operator[](uint32_t k) { return t_[k]; }

private:
    // Borrowed, not owned: labelCore allocates the entries and frees them in its finish lambda.
    RegionStats* t_;
};

inline void raise(int32_t& v, int32_t to)
{
    if (to > v)
        v = to;
}

inline void lower(int32_t& v, int32_t to)
{
    if (to < v)
        v = to;
}

bool contiguousFit(const RasterImage* r)
{
    // The 64-bit product keeps width times height from wrapping in 32 bits before it is compared
    // with the byte size.
    return r->data && r->size >= 0 && int64_t(r->width) * r->height * 4 <= r->size;
}

bool rowTableFit(const RasterImage* r)
{
    return r->rows && int64_t(r->width) * 4 <= r->stride;
}

// The labeller behind both forms. byRows: row tables, border set for good,
// single-precision centroids and the smaller-table threshold at 32,767.
int32_t labelCore(memCtx ctx, RasterImage* src, uint32_t bg, RasterImage* labels, RegionStats** out, bool byRows)
{
    const int32_t W = src->width, H = src->height;
    if (W != labels->width || H != labels->height)
        return SKIN_ERR_ARG;
    if (W < 1 || H < 1) {
        *out = nullptr;
        return 0;
    }
    const bool fit = byRows ? rowTableFit(src) && rowTableFit(labels) : contiguousFit(src) && contiguousFit(labels);
    if (!fit || src == labels || src->data == labels->data)
        return SKIN_ERR_ARG;
    const int64_t area = int64_t(W) * H;
    // The table never has fewer than 1024 entries: the row form switches at 32,768 cells (32,768
    // >> 5 = 1024), the contiguous form at 32,800 (32,800 >> 5 = 1025).
    const int64_t capacity = (byRows ? area <= 32767 : area < 32800) ? 1024 : area >> 5;

    int64_t tableBytes, savedBytes;
    if (!engineSizeMul(&tableBytes, capacity, int64_t(sizeof(RegionStats))) ||
        !engineSizeMul(&savedBytes, int64_t(W) + H, int64_t(sizeof(uint32_t))))
        return ENGINE_ERR_NO_MEMORY;
    RegionStats* table = static_cast<RegionStats*>(memAlloc(ctx, int32_t(tableBytes)));
    // Holds the W cells of row 0, then the H - 1 remaining cells of column 0. With W = 4 and H =
    // 3, row 0 uses slots 0 to 3 and column 0 uses slots 4 and 5.
    uint32_t* saved = byRows ? nullptr : static_cast<uint32_t*>(memAlloc(ctx, int32_t(savedBytes)));
    if (!table || (!byRows && !saved)) {
        memFree(ctx, table);
        memFree(ctx, saved);
        *out = nullptr;
        return ENGINE_ERR_NO_MEMORY;
    }

    const CellRows s{src->data, byRows ? src->rows : nullptr, int64_t(W) * 4};
    const CellRows l{labels->data, byRows ? labels->rows : nullptr, int64_t(W) * 4};
    // In the label raster, the background value means that a cell has no label.
    for (int32_t y = 0; y < H; ++y) {
        uint32_t* lr = l.row(y);
        for (int32_t x = 0; x < W; ++x)
            lr[x] = bg;
    }
    // No region may start in the first row or column.
    {
        // With row 0 and column 0 cleared, the first pass can read the cells above, above left and
        // to the left of any cell from (1, 1) on without bounds checks.
        uint32_t* s0 = s.row(0);
        for (int32_t x = 0; x < W; ++x) {
            if (saved)
                saved[x] = s0[x];
            s0[x] = bg;
        }
        for (int32_t y = 1; y < H; ++y) {
            uint32_t* sr = s.row(y);
            if (saved)
                saved[W + y - 1] = sr[0];
            sr[0] = bg;
        }
    }
    // Every exit after the border has been cleared must go through here: it puts the saved border
    // cells back, frees the work buffers and sets *out. The border has to be restored before saved
    // is freed.
    auto finish = [&](int32_t result, RegionStats* list) {
        if (saved) {
            uint32_t* s0 = s.row(0);
            for (int32_t x = 0; x < W; ++x)
                s0[x] = saved[x];
            for (int32_t y = 1; y < H; ++y)
                s.row(y)[0] = saved[W + y - 1];
        }
        memFree(ctx, table);
        memFree(ctx, saved);
        *out = list;
        return result;
    };
    if (H < 2)
        return finish(0, nullptr);

    // First pass: provisional labels, unions and boxes.
    LabelTable t(table);
    // Labels start at 1, so entry 0 of the table stays unused and n is always the next free index.
    uint32_t n = 1;
    for (int32_t y = 1; y < H; ++y) {
        const uint32_t* sr = s.row(y);
        const uint32_t* sa = s.row(y - 1);
        uint32_t* lr = l.row(y);
        const uint32_t* la = l.row(y - 1);
        for (int32_t x = 1; x < W; ++x) {
            if (sr[x] == bg)
                continue;
            uint32_t L;
            // The right neighbour is the one that can fall outside the row, hence the check on x +
            // 1; in the last column it counts as background.
            const bool aboveRight = x + 1 < W && sa[x + 1] != bg;
            // The cell above touches the other three scanned neighbours, so they already belong to
            // its region and no union is needed. Its column is x too, so only the bottom edge can
            // move.
            if (sa[x] != bg) {
                L = t.parent(la[x]);
                raise(t[L].bottom, y);
            } else if (aboveRight) {
                // Above left and above right do not touch each other, so this cell may be the
                // first link between two regions. The left neighbour needs no look here, since it
                // touches the cell above left.
                if (sa[x - 1] != bg) {
                    L = t.unite(la[x + 1], la[x - 1]);
                    raise(t[L].right, x);
                    raise(t[L].bottom, y);
                } else if (sr[x - 1] == bg) {
                    L = t.parent(la[x + 1]);
                    lower(t[L].left, x);
                    raise(t[L].bottom, y);
                } else {
                    // Left and above right are two columns apart, so this cell can join two
                    // separate sets as well.
                    L = t.unite(la[x + 1], lr[x - 1]);
                    raise(t[L].right, x);
                    lower(t[L].left, x);
                    raise(t[L].bottom, y);
                }
            } else if (sa[x - 1] != bg) {
                L = t.parent(la[x - 1]);
                raise(t[L].right, x);
                raise(t[L].bottom, y);
            } else if (sr[x - 1] != bg) {
                L = t.parent(lr[x - 1]);
                // The left neighbour lies in the same row, so the bottom edge already reaches y.
                raise(t[L].right, x);
            } else {
                L = n;
                t[n] = RegionStats{int32_t(n), x, y, x, y, 0, 0, 0};
                ++n;
                // With 1024 entries, labels up to 1022 are accepted, and creating label 1023 ends
                // the run. The caller gets 0 and a null list, the same as for a raster without
                // regions.
                if (n >= uint64_t(capacity))
                    return finish(0, nullptr); // the table is full: give up
            }
            lr[x] = L;
        }
    }

    // Resolution: final labels 1..count for the roots in increasing order;
    // pixelCount marks a root until the list is made.
    int32_t count = 0;
    // Increasing order matters: a parent has a smaller index, so its final label is already set
    // when a child copies it. Parents 1, 1, 3 for entries 1 to 3 become final labels 1, 1, 2.
    for (uint32_t k = 1; k < n; ++k) {
        const uint32_t p = t.parent(k);
        if (p < k) {
            t[k].label = t[p].label;
            t.widen(p, k);
            t[k].pixelCount = 0;
        } else {
            t[k].label = ++count;
            t[k].pixelCount = 1;
        }
    }
    if (count == 0)
        return finish(0, nullptr);

    int64_t listBytes, sumBytes;
    if (!engineSizeMul(&listBytes, count, int64_t(sizeof(RegionStats))) ||
        !engineSizeMul(&sumBytes, count, int64_t(sizeof(RegionSums))))
        return finish(ENGINE_ERR_NO_MEMORY, nullptr);
    RegionSums* sums = static_cast<RegionSums*>(memAlloc(ctx, int32_t(sumBytes)));
    // The list comes from malloc rather than memAlloc because it outlives this call; the receiver
    // releases it with std::free, as chooseRegion does.
    RegionStats* list = sums ? static_cast<RegionStats*>(std::malloc(size_t(listBytes))) : nullptr;
    if (!list) {
        memFree(ctx, sums);
        return finish(ENGINE_ERR_NO_MEMORY, nullptr);
    }
    for (uint32_t k = 1, r = 0; k < n; ++k) {
        if (!t[k].pixelCount)
            continue;
        // Roots are copied in the order they were numbered, so the region with label v sits at
        // list[v - 1]. The statistics pass indexes by that rule.
        list[r] = t[k];
        list[r].pixelCount = 0;
        list[r].centroidX = list[r].centroidY = 0;
        ++r;
    }
    std::memset(sums, 0, size_t(sumBytes));

    // Final labels and statistics over rows and columns 1 .. size - 2.
    for (int32_t y = 1; y + 1 < H; ++y) {
        uint32_t* lr = l.row(y);
        for (int32_t x = 1; x + 1 < W; ++x)
            if (lr[x] != bg && lr[x] < n)
                lr[x] = uint32_t(t[lr[x]].label);
    }
    for (int32_t y = 1; y + 1 < H; ++y) {
        const uint32_t* lr = l.row(y);
        for (int32_t x = 1; x + 1 < W; ++x) {
            const uint32_t v = lr[x];
            // For v = 0 the unsigned subtraction wraps to the largest value, so this one
            // comparison rejects both 0 and labels above count.
            if (v == bg || v - 1u >= uint32_t(count))
                continue;
            RegionStats& r = list[v - 1];
            RegionSums& m = sums[v - 1];
            ++r.pixelCount;
            m.x += x;
            m.y += y;
            m.fx += float(x);
            m.fy += float(y);
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        RegionStats& r = list[i];
        // A region whose cells all lie in the last row or column was not counted above; it keeps
        // count 0 and centroid 0, and the division by zero is avoided.
        if (r.pixelCount == 0)
            continue;
        // Both forms drop the fraction: columns 2 and 3 give 5 / 2 = 2. Float sums start rounding
        // beyond 2^24, so on large regions the two forms can yield different centroids.
        if (byRows) {
            r.centroidX = int32_t(sums[i].fx / float(r.pixelCount));
            r.centroidY = int32_t(sums[i].fy / float(r.pixelCount));
        } else {
            r.centroidX = int32_t(sums[i].x / r.pixelCount);
            r.centroidY = int32_t(sums[i].y / r.pixelCount);
        }
    }
    memFree(ctx, sums);
    return finish(count, list);
}

// Keeps the region that best fits the box; see markRegionNearBox.
int32_t chooseRegion(memCtx ctx, RasterImage* mask, uint32_t bg, int32_t outBox[4], const int32_t box[4],
                     bool byRows, uint32_t elsewhere)
{
    if (!mask || !outBox || !box || mask->width < 1 || mask->height < 1 || !contiguousFit(mask))
        return 0;
    const int32_t W = mask->width, H = mask->height;
    // Labelling runs on a copy because the row form leaves the border cleared, while the mask must
    // survive unchanged if no region is chosen.
    RasterImage* copy = rasterCreate(ctx, W, H, 32, 1);
    RasterImage* labels = copy ? rasterCreate(ctx, W, H, 32, 1) : nullptr;
    // A null here covers both failures, since labels is not created when copy is missing.
    if (!labels) {
        rasterFree(ctx, &copy);
        return 0;
    }
    const int64_t cellCount = int64_t(W) * H;
    std::memcpy(copy->data, mask->data, size_t(cellCount) * 4);
    // Must start null: the labeller can return an argument error without writing it, and it is
    // passed to std::free in every case.
    RegionStats* list = nullptr;
    const int32_t n = byRows ? labelRegionsByRows(ctx, copy, bg, labels, &list)
                             : labelRegions(ctx, copy, bg, labels, &list);
    int32_t marked = 0;
    if (n > 0 && list) {
        // The centre is taken before outBox is written, so both arguments may be the same array.
        // The sums are 64-bit to avoid overflow.
        const int64_t cx = (int64_t(box[0]) + box[2]) / 2, cy = (int64_t(box[1]) + box[3]) / 2;
        int32_t chosenIndex = 0, chosenLabel = 0, bestCount = 1;
        // Larger than the squared distance between any two cells of the raster, so with the box
        // centre inside it a one-cell region can still win the first comparison.
        int64_t bestDist = int64_t(W) * W + int64_t(H) * H;
        for (int32_t i = 0; i < n; ++i) {
            const RegionStats& r = list[i];
            const float ratio = float(r.pixelCount) / float(bestCount);
            const int64_t dx = cx - r.centroidX, dy = cy - r.centroidY;
            const int64_t d2 = dx * dx + dy * dy;
            // A region at least 1.8 times the current best replaces it at any distance; one above
            // 0.8 times must be nearer. The comparison is with the latest choice, so list order
            // counts: after 100 cells, a nearer 90 wins, and then 170 wins at any distance (170 /
            // 90 is about 1.89), though 170 against 100 would have had to be nearer.
            if (ratio >= 1.8f || (ratio > 0.8f && d2 < bestDist)) {
                chosenIndex = i;
                chosenLabel = r.label;
                bestDist = d2;
                bestCount = r.pixelCount;
            }
        }
        // With nothing chosen the mask and the box stay as they were.
        if (chosenLabel != 0) {
            const RegionStats& c = list[chosenIndex];
            outBox[0] = c.left;
            outBox[1] = c.top;
            outBox[2] = c.right;
            outBox[3] = c.bottom;
            const uint32_t* lc = reinterpret_cast<const uint32_t*>(labels->data);
            uint32_t* mc = reinterpret_cast<uint32_t*>(mask->data);
            for (int64_t i = 0; i < cellCount; ++i) {
                if (lc[i] == uint32_t(chosenLabel)) {
                    mc[i] = 255;
                    ++marked;
                } else {
                    // Background cells are overwritten here too, not just those of the rejected
                    // regions.
                    mc[i] = elsewhere;
                }
            }
        }
    }
    std::free(list);
    rasterFree(ctx, &labels);
    rasterFree(ctx, &copy);
    return marked;
}

} // namespace

int32_t labelRegions(memCtx ctx, RasterImage* src, uint32_t background, RasterImage* labels, RegionStats** out)
{
    if (!src || !labels || !out)
        return SKIN_ERR_NULL;
    // The contiguous form puts row 0 and column 0 of src back before returning, so src ends with
    // its original cells.
    return labelCore(ctx, src, background, labels, out, false);
}

int32_t labelRegionsByRows(memCtx ctx, RasterImage* src, uint32_t background, RasterImage* labels,
                           RegionStats** out)
{
    if (!src || !labels || !out)
        return SKIN_ERR_NULL;
    return labelCore(ctx, src, background, labels, out, true);
}

int32_t markRegionNearBox(memCtx ctx, RasterImage* mask, uint32_t background, int32_t outBox[4],
                          const int32_t box[4])
{
    // Chosen cells become 255 and all others 64. The return value is the number of cells set to
    // 255, with 0 also covering bad arguments and failed allocations.
    return chooseRegion(ctx, mask, background, outBox, box, true, 64);
}

int32_t keepRegionNearBox(memCtx ctx, RasterImage* mask, uint32_t background, int32_t outBox[4],
                          const int32_t box[4])
{
    // Differs from markRegionNearBox in writing 0 outside the region and in using the contiguous
    // labeller, with its integer centroids.
    return chooseRegion(ctx, mask, background, outBox, box, false, 0);
}
