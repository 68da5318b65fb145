// Synthetic detector models and photos for the detection tests: every
// pixel-pair kind accepts a window whose corner is brighter than its middle
// (a dark disk on a bright ground), and the boosted cascades have no stages,
// so verification passes any window with contrast.
#pragma once

#include <cmath>
#include <vector>

#include "cascade_export.h"
#include "det_state.h"
#include "test_images.h"

namespace detfix {

struct Models {
    std::vector<std::vector<uint8_t>> bytes;
    DetModelSet set{};
};

// A cascade of `stages` stages of one feature each over the pixel pair
// (first, second), every threshold 0; stage s's row is filled by
// fillRow(s, row).
template <typename FillRow>
facetrain::PairModel oneFeatureModel(int stages, uint16_t first, uint16_t second, FillRow fillRow)
{
    facetrain::PairModel m;
    for (int s = 0; s < stages; ++s) {
        facetrain::PairStage st;
        facetrain::PairFeature f;
        f.pairs.push_back({first, second});
        f.p0 = 0;
        f.p1 = 1 << 14;
        fillRow(s, f.row);
        st.features.push_back(f);
        st.threshold = 0;
        m.stages.push_back(st);
    }
    return m;
}

inline facetrain::PairModel darkMiddleModel(int stages)
{
    return oneFeatureModel(stages, facetrain::point(0, 0, 2), facetrain::point(6, 6, 3), [](int s, auto& row) {
        row[0] = -100;
        for (int i = 1; i < 48; ++i)
            row[static_cast<size_t>(i)] = static_cast<int16_t>(100 + s);
    });
}

// Every kind's pixel-pair cascade made by pairOf(kind), mirrored where the
// kind has a partner, and empty boosted cascades.
template <typename PairOf>
void buildModelsWith(Models& out, PairOf pairOf)
{
    out.bytes.clear();
    out.bytes.reserve(facemodel::kPairKinds + facemodel::kBoostCascades);
    for (int k = 0; k < facemodel::kPairKinds; ++k) {
        const facetrain::PairModel m = pairOf(k);
        out.bytes.push_back(facemodel::kPairPartner[k] < 0 ? facetrain::exportPair(m)
                                                             : facetrain::exportPairMirror(facetrain::mirrorPair(m)));
        out.set.pair[k] = DetModelImage{out.bytes.back().data(), static_cast<int64_t>(out.bytes.back().size())};
    }
    for (int a = 0; a < facemodel::kBoostCascades; ++a) {
        const facetrain::BoostModel m;
        out.bytes.push_back(facemodel::kBoostPartner[a] < 0 ? facetrain::exportBoost(m)
                                                              : facetrain::exportBoostMirror(m));
        out.set.boost[a] = DetModelImage{out.bytes.back().data(), static_cast<int64_t>(out.bytes.back().size())};
    }
}

inline void buildModels(Models& out)
{
    // Longer cascades than the minimum so near misses and carrying happen.
    buildModelsWith(out, [](int k) { return darkMiddleModel(k == 0 || k == 11 ? 10 : 9); });
}

// A working plane and its integral as the detector builds it (rows of
// DET_ROW elements, the edge repeated once).
struct EdgeIntegral {
    std::vector<int32_t> integral;
    DetImageHeader plane;
    DetImageHeader sum;

    explicit EdgeIntegral(const testimg::Image& img)
        : integral(static_cast<size_t>(DET_ROW) * (img.height + 3), 0),
          plane{DET_IMAGE_HEADER, img.width, img.height, DET_DEPTH_U8, 1, img.stride,
                const_cast<uint8_t*>(img.data.data())},
          sum{DET_IMAGE_HEADER, DET_ROW, img.height + 3, DET_DEPTH_S32, 1, DET_ROW * 4,
              reinterpret_cast<uint8_t*>(integral.data())}
    {
        fdIntegralWithEdge(&plane, img.width, img.height, &sum);
    }
    EdgeIntegral(const EdgeIntegral&) = delete;
    EdgeIntegral& operator=(const EdgeIntegral&) = delete;
};

// The 50 x 50 verification canvas (rows of 52) cut about (cx, cy) at a factor
// in 1/1024 by the floating-point cut and by the Q10 one, for a photo of
// W x H.
struct CanvasPair {
    std::vector<uint8_t> fp, q10;
};
inline CanvasPair cutCanvases(int32_t W, int32_t H, const DetImageHeader* plane, const DetImageHeader* sum,
                              double factor, int32_t factorQ10, int32_t cx, int32_t cy)
{
    CanvasPair out{std::vector<uint8_t>(52 * 50, 9), std::vector<uint8_t>(52 * 50, 9)};
    DetImageHeader ca{DET_IMAGE_HEADER, 50, 50, DET_DEPTH_U8, 1, 52, out.fp.data()};
    DetImageHeader cb{DET_IMAGE_HEADER, 50, 50, DET_DEPTH_U8, 1, 52, out.q10.data()};
    DetState st{};
    st.W = W;
    st.H = H;
    st.canvas = &ca;
    detResizeWindow(&st, plane, sum, factor, cx, cy);
    st.canvas = &cb;
    detResizeWindowQ10(&st, plane, sum, factorQ10, cx, cy);
    return out;
}

struct Disk {
    int cx, cy, r;
};

// Packed Y0 U Y1 V photo: bright ground (optionally textured), dark disks,
// neutral chroma.
inline std::vector<uint8_t> yuy2Photo(int w, int h, const std::vector<Disk>& disks, uint32_t textureSeed = 0)
{
    std::vector<uint8_t> px(static_cast<size_t>(w * h * 2));
    testimg::Rng rng(textureSeed ? textureSeed : 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int v = 220;
            if (textureSeed)
                v = 150 + rng.uniform(0, 100);
            for (const Disk& d : disks)
                if ((x - d.cx) * (x - d.cx) + (y - d.cy) * (y - d.cy) <= d.r * d.r)
                    v = 30;
            px[static_cast<size_t>((y * w + x) * 2)] = static_cast<uint8_t>(v);
            px[static_cast<size_t>((y * w + x) * 2 + 1)] = 128;
        }
    return px;
}

inline OffscreenImage yuy2Record(std::vector<uint8_t>& px, int w, int h)
{
    OffscreenImage im{};
    im.format = FORMAT_YUY2;
    im.width = w;
    im.height = h;
    im.plane[0] = px.data();
    im.pitch[0] = 2 * w;
    return im;
}

struct Result {
    int32_t status = -1;
    std::vector<FaceBox> boxes;
    std::vector<int32_t> codes;
};

inline Result detect(FaceDetector* det, OffscreenImage im, int32_t scanFlag = 1)
{
    FaceBox boxes[32];
    int32_t codes[32];
    FaceBoxList list{boxes, 0, codes};
    Result r;
    r.status = faceDetectorDetect(nullptr, det, &im, scanFlag, &list, nullptr, nullptr, nullptr, nullptr);
    r.boxes.assign(boxes, boxes + list.count);
    r.codes.assign(codes, codes + list.count);
    return r;
}

inline bool sameResult(const Result& a, const Result& b)
{
    if (a.status != b.status || a.boxes.size() != b.boxes.size() || a.codes != b.codes)
        return false;
    for (size_t i = 0; i < a.boxes.size(); ++i)
        if (a.boxes[i].left != b.boxes[i].left || a.boxes[i].top != b.boxes[i].top ||
            a.boxes[i].right != b.boxes[i].right || a.boxes[i].bottom != b.boxes[i].bottom)
            return false;
    return true;
}

}  // namespace detfix
