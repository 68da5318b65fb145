// Reference skin area of a labelled face: the 68-point outline (jaw, then the
// brows back) minus the eyes, the brows, the lips and the nostrils. Shared by
// the skin-table tool and the skin benchmark so both score the same pixels.
#pragma once

#include "skin_masker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace skinref {

struct Pt {
    double x, y;
};

// Fills `mask` (w x h, one byte per pixel, row stride w) with 255 on the
// reference skin of the 68 points, scaled by `scale` (mask pixels per image pixel).
inline void referenceMask(const std::array<Pt, 68>& lm, double scale, int w, int h, std::vector<uint8_t>& mask)
{
    mask.assign(static_cast<size_t>(w) * h, 0);
    const int32_t box[4] = {0, 0, w, h};
    auto fill = [&](const std::vector<Pt>& poly, int value) {
        std::vector<int32_t> p;
        for (const Pt& q : poly) {
            p.push_back(static_cast<int32_t>(std::lround(q.x * scale)));
            p.push_back(static_cast<int32_t>(std::lround(q.y * scale)));
        }
        (void)fillPolygon(mask.data(), w, box, p.data(), static_cast<int32_t>(poly.size()), value);
    };
    auto grow = [](std::vector<Pt> poly, double f) {
        Pt c{0, 0};
        for (const Pt& q : poly) {
            c.x += q.x;
            c.y += q.y;
        }
        c.x /= poly.size();
        c.y /= poly.size();
        for (Pt& q : poly)
            q = {c.x + (q.x - c.x) * f, c.y + (q.y - c.y) * f};
        return poly;
    };
    std::vector<Pt> outline;
    for (int i = 0; i <= 16; ++i)
        outline.push_back(lm[i]);
    for (int i = 26; i >= 17; --i)
        outline.push_back(lm[i]);
    fill(outline, 255);
    std::vector<Pt> e1(lm.begin() + 36, lm.begin() + 42), e2(lm.begin() + 42, lm.begin() + 48);
    fill(grow(e1, 1.5), 0);
    fill(grow(e2, 1.5), 0);
    // Brows: a band from the brow line a third of the way down to the eye.
    for (int side = 0; side < 2; ++side) {
        const int b0 = side ? 22 : 17;
        const Pt eye = side ? Pt{(lm[43].x + lm[46].x) / 2, (lm[43].y + lm[46].y) / 2}
                            : Pt{(lm[37].x + lm[40].x) / 2, (lm[37].y + lm[40].y) / 2};
        std::vector<Pt> band;
        for (int i = b0; i < b0 + 5; ++i)
            band.push_back({lm[i].x, lm[i].y - (eye.y - lm[i].y) * 0.15});
        for (int i = b0 + 4; i >= b0; --i)
            band.push_back({lm[i].x + (eye.x - lm[i].x) * 0.1, lm[i].y + (eye.y - lm[i].y) * 0.4});
        fill(band, 0);
    }
    std::vector<Pt> lips(lm.begin() + 48, lm.begin() + 60);
    fill(grow(lips, 1.15), 0);
    const double up = (lm[33].y - lm[30].y) * 0.6;
    std::vector<Pt> nose = {lm[31], lm[32], lm[33], lm[34], lm[35], {lm[35].x, lm[35].y - up}, {lm[31].x, lm[31].y - up}};
    fill(grow(nose, 1.2), 0);
}

} // namespace skinref
