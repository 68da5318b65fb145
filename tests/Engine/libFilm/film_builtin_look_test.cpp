// The adjustments' built-in look is film table 26, embedded from the same
// committed film data: the two must hold the same bytes.
#include "adjust.h"
#include "film.h"
#include "film_private.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

TEST(FilmBuiltInLook, AdjustmentLookIsFilmTable26)
{
    std::ifstream f(LUSTREL_SOURCE_DIR "/resources/data/film/film.data", std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(data.size(), size_t(kFilmDataBytes));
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
