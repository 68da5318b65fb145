/*
 * Turns slider settings and a mode code into the numbers the filter works with. denoiseBuildParams
 * converts each setting plus its level offset into a Q8 gain, and denoiseApplyMode then looks the
 * mode up in the table, copies its kernel bytes and pins some detail gains. The order matters,
 * because building the gains again would overwrite the pinned values of 256. The level counts have
 * to be in the block before the mode is applied, since they decide where the level-3 byte goes.
 */
#include "denoise_params.h"

#include <cstring>

namespace {

struct ModeRow {
    uint32_t code;
    DenoiseModeEntry entry;
};

// Kernel bytes: high nibble = filter family, bit 1 = 8x8 blocks (clear: 4x4),
// bits 0 and 2 = search shape and flat factors (see the patch filter).
const ModeRow kModes[] = {
    {0, {{0x10, 0x10, 0x10, 0x10}, {0x15, 0x15, 0x15, 0x10}, 0, 0}},
    {1, {{0x15, 0x15, 0x15, 0x10}, {0x17, 0x15, 0x15, 0x10}, 0, 0}},
    {2, {{0x17, 0x15, 0x15, 0x10}, {0x17, 0x17, 0x17, 0x10}, 0, 0}},
    {3, {{0x17, 0x17, 0x17, 0x10}, {0x17, 0x17, 0x17, 0x10}, 0, 0}},
    {4, {{0x22, 0x22, 0x20, 0x20}, {0x22, 0x22, 0x20, 0x20}, 0, 0}},
    {5, {{0x23, 0x22, 0x22, 0x21}, {0x23, 0x22, 0x22, 0x21}, 0, 0}},
    {6, {{0x26, 0x22, 0x22, 0x21}, {0x26, 0x22, 0x22, 0x21}, 0x1, 0x1}},
    {7, {{0x26, 0x26, 0x26, 0x21}, {0x26, 0x26, 0x26, 0x21}, 0x7, 0x7}},
    {16, {{0x33, 0x33, 0x33, 0x30}, {0x33, 0x33, 0x33, 0x30}, 0, 0}},
    {17, {{0x37, 0x33, 0x33, 0x30}, {0x37, 0x33, 0x33, 0x33}, 0x1, 0x1}},
    {18, {{0x37, 0x33, 0x33, 0x30}, {0x37, 0x33, 0x33, 0x33}, 0x1, 0x1}},
    {19, {{0x36, 0x37, 0x37, 0x30}, {0x36, 0x37, 0x37, 0x33}, 0x7, 0xB}},
};

} // namespace

DenoiseModeEntry denoiseModeEntry(uint32_t modeCode)
{
    for (const ModeRow& row : kModes) {
        if (row.code == modeCode)
            return row.entry;
    }
    DenoiseModeEntry none;
    std::memset(&none, 0, sizeof none);
    return none;
}

uint32_t denoiseSmoothnessQ8(int32_t value)
{
    if (value < 0)
        return 0;
    // The curve is quadratic and reaches 1.0 in Q8 at a setting of 50: 50 * 50 * 256 / 2500 = 256,
    // while 25 gives 64.
    return static_cast<uint32_t>(static_cast<uint64_t>(value) * static_cast<uint64_t>(value) * 256u / 2500u);
}

int32_t denoiseStrengthQ8(int32_t value)
{
    // The division truncates toward zero, so 33 gives 84 and -33 gives -84.
    return static_cast<int32_t>(static_cast<int64_t>(value) * 256 / 100);
}

int32_t denoiseDetailQ8(int32_t value)
{
    // A setting of 0 is neutral at 256, -100 gives 0 and removes the detail band, and 100 doubles
    // it at 512.
    return static_cast<int32_t>(256 + static_cast<int64_t>(value) * 256 / 100);
}

static void buildChannel(uint32_t smooth[4], int32_t strength[4], int32_t detail[4],
                         const DenoiseChannelSettings* s)
{
    for (int l = 0; l < 4; ++l) {
        smooth[l] = denoiseSmoothnessQ8(s->smoothness + s->smoothnessOffset[l]);
        strength[l] = denoiseStrengthQ8(s->strength + s->strengthOffset[l]);
        detail[l] = denoiseDetailQ8(s->detail + s->detailOffset[l]);
    }
}

void denoiseBuildParams(DenoiseParams* p, const DenoiseChannelSettings* luma,
                        const DenoiseChannelSettings* chroma)
{
    buildChannel(p->lumaSmoothness, p->lumaStrength, p->lumaDetail, luma);
    buildChannel(p->chromaSmoothness, p->chromaStrength, p->chromaDetail, chroma);
    p->floorFlag = 0;
}

void denoiseApplyMode(DenoiseParams* p, uint32_t modeCode)
{
    const DenoiseModeEntry e = denoiseModeEntry(modeCode);
    std::memcpy(p->lumaKernels, e.luma, 4);
    std::memcpy(p->chromaKernels, e.chroma, 4);
    for (int l = 0; l < 4; ++l) {
        if (e.lumaDetailOverride & (1u << l))
            p->lumaDetail[l] = 256;
        if (e.chromaDetailOverride & (1u << l))
            p->chromaDetail[l] = 256;
    }
    // With fewer than four levels the coarsest level in use takes the level-3 byte.
    if (p->lumaLevels == 3) {
        p->lumaKernels[2] = p->lumaKernels[3];
    } else if (p->lumaLevels == 2) {
        p->lumaKernels[1] = p->lumaKernels[3];
        p->lumaKernels[2] = p->lumaKernels[3];
    }
    // Each missing chroma level moves the level-3 byte one level finer: with two levels n is 2, so
    // levels 2 and 1 both take it and level 1 is the coarsest in use.
    const int n = 4 - p->chromaLevels;
    if (n >= 1)
        p->chromaKernels[2] = p->chromaKernels[3];
    if (n >= 2)
        p->chromaKernels[1] = p->chromaKernels[3];
    if (n >= 3)
        p->chromaKernels[0] = p->chromaKernels[3];
}
