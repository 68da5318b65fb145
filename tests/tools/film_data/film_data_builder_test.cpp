/*
 * Tests the building and checking of film-look tables without needing real film data. A look
 * function working on red, green and blue values is sampled into a node table, which the tests
 * then read directly or through the truncating lookup. For the checker, a complete file is
 * assembled in memory once and shared read-only. It must pass as it stands, while damaged copies
 * must each bring up a matching problem text.
 */
#include "film_data_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

using namespace filmdata;

namespace {

// Looks take and return values on the 0 to 255 scale, red first, unlike the table bytes.
void identityFn(const double in[3], double out[3])
{
    std::copy(in, in + 3, out);
}

// Returns a vector so that one EXPECT_EQ compares and prints all three output bytes.
std::vector<uint8_t> lookup(const std::vector<uint8_t>& table, uint8_t b0, uint8_t b1, uint8_t b2)
{
    const uint8_t in[3] = {b0, b1, b2};
    uint8_t out[3];
    lutLookup(table.data(), in, out);
    return {out[0], out[1], out[2]};
}

// A file whose film-stock slots hold tinted identity tables (the stocks need
// their CLUTs) and whose other tables are the real designed ones.
const std::vector<uint8_t>& syntheticFile()
{
    // Built on first use and then kept; callers that alter the data must take a copy.
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> d;
        for (int t = 0; t < kLutCount; ++t) {
            std::vector<uint8_t> table;
            const bool mono = tableInfo(t).mono;
            // The branches rely on ascending table ranges, and the grade functions count from 1,
            // hence the + 1 after subtracting the range start.
            if (t < kFirstContrast)
                table = sampleTable([](const double in[3], double o[3]) {
                    o[0] = 0.9 * in[0] + 10;
                    o[1] = in[1];
                    o[2] = 0.95 * in[2];
                }, mono);
            else if (t < kFirstSaturation)
                table = sampleTable(contrastGrade(t - kFirstContrast + 1), false);
            else if (t < kSpecialMono)
                table = sampleTable(saturationGrade(t - kFirstSaturation + 1), false);
            else
                table = sampleTable(specialLook(t - kSpecialMono + 1), mono);
            d.insert(d.end(), table.begin(), table.end());
        }
        // Grain tables follow all the colour tables, in ascending number, so the append order
        // fixes every offset.
        for (int g = 1; g <= kGrainCount; ++g) {
            const std::vector<uint8_t> table = grainTable(g);
            d.insert(d.end(), table.begin(), table.end());
        }
        return d;
    }();
    return data;
}

} // namespace

TEST(FilmDataBuilder, IdentitySamplesToTheFormatsIdentityTable)
{
    const std::vector<uint8_t> t = sampleTable(identityFn, false);
    ASSERT_EQ(t.size(), size_t(kLutBytes));
    for (int e = 0; e < kEntries; ++e) {
        // The first input byte runs fastest: entry 300 is node (11, 0, 1), as 300 = 11 + 17 * 0 +
        // 289 * 1. Node 16 would be 256 and is stored as 255.
        const int node[3] = {e % 17, (e / 17) % 17, e / 289};
        for (int p = 0; p < 3; ++p)
            ASSERT_EQ(t[p * kEntries + e], std::min(16 * node[p], 255)) << "entry " << e << " plane " << p;
    }
    // The format's own worked values for that table.
    EXPECT_EQ(lookup(t, 128, 17, 255), (std::vector<uint8_t>{128, 17, 254}));
}

TEST(FilmDataBuilder, ByteOrderIsBlueFirst)
{
    // A look that only darkens red must change output byte 2 and only with input byte 2.
    const std::vector<uint8_t> t = sampleTable([](const double in[3], double o[3]) {
        o[0] = in[0] * 0.5;
        o[1] = in[1];
        o[2] = in[2];
    }, false);
    // Input 200 lies halfway between nodes 192 and 208, stored as 96 and 104, which gives 100.
    EXPECT_EQ(lookup(t, 0, 0, 200), (std::vector<uint8_t>{0, 0, 100}));
    EXPECT_EQ(lookup(t, 200, 0, 0), (std::vector<uint8_t>{200, 0, 0}));
}

TEST(FilmDataBuilder, InputOf255ReproducesTheSourceWhereTheFormatCanReachIt)
{
    // out = k x in for several k: the truncating lookup at 255 must give round(255 k)
    // exactly; only k = 1 (white after a 240 node) is out of reach, by one step.
    for (double k : {0.5, 0.8, 0.9, 0.95, 0.98, 1.0}) {
        // For k = 0.5 the 240 node holds 120. A last node of 128 would give 120 + 8 * 15/16 =
        // 127.5, cut to 127, so it must be stored as 129 to reach 128. For k = 1 the last node
        // cannot exceed 255, and 240 + 15 * 15/16 is cut to 254.
        const std::vector<uint8_t> t = sampleTable([k](const double in[3], double o[3]) {
            for (int c = 0; c < 3; ++c)
                o[c] = k * in[c];
        }, false);
        const int want = static_cast<int>(std::lround(255 * k));
        const std::vector<uint8_t> white = lookup(t, 255, 255, 255);
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(white[p], k < 1.0 ? want : 254) << "k " << k;
        // Also along a single axis with the others at a node.
        EXPECT_EQ(lookup(t, 255, 64, 0)[0], k < 1.0 ? want : 254) << "k " << k;
    }
}

TEST(FilmDataBuilder, MonoTablesHaveEqualPlanes)
{
    // The channels get different factors, so the planes could not match by chance if the mono flag
    // were ignored.
    const std::vector<uint8_t> t = sampleTable([](const double in[3], double o[3]) {
        o[0] = in[0];
        o[1] = 0.5 * in[1];
        o[2] = 0.2 * in[2];
    }, true);
    EXPECT_TRUE(std::equal(t.begin(), t.begin() + kEntries, t.begin() + kEntries));
    EXPECT_TRUE(std::equal(t.begin(), t.begin() + kEntries, t.begin() + 2 * kEntries));
}

TEST(FilmDataBuilder, DesignedTablesPassTheChecks)
{
    // Every reported problem becomes its own failure, so one run shows them all.
    const CheckReport rep = checkFilmData(syntheticFile());
    for (const std::string& p : rep.problems)
        ADD_FAILURE() << p;
}

TEST(FilmDataBuilder, ChecksCatchBrokenTables)
{
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> breakIt;
        const char* expect;
    };
    // Byte offset of one node in one output plane, with i0 the blue input axis; node (8, 8, 8) is
    // entry 2312 + 136 + 8 = 2456 of its plane.
    const auto at = [](int table, int plane, int i0, int i1, int i2) {
        return static_cast<size_t>(table) * kLutBytes + plane * kEntries + 289 * i2 + 17 * i1 + i0;
    };
    const std::vector<Case> cases = {
        {"one byte short", [](std::vector<uint8_t>& d) { d.pop_back(); }, "size"},
        {"black-and-white stock with a tinted node",
         [&](std::vector<uint8_t>& d) { d[at(kFirstMono, 2, 8, 8, 8)] ^= 0x10; }, "planes differ"},
        {"spike in a contrast grade",
         [&](std::vector<uint8_t>& d) { d[at(kFirstContrast, 1, 5, 6, 7)] = 255; }, "banding"},
        {"grey axis turning back",
         [&](std::vector<uint8_t>& d) {
             // All planes get the same value, so the node stays neutral and only its brightness
             // falls, to 40 at input level 144.
             for (int p = 0; p < 3; ++p)
                 d[at(kFirstSaturation, p, 9, 9, 9)] = 40;
         },
         "grey axis"},
        {"two nodes swapped into a fold",
         [&](std::vector<uint8_t>& d) {
             for (int p = 0; p < 3; ++p)
                 std::swap(d[at(kFirstContrast + 3, p, 6, 6, 6)], d[at(kFirstContrast + 3, p, 7, 7, 7)]);
         },
         "folded"},
        {"grain without mid-tone peak",
         [](std::vector<uint8_t>& d) {
             std::fill(d.begin() + kGrainOffset, d.begin() + kGrainOffset + kGrainBytes, uint8_t(200));
         },
         "mid-tones"},
        {"sepia toned blue",
         [&](std::vector<uint8_t>& d) {
             // Exchanging planes 0 and 2 swaps the blue and red outputs.
             const size_t base = static_cast<size_t>(kFirstToning + 5) * kLutBytes;
             for (int e = 0; e < kEntries; ++e)
                 std::swap(d[base + e], d[base + 2 * kEntries + e]);
         },
         "hue"},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps one fault from hiding or causing another.
        std::vector<uint8_t> d = syntheticFile();
        c.breakIt(d);
        const CheckReport rep = checkFilmData(d);
        // One fault may trigger several checks, so the expected text only has to appear in one of
        // the problems.
        bool found = false;
        for (const std::string& p : rep.problems)
            found = found || p.find(c.expect) != std::string::npos;
        EXPECT_TRUE(found) << c.what;
    }
}

TEST(FilmDataBuilder, GrainTablesFollowTheirStockKind)
{
    // Black-and-white grains 13..21 carry one gain for all channels; colour grains
    // weight the blue layer above the green one.
    for (int g = 1; g <= kGrainCount; ++g) {
        const std::vector<uint8_t> t = grainTable(g);
        // Four bits per channel index the grain table, so level 8 in each gives entry 2184. Its
        // three bytes lie side by side from 3 * mid, blue first, not in separate planes.
        const int mid = 8 | (8 << 4) | (8 << 8);
        if (g >= 13 && g <= 21)
            EXPECT_TRUE(t[3 * mid] == t[3 * mid + 1] && t[3 * mid] == t[3 * mid + 2]) << g;
        else
            EXPECT_GT(t[3 * mid], t[3 * mid + 1]) << g;
    }
}
