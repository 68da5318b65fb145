// The adjustments' built-in look is colour table 26 of the committed film data,
// byte for byte, and the film tab reaches the same table as cross-processed
// film 1.
#include "adjust.h"
#include "film.h"
#include "film_private.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

TEST(FilmBuiltInLook, AdjustmentLookIsColourTable26OfTheFilmData)
{
    std::ifstream f(LUSTREL_SOURCE_DIR "/resources/data/film/film.data", std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(data.size(), size_t(kFilmDataBytes));
    ASSERT_EQ(kFilmDataBytes, 916401); // 43 colour tables of 14739 bytes, 23 grain tables of 12288
    ASSERT_EQ(kLookTableSize, kFilmLutBytes);
    EXPECT_EQ(std::memcmp(kLookTable, data.data() + 26 * kFilmLutBytes, kFilmLutBytes), 0);

    // And as the film tab selects it: cross-processed film 1 is film LUT 27.
    ASSERT_EQ(filmLoadData(data.data(), static_cast<int>(data.size())), FILM_OK);
    FilmImage img{};
    ASSERT_EQ(filmInit(&img), FILM_OK);
    ASSERT_EQ(filmSetFilmType(&img, 4), FILM_OK);
    ASSERT_EQ(filmSelectLut(&img, 27), FILM_OK);
    EXPECT_EQ(std::memcmp(img.state->filmLutData, kLookTable, kFilmLutBytes), 0);
    filmRelease(&img);
    filmFreeData();
}
