// A synthetic 64 x 64 portrait for the skin-mask builders: a skin-coloured
// face disc with darker eyes and mouth on a cool background, its 16-point
// landmark set, optionally turned by a quarter turn.
#pragma once

#include "skin_test_support.h"

#include <vector>

namespace skintest {

// Both toned variants replace the chroma of the whole picture and leave luma alone, so Grey and
// Sepia pixels on the face and in the background differ in brightness but not in colour.
enum class Tint { Colour, Grey, Sepia };

struct FacePhoto {
    static constexpr int kSize = 64;
    static constexpr int kCx = 32, kCy = 30, kR = 20;
    // Degrees; a value other than 90, 180 or 270 is handled as upright.
    int roll;
    std::vector<int32_t> points16;   // in image coordinates
    int box[4];                      // left, top, right, bottom

    // Upright (u, v) -> image (x, y) for the roll (0, 90, 180 or 270).
    void toImage(int u, int v, int& x, int& y) const
    {
        // H - 1 mirrors within 0..63. With roll 90 the upright point (20, 26) lands at x = 26, y =
        // 63 - 20 = 43, and toUpright takes (26, 43) back to u = 63 - 43 = 20, v = 26. The two
        // switches must stay exact inverses, since points are placed with one and pixels coloured
        // with the other.
        const int H = kSize;
        switch (roll) {
        case 90: x = v; y = H - 1 - u; break;
        case 180: x = H - 1 - u; y = H - 1 - v; break;
        case 270: x = H - 1 - v; y = u; break;
        default: x = u; y = v; break;
        }
    }
    void toUpright(int x, int y, int& u, int& v) const
    {
        const int H = kSize;
        switch (roll) {
        case 90: u = H - 1 - y; v = x; break;
        case 180: u = H - 1 - x; v = H - 1 - y; break;
        case 270: u = y; v = H - 1 - x; break;
        default: u = x; v = y; break;
        }
    }
    static bool onFace(int u, int v)
    {
        const int du = u - kCx, dv = v - kCy;
        return du * du + dv * dv <= kR * kR;
    }
    static bool onFeature(int u, int v)
    {
        const bool eye = v >= 25 && v <= 27 && ((u >= 21 && u <= 27) || (u >= 37 && u <= 43));
        const bool mouth = v >= 39 && v <= 41 && u >= 27 && u <= 37;
        return eye || mouth;
    }

    explicit FacePhoto(int r) : roll(r)
    {
        // Upright u, v pairs: four around each eye, four around the mouth, three at distance 19
        // from the centre (just inside the disc of radius 20), and one at (32, 34).
        const int up[32] = {20, 26, 20, 21, 28, 21, 28, 26, 36, 26, 36, 21, 44, 21, 44, 26,
                            26, 40, 32, 38, 38, 40, 32, 42, 13, 30, 51, 30, 32, 49, 32, 34};
        points16.resize(32);
        for (int k = 0; k < 16; ++k)
            toImage(up[2 * k], up[2 * k + 1], points16[2 * k], points16[2 * k + 1]);
        // A turn changes which corner is smallest, so the box is sorted again. With roll 90 the
        // corners (12, 10) and (52, 50) become (10, 51) and (50, 11), giving 10, 11, 50, 51.
        int a[2], b[2];
        toImage(kCx - kR, kCy - kR, a[0], a[1]);
        toImage(kCx + kR, kCy + kR, b[0], b[1]);
        box[0] = std::min(a[0], b[0]);
        box[1] = std::min(a[1], b[1]);
        box[2] = std::max(a[0], b[0]);
        box[3] = std::max(a[1], b[1]);
    }

    // Y, U, V of an image pixel.
    uint32_t colour(int x, int y, Tint tint) const
    {
        int u, v;
        toUpright(x, y, u, v);
        // The position terms add a little texture: background luma runs over 45..53 and skin over
        // 150..162. Eyes and mouth keep the face's chroma and differ in luma alone.
        int Y = 45 + (x * 5 + y * 3) % 9, U = 165, V = 112;
        if (onFace(u, v)) {
            Y = onFeature(u, v) ? 60 : 150 + (x * 7 + y * 3) % 13;
            U = 110;
            V = 152;
        }
        if (tint == Tint::Grey)
            U = V = 128;
        if (tint == Tint::Sepia)
            U = 118, V = 138;
        return uint32_t(Y) << 16 | uint32_t(U) << 8 | uint32_t(V);
    }

    void paint(OwnedImage& img, Tint tint) const
    {
        img.fill([&](int x, int y) { return colour(x, y, tint); });
        if (img.img.format == 33) {
            // Chroma per pair: the even pixel's.
        }
    }

    // Whether image pixel (x, y) is skin in the picture.
    bool isSkin(int x, int y) const
    {
        int u, v;
        toUpright(x, y, u, v);
        return onFace(u, v) && !onFeature(u, v);
    }

    // The returned points pointer borrows points16, so the photo must outlive the face. Without
    // points, the zeroed count and pointer stay.
    SkinFace face(bool withPoints) const
    {
        SkinFace f{};
        f.x0 = box[0];
        f.y0 = box[1];
        f.x1 = box[2];
        f.y1 = box[3];
        f.roll = roll;
        if (withPoints) {
            f.count = 16;
            f.points = points16.data();
        }
        return f;
    }
};

struct MaskScore {
    int skinKept = 0, skinTotal = 0, backgroundLeaked = 0;
};

// A pixel counts as kept or leaked from 128 up. Eye and mouth pixels enter neither tally, so a
// mask may treat them either way.
inline MaskScore score(const FacePhoto& p, OwnedRaster& m)
{
    MaskScore s;
    for (int y = 0; y < FacePhoto::kSize; ++y)
        for (int x = 0; x < FacePhoto::kSize; ++x) {
            int u, v;
            p.toUpright(x, y, u, v);
            if (p.isSkin(x, y)) {
                ++s.skinTotal;
                s.skinKept += m.at(x, y) >= 128;
            } else if (!FacePhoto::onFace(u, v)) {
                s.backgroundLeaked += m.at(x, y) >= 128;
            }
        }
    return s;
}

} // namespace skintest
