// Skin-mask preparation of a face context: builds the low-resolution skin
// mask once per input, fades it below the chin, optionally refines it by
// colour back-projection and a component filter, and smooths it.
#include "beauty_face.h"
#include "skin.h"

#include "engine_size.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Indexes by stride and checks no bounds; callers test x and y first. The visited map in chinFade
// is packed at the mask's width instead, so the two offsets differ whenever stride and width do.
inline uint8_t& at(MaskPlane* p, int32_t x, int32_t y)
{
    return p->data[static_cast<ptrdiff_t>(y) * p->stride + x];
}

// The view borrows the mask's pixels and does not own them, so it stays usable only as long as the
// plane does. An empty mask gives a grey view of size 0.
void fillView(BeautyImageView* out, const MaskPlane& m)
{
    if (!out)
        return;
    std::memset(out, 0, sizeof(*out));
    out->width = m.width;
    out->height = m.height;
    out->format = BEAUTY_FORMAT_GREY;
    out->pitch[0] = m.stride;
    out->data = m.data;
}

int32_t clampCoord(int32_t v, int32_t size)
{
    if (v >= size)
        return size <= 1 ? 0 : size - 1;
    return v < 0 ? 0 : v;
}

// Chin fade of one face: caps the mask's component below the mouth-corner
// line moved onto the chin, falling to 0 where the component ends.
[[nodiscard]] EngineStatus chinFade(BeautyFace* f, int32_t i, const LandmarkSet& set, int32_t W, int32_t H, int32_t s,
                                    uint8_t* visited)
{
    // A set without points has count 0 and takes the box branch, where the box side lying towards
    // the chin at this roll angle stands in for the mouth line. At 90 degrees that is the right
    // side, at 180 the top.
    MaskPlane* m = &f->skinMask;
    const int32_t mw = m->width, mh = m->height;
    LandmarkPoint K{}, M1{}, M2{};
    if (set.count == 95) {
        K = set.point[9];
        M1 = set.point[75];
        M2 = set.point[81];
    } else if (set.count == 16) {
        K = set.point[14];
        M1 = set.point[8];
        M2 = set.point[10];
    } else if (set.count == 4) {
        // No chin in this layout: the fade has no effect.
    } else {
        const FaceBox b = f->boxes ? f->boxes[i] : FaceBox{0, 0, 0, 0};
        const int32_t a = f->rollAngles ? f->rollAngles[i] : 0;
        if (a >= 45 && a <= 134) {
            M1 = {b.right, b.bottom};
            M2 = {b.right, b.top};
            K = {b.right, (b.top + b.bottom) / 2};
        } else if (a >= 135 && a <= 224) {
            M1 = {b.right, b.top};
            M2 = {b.left, b.top};
            K = {(b.left + b.right) / 2, b.top};
        } else if (a >= 225 && a <= 314) {
            M1 = {b.left, b.top};
            M2 = {b.left, b.bottom};
            K = {b.left, (b.top + b.bottom) / 2};
        } else {
            M1 = {b.left, b.bottom};
            M2 = {b.right, b.bottom};
            K = {(b.left + b.right) / 2, b.bottom};
        }
    }
    // Shifts both mouth corners by the step from their midpoint to the chin. Corners (100,200) and
    // (140,200) with chin (120,260) give dy = 60; at s = 4 the line runs from (25,65) to (35,65),
    // midpoint (30,65).
    const int32_t dx = K.x - (M1.x + M2.x) / 2, dy = K.y - (M1.y + M2.y) / 2;
    const int32_t ax = clampCoord(M1.x + dx, W) / s, ay = clampCoord(M1.y + dy, H) / s;
    const int32_t bx = clampCoord(M2.x + dx, W) / s, by = clampCoord(M2.y + dy, H) / s;
    const int32_t mx = (ax + bx) / 2, my = (ay + by) / 2;
    int32_t sx = -1, sy = -1;
    // Looks for a mask pixel to seed the fill, widening by one row up and down and one column each
    // side per step. Bounds are tested again because the division can land one past the mask: at
    // width 101 and s = 2, column 100 becomes 50, while the last mask column is 49.
    for (int32_t k = 0; k < mw / 2 && sx < 0; ++k)
        for (int32_t c = std::max(mx - k, 0); c <= std::min(mx + k, mw - 1) && sx < 0; ++c) {
            if (my - k >= 0 && my - k < mh && at(m, c, my - k)) {
                sx = c;
                sy = my - k;
            } else if (my + k >= 0 && my + k < mh && at(m, c, my + k)) {
                sx = c;
                sy = my + k;
            }
        }
    if (sx < 0)
        return ENGINE_OK;
    const int64_t room = int64_t(mw) * mh;
    // Two 16-bit coordinates per cell make 4 bytes. The caller holds the mask to 32768 cells, so a
    // coordinate fits 16 bits. If the stack cannot be had, the mask simply stays unfaded and the
    // run goes on.
    uint16_t* stack = room * 4 <= INT32_MAX ? static_cast<uint16_t*>(memAlloc(f->mem, static_cast<int32_t>(room * 4)))
                                            : nullptr;
    if (!stack)
        return ENGINE_OK;
    std::memset(visited, 0, static_cast<size_t>(room));
    int64_t top = 1;
    stack[0] = uint16_t(sx);
    stack[1] = uint16_t(sy);
    visited[static_cast<ptrdiff_t>(sy) * mw + sx] = 1;
    int32_t x0 = sx, y0 = sy, x1 = sx, y1 = sy;
    while (top > 0) {
        --top;
        const int32_t px = stack[2 * top], py = stack[2 * top + 1];
        x0 = std::min(x0, px);
        y0 = std::min(y0, py);
        x1 = std::max(x1, px);
        y1 = std::max(y1, py);
        const int32_t nb[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
        for (const auto& q : nb) {
            if (q[0] < 0 || q[1] < 0 || q[0] >= mw || q[1] >= mh || top >= room - 2)
                continue;
            uint8_t& v = visited[static_cast<ptrdiff_t>(q[1]) * mw + q[0]];
            if (v || at(m, q[0], q[1]) == 0)
                continue;
            // Marked when pushed, not when popped, so that a cell enters the stack at most once
            // and the stack needs no more than one entry per cell.
            v = 1;
            stack[2 * top] = uint16_t(q[0]);
            stack[2 * top + 1] = uint16_t(q[1]);
            ++top;
        }
    }
    memFree(f->mem, stack);
    // The fade steps over rows when the line lies more across than down, otherwise over columns.
    // The order of M1 and M2 carries the direction: M2 to the right of M1 means downwards, M2
    // above M1 means rightwards. Swapping them would fade towards the mouth.
    const bool overRows = std::abs(bx - ax) >= std::abs(by - ay);
    const int32_t start = overRows ? ay : ax;
    const int32_t dir = overRows ? (bx > ax ? 1 : -1) : (by > ay ? -1 : 1);
    const int32_t lo = overRows ? std::min(x0, ax) : std::min(y0, ay);
    const int32_t hi = overRows ? std::max(x1, ax) : std::max(y1, ay);
    const int32_t lines = overRows ? mh : mw;
    auto lineHasMask = [&](int32_t line) {
        if (line < 0 || line >= lines)
            return false;
        for (int32_t c = std::max(lo, 0); c <= std::min(hi, (overRows ? mw : mh) - 1); ++c)
            if (overRows ? at(m, c, line) : at(m, line, c))
                return true;
        return false;
    };
    int32_t line = start, L = 0;
    while (lineHasMask(line)) {
        line += dir;
        ++L;
        if (line == 0)
            break;
    }
    if (L < 1)
        return ENGINE_OK;
    for (int32_t k = 0;; ++k) {
        // With L = 4 the caps are 256, 192, 128, 64 and 0. The first cannot lower a byte, so the
        // fade starts without a step; at k = 5 the value is -64 and the loop ends.
        const int32_t w = 256 - (k * 256) / L;
        const int32_t ln = start + dir * k;
        if (w < 0 || (k > 0 && ln == 0) || ln < 0 || ln >= lines)
            break;
        const int32_t across = overRows ? mw : mh;
        for (int32_t c = 0; c < across; ++c) {
            const int32_t x = overRows ? c : ln, y = overRows ? ln : c;
            uint8_t& v = at(m, x, y);
            // A cap, not a factor: a value of 100 under a cap of 192 stays 100. Pixels outside the
            // filled component keep their value.
            if (visited[static_cast<ptrdiff_t>(y) * mw + x] && v > w)
                v = static_cast<uint8_t>(w);
        }
    }
    return ENGINE_OK;
}

} // namespace

EngineStatus beautyPrepareSkinMask(BeautyFace* face, uintptr_t option, const BeautyImageView* image,
                                   BeautyImageView* maskOut)
{
    if (!face)
        return ENGINE_ERR_NULL_ARG;
    const uint32_t flags = face->flags;
    if (face->faceCount < 1 && !(flags & (SKIN_FLAG_MASKER | SKIN_FLAG_PERSISTENT | SKIN_FLAG_BACKPROJECT)))
        return ENGINE_ERR_NO_FACES;
    // A local copy, so an image passed in replaces the input for this build only and face->input
    // stays as it was.
    EngineImage work = face->input;
    if (image)
        beautyImageFromView(&work, image);
    if (option)
        face->option = option;
    // A finished mask is returned as it is, even if another image is passed; a new one is built
    // only once skinMask.data is null again.
    if (face->skinMask.data) {
        fillView(maskOut, face->skinMask);
        return ENGINE_OK;
    }
    const int32_t n = std::max(face->faceCount, 0);
    LandmarkSet* sets = nullptr;
    uint8_t* visited = nullptr;
    // Every later exit goes through here, so the temporaries are released and maskOut describes
    // the mask as it is left, empty if it was dropped.
    auto finish = [&](EngineStatus st) {
        memFree(face->mem, sets);
        memFree(face->mem, visited);
        // With faces the mask's pixels are only written by the build: after a
        // failure they may be partly or not at all written, and a mask left in
        // place would pass for a finished one at the next call. It is dropped
        // so that the next call builds it again.
        if (st != ENGINE_OK && st != ENGINE_NOTHING_TO_DO && n >= 1 && face->skinMask.data) {
            planeFree(face->mem, &face->skinMask);
            std::memset(&face->skinMask, 0, sizeof face->skinMask);
        }
        fillView(maskOut, face->skinMask);
        return st;
    };
    if (face->landmarks && n > 0) {
        int64_t bytes = 0;
        if (!engineSizeMul(&bytes, n, static_cast<int64_t>(sizeof(LandmarkSet))))
            return finish(ENGINE_ERR_NO_MEMORY);
        sets = static_cast<LandmarkSet*>(memAlloc(face->mem, static_cast<int32_t>(bytes)));
        if (!sets)
            return finish(ENGINE_ERR_NO_MEMORY);
        std::memset(sets, 0, static_cast<size_t>(bytes));
        for (int32_t i = 0; i < n; ++i) {
            const LandmarkRef& r = face->landmarks[i];
            // Counts are clamped to the slots of a LandmarkSet so that the copy cannot run past
            // its array.
            const int32_t c = std::clamp(r.count, 0, LANDMARK_SLOTS);
            for (int32_t k = 0; r.points && k < c; ++k)
                sets[i].point[k] = r.points[k];
            sets[i].count = r.points ? c : 0;
        }
    }
    const int32_t W = work.width, H = work.height;
    // Doubles the scale until the mask has at most 32768 cells. 1920x1080 gives 960x540, 480x270,
    // then 240x135 = 32400 cells, so s = 8.
    int32_t s = 2;
    while (int64_t(W / s) * (H / s) > 32768)
        s *= 2;
    EngineStatus st = planeCreate(face->mem, &face->skinMask, W / s, H / s);
    if (st != ENGINE_OK)
        return finish(st);
    face->maskScale = s;
    // Histograms of an earlier build go first, and the pointer is cleared so that a failure below
    // cannot leave it dangling. The new block holds 768 counters per face and stays with the face.
    memFree(face->mem, face->colourHists);
    face->colourHists = nullptr;
    if (n >= 1) {
        face->colourHists = static_cast<uint32_t*>(memAlloc(face->mem, 768 * 4 * n));
        if (!face->colourHists)
            return finish(ENGINE_ERR_NO_MEMORY);
        std::memset(face->colourHists, 0, static_cast<size_t>(768) * 4u * static_cast<size_t>(n));
    } else {
        planeFill(&face->skinMask, 0);
        if (!face->maskWork) {
            face->skinMask.left = face->skinMask.top = 0;
            face->skinMask.right = face->skinMask.width;
            face->skinMask.bottom = face->skinMask.height;
        }
    }
    st = skinMaskBuild(face->mem, face->masker, &work, reinterpret_cast<const int32_t*>(face->boxes), n,
                       face->rollAngles, sets, s, s, &face->skinMask, face->colourHists, flags);
    // ENGINE_NOTHING_TO_DO also leaves here, skipping fade and smoothing, but finish keeps the
    // mask in that case.
    if (st != ENGINE_OK)
        return finish(st);
    if (sets) {
        const int64_t cells = int64_t(face->skinMask.width) * face->skinMask.height;
        // One map serves all faces in turn; chinFade clears it before each fill.
        visited = cells <= INT32_MAX ? static_cast<uint8_t*>(memAlloc(face->mem, static_cast<int32_t>(cells))) : nullptr;
        if (!visited)
            return finish(ENGINE_ERR_NO_MEMORY);
        for (int32_t i = 0; i < n; ++i)
            if ((st = chinFade(face, i, sets[i], W, H, s, visited)) != ENGINE_OK)
                return finish(st);
    }
    // True only with BACKPROJECT set and MASKER clear; with both set, back-projection is skipped.
    if ((flags & (SKIN_FLAG_MASKER | SKIN_FLAG_BACKPROJECT)) == SKIN_FLAG_BACKPROJECT) {
        if (!face->maskWork) {
            // Cleared only when created and then kept on the face, so persistent runs get back
            // what earlier ones left in it.
            face->maskWork = static_cast<uint32_t*>(memAlloc(face->mem, 4096));
            if (!face->maskWork)
                return finish(ENGINE_ERR_NO_MEMORY);
            std::memset(face->maskWork, 0, 4096);
        }
        st = maskBackProject(face->mem, &work, n >= 1 ? &face->skinMask : nullptr,
                             (flags & SKIN_FLAG_PERSISTENT) ? face->maskWork : nullptr, &face->skinMask, s, s);
        if (st != ENGINE_OK)
            return finish(st);
        if (!(flags & SKIN_FLAG_PERSISTENT) && (st = maskFilterComponents(face->mem, &face->skinMask)) != ENGINE_OK)
            return finish(st);
    }
    if (n >= 1)
        return finish(maskSmoothInRoi(face->mem, &face->skinMask, &face->skinMask, 8));
    // Without faces, only this pair of flags smooths the mask; a mask from back-projection alone
    // is returned unsmoothed.
    if ((flags & SKIN_FLAG_MASKER) && (flags & SKIN_FLAG_BACKPROJECT))
        return finish(maskSmoothInRoi(face->mem, &face->skinMask, &face->skinMask, 8));
    return finish(ENGINE_OK);
}
