// The built-in look table is colour table 26 of the film data, byte for byte.
#include "adjust.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

TEST(LookTable, EqualsColourTable26OfTheFilmData)
{
    std::ifstream in(LUSTREL_SOURCE_DIR "/resources/data/film/film.data", std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::vector<uint8_t> film((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(film.size(), 916401u); // 43 colour tables of 14739 bytes, 23 grain tables of 12288
    const size_t offset = 26 * static_cast<size_t>(kLookTableSize);
    ASSERT_EQ(kLookTableSize, 14739);
    for (int i = 0; i < kLookTableSize; ++i)
        ASSERT_EQ(kLookTable[i], film[offset + i]) << "byte " << i;
}
