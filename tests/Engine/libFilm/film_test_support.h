// Helpers for the film library tests: synthetic film data and a record that
// releases itself.
#pragma once

#include "film.h"
#include "film_private.h"

#include "test_images.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace filmtest {

// Film data whose every byte is a fixed function of its offset, so a table
// read from the wrong place shows.
inline std::vector<uint8_t> patternData()
{
    std::vector<uint8_t> d(kFilmDataBytes);
    for (size_t k = 0; k < d.size(); ++k)
        d[k] = static_cast<uint8_t>((k * 2654435761u) >> 24);
    return d;
}

// The table that gives every node its own input value (min(16 i, 255)).
inline std::vector<uint8_t> identityTable()
{
    std::vector<uint8_t> t(kFilmLutBytes);
    for (int e = 0; e < kFilmEntries; ++e) {
        const int node[3] = {e % 17, (e / 17) % 17, e / 289};
        for (int p = 0; p < 3; ++p)
            t[p * kFilmEntries + e] = static_cast<uint8_t>(node[p] * 16 > 255 ? 255 : node[p] * 16);
    }
    return t;
}

inline std::vector<uint8_t> randomTable(uint32_t seed)
{
    return testimg::randomBytes(kFilmLutBytes, seed);
}

inline void putTable(std::vector<uint8_t>& data, int table, const std::vector<uint8_t>& t)
{
    std::memcpy(data.data() + static_cast<size_t>(table) * kFilmLutBytes, t.data(), kFilmLutBytes);
}

// The pattern data with every look-up table random, table t from seed
// first + t.
inline std::vector<uint8_t> randomTablesData(uint32_t first)
{
    std::vector<uint8_t> d = patternData();
    for (int t = 0; t < kFilmLutCount; ++t)
        putTable(d, t, randomTable(first + static_cast<uint32_t>(t)));
    return d;
}

inline const uint8_t* tableIn(const std::vector<uint8_t>& data, int table)
{
    return data.data() + static_cast<size_t>(table) * kFilmLutBytes;
}

// Loads film data for the life of the object.
struct LoadedData {
    explicit LoadedData(const std::vector<uint8_t>& d) { status = filmLoadData(d.data(), static_cast<int>(d.size())); }
    ~LoadedData() { filmFreeData(); }
    int status;
};

// A record with a source set, released at the end.
struct Record {
    FilmImage img{};
    testimg::Image source;
    explicit Record(const testimg::Image& src, int noFlip = 0) : source(src)
    {
        filmInit(&img);
        filmSetSource(&img, source.data.data(), source.width, source.height, source.stride, noFlip);
    }
    Record() { filmInit(&img); }
    ~Record() { filmRelease(&img); }
    FilmState* st() { return img.state; }
    std::vector<uint8_t> output() const
    {
        return std::vector<uint8_t>(img.data, img.data + static_cast<size_t>(img.height) * img.stride);
    }
};

// The trilinear lookup of the whole image, row by row, in the caller's order.
inline std::vector<uint8_t> applied(const uint8_t* lut, const testimg::Image& src)
{
    std::vector<uint8_t> out = src.data;
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            const uint8_t* in = src.px(x, y);
            uint8_t res[3];
            filmLutLookup(lut, in, res);
            std::memcpy(out.data() + static_cast<size_t>(y) * src.stride + 3 * x, res, 3);
        }
    return out;
}

} // namespace filmtest
