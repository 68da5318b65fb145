// Hue, saturation and value or lightness of Y, Cb, Cr pixels, and back. The
// pixel goes through its full-range R, G, B colour (the Q15 conversions of
// engine_colour.cpp); hue is in whole degrees 0..359, 60 to a sector, the
// other components in 0..255. Integer arithmetic; divisions round to nearest.
#include "engine_core.h"
#include "engine_kit.h"

#include <algorithm>
#include <cstdlib>

// a / b rounded to nearest (halves away from zero), b > 0.
static inline int32_t divRound(int32_t a, int32_t b)
{
    return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

namespace {
struct Rgb {
    int32_t r, g, b;
};
} // namespace

static Rgb rgbOf(uint32_t ycc)
{
    uint32_t rgb = 0;
    ycbcrToRgbPixel(ycc, &rgb);
    return Rgb{int32_t((rgb >> 16) & 255), int32_t((rgb >> 8) & 255), int32_t(rgb & 255)};
}

static uint32_t yccOf(const Rgb& c)
{
    uint32_t ycc = 0;
    rgbToYcbcrPixel(uint32_t(clamp255(c.r)) << 16 | uint32_t(clamp255(c.g)) << 8 | uint32_t(clamp255(c.b)), &ycc);
    return ycc;
}

// Hue in degrees 0..359 of a colour whose largest component is hi and
// smallest lo (0 for greys).
static int32_t hueOf(const Rgb& c, int32_t hi, int32_t lo)
{
    const int32_t delta = hi - lo;
    if (delta == 0)
        return 0;
    int32_t h;
    if (hi == c.r)
        h = divRound(60 * (c.g - c.b), delta);
    else if (hi == c.g)
        h = 120 + divRound(60 * (c.b - c.r), delta);
    else
        h = 240 + divRound(60 * (c.r - c.g), delta);
    return (h % 360 + 360) % 360;
}

// R, G, B from a hue, a chroma C (the spread of the components) and the
// smallest component m: the sector of the hue places C and the intermediate
// component X on the channels.
static Rgb fromHueChroma(int32_t hue, int32_t C, int32_t m)
{
    const int32_t h = (hue % 360 + 360) % 360, sector = h / 60, f = h % 60;
    const int32_t X = divRound(C * ((sector & 1) ? 60 - f : f), 60);
    Rgb c{0, 0, 0};
    switch (sector) {
    case 0: c = Rgb{C, X, 0}; break;
    case 1: c = Rgb{X, C, 0}; break;
    case 2: c = Rgb{0, C, X}; break;
    case 3: c = Rgb{0, X, C}; break;
    case 4: c = Rgb{X, 0, C}; break;
    default: c = Rgb{C, 0, X}; break;
    }
    return Rgb{c.r + m, c.g + m, c.b + m};
}

void ycbcrToHsv(uint32_t ycc, ColourHsv* out)
{
    if (!out)
        return;
    const Rgb c = rgbOf(ycc);
    const int32_t hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    out->hue = hueOf(c, hi, lo);
    out->saturation = hi == 0 ? 0 : divRound(255 * (hi - lo), hi);
    out->value = hi;
}

void hsvToYcbcr(const ColourHsv* hsv, uint32_t* out)
{
    if (!hsv || !out)
        return;
    const int32_t v = clamp255(hsv->value), s = clamp255(hsv->saturation);
    const int32_t C = divRound(v * s, 255);
    *out = yccOf(fromHueChroma(hsv->hue, C, v - C));
}

void ycbcrToHsl(uint32_t ycc, ColourHsl* out)
{
    if (!out)
        return;
    const Rgb c = rgbOf(ycc);
    const int32_t hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    const int32_t sum = hi + lo, delta = hi - lo;
    out->hue = hueOf(c, hi, lo);
    // Saturation is the spread over the largest spread the lightness allows.
    out->saturation = delta == 0 ? 0 : divRound(255 * delta, 255 - std::abs(sum - 255));
    out->lightness = divRound(sum, 2);
}

void hslToYcbcr(const ColourHsl* hsl, uint32_t* out)
{
    if (!hsl || !out)
        return;
    const int32_t l = clamp255(hsl->lightness), s = clamp255(hsl->saturation);
    const int32_t C = divRound((255 - std::abs(2 * l - 255)) * s, 255);
    *out = yccOf(fromHueChroma(hsl->hue, C, divRound(2 * l - C, 2)));
}
