// The film wrapper in a program without the film data: it binds sources, but
// a render cannot pass for a film look.
#include "IQFilmEngine.h"
#include "engine_core.h"
#include "test_images.h"

#include <gtest/gtest.h>

TEST(FilmWrapperWithoutData, EveryRenderFails)
{
    testimg::Image src = testimg::random(6, 4, 3, 2u);
    testimg::Image out = testimg::solid(6, 4, {9, 9, 9});
    IQFilmEngine film;
    EXPECT_FALSE(film.hasFilmData());
    EXPECT_EQ(film.init(src.data.data(), 6, 4, src.stride, 0), 0);
    EXPECT_EQ(film.process(out.data.data(), 6, 4, out.stride), ENGINE_ERR_FAILED);
    EXPECT_EQ(out.px(5, 3)[0], 9);
}
