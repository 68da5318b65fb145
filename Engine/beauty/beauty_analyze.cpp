// Face analysis of the beautify engine: landmark layout per face, key points,
// default settings with every switch marked, and the face contexts.
#include "beauty_engine.h"

#include "beauty_landmarks.h"

#include <algorithm>
#include <cstring>

namespace {

// Values of the layout field after masking with BEAUTY_LAYOUT_MASK. The 95-point layout is 0, so
// flags without layout bits select it.
constexpr uint32_t LAYOUT95 = 0, LAYOUT16 = 1, LAYOUT_NONE = 2, LAYOUT4 = 3;

// Group counts of a key-point record by layout and flags.
void groupCounts(uint32_t flags, int32_t counts[8])
{
    // These counts size the record, and fillRecord writes at most this many points per group, so
    // both must change together. The totals are 24, 32, 22, 15 and 4 points; the 16-point layout
    // gives 15 because fillRecord does not use its point 14.
    static const int32_t k95[8] = {2, 3, 3, 4, 4, 2, 4, 2};
    static const int32_t k95seven[8] = {2, 3, 3, 4, 4, 2, 7, 7};
    static const int32_t k95noInner[8] = {2, 3, 3, 4, 4, 2, 4, 0};
    static const int32_t k16[8] = {2, 2, 2, 2, 2, 1, 4, 0};
    static const int32_t k4[8] = {0, 0, 0, 1, 1, 0, 2, 0};
    const int32_t* src = nullptr;
    switch (flags & BEAUTY_LAYOUT_MASK) {
    case LAYOUT95:
        // The no-inner flag wins when it is set together with the seven-point flag.
        src = (flags & BEAUTY_KEYPOINTS_NO_INNER) ? k95noInner : ((flags & BEAUTY_KEYPOINTS_SEVEN) ? k95seven : k95);
        break;
    case LAYOUT16: src = k16; break;
    case LAYOUT4: src = k4; break;
    default: break;
    }
    for (int32_t g = 0; g < 8; ++g)
        counts[g] = src ? src[g] : 0;
}

// Puts all eight groups into one zeroed allocation that begins at group[0].points. It overwrites
// the pointers without releasing them, so the record must have been freed before.
[[nodiscard]] EngineStatus layOutRecord(memCtx ctx, KeypointGroups* k, uint32_t flags)
{
    int32_t counts[8];
    groupCounts(flags, counts);
    int32_t total = 0;
    for (int32_t c : counts)
        total += c;
    // Without a layout there is nothing to allocate, and the record stays as the preceding free
    // left it.
    if (total == 0)
        return ENGINE_OK;
    LandmarkPoint* buf = static_cast<LandmarkPoint*>(memAlloc(ctx, int32_t(sizeof(LandmarkPoint)) * total));
    if (!buf)
        return ENGINE_ERR_NO_MEMORY;
    std::memset(buf, 0, sizeof(LandmarkPoint) * size_t(total));
    // Groups follow one another without gaps: the 16-point layout starts them at 0, 2, 4, 6, 8,
    // 10, 11 and 15. An empty group still gets a pointer, which must not be read.
    LandmarkPoint* p = buf;
    for (int32_t g = 0; g < 8; ++g) {
        k->group[g].points = p;
        k->group[g].count = counts[g];
        p += counts[g];
    }
    return ENGINE_OK;
}

LandmarkPoint mid(const LandmarkPoint* s, int a, int b)
{
    return {(s[a].x + s[b].x) / 2, (s[a].y + s[b].y) / 2};
}

// Fills the groups from a set whose layout matches the record's.
void fillRecord(KeypointGroups* k, const LandmarkSet& set)
{
    const LandmarkPoint* s = set.point;
    // Writes no more points than the group has room for. This lets the 95-point branch offer inner
    // points without checking the flag: a group 7 of count 0 takes none of them.
    auto put = [&](int32_t g, std::initializer_list<LandmarkPoint> pts) {
        int32_t i = 0;
        for (const LandmarkPoint& p : pts)
            if (i < k->group[g].count)
                k->group[g].points[i++] = p;
    };
    if (set.count == 4) {
        put(3, {s[0]});
        put(4, {s[1]});
        put(6, {s[2], s[3]});
    } else if (set.count == 16) {
        put(0, {s[12], s[13]});
        put(1, {s[1], s[2]});
        put(2, {s[5], s[6]});
        put(3, {s[0], s[3]});
        put(4, {s[4], s[7]});
        put(5, {s[15]});
        put(6, {s[8], s[9], s[10], s[11]});
    } else {
        put(0, {s[3], s[15]});
        put(1, {s[19], mid(s, 21, 26), s[24]});
        put(2, {s[29], mid(s, 32, 37), s[34]});
        put(3, {s[39], s[42], s[45], s[48]});
        put(4, {s[51], s[54], s[57], s[60]});
        put(5, {s[67], s[70]});
        // The count chosen by groupCounts tells which selection was asked for, so the flags need
        // not be passed in.
        if (k->group[6].count == 7)
            put(6, {s[75], s[77], s[78], s[79], s[81], s[83], s[85]});
        else
            put(6, {s[75], s[78], s[81], s[84]});
        if (k->group[7].count == 7)
            put(7, {s[87], s[88], s[89], s[90], s[91], s[92], s[94]});
        else
            put(7, {s[89], s[93]});
    }
}

// The layout a set's count stands for.
uint32_t layoutOfCount(int32_t count)
{
    return count == 4 ? LAYOUT4 : (count == 16 ? LAYOUT16 : (count == 0 ? LAYOUT_NONE : LAYOUT95));
}


// The status word holds four bits for each of the first eight faces; every
// face's failure is also kept on its own.
void markFailed(BeautyEngine* e, int32_t face)
{
    // Face 2 sets 4 << 8 = 0x400. A 32-bit word has no room past face 7, so later faces are
    // recorded only in the failed array.
    e->failed[face] = 1;
    if (face < 8)
        e->statusBits |= 4u << (4 * face);
}

void markFace(BeautySettings* record, int32_t face, int32_t setCount, bool failed)
{
    // Edits a converted form of the settings, which reaches the record only through the conversion
    // at the end. The order matters: first all sections are set to off for this face, then those
    // the landmark count cannot serve are marked, then a failure overrides the earlier marks.
    BeautyMarkForm m;
    beautySettingsToMarkForm(record, &m);
    for (int32_t k = 0; k < BEAUTY_SECTION_COUNT; ++k)
        beautySetFaceFlag(beautyMarkSection(&m, k)->flag, FEATURE_OFF, face);
    static const int32_t none16[] = {11, 14};
    static const int32_t none4[] = {0, 1, 2, 11, 14};
    static const int32_t noneOther[] = {0, 1, 2, 3, 11, 12, 13, 14, 15};
    static const int32_t failed_[] = {0, 1, 2, 3, 10, 11, 12, 13, 14, 15};
    auto mark = [&](const int32_t* list, size_t n, uint8_t value) {
        for (size_t i = 0; i < n; ++i)
            beautySetFaceFlag(beautyMarkSection(&m, list[i])->flag, value, face);
    };
    if (setCount == 16)
        mark(none16, 2, FEATURE_NO_LAYOUT);
    else if (setCount == 4)
        mark(none4, 5, FEATURE_NO_LAYOUT);
    else if (setCount != 95)
        mark(noneOther, 9, FEATURE_NO_LAYOUT);
    // Sections in both lists, such as 11 and 14, end as failed rather than as lacking a layout.
    // Section 10 is marked by a failure alone.
    if (failed)
        mark(failed_, 10, FEATURE_FAILED);
    beautySettingsFromMarkForm(&m, record);
}

} // namespace

// Runs in a fixed order: check the input, rebuild the key-point records, obtain landmarks per face
// or as a batch, fill the records, feed the face contexts, mark the settings, and copy results
// out. A null image is accepted; an image with a side below 1 is not.
EngineStatus beautyAnalyzeFaces(BeautyEngine* e, const OffscreenImage* image, const BeautyFaceList* facesIn,
                                const LandmarkRef* landmarks, BeautySettings* settingsOut, BeautyFaceInfo* infoOut,
                                uint32_t flags)
{
    if (!e || (image && (image->width < 1 || image->height < 1)))
        return ENGINE_ERR_NULL_ARG;
    // Released before the face list is checked, so the combined mask is gone even when the call
    // then returns an error.
    memFree(e->mem, e->combinedMask);
    e->combinedMask = nullptr;
    if (!facesIn || facesIn->count < 0)
        return ENGINE_ERR_NULL_ARG;
    BeautyFaceList faces = *facesIn;
    // Faces beyond BEAUTY_MAX_FACES are ignored, which keeps the fixed per-face arrays in range.
    const int32_t n = std::min(faces.count, BEAUTY_MAX_FACES);
    // Given landmarks share one layout and fit a set.
    if (landmarks) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t c = landmarks[i].count;
            // The upper limit protects the copy into the set's point array further down. Null
            // points are accepted only with a count of 0, where nothing is copied. The checks run
            // before source, settings and sets are changed.
            if (c < 0 || c > LANDMARK_SLOTS || c != landmarks[0].count || (c > 0 && !landmarks[i].points))
                return ENGINE_ERR_NULL_ARG;
        }
    }
    BeautyImageView view;
    // Without an image the contexts below receive this all-zero view.
    std::memset(&view, 0, sizeof view);
    if (image) {
        e->source = *image;
        beautyMapFormat(&view, image);
    }
    if (landmarks && n > 0) {
        const int32_t c = landmarks[0].count;
        const uint32_t layout = c == 4 ? LAYOUT4 : (c == 16 ? LAYOUT16 : (c == 95 ? LAYOUT95 : 0xFFu));
        // Landmarks of 4, 16 or 95 points override the layout the caller asked for. A count of 0
        // leaves the flags as they are, so the faces can still be aligned here.
        if (layout != 0xFFu)
            flags = (flags & ~BEAUTY_LAYOUT_MASK) | layout;
    }
    const uint32_t layout = flags & BEAUTY_LAYOUT_MASK;
    EngineStatus result = ENGINE_OK;
    bool noMemory = false;
    // Goes through all slots, not just the n in use, so records of faces that have gone are
    // replaced too. After a failed allocation it continues only to free the rest.
    for (int32_t i = 0; i < BEAUTY_MAX_FACES; ++i) {
        keypointGroupsFree(e->mem, &e->keypoints[i]);
        if (!noMemory && layOutRecord(e->mem, &e->keypoints[i], flags) != ENGINE_OK) {
            noMemory = true;
            result = ENGINE_ERR_NO_MEMORY;
        }
    }
    // When memory ran out, the analysis is skipped: faces, boxes and settings stay as the previous
    // call left them, and the output blocks at the end report that state together with the error.
    if (!noMemory) {
        e->analysisFlags = flags;
        bool changed = true;
        // Unchanged faces in tracking mode can keep their landmarks. The comparison has to precede
        // the loop below, which overwrites the stored boxes and angles. Without tracking, or with
        // another face count, everything counts as changed.
        if (n == e->faceCount && (flags & BEAUTY_TRACKING)) {
            changed = false;
            for (int32_t i = 0; i < n; ++i)
                if (std::memcmp(&faces.box[i], &e->boxes[i], sizeof(FaceBox)) != 0 ||
                    faces.rollAngle[i] != e->rollAngles[i])
                    changed = true;
        }
        e->faceCount = n;
        for (int32_t i = 0; i < n; ++i) {
            e->boxes[i] = faces.box[i];
            e->rollAngles[i] = faces.rollAngle[i];
            e->orientation[i] = beautyOrientationOfAngle(faces.rollAngle[i]);
        }
        for (BeautySettings& s : e->settings)
            beautySettingsDefaults(&s);
        e->statusBits = 0;
        std::memset(e->failed, 0, sizeof e->failed);

        // The batch route is left for tracking without given landmarks in the other layouts;
        // everything else handles one face at a time.
        const bool perFace =
            !(flags & BEAUTY_TRACKING) || (landmarks != nullptr) || layout == LAYOUT4;
        if (perFace) {
            for (int32_t i = 0; i < n; ++i) {
                LandmarkSet& set = e->sets[i];
                if (landmarks && landmarks[0].count != 0) {
                    set.count = landmarks[i].count;
                    // saved holds one set, so after the loop it contains the previous points of
                    // the last face copied here.
                    std::memcpy(e->saved, set.point, sizeof e->saved);
                    std::memcpy(set.point, landmarks[i].points, sizeof(LandmarkPoint) * size_t(landmarks[i].count));
                } else if (layout == LAYOUT_NONE) {
                    set.count = 0;
                } else if (e->orientation[i] == 0) {
                    set.count = 0;
                    markFailed(e, i);
                } else if (layout == LAYOUT4 || layout == LAYOUT16) {
                    // No alignment is run for these two layouts on this route. Points of the right
                    // count are kept while the face is unchanged; otherwise the face fails.
                    const int32_t want = layout == LAYOUT4 ? 4 : 16;
                    if (set.count != want || changed) {
                        set.count = want;
                        result = ENGINE_ERR_POINT_OUTSIDE;
                        markFailed(e, i);
                    }
                } else if (set.count != 95 || changed) {
                    set.count = 95;
                    // Refers to the set's own storage, so points the aligner writes through it
                    // land directly in the engine.
                    LandmarkRef ref{set.point, 95};
                    const int32_t st = beautyAlignLandmarks(
                        e->mem, reinterpret_cast<const int32_t*>(&e->tracking), image ? &e->source : nullptr,
                        &e->boxes[i], &e->orientation[i], 1, &e->aligner, e->saved, &ref, int32_t(flags & BEAUTY_TRACKING),
                        e->mirror, e->mirrorAxis, e->givenAngle, e->givenDx, e->givenDy);
                    if (st != 0) {
                        markFailed(e, i);
                        result = st;
                    } else {
                        // The returned status follows the last face aligned; earlier failures
                        // remain in failed and statusBits.
                        result = ENGINE_OK;
                    }
                }
            }
        } else {
            const int32_t L = layout == LAYOUT95 ? 95 : (layout == LAYOUT16 ? 16 : 0);
            for (int32_t i = 0; i < 2; ++i)
                e->sets[i].count = L;
            if (flags & BEAUTY_TRACKING)
                e->tracking = e->source;
            // One call aligns at most the first two faces together.
            const int32_t m = std::min(n, 2);
            if (L != 0 && m > 0) {
                LandmarkRef refs[2] = {{e->sets[0].point, L}, {e->sets[1].point, L}};
                const int32_t st = beautyAlignLandmarks(
                    e->mem, reinterpret_cast<const int32_t*>(&e->tracking), image ? &e->source : nullptr, e->boxes,
                    e->orientation, m, &e->aligner, e->saved, refs, int32_t(flags & BEAUTY_TRACKING), e->mirror,
                    e->mirrorAxis, e->givenAngle, e->givenDx, e->givenDy);
                // The batch has a single status, so a failure cannot be traced to one face and is
                // recorded for both.
                if (st != 0) {
                    // The faces aligned in this call are the ones that failed.
                    for (int32_t i = 0; i < m; ++i)
                        markFailed(e, i);
                    result = st;
                }
            }
        }

        for (int32_t i = 0; i < n; ++i) {
            KeypointGroups* k = &e->keypoints[i];
            const LandmarkSet& set = e->sets[i];
            // A failed face gives up its record instead of showing zero points as if they were
            // found. A set in another layout than the record's is not copied, since the group
            // sizes would not match.
            if (e->failed[i])
                keypointGroupsFree(e->mem, k);
            else if (set.count != 0 && layoutOfCount(set.count) == layout)
                fillRecord(k, set);
        }
        e->reportedCount = e->faceCount;

        const uint32_t cflags = (flags & BEAUTY_TRACKING) | (flags & BEAUTY_SKIN_MASKER) |
                                ((flags & BEAUTY_ONE_CONTEXT) ? BEAUTY_FACE_WHOLE_IMAGE : 0u);
        // Contexts are created with these flags, so a change discards them all; the code below
        // makes new ones when needed. The loop variable is a reference so that setting it to null
        // clears the array slot.
        if (cflags != e->contextFlags) {
            e->contextFlags = cflags;
            for (BeautyFace*& f : e->faces) {
                beautyFaceDestroy(f);
                f = nullptr;
            }
        }
        // Tracking combined with the skin masker also shares one context, even without the
        // one-context flag.
        const bool oneContext = (flags & BEAUTY_ONE_CONTEXT) ||
                                ((flags & BEAUTY_TRACKING) && (flags & BEAUTY_SKIN_MASKER));
        // A face whose context cannot be made or given its input gets no retouch.
        if (!oneContext) {
            // With no faces the loop below does not run, so existing contexts are told here that
            // the frame has none.
            if (n == 0 && (flags & BEAUTY_TRACKING)) {
                BeautyFaceInput none{nullptr, nullptr, nullptr, 0, 0};
                for (BeautyFace* f : e->faces)
                    if (f)
                        (void)beautyFaceSetInput(f, &view, &none);
            }
            for (int32_t i = 0; i < n; ++i) {
                // Contexts are made on first use and kept for later calls with the same flags.
                if (!e->faces[i])
                    (void)beautyFaceCreate(e->mem, cflags, &e->faces[i]);
                if (!e->faces[i])
                    continue;
                LandmarkRef ref{e->sets[i].point, e->sets[i].count};
                BeautyFaceInput in{&e->boxes[i], &e->rollAngles[i], &ref, 1, 0};
                (void)beautyFaceSetInput(e->faces[i], &view, &in);
            }
        } else {
            if (!e->faces[0])
                (void)beautyFaceCreate(e->mem, cflags, &e->faces[0]);
            if (e->faces[0]) {
                LandmarkRef refs[BEAUTY_MAX_FACES];
                for (int32_t i = 0; i < n; ++i)
                    refs[i] = {e->sets[i].point, e->sets[i].count};
                // The shared context gets all n faces in one input, with the arrays indexed alike.
                BeautyFaceInput in{e->boxes, e->rollAngles, refs, n, 0};
                (void)beautyFaceSetInput(e->faces[0], &view, &in);
            }
        }

        // Comes after alignment because it depends on the final point count and failure state of
        // each face.
        for (int32_t i = 0; i < n; ++i)
            markFace(&e->settings[i], i, e->sets[i].count, e->failed[i] != 0);
    }
    // The caller's array needs room for n entries, at most BEAUTY_MAX_FACES.
    if (settingsOut)
        for (int32_t i = 0; i < n; ++i)
            settingsOut[i] = e->settings[i];
    if (infoOut) {
        std::memset(infoOut, 0, sizeof *infoOut);
        infoOut->count = e->reportedCount;
        for (int32_t i = 0; i < e->reportedCount && i < BEAUTY_MAX_FACES; ++i) {
            infoOut->box[i] = e->boxes[i];
            infoOut->rollAngle[i] = e->rollAngles[i];
        }
        // Hands out the engine's own records, not copies; the next analysis frees and rebuilds
        // them.
        infoOut->keypoints = e->keypoints;
        infoOut->reserved = e->reserved;
    }
    return result;
}
