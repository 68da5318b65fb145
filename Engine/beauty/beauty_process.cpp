// The beautify driver: copies the source into the destination, takes over the
// caller's switches and amounts, and runs the retouch features face by face.
#include "beauty_engine.h"

#include "reshape.h"
#include "retouch_smooth.h"
#include "skin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct Progress {
    EngineProgressCallback fn;
    void* user;
    int32_t value;
    // Reports the next value; a non-zero answer stops the run.
    int32_t report()
    {
        if (!fn)
            return 0;
        const int32_t v = value;
        value = std::min(value + 4, 100);
        return fn(v, 0, user);
    }
};

bool copyPlane(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t rowBytes, int32_t rows)
{
    if (rows <= 0 || rowBytes <= 0)
        return true;
    if (!dst || !src || dstPitch < rowBytes || srcPitch < rowBytes)
        return false;
    copyRows(dst, dstPitch, src, srcPitch, rowBytes, rows);
    return true;
}

struct RowCopy {
    uint8_t* dst;
    int32_t dstPitch;
    const uint8_t* src;
    int32_t srcPitch, rowBytes, rows;
};

void copyJob(void* arg)
{
    const RowCopy* c = static_cast<const RowCopy*>(arg);
    copyPlane(c->dst, c->dstPitch, c->src, c->srcPitch, c->rowBytes, c->rows);
}

// Copies the pixels row by row, each plane with its own record's pitch.
[[nodiscard]] EngineStatus copyImage(const OffscreenImage* src, OffscreenImage* dst)
{
    bool same = true;
    for (int i = 0; i < 4; ++i)
        same = same && src->plane[i] == dst->plane[i];
    const int32_t w = src->width, h = src->height;
    const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    struct Part {
        int plane;
        int32_t rowBytes, rows;
    } parts[3];
    int count = 0;
    switch (src->format) {
    case FORMAT_YUY2:
    case FORMAT_Y1VY0U: parts[count++] = {0, cw * 4, h}; break;
    case FORMAT_I420:
        parts[count++] = {0, w, h};
        parts[count++] = {1, cw, ch};
        parts[count++] = {2, cw, ch};
        break;
    case FORMAT_I422:
        parts[count++] = {0, w, h};
        parts[count++] = {1, cw, h};
        parts[count++] = {2, cw, h};
        break;
    case FORMAT_I444:
        parts[count++] = {0, w, h};
        parts[count++] = {1, w, h};
        parts[count++] = {2, w, h};
        break;
    case FORMAT_NV12:
    case FORMAT_NV21:
        parts[count++] = {0, w, h};
        parts[count++] = {1, cw * 2, ch};
        break;
    case FORMAT_NV16:
        parts[count++] = {0, w, h};
        parts[count++] = {1, cw * 2, h};
        break;
    default: return ENGINE_ERR_FORMAT;
    }
    if (same)
        return ENGINE_OK;
    for (int k = 0; k < count; ++k) {
        const Part& p = parts[k];
        if (!src->plane[p.plane] || !dst->plane[p.plane] || src->pitch[p.plane] < p.rowBytes ||
            dst->pitch[p.plane] < p.rowBytes)
            return ENGINE_ERR_SIZE;
    }
    // A large photo is copied in four row ranges per plane at once (unless the
    // retouch is held to one thread): a single thread's copy of a 12 MP photo
    // is a noticeable share of a whole retouch.
    int64_t bytes = 0;
    for (int k = 0; k < count; ++k)
        bytes += int64_t(parts[k].rowBytes) * parts[k].rows;
    const int32_t split = bytes >= (int64_t(8) << 20) && smoothBandThreads() != 1 ? 4 : 1;
    RowCopy jobs[12];
    void* ptrs[12];
    int32_t n = 0;
    for (int k = 0; k < count; ++k) {
        const Part& p = parts[k];
        for (int32_t i = 0; i < split; ++i) {
            const int32_t r0 = int32_t(int64_t(p.rows) * i / split), r1 = int32_t(int64_t(p.rows) * (i + 1) / split);
            jobs[n] = {dst->plane[p.plane] + int64_t(r0) * dst->pitch[p.plane], dst->pitch[p.plane],
                       src->plane[p.plane] + int64_t(r0) * src->pitch[p.plane], src->pitch[p.plane], p.rowBytes,
                       r1 - r0};
            ptrs[n] = &jobs[n];
            ++n;
        }
    }
    if (split == 1 || !smoothRunAtOnce(copyJob, ptrs, n))
        for (int32_t i = 0; i < n; ++i)
            copyJob(ptrs[i]);
    return ENGINE_OK;
}

void keypointsBack(LandmarkSet& set, const KeypointGroups& k)
{
    int32_t c[8];
    for (int g = 0; g < 8; ++g)
        c[g] = k.group[g].points ? k.group[g].count : 0;
    auto pt = [&](int g, int i) { return k.group[g].points[i]; };
    bool allZero = true;
    for (int g = 0; g < 8; ++g)
        allZero = allZero && c[g] == 0;
    if (allZero) {
        set.count = 0;
        return;
    }
    if (c[0] == 0 && c[1] == 0 && c[2] == 0 && c[5] == 0 && c[7] == 0 && c[3] == 1 && c[4] == 1 && c[6] == 2) {
        set.point[0] = pt(3, 0);
        set.point[1] = pt(4, 0);
        set.point[2] = pt(6, 0);
        set.point[3] = pt(6, 1);
        set.count = 4;
        return;
    }
    if (c[0] == 2 && c[1] == 2 && c[2] == 2 && c[3] == 2 && c[4] == 2 && c[5] == 1 && c[6] == 4 && c[7] == 0) {
        set.point[0] = pt(3, 0);
        set.point[3] = pt(3, 1);
        set.point[1] = pt(1, 0);
        set.point[2] = pt(1, 1);
        set.point[4] = pt(4, 0);
        set.point[7] = pt(4, 1);
        set.point[5] = pt(2, 0);
        set.point[6] = pt(2, 1);
        for (int i = 0; i < 4; ++i)
            set.point[8 + i] = pt(6, i);
        set.point[12] = pt(0, 0);
        set.point[13] = pt(0, 1);
        set.point[15] = pt(5, 0);
        set.count = 16;
        return;
    }
    set.count = 95;
    auto write = [&](int g, std::initializer_list<int> slots) {
        int i = 0;
        for (int s : slots)
            set.point[s] = pt(g, i++);
    };
    if (c[0] == 2)
        write(0, {3, 15});
    if (c[1] == 3) {
        set.point[19] = pt(1, 0);
        set.point[21] = set.point[26] = pt(1, 1);
        set.point[24] = pt(1, 2);
    }
    if (c[2] == 3) {
        set.point[29] = pt(2, 0);
        set.point[32] = set.point[37] = pt(2, 1);
        set.point[34] = pt(2, 2);
    }
    if (c[3] == 4)
        write(3, {39, 42, 45, 48});
    if (c[4] == 4)
        write(4, {51, 54, 57, 60});
    if (c[5] == 2)
        write(5, {67, 70});
    if (c[6] == 4)
        write(6, {75, 78, 81, 84});
    else if (c[6] == 7)
        write(6, {75, 77, 78, 79, 81, 83, 85});
    if (c[7] == 2)
        write(7, {89, 93});
    else if (c[7] == 7)
        write(7, {87, 88, 89, 90, 91, 92, 94});
}

// How far a face's share of the skin reaches past the line where it is as near
// as the nearest face, as a part of the way from that line to its own centre.
constexpr double kShareWidth = 0.5;

// Shares out the skin that several faces' masks cover. The skin mask of a face
// reaches past its own box (over a neighbour's cheek, or over the whole face
// when it was found twice), and the features of every face whose mask covers a
// pixel ran there one after the other: a face next to another one was
// softened and whitened twice where the masks met. The masks are built here
// for all faces at once (from the unretouched source, as each face's run would
// build it) and each mask pixel goes to the face whose box centre is nearest,
// measured in box sizes, among the faces whose masks cover it (the earlier
// face on a tie). Near the line where two faces are equally near the pixel is
// split between them instead, the shares moving over gradually, so that the
// skin stays retouched once in all without a hard edge in either mask: the
// retouch of a face stops where its mask does, and a mask cut off there left a
// visible line across the skin.
// Only the faces being retouched share: a face left out keeps no skin.
void shareSkinBetweenFaces(BeautyEngine* e, const BeautyImageView* source, int32_t n, const int32_t* select)
{
    if (n < 2)
        return;
    struct Owner {
        MaskPlane* mask;
        double cx, cy, w, h;
    } owners[BEAUTY_MAX_FACES];
    int32_t count = 0;
    const MaskPlane* grid = nullptr;
    int32_t s = 0;
    for (int32_t i = 0; i < n; ++i) {
        BeautyFace* c = e->faces[i];
        if (!c || (select && select[i] == 0))
            continue;
        BeautyImageView scratch;
        std::memset(&scratch, 0, sizeof scratch);
        (void)beautySetVariant(c, e->variant);
        // A face whose mask cannot be made keeps none and is left out here.
        (void)beautyPrepareSkinMask(c, 0, source, &scratch);
        MaskPlane& m = c->skinMask;
        if (!m.data || c->maskScale < 1)
            continue;
        // Every context has the whole photo at the same scale; one that does
        // not is left as it is.
        if (grid && (m.width != grid->width || m.height != grid->height || c->maskScale != s))
            continue;
        if (!grid) {
            grid = &m;
            s = c->maskScale;
        }
        const FaceBox& b = e->boxes[i];
        const double w = std::max(1, b.right - b.left + 1), h = std::max(1, b.bottom - b.top + 1);
        owners[count++] = {&m, b.left + w / 2, b.top + h / 2, w, h};
    }
    if (count < 2)
        return;
    for (int32_t my = 0; my < grid->height; ++my) {
        const double y = (my + 0.5) * s;
        for (int32_t mx = 0; mx < grid->width; ++mx) {
            const double x = (mx + 0.5) * s;
            int32_t best = -1, covering = 0;
            double top = 0;
            double distance[BEAUTY_MAX_FACES];
            for (int32_t k = 0; k < count; ++k) {
                const Owner& o = owners[k];
                const uint8_t v = o.mask->data[int64_t(my) * o.mask->stride + mx];
                if (!v)
                    continue;
                const double dx = (x - o.cx) / o.w, dy = (y - o.cy) / o.h;
                distance[k] = std::sqrt(dx * dx + dy * dy);
                if (best < 0 || distance[k] < distance[best])
                    best = k;
                top = std::max(top, double(v));
                ++covering;
            }
            if (covering < 2)
                continue;
            // The nearest face (the earlier one on a tie) claims in full.
            // Another covering face's claim falls from full on the line where
            // it is as near as that face to nothing once it is farther by
            // kShareWidth of the distance between the two centres, as a square
            // so that the last of a share is small (the smoothing works in
            // boxes of whole 8-pixel columns and may leave a share's last
            // columns out). Measured against the distance between the centres,
            // the shared part is a wedge around that line of the same angle
            // for faces close together as for faces far apart: a face found
            // twice keeps most of its skin with one of the two and is not
            // retouched twice over with half a mask each all over (a box found
            // twice exactly goes to the earlier face alone). Each claim goes
            // with the face's own mask value, so that it fades out with the
            // mask as well; the claims share the strongest mask value out.
            double claim[BEAUTY_MAX_FACES];
            double claims = 0;
            for (int32_t k = 0; k < count; ++k) {
                const Owner& o = owners[k];
                const uint8_t v = o.mask->data[int64_t(my) * o.mask->stride + mx];
                double f = 0;
                if (k == best) {
                    f = 1;
                } else if (v) {
                    const double cx = (owners[best].cx - o.cx) / o.w, cy = (owners[best].cy - o.cy) / o.h;
                    const double apart = std::sqrt(cx * cx + cy * cy);
                    if (apart > 0)
                        f = std::max(0.0, 1.0 - (distance[k] - distance[best]) / (apart * kShareWidth));
                }
                claim[k] = f * f * v;
                claims += claim[k];
            }
            for (int32_t k = 0; k < count; ++k) {
                uint8_t& v = owners[k].mask->data[int64_t(my) * owners[k].mask->stride + mx];
                if (v)
                    v = uint8_t(std::min<double>(v, std::floor(top * claim[k] / claims + 0.5)));
            }
        }
    }
}

inline bool on(const BeautySettings& s, int32_t section, int32_t face)
{
    return s.section[section].flag[face] == FEATURE_ON;
}

} // namespace

EngineStatus beautyProcess(BeautyEngine* e, const OffscreenImage* src, const BeautySettings* settings,
                           const BeautyFaceInfo* info, const int32_t* select, OffscreenImage* dst,
                           EngineProgressCallback progressFn, void* user)
{
    if (!e || !src || !dst)
        return ENGINE_ERR_NULL_ARG;
    if (src->width != dst->width || src->height != dst->height || src->format != dst->format)
        return ENGINE_ERR_SIZE;
    if ((e->analysisFlags & BEAUTY_ONE_CONTEXT) && info)
        return ENGINE_ERR_FACE_INDEX;
    // A count from an analysis record never reaches past the analysed faces.
    int32_t n = e->faceCount;
    if (info)
        n = std::max(0, std::min(info->count, e->faceCount));
    const EngineStatus copied = copyImage(src, dst);
    if (copied != ENGINE_OK)
        return copied;
    auto selected = [&](int32_t i) { return !select || select[i] != 0; };

    if (settings && n >= 1) {
        for (int32_t i = 0; i < n; ++i) {
            if (!selected(i))
                continue;
            BeautySettings& mine = e->settings[i];
            const BeautySettings& theirs = settings[i];
            for (int32_t k = 0; k < BEAUTY_SECTION_COUNT; ++k) {
                beautyMergeSwitch(mine.section[k].flag, theirs.section[k].flag, i);
                if (mine.section[k].flag[i] == FEATURE_ON && theirs.section[k].flag[i] == FEATURE_ON)
                    for (int32_t v = 0; v < beautySectionValueCount(k); ++v)
                        if (theirs.section[k].value[v] >= 0)
                            mine.section[k].value[v] = theirs.section[k].value[v];
            }
        }
    }
    if (info && info->keypoints) {
        for (int32_t i = 0; i < n; ++i)
            if (selected(i))
                keypointsBack(e->sets[i], info->keypoints[i]);
    }
    Progress progress{progressFn, user, 4};
    if (int32_t stop = progress.report())
        return stop;
    if (n < 1)
        return ENGINE_OK;

    const bool oneContext = (e->analysisFlags & BEAUTY_ONE_CONTEXT) ||
                            ((e->analysisFlags & BEAUTY_TRACKING) && (e->analysisFlags & BEAUTY_SKIN_MASKER));
    if (!oneContext) {
        BeautyImageView source;
        beautyMapFormat(&source, src);
        shareSkinBetweenFaces(e, &source, n, select);
    }
    for (int32_t i = 0; i < n; ++i) {
        if (!selected(i))
            continue;
        // One context serves every face: it runs once, whichever face is selected first.
        BeautyFace* c = oneContext ? e->faces[0] : e->faces[i];
        const BeautySettings& s = e->settings[i];
        BeautyImageView view, srcView, scratch;
        beautyMapFormat(&view, dst);
        beautyMapFormat(&srcView, src);
        std::memset(&scratch, 0, sizeof scratch);
        // A null context fails every call below without changing anything.
        // Errors of the features are not reported either: a feature that
        // fails is left out and the run goes on with the next one.
        (void)beautySetVariant(c, e->variant);
        // The mask comes from the unretouched source, once per context input.
        if (c)
            (void)beautyPrepareSkinMask(c, 0, &srcView, &scratch);

        if (int32_t stop = progress.report())  // spot removal
            return stop;
        if (on(s, BEAUTY_SECTION_SPOTS, i))
            (void)beautySpotRemove(c, &view, &view, 0, 0);
        if (int32_t stop = progress.report())  // under-eye lightening
            return stop;
        if (on(s, BEAUTY_SECTION_EYE_BRIGHTEN, i)) {
            (void)beautySetEyeBrighten(c, 75);
            (void)beautyEyeBrighten(c, &view, &view, 0, 0);
        }
        if (int32_t stop = progress.report())  // eye-area smoothing
            return stop;
        if (on(s, BEAUTY_SECTION_EYE_SMOOTH, i)) {
            (void)beautySetEyeSmooth(c, s.section[BEAUTY_SECTION_EYE_SMOOTH].value[0]);
            (void)beautyEyeSmooth(c, &view, &view);
        }
        if (int32_t stop = progress.report())  // mouth whitening
            return stop;
        if (on(s, BEAUTY_SECTION_MOUTH_WHITEN, i)) {
            (void)beautySetMouthWhiten(c, s.section[BEAUTY_SECTION_MOUTH_WHITEN].value[0]);
            (void)beautyMouthWhiten(c, &view, &view);
        }
        if (int32_t stop = progress.report())  // mouth-region retouch
            return stop;
        if (on(s, BEAUTY_SECTION_REGION, i)) {
            (void)beautySetRegionAmountA(c, s.section[BEAUTY_SECTION_REGION].value[0]);
            (void)beautySetRegionAmountB(c, s.section[BEAUTY_SECTION_REGION].value[1]);
            (void)beautyRegionRetouch(c, &view, &view);
        }
        if (int32_t stop = progress.report())  // smoothing and whitening
            return stop;
        const bool smooth = on(s, BEAUTY_SECTION_SMOOTH, i), whiten = on(s, BEAUTY_SECTION_WHITEN, i);
        if (smooth || whiten) {
            (void)beautySetSmoothMode(c, (e->analysisFlags & (BEAUTY_SMOOTH_MODE0 | 0x200u)) ? 0 : 259);
            (void)beautySetSmoothAmount(c, smooth ? s.section[BEAUTY_SECTION_SMOOTH].value[0] : 0);
            if (whiten && (e->analysisFlags & 0x11000u) == 0x1000u) {
                (void)beautySetCoarseLift(c, 0);
                (void)beautySetSkinToneAmounts(c, s.section[BEAUTY_SECTION_WHITEN].value[0], 0);
                (void)beautySetSkinToneSecond(c, s.section[BEAUTY_SECTION_WHITEN].value[1]);
                (void)beautySkinTone(c, &view, &view);
            } else {
                (void)beautySetCoarseLift(c, whiten ? s.section[BEAUTY_SECTION_WHITEN].value[0] : 0);
            }
            (void)beautySkinSmooth(c, &view, &view);
        }
        if (int32_t stop = progress.report())  // tint
            return stop;
        if (on(s, BEAUTY_SECTION_TINT, i)) {
            (void)beautySetTintColour(c, uint32_t(s.section[BEAUTY_SECTION_TINT].value[0]));
            (void)beautySetSkinToneAmounts(c, 0, s.section[BEAUTY_SECTION_TINT].value[1]);
            (void)beautySkinTone(c, &view, &view);
        }
        if (int32_t stop = progress.report())  // brightening
            return stop;
        if (on(s, BEAUTY_SECTION_BRIGHTEN, i)) {
            (void)beautySetSkinBrighten(c, s.section[BEAUTY_SECTION_BRIGHTEN].value[0]);
            (void)beautySkinBrighten(c, &view, &view);
        }
        if (int32_t stop = progress.report())  // skin tone
            return stop;
        if (on(s, BEAUTY_SECTION_TONE, i)) {
            (void)beautySetSkinToneExtra(c, s.section[BEAUTY_SECTION_TONE].value[0]);
            (void)beautySetSkinToneAmounts(c, 0, 0);
            (void)beautySetSkinToneSecond(c, 0);
            (void)beautySkinTone(c, &view, &view);
        }
        if (int32_t stop = progress.report())
            return stop;
        if (int32_t stop = progress.report())
            return stop;
        if (oneContext)
            break;
    }

    for (int32_t i = 0; i < n; ++i) {
        if (!selected(i))
            continue;
        const LandmarkSet& set = e->sets[i];
        bool anyPoint = false;
        for (int32_t k = 0; k < set.count && k < LANDMARK_SLOTS && !anyPoint; ++k)
            anyPoint = set.point[k].x != 0 && set.point[k].y != 0;
        if (!anyPoint)
            continue;
        OffscreenImage editView = *dst;
        editView.width &= ~1;
        int32_t planeMode = 2;
        if ((e->analysisFlags & BEAUTY_TRACKING) && int64_t(src->width) * src->height >= 2073600)
            planeMode = 1;
        WarpFaceSet faceSet{&e->boxes[i], &e->orientation[i], 1, set.point, set.count};
        const BeautySettings& s = e->settings[i];
        static const int32_t order[5][2] = {{5, BEAUTY_SECTION_WARP5},
                                            {3, BEAUTY_SECTION_WARP3},
                                            {4, BEAUTY_SECTION_WARP4},
                                            {2, BEAUTY_SECTION_WARP2},
                                            {1, BEAUTY_SECTION_WARP1}};
        for (const auto& o : order) {
            if (on(s, o[1], i)) {
                const int32_t amount = s.section[o[1]].value[0];
                int32_t pair[2] = {o[0] == 1 ? amount * 35 / 100 : amount, 0};
                FaceWarp* warp = nullptr;
                if (warpOpen(o[0], planeMode, &warp) == 0 && warp) {
                    warpSetStrength(warp, pair);
                    warpApply(warp, &editView, &faceSet, &editView);
                }
                warpClose(warp);
            }
            if (int32_t stop = progress.report())
                return stop;
        }
    }
    return ENGINE_OK;
}
