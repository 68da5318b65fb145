// Input preparation: the caller's image becomes the working plane (8-bit luma
// at the working size) and the window mask, which keeps windows off pixels
// whose chroma is not skin-like.
#include <cstring>

#include "det_state.h"

namespace {

// Source index and Q16 fraction of a Q16 sample position, clamped to the
// plane: before the first sample index 0 with weight 0, at or past the last
// sample the last two with weight 1.0.
inline void samplePos(int64_t pos, int32_t n, int32_t* i, int32_t* frac)
{
    // A single sample has no neighbour, so the weight is 0; the callers then also make the second
    // index or row equal to the first.
    if (n < 2) {
        *i = 0;
        *frac = 0;
        return;
    }
    if (pos < 0) {
        *i = 0;
        *frac = 0;
        return;
    }
    int32_t idx = static_cast<int32_t>(pos >> 16);
    // Weight 1.0 on the pair's second sample keeps index i + 1 inside the plane: with n = 4 a
    // position of 3.5 gives i = 2 and reads only sample 3.
    if (idx >= n - 1) {
        *i = n - 2;
        *frac = 0x10000;
        return;
    }
    *i = idx;
    *frac = static_cast<int32_t>(pos & 0xffff);
}

// Each pair of weights sums to 65536, so the blend carries a scale of 2^32; adding 2^31 before the
// shift rounds to nearest. The sums need 64 bits.
inline uint8_t bilinear(const uint8_t* r0, const uint8_t* r1, int32_t i0, int32_t i1, int32_t fx, int32_t fy)
{
    const int64_t top = static_cast<int64_t>(r0[i0]) * (0x10000 - fx) + static_cast<int64_t>(r0[i1]) * fx;
    const int64_t bot = static_cast<int64_t>(r1[i0]) * (0x10000 - fx) + static_cast<int64_t>(r1[i1]) * fx;
    const int64_t v = (top * (0x10000 - fy) + bot * fy + (static_cast<int64_t>(1) << 31)) >> 32;
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

// Two linear limits in integer arithmetic. Neutral chroma passes: U = V = 128 gives 48512, exactly
// the first limit, and 259072 against the second. U = 200, V = 128 gives 179264 and fails the
// first.
inline bool skinChroma(int32_t U, int32_t V)
{
    return U * 1816 - V * 1437 <= 48512 && U * 587 + V * 1437 >= 254847;
}

}  // namespace

// The packed Y0 U Y1 V branch: luma and mask in one pass.
static void detLumaMaskYuy2(DetState* st, int32_t t)
{
    const OffscreenImage& in = st->input;
    const uint8_t* src = in.plane[0];
    const int32_t pitch = in.pitch[0];
    // Aligns pixel centres, (x + 0.5) * t - 0.5 in Q16. At t = 65536 the start is 0; at t = 131072
    // it is half a pixel, so output 0 averages source pixels 0 and 1.
    const int64_t start = (t >> 1) - 32768;
    for (int32_t y = 0; y < st->H; ++y) {
        int32_t j, fy;
        samplePos(start + static_cast<int64_t>(y) * t, in.height, &j, &fy);
        const uint8_t* r0 = src + static_cast<int64_t>(j) * pitch;
        const uint8_t* r1 = r0 + (in.height > 1 ? pitch : 0);
        uint8_t* out = st->plane->data + static_cast<int64_t>(y) * st->plane->rowStep;
        for (int32_t x = 0; x < st->W; ++x) {
            int32_t i, fx;
            samplePos(start + static_cast<int64_t>(x) * t, in.width, &i, &fx);
            const int32_t i1 = in.width > 1 ? i + 1 : i;
            out[x] = bilinear(r0, r1, 2 * i, 2 * i1, fx, fy);
            if (((x | y) & 1) == 0) {
                // Two pixels share one 4-byte group, so pixel i finds its chroma in group i / 2.
                // The nearest upper row is used without blending, once per 2 x 2 block of working
                // pixels.
                const uint8_t* g = r0 + 4 * (i / 2);
                if (!skinChroma(g[1], g[3]))
                    st->mask[static_cast<int64_t>(y / 2) * st->maskStride + x / 2] = 0;
            }
        }
    }
}

// Three-plane input (and luma-only input when chroma is null).
static void detLumaMaskPlanar(DetState* st, int32_t t, int32_t chromaRowShift)
{
    const OffscreenImage& in = st->input;
    const int64_t start = (t >> 1) - 32768;
    const int32_t cw = (in.width + 1) / 2, ch = (in.height + (1 << chromaRowShift) - 1) >> chromaRowShift;
    // A negative shift marks luma-only input: the mask then stays all ones.
    const bool chroma = chromaRowShift >= 0 && in.plane[1] && in.plane[2];
    for (int32_t y = 0; y < st->H; ++y) {
        const int64_t py = start + static_cast<int64_t>(y) * t;
        int32_t j, fy;
        samplePos(py, in.height, &j, &fy);
        const uint8_t* r0 = in.plane[0] + static_cast<int64_t>(j) * in.pitch[0];
        const uint8_t* r1 = r0 + (in.height > 1 ? in.pitch[0] : 0);
        uint8_t* out = st->plane->data + static_cast<int64_t>(y) * st->plane->rowStep;
        int32_t cj = 0, cfy = 0;
        // With halved chroma rows, row c is centred between luma rows 2c and 2c + 1, hence the
        // half-pixel shift before halving: luma position 0.5 maps to chroma row 0.
        if (chroma)
            samplePos(chromaRowShift ? (py - 32768) / 2 : py, ch, &cj, &cfy);
        for (int32_t x = 0; x < st->W; ++x) {
            const int64_t px = start + static_cast<int64_t>(x) * t;
            int32_t i, fx;
            samplePos(px, in.width, &i, &fx);
            out[x] = bilinear(r0, r1, i, in.width > 1 ? i + 1 : i, fx, fy);
            if (chroma && ((x | y) & 1) == 0) {
                int32_t ci, cfx;
                samplePos((px - 32768) / 2, cw, &ci, &cfx);
                const int32_t ci1 = cw > 1 ? ci + 1 : ci;
                // Unlike ci1 this is a step of 0 or 1 rows, multiplied by the pitch below; 0
                // reuses the only row.
                const int32_t cj1 = ch > 1 ? 1 : 0;
                const uint8_t* u0 = in.plane[1] + static_cast<int64_t>(cj) * in.pitch[1];
                const uint8_t* v0 = in.plane[2] + static_cast<int64_t>(cj) * in.pitch[2];
                const uint8_t U = bilinear(u0, u0 + cj1 * in.pitch[1], ci, ci1, cfx, cfy);
                const uint8_t V = bilinear(v0, v0 + cj1 * in.pitch[2], ci, ci1, cfx, cfy);
                if (!skinChroma(U, V))
                    st->mask[static_cast<int64_t>(y / 2) * st->maskStride + x / 2] = 0;
            }
        }
    }
}

void detPrepareInput(DetState* st, int32_t mode)
{
    if (mode != 1)
        return;
    // The luma and mask passes only ever clear cells, so the whole mask must be set to 1 first, or
    // marks from an earlier photo would remain.
    std::memset(st->mask, 1, static_cast<size_t>(st->maskStride) * ((st->Hs + 1) / 2));
    // Source pixels per working pixel in Q16, rounded: f = 1.6 gives 104858.
    const int32_t t = static_cast<int32_t>(65536.0f * st->f + 0.5f);
    st->secondBuilt = false;
    switch (st->input.format) {
    case FORMAT_YUY2: detLumaMaskYuy2(st, t); break;
    case FORMAT_I420: detLumaMaskPlanar(st, t, 1); break;
    case FORMAT_I422: detLumaMaskPlanar(st, t, 0); break;
    case 0x701: detLumaMaskPlanar(st, t, -1); break;
    default: break;
    }
}
