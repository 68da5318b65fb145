// Landmark aligner: work planes, face crop, gradients, orientation
// descriptors, the linear regression stage and the alignment score.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "align_internal.h"
#include "engine_size.h"

// --- planes -------------------------------------------------------------------

LandmarkPlane* lmImageCreate(memCtx ctx, int32_t w, int32_t h, int32_t kind) {
    // kind only selects the sample width: 2 bytes for 1, 4 bytes for 2 and 3, otherwise 1 byte.
    if (w < 1 || h < 1 || kind < 0) return nullptr;
    int32_t bytes = kind == 1 ? 2 : (kind == 2 || kind == 3) ? 4 : 1;
    int64_t samples = 0, dataBytes = 0, total = 0;
    if (!engineSizeMul(&samples, w, h) || !engineSizeMul(&dataBytes, samples, bytes) ||
        !engineSizeAdd(&total, dataBytes, static_cast<int64_t>(sizeof(LandmarkPlane))) || samples > INT32_MAX)
        return nullptr;
    void* block = memAlloc(ctx, static_cast<int32_t>(total));
    if (!block) return nullptr;
    LandmarkPlane* p = static_cast<LandmarkPlane*>(block);
    p->width = w;
    p->height = h;
    // Header and samples share one block, so lmImageFree releases both at once. capacity counts
    // samples, not bytes, which is what planeOk compares against.
    p->data = static_cast<uint8_t*>(block) + sizeof(LandmarkPlane);
    p->capacity = static_cast<int32_t>(samples);
    p->sampleBytes = bytes;
    std::memset(p->data, 0, static_cast<size_t>(dataBytes));
    return p;
}

void lmImageFree(memCtx ctx, LandmarkPlane* plane) { memFree(ctx, plane); }

static bool planeOk(const LandmarkPlane* p, int32_t bytes) {
    return p && p->data && p->width > 0 && p->height > 0 && p->sampleBytes == bytes &&
           static_cast<int64_t>(p->width) * p->height <= p->capacity;
}

// --- crop -----------------------------------------------------------------------

static int32_t clampToInt(double v) {
    // NaN gives 0. The cast truncates toward zero, so -2.7 becomes -2, and callers that need the
    // lower pixel floor first.
    if (!(v == v)) return 0;
    if (v > 1073741824.0) return 1073741824;
    if (v < -1073741824.0) return -1073741824;
    return static_cast<int32_t>(v);
}

static bool formatRead(uint32_t format) {
    switch (format) {
    case 0x201: case 0x501: case 0x601: case 0x605: case 0x701: case 0x801: case 0x802: return true;
    default: return false;
    }
}

static int32_t bytesPerPixel(uint32_t format) { return format == 0x201 ? 3 : format == 0x501 ? 2 : 1; }

// Turns a face box into a square crop, then resamples it into the frame as single-byte values.
// crop, scale and valid are written before the image's format and pitch are checked, so an error
// return can leave them changed and the frame cleared.
int32_t lmCropFace(LandmarkPlane* frame, const LandmarkImage* image, const int32_t box[4], int32_t frameSize,
                   int32_t crop[4], float* scale, int32_t usePrevious, int32_t code, int32_t valid[4]) {
    (void)frameSize;
    if (!frame || !image || !box || !crop || !scale || !valid || !planeOk(frame, 1)) return LM_ERR_IMAGE;
    int64_t S64 = static_cast<int64_t>(box[2]) + box[3];
    int32_t S = static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(S64, 1 << 30), -(1 << 30)));
    int32_t half = S / 2;
    int32_t left, top, size;
    if (!usePrevious) {
        // A fresh crop is 1.6 times the mean side of the box. For a box at 50, 60 of 120 x 80, S
        // is 200 and half is 100, so size is 160 and off is 40 / 1.5 cut to 26. The default code
        // then gives left 24 and top 36, cut from 36.6.
        float t = static_cast<float>(S / 8) * 1.6f;
        int32_t off = clampToInt(static_cast<double>(t) / 1.5);
        size = clampToInt(static_cast<float>(half) * 1.6f);
        double dl = box[0], dt = box[1];
        // The code decides which margin becomes 0.9 or 1.1 of off: the top for 4 and the default,
        // the left for 2 and 3.
        switch (code) {
        case 4: left = clampToInt(dl - off); top = clampToInt(dt - 1.1 * off); break;
        case 2: left = clampToInt(dl - 0.9 * off); top = clampToInt(dt - off); break;
        case 3: left = clampToInt(dl - 1.1 * off); top = clampToInt(dt - off); break;
        default: left = clampToInt(dl - off); top = clampToInt(dt - 0.9 * off); break;
        }
    } else {
        // Boxes from a known shape are used without a margin. Tracking passes equal sides, so half
        // their sum is the side itself.
        left = box[0];
        top = box[1];
        size = half;
    }
    // A box without area still gets a one-pixel crop, so the scale stays finite.
    if (size < 1) size = 1;
    std::memset(frame->data, 0, static_cast<size_t>(frame->width) * frame->height);
    // Steps are 16.16 fixed point: size 160 on a frame 96 wide gives 109226, about 1.667 source
    // pixels per column.
    int64_t stepX = (static_cast<int64_t>(size) << 16) / frame->width;
    int64_t stepY = (static_cast<int64_t>(size) << 16) / frame->height;
    crop[0] = left;
    crop[1] = top;
    crop[2] = size;
    crop[3] = size;
    float sc = static_cast<float>(frame->width) / static_cast<float>(size);
    *scale = sc;
    // Counts crop columns up to the image's right edge, including those before column 0: left -10,
    // image width 100 and size 160 give 110.
    int64_t limX = std::min<int64_t>(size, static_cast<int64_t>(image->width) - left);
    int64_t limY = std::min<int64_t>(size, static_cast<int64_t>(image->height) - top);
    // The frame bounds are products with the single-precision scale, taken in
    // single precision: widened to double, a product that is exactly a whole
    // or half pixel (5/3 x 3, 5/6 x 3) lands just below it, and the frame
    // loses its last column or starts a column early (shifting every sample).
    const float negLeft = static_cast<float>(-static_cast<double>(left));
    const float negTop = static_cast<float>(-static_cast<double>(top));
    int32_t x0 = left < 1 ? clampToInt(std::floor(static_cast<double>(sc * negLeft))) : 0;
    int32_t y0 = top < 1 ? clampToInt(std::floor(static_cast<double>(sc * negTop))) : 0;
    int32_t x1 = clampToInt(
        std::min<double>(std::floor(static_cast<double>(static_cast<float>(limX) * sc) + 0.5), frame->width));
    int32_t y1 = clampToInt(
        std::min<double>(std::floor(static_cast<double>(static_cast<float>(limY) * sc) + 0.5), frame->height));
    // The last two entries are inclusive and the loops stop at them, so with x1 = 96 column 95
    // keeps the cleared value 0.
    valid[0] = x0;
    valid[1] = y0;
    valid[2] = x1 - 2;
    valid[3] = y1 - 2;
    if (!formatRead(image->format)) return LM_ERR_IMAGE;
    if (!image->data || image->width < 1 || image->height < 1 ||
        static_cast<int64_t>(image->pitch) < static_cast<int64_t>(image->width) * bytesPerPixel(image->format))
        return LM_ERR_IMAGE;

    uint8_t* out = static_cast<uint8_t*>(frame->data);
    const int32_t fw = frame->width;
    const int32_t W = image->width, H = image->height;
    // Starts at the first source row inside the image, since y0 already skips the frame rows above
    // it. The added half rounds to the nearest row: from top 0, steps of 109226 read rows 0, 2, 3.
    int64_t syPos = (static_cast<int64_t>(std::max(top, 0)) << 16) + 32768;
    for (int32_t y = y0; y <= y1 - 2; ++y, syPos += stepY) {
        int64_t sy = syPos >> 16;
        int64_t sxPos = (static_cast<int64_t>(std::max(left, 0)) << 16) + 32768;
        uint8_t* row = out + static_cast<size_t>(y) * fw;
        for (int32_t x = x0; x <= x1 - 2; ++x, sxPos += stepX) {
            int64_t sx = sxPos >> 16;
            uint32_t v = 0;
            // The 3 x 3 mean needs a full neighbourhood, so samples on the image's outer ring or
            // beyond it give 0.
            if (sx >= 1 && sx < W - 1 && sy >= 1 && sy < H - 1) {
                uint32_t sum = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    const uint8_t* r = image->data + static_cast<ptrdiff_t>(sy + dy) * image->pitch;
                    for (int dx = -1; dx <= 1; ++dx) {
                        int64_t c = sx + dx;
                        switch (image->format) {
                        case 0x201: {
                            const uint8_t* p = r + 3 * c;
                            // The weights add up to 1024, so the shift by 10 keeps each value
                            // within 0 to 255.
                            sum += (601u * p[1] + 306u * p[2] + 117u * p[0]) >> 10;
                            break;
                        }
                        case 0x501: sum += r[2 * c]; break;
                        default: sum += r[c]; break;
                        }
                    }
                }
                v = std::min(255u, sum / 9);
            }
            row[x] = static_cast<uint8_t>(v);
        }
    }
    return LM_OK;
}

// --- gradients --------------------------------------------------------------------

void lmGradients(const LandmarkPlane* frame, LandmarkPlane* magnitude, LandmarkPlane* orientation,
                 const uint16_t* angleTable) {
    if (!frame || !frame->data || !magnitude || !magnitude->data || !orientation || !orientation->data) {
        std::fprintf(stderr, "input image_fot error...\n");
        return;
    }
    if (!planeOk(frame, 1) || !planeOk(magnitude, 2) || !planeOk(orientation, 2) || !angleTable ||
        magnitude->width != frame->width || magnitude->height != frame->height ||
        orientation->width != frame->width || orientation->height != frame->height)
        return;
    const int32_t w = frame->width, h = frame->height;
    // Central differences need a neighbour on both sides, so the outermost ring is not written and
    // keeps its old values.
    if (h < 3 || w < 3) return;
    const uint8_t* f = static_cast<const uint8_t*>(frame->data);
    uint16_t* mag = static_cast<uint16_t*>(magnitude->data);
    uint16_t* ori = static_cast<uint16_t*>(orientation->data);
    const uint16_t* magTable = lmMagnitudeTable();
    for (int32_t y = 1; y <= h - 2; ++y) {
        for (int32_t x = 1; x <= w - 2; ++x) {
            int32_t gx = f[y * w + x + 1] - f[y * w + x - 1];
            int32_t gy = f[(y + 1) * w + x] - f[(y - 1) * w + x];
            int32_t ax = gx < 0 ? -gx : gx, ay = gy < 0 ? -gy : gy;
            mag[y * w + x] = magTable[ay + 256 * ax];
            // Each ay owns 511 entries, one per gx from -255 to 255: gx = 3 and ay = 2 read entry
            // 1022 + 258 = 1280. The index drops the sign of gy, so a negative gy mirrors the
            // angle, 30 to 330. Angle 0 stays, as 360 would leave the range lmHistogram accepts.
            int32_t a = angleTable[511 * ay + gx + 255];
            ori[y * w + x] = static_cast<uint16_t>((a != 0 && gy < 0) ? 360 - a : a);
        }
    }
}

// --- descriptors --------------------------------------------------------------------

int32_t lmHistogram(const LandmarkPlane* orientation, const LandmarkPlane* magnitude, const int8_t* cells,
                    int32_t S, const int32_t rect[4], int32_t out[72]) {
    // Fills 3 x 3 cells of 8 orientation bins, laid out as 8 * cell + bin. The orientation plane
    // is indexed with the magnitude plane's size, so both must have the same dimensions.
    if (!orientation || !magnitude || !cells || !rect || !out || !orientation->data || !magnitude->data) return 0;
    const int8_t* bins = lmBinTable();
    const uint16_t* ori = static_cast<const uint16_t*>(orientation->data);
    const uint16_t* mag = static_cast<const uint16_t*>(magnitude->data);
    const int32_t pw = magnitude->width;
    int64_t acc[72] = {0};
    int32_t xStart = std::max(rect[0], 0), xEnd = std::min(rect[0] + rect[2], pw) - 1;
    int32_t yStart = std::max(rect[1], 0), yEnd = std::min(rect[1] + rect[3], magnitude->height) - 1;
    for (int32_t y = yStart; y <= yEnd; ++y) {
        // Indexing from the unclipped corner keeps each pixel's cell and weight unchanged when the
        // plane's edge cuts the patch.
        int32_t cy = cells[2 * (y - rect[1])], wy = cells[2 * (y - rect[1]) + 1];
        for (int32_t x = xStart; x <= xEnd; ++x) {
            int32_t cx = cells[2 * (x - rect[0])], wx = cells[2 * (x - rect[0]) + 1];
            int32_t o = ori[y * pw + x];
            if (o < 0 || o >= 360) o = 0;
            int32_t m = mag[y * pw + x];
            int32_t b = bins[2 * o], w = bins[2 * o + 1];
            int32_t lower = kLmBinWrap[b + 1], upper = kLmBinWrap[b + 2];
            // Each pixel is split over two rows, two columns and two bins; shares outside the 3 x
            // 3 grid are dropped. With S = 16, wy = 12, wx = 4, m = 10 and w = 60, cell cy, cx
            // gets W = 12 * 10 * 4 = 480, adding 28800 to lower and 14400 to upper.
            for (int dy = 0; dy < 2; ++dy) {
                int32_t rc = cy + dy;
                if (rc < 0 || rc > 2) continue;
                int64_t rw = static_cast<int64_t>(dy == 0 ? wy : S - wy) * m;
                for (int dx = 0; dx < 2; ++dx) {
                    int32_t cc = cx + dx;
                    if (cc < 0 || cc > 2) continue;
                    int64_t W = rw * (dx == 0 ? wx : S - wx);
                    int32_t cell = rc * 3 + cc;
                    acc[8 * cell + lower] += w * W;
                    acc[8 * cell + upper] += (90 - w) * W;
                }
            }
        }
    }
    // The widest patch can pass the 32-bit range on strong edges: saturate.
    for (int i = 0; i < 72; ++i) out[i] = static_cast<int32_t>(std::min<int64_t>(acc[i], INT32_MAX));
    return 1;
}

// Works in place: scales to unit length in units of 2^20, caps values at about 0.2 so that single
// strong edges cannot dominate, then rescales to length 4096. Input 3, 4 has norm 5; both values
// hit the cap, normB is 296581 and each ends as 2896.
void lmNormalizeDescriptor(int32_t* v, int32_t n) {
    if (!v || n < 1) return;
    unsigned __int128 q = 0;
    for (int32_t i = 0; i < n; ++i) {
        int64_t x = v[i];
        q += static_cast<unsigned __int128>(static_cast<uint64_t>(x * x));
    }
    // An all-zero patch stays zero; going on would scale nothing.
    if (q == 0) return;
    int64_t norm = static_cast<int64_t>(std::sqrt(static_cast<long double>(q)));
    if (norm < 1) norm = 1;
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        int64_t x = (static_cast<int64_t>(v[i]) * (int64_t(1) << 20)) / norm;
        if (x > 209715) x = 209715;
        v[i] = static_cast<int32_t>(x);
        sum += x * x;
    }
    int64_t normB = static_cast<int64_t>(std::sqrt(static_cast<double>(sum)));
    if (normB < 1) return;
    for (int32_t i = 0; i < n; ++i) v[i] = static_cast<int32_t>((static_cast<int64_t>(v[i]) << 12) / normB);
}

int32_t lmDescriptor(float x, float y, int32_t patch, const LandmarkPlane* magnitude,
                     const LandmarkPlane* orientation, int32_t out[72]) {
    if (!out) return 0;
    // Cleared first because lmDescribePoints ignores the return value and copies the result
    // anyway, so a point without a patch contributes zeros.
    std::memset(out, 0, 72 * sizeof(int32_t));
    if (!planeOk(magnitude, 2) || !planeOk(orientation, 2)) return 0;
    int32_t rect[4];
    if (!lmPatchRect(x, y, patch, magnitude, rect)) return 0;
    int32_t S = 0;
    const int8_t* cells = lmCellTable(patch, &S);
    if (cells) lmHistogram(orientation, magnitude, cells, S, rect, out);
    lmNormalizeDescriptor(out, 72);
    return 1;
}

int32_t lmDescribePoints(const float* points, int32_t n, int32_t patch, const LandmarkPlane* magnitude,
                         const LandmarkPlane* orientation, int32_t* features, int32_t* scratch) {
    if (!points || !magnitude || !orientation || !features || !scratch || n < 1) return 0;
    for (int32_t i = 0; i < n; ++i) {
        lmDescriptor(points[2 * i], points[2 * i + 1], patch, magnitude, orientation, scratch);
        std::memcpy(features + 72 * i, scratch, 72 * sizeof(int32_t));
    }
    // The constant term, weighted by the last column of each stage row, so features needs 72 * n +
    // 1 entries. 4096 is the length the descriptors are normalised to. The score counts stop
    // before this entry.
    features[72 * n] = 4096;
    return 1;
}

// --- regression -------------------------------------------------------------------

void lmRegress(const int16_t* W, const int32_t* f, int32_t* out, int32_t rows, int32_t cols, int32_t fcols) {
    if (!W || !f || !out || rows < 1 || cols < 1 || fcols < 1) return;
    for (int32_t r = 0; r < rows; ++r) {
        const int16_t* w = W + static_cast<size_t>(r) * cols;
        for (int32_t k = 0; k < fcols; ++k) {
            uint32_t acc = 0;  // two's-complement wrap-around, as the tables were trained with
            for (int32_t j = 0; j < cols; ++j)
                acc += static_cast<uint32_t>(static_cast<int32_t>(w[j])) *
                       static_cast<uint32_t>(f[static_cast<size_t>(j) * fcols + k]);
            out[static_cast<size_t>(r) * fcols + k] = static_cast<int32_t>(acc);
        }
    }
}

// The single-column form of lmRegress, with the same 32-bit wrap. Each coordinate has its own row
// of 72 * K + 1 weights, so 5 points need 10 rows of 361.
void lmApplyStage(const int16_t* table, const int32_t* features, int32_t* delta, int32_t K) {
    if (!table || !features || !delta || K < 1) return;
    const int32_t cols = 72 * K + 1;
    for (int32_t r = 0; r < 2 * K; ++r) {
        const int16_t* w = table + static_cast<size_t>(r) * cols;
        uint32_t acc = 0;
        for (int32_t j = 0; j < cols; ++j)
            acc += static_cast<uint32_t>(static_cast<int32_t>(w[j])) * static_cast<uint32_t>(features[j]);
        delta[r] = static_cast<int32_t>(acc);
    }
}

// Products wrap to 32 bits as in the stages, but their sum is kept in 64. The factor is 2^-26, so
// a sum of 67108864 scores 1.0. Bad arguments return -1 and leave the output untouched.
int32_t lmScore(const int32_t* features, const int32_t* weights, int32_t n, float* out) {
    if (!features || !weights || !out || n < 1) return -1;
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i)
        sum += static_cast<int32_t>(static_cast<uint32_t>(features[i]) * static_cast<uint32_t>(weights[i]));
    *out = static_cast<float>(sum) * 1.4901161e-08f;
    return 0;
}
