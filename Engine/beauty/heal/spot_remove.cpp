// Blemish removal: detect the spots of a face, then heal each one from the
// smoothest neighbouring patch of skin of the same size.
#include "spots.h"

#include "heal_context.h"
#include "spot_common.h"
#include "spot_detect.h"
#include "spot_kernels.h"
#include "spot_remove.h"

#include <algorithm>
#include <cstring>

// Heals the detected spots of a face by covering each with a nearby patch of the same image.
// spotRemove is the entry: it runs the detector, copies source to destination and passes the face
// box to spotHealAll as a view into the destination's pixels. spotHealAll uses two label planes:
// the detector's, where it finds spots and marks them visited, and a work copy with spots grown by
// spotDilateLabel, which serves patch checks and masks. healSpot then heals one box. Growth must
// precede the scan, and a finished box is cleared in the work copy before the next spot.
EngineStatus spotDilateLabel(memCtx ctx, uint8_t* plane, int32_t stride, int32_t w, int32_t h, int32_t kw, int32_t kh,
                             uint8_t label)
{
    if (!plane || w < 1 || h < 1)
        return ENGINE_ERR_NULL_ARG;
    uint8_t* tmp = spotAllocArray<uint8_t>(ctx, int64_t(w) * h);
    if (!tmp)
        return ENGINE_ERR_NO_MEMORY;
    // Growth collects in a second plane, so grown pixels never act as seeds themselves. Starting
    // at 255 makes the outer rx columns and ry rows lose their labels, unless a window centred
    // further in reaches them.
    std::memset(tmp, 255, size_t(w) * size_t(h));
    const int32_t rx = kw / 2, ry = kh / 2;
    // Even sizes widen to the next odd one so the window has a centre: 4 and 5 both give 5 cells.
    const int32_t cols = (kw & ~1) + 1, rows = 2 * ry + 1;
    // With no row left for a centre (h = 4, ry = 2) the whole plane comes out as 255, other labels
    // included.
    if (ry < h - ry) {
        for (int32_t y = ry; y < h - ry; ++y)
            for (int32_t x = rx; x < w - rx; ++x) {
                const uint8_t v = plane[int64_t(y) * stride + x];
                if (v == 255)
                    continue;
                if (v != label) {
                    tmp[int64_t(y) * w + x] = v;
                    continue;
                }
                for (int32_t j = 0; j < rows; ++j)
                    for (int32_t i = 0; i < cols; ++i) {
                        const int32_t xx = x - cols / 2 + i, yy = y - ry + j;
                        if (xx < 0 || yy < 0 || xx >= w || yy >= h)
                            continue;
                        const uint8_t p = plane[int64_t(yy) * stride + xx];
                        // Tests the unchanged input, so a window covers skin and its own label but
                        // no other label, whatever the visiting order.
                        if (p == label || p == 255)
                            tmp[int64_t(yy) * w + xx] = label;
                    }
            }
    }
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(plane + int64_t(y) * stride, tmp + int64_t(y) * w, size_t(w));
    memFree(ctx, tmp);
    return ENGINE_OK;
}

// Heals one spot box: patch from (sxp, syp) of the view, mask from the work
// copy's box (l, t, bw x bh) resized to FW x FH.
[[nodiscard]] static EngineStatus healSpot(memCtx ctx, EngineImage* view, const MaskPlane* work, int32_t l, int32_t t,
                                           int32_t bw, int32_t bh, int32_t FL, int32_t FT, int32_t FW, int32_t FH,
                                           int32_t sxp, int32_t syp)
{
    MaskPlane spotMask{};
    EngineStatus st = planeCreate(ctx, &spotMask, FW, FH);
    if (st != ENGINE_OK)
        return st;
    planeFill(&spotMask, 255);
    // The box in label units (bw x bh, from the snapped pixel box) can reach
    // past the label plane's right or bottom edge; the positions out there
    // hold no spot. Shrinking the source instead would stretch the mask over
    // the pixel box and move it off the spot.
    uint8_t* box = spotAllocArray<uint8_t>(ctx, int64_t(bw) * bh);
    if (!box) {
        planeFree(ctx, &spotMask);
        return ENGINE_ERR_NO_MEMORY;
    }
    std::memset(box, 255, size_t(bw) * size_t(bh));
    const int32_t inW = std::min(bw, work->width - l), inH = std::min(bh, work->height - t);
    copyRows(box, bw, work->data + int64_t(t) * work->stride + l, work->stride, std::max(inW, 0), std::max(inH, 0));
    // Nearest sampling keeps label values exact; blended values would break the equality test
    // against SPOT_LABEL_SPOT below.
    planeResizeNearestRaw(box, bw, bw, bh, spotMask.data, spotMask.stride, FW, FH, 0);
    memFree(ctx, box);
    const int32_t pitch = align4(FW);
    uint8_t* maskBuf = spotAllocArray<uint8_t>(ctx, int64_t(pitch) * FH);
    HealContext* hc = nullptr;
    EngineImage patch{};
    if (!maskBuf)
        st = ENGINE_ERR_NO_MEMORY;
    // From here each step runs only while st is ENGINE_OK, so a failure falls through to the
    // shared release at the end.
    if (st == ENGINE_OK)
        st = healCreate(ctx, 1, &hc);
    if (st == ENGINE_OK)
        st = imageCreate(ctx, &patch, view->layout, FW, FH);
    if (st == ENGINE_OK)
        st = imageLayoutPlanes(&patch);
    if (st == ENGINE_OK) {
        // The patch gets its own pixels because healRun later receives the view itself as its
        // target.
        EngineImage from = *view;
        st = imageOffset(&from, sxp, syp);
        from.width = FW;
        from.height = FH;
        if (st == ENGINE_OK)
            st = imageCopy(&from, &patch);
    }
    const HealFormat fmt = healFormatFromLayout(view->layout);
    if (st == ENGINE_OK) {
        // Only this copy of the record takes the healing format number; patch keeps its layout
        // code for imageFree.
        HealImage p = patch;
        p.layout = uint32_t(fmt);
        st = healSetImage(hc, &p);
    }
    if (st == ENGINE_OK) {
        std::memset(maskBuf, 0, size_t(pitch) * size_t(FH));
        // Marks every spot pixel of the box, so the grown rim and parts of neighbouring spots
        // inside it are masked too.
        for (int32_t y = 0; y < FH; ++y)
            for (int32_t x = 0; x < FW; ++x)
                if (spotMask.data[int64_t(y) * spotMask.stride + x] == SPOT_LABEL_SPOT)
                    maskBuf[int64_t(y) * pitch + x] = 0x80;
        HealImage m{};
        m.width = FW;
        m.height = FH;
        m.layout = 1;
        m.pitch[0] = pitch;
        m.data = maskBuf;
        st = healSetMask(hc, &m);
    }
    if (st == ENGINE_OK) {
        HealImage target = *view;
        target.layout = uint32_t(fmt);
        st = healRun(hc, &target, FL, FT, &target, 0, nullptr);
    }
    memFree(ctx, maskBuf);
    imageFree(ctx, &patch);
    healDestroy(hc);
    planeFree(ctx, &spotMask);
    return st;
}

// Scans the labels row by row and stops at the first error, leaving earlier spots healed. The cost
// plane must share the label grid, and costStride counts uint16_t elements, not bytes.
EngineStatus spotHealAll(memCtx ctx, EngineImage* view, const SpotLabelView* labels, const uint16_t* cost,
                         int32_t costStride)
{
    if (!view || !labels || !labels->data || !cost)
        return ENGINE_ERR_NULL_ARG;
    const int32_t lw = labels->width, lh = labels->height;
    if (lw < 1 || lh < 1)
        return ENGINE_ERR_MISMATCH;
    MaskPlane work{};
    EngineStatus st = planeCreate(ctx, &work, lw, lh);
    if (st != ENGINE_OK)
        return st;
    copyRows(work.data, work.stride, labels->data, labels->stride, lw, lh);
    // Image pixels per label in 16.16 fixed point: 1000 pixels over 300 labels give 218453, about
    // 3.33.
    const int64_t sx = (int64_t(view->width) << 16) / lw;
    const int64_t sy = (int64_t(view->height) << 16) / lh;
    const int64_t kx = sx >> 16;
    // Spots grow by one label where both scales are at least 5, otherwise by two, since a label
    // then covers fewer pixels.
    const int32_t k = kx > 4 ? (sy < 0x50000 ? 5 : 3) : 5;
    if ((st = spotDilateLabel(ctx, work.data, work.stride, lw, lh, k, k, SPOT_LABEL_SPOT)) != ENGINE_OK) {
        planeFree(ctx, &work);
        return st;
    }
    const int32_t cap = 0x10000;
    SpotPoint* points = spotAllocArray<SpotPoint>(ctx, cap);
    if (!points) {
        planeFree(ctx, &work);
        return ENGINE_ERR_NO_MEMORY;
    }
    // Equals the growth radius k / 2, so the box makes room for the grown rim.
    const int32_t pad = kx > 4 ? ((sy >> 16) < 5 ? 2 : 1) : 2;
    auto W = [&](int32_t x, int32_t y) { return work.data[int64_t(y) * work.stride + x]; };
    for (int32_t y = 0; y < lh && st == ENGINE_OK; ++y)
        for (int32_t x = 0; x < lw && st == ENGINE_OK; ++x) {
            if (labels->data[int64_t(y) * labels->stride + x] != SPOT_LABEL_SPOT)
                continue;
            int32_t count = 0, box[4];
            const int32_t seed[2] = {x, y};
            // Fills the detector's plane, not the work copy: the value 80 keeps the scan from
            // starting again on the same spot. The box is relative to the seed.
            spotFloodFill(labels->data, labels->stride, lw, lh, points, cap, &count, SPOT_LABEL_SPOT, 80, box, seed);
            if (count > 65532)
                continue;
            // Snaps outwards to multiples of 4: with pad 2, a left edge of 13 becomes 8 and a
            // right edge of 18 becomes 20.
            const int32_t l = (x + box[0] - pad) & ~3, t = (y + box[1] - pad) & ~3;
            const int32_t r = (x + box[2] + pad + 3) & ~3, b = (y + box[3] + pad + 3) & ~3;
            // Spots whose snapped box touches or crosses the plane's edge stay unhealed; they
            // remain spots in the work copy, so no patch is taken from them.
            if (!(l >= 1 && t >= 1 && l < r && t < b && r < lw && b < lh))
                continue;
            const int32_t FL = int32_t(((sx * l + 32768) >> 16) & ~int64_t(3));
            const int32_t FT = int32_t(((sy * t + 32768) >> 16) & ~int64_t(3));
            const int32_t FW = int32_t(((((sx * r + 32768) >> 16) + 3) & ~int64_t(3)) - FL);
            const int32_t FH = int32_t(((((sy * b + 32768) >> 16) + 3) & ~int64_t(3)) - FT);
            // Converts the snapped pixel size back to labels, which may exceed r - l. At scale
            // 218453, labels 8 to 20 give pixels 24 to 68, so FW is 44 and bw is 13, not 12.
            const int32_t bw = int32_t(((int64_t(FW) << 16) + sx / 2) / sx);
            const int32_t bh = int32_t(((int64_t(FH) << 16) + sy / 2) / sy);
            // Candidate patches above, left, right and below; ties keep the earlier one.
            const int32_t dirs[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
            // Also a ceiling: a patch whose costs add up to 65536 or more is not used.
            int64_t best = 65536;
            int32_t bestDir = -1;
            for (int32_t d = 0; d < 4; ++d) {
                const int32_t cx = l + dirs[d][0] * bw, cy = t + dirs[d][1] * bh;
                if (cx < 0 || cy < 0 || cx + bw > lw || cy + bh > lh)
                    continue;
                bool clean = true;
                for (int32_t yy = cy; yy < cy + bh && clean; ++yy)
                    for (int32_t xx = cx; xx < cx + bw; ++xx) {
                        const uint8_t v = W(xx, yy);
                        // The work copy includes the grown rims, so one label of 0 or of a spot's
                        // rim rules the patch out.
                        if (v == 0 || v == SPOT_LABEL_SPOT) {
                            clean = false;
                            break;
                        }
                    }
                if (!clean)
                    continue;
                int64_t sum = 0;
                bool dropped = false;
                for (int32_t yy = cy; yy < cy + bh && !dropped; ++yy) {
                    for (int32_t xx = cx; xx < cx + bw; ++xx)
                        sum += cost[int64_t(yy) * costStride + xx];
                    dropped = sum >= best;
                }
                if (!dropped && sum < best) {
                    best = sum;
                    bestDir = d;
                }
            }
            // FW and FH below the view's size keep the upper clamp limits from going negative.
            if (bestDir >= 0 && FW >= 1 && FH >= 1 && FW < view->width && FH < view->height) {
                int32_t sxp = FL + dirs[bestDir][0] * FW, syp = FT + dirs[bestDir][1] * FH;
                sxp = sxp < 0 ? 0 : std::min(sxp, view->width - 1 - FW);
                syp = syp < 0 ? 0 : std::min(syp, view->height - 1 - FH);
                st = healSpot(ctx, view, &work, l, t, bw, bh, FL, FT, FW, FH, sxp, syp);
                if (st != ENGINE_OK)
                    break;
            }
            // Turns the box into skin, healed or not, so later spots may draw patches from it and
            // their masks leave it out.
            for (int32_t yy = t; yy < b; ++yy)
                std::memset(work.data + int64_t(yy) * work.stride + l, 255, size_t(r - l));
        }
    memFree(ctx, points);
    planeFree(ctx, &work);
    return st;
}

EngineStatus spotRemove(memCtx ctx, const EngineImage* src, const int32_t faceBoxes[][4], const MaskPlane* skinMask,
                        const EngineImage* dst, LandmarkRef* landmarks, int32_t F)
{
    if (!src || !dst)
        return ENGINE_ERR_NULL_ARG;
    SpotMap map;
    // Zeroed first because spotMapFree runs on every path below, including a failed detection.
    std::memset(&map, 0, sizeof(map));
    EngineStatus st = spotDetect(ctx, src, skinMask, faceBoxes, landmarks, F, &map);
    // Without labels the image copy is skipped too, so dst keeps its content and the detector's
    // status is returned. The scale test also guards the divisions below.
    if (st == ENGINE_OK && map.labels && map.scale >= 1) {
        EngineImage out = *dst;
        st = imageCopy(src, &out);
        // Copies the record, not the pixels: healing through the view changes dst directly.
        EngineImage view = out;
        if (st == ENGINE_OK)
            st = imageOffset(&view, map.x0, map.y0);
        if (st == ENGINE_OK) {
            view.width = map.x1 - map.x0;
            view.height = map.y1 - map.y0;
            SpotLabelView lv;
            lv.data = map.labels;
            lv.stride = map.labelStride;
            // The scale is 16.16 fixed point: a box 1000 pixels wide at 131072 gives 500 labels.
            lv.width = int32_t((int64_t(view.width) << 16) / map.scale);
            lv.height = int32_t((int64_t(view.height) << 16) / map.scale);
            st = spotHealAll(ctx, &view, &lv, map.cost, map.costStride);
        }
    }
    spotMapFree(ctx, &map);
    return st;
}
