// The film wrapper over the film library and the compiled-in film data.
#include "IQEngineController.h"
#include "IQFilmEngine.h"
#include "film_alloc.h"
#include "bridge_test_util.h"
#include "run_results.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <vector>

using namespace bridgetest;

namespace {

struct Bound {
    testimg::Image src = testimg::random(9, 5, 3, 31u);
    testimg::Image out = testimg::solid(9, 5, {1, 2, 3});
    IQFilmEngine film;
    Bound() { EXPECT_EQ(film.init(src.data.data(), 9, 5, src.stride, 0), 0); }
    int render() { return film.process(out.data.data(), 9, 5, out.stride); }
};

} // namespace

TEST(FilmWrapper, NoLookRendersTheSourceUnchanged)
{
    Bound b;
    ASSERT_TRUE(b.film.hasFilmData());
    EXPECT_EQ(b.render(), 0);
    EXPECT_EQ(b.out.data, b.src.data);
}

TEST(FilmWrapper, SettingsReachTheNextRender)
{
    Bound b;
    EXPECT_EQ(b.film.setFilmType(1), 0);
    EXPECT_EQ(b.film.selectLut(5), 0);
    EXPECT_EQ(b.film.selectLut(99), 0); // refused by the library: the LUT stays 5
    ASSERT_EQ(b.render(), 0);
    const std::vector<uint8_t> look = b.out.data;
    EXPECT_NE(look, b.src.data);
    ASSERT_EQ(b.render(), 0);
    EXPECT_EQ(b.out.data, look);

    // Binding again puts every setting back to its default.
    EXPECT_EQ(b.film.release(), 0);
    EXPECT_EQ(b.film.setFilmType(2), -1);
    EXPECT_EQ(b.film.init(b.src.data.data(), 9, 5, b.src.stride, 0), 0);
    ASSERT_EQ(b.render(), 0);
    EXPECT_EQ(b.out.data, b.src.data);
}

TEST(FilmWrapper, FailedRenderLeavesTheBufferAlone)
{
    Bound b;
    const std::vector<uint8_t> before = b.out.data;
    EXPECT_EQ(b.film.process(b.out.data.data(), 8, 5, b.out.stride), ENGINE_ERR_SIZE);
    EXPECT_EQ(b.out.data, before);
    b.film.release();
    EXPECT_EQ(b.render(), ENGINE_ERR_FAILED);
    EXPECT_EQ(b.out.data, before);
}

TEST(FilmWrapper, LookThroughTheControllerIsCommitted)
{
    const QImage photo = argbFrom(testimg::random(10, 6, 3, 5u));
    IQEngineController c;
    std::vector<QImage> results;
    QObject::connect(&c, &IQEngineController::processFinished, [&](QImage img, int status) {
        results.push_back(status == 0 ? img : QImage());
    });
    c.setImage(photo);
    c.switchOperation(OperationAdjustment, OperationFilm);
    c.filmEngine()->setFilmType(3);
    c.filmEngine()->selectLut(19);
    c.startProcess(OperationFilm, true);
    c.waitForDone();
    ASSERT_EQ(results.size(), 1u);
    const QImage look = results.back();
    ASSERT_EQ(look.size(), photo.size());
    EXPECT_GT(maxDiff(look, photo), 10);

    // Entering the tab again binds the committed photo with default settings.
    c.switchOperation(OperationFilm, OperationEffect);
    c.switchOperation(OperationEffect, OperationFilm);
    c.startProcess(OperationFilm, true);
    c.waitForDone();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(maxDiff(results.back(), look), 0);
}

// The film tab multiplies its grain size with this factor, so a large photo
// keeps grain of a visible size.
TEST(FilmWrapper, GrainSizeFactorFollowsThePhotoSize)
{
    IQFilmEngine unbound;
    EXPECT_DOUBLE_EQ(unbound.grainSizeFactor(), 1.0);
    struct Case {
        int width, height;
        double factor;
    };
    for (const Case& c : { Case{ 64, 48, 1.0 }, Case{ 2000, 4, 1.9 }, Case{ 4, 1424 + 64, 1.1 } }) {
        const int stride = (c.width * 3 + 3) & ~3;
        std::vector<uint8_t> pixels(static_cast<size_t>(stride) * c.height, 128);
        IQFilmEngine e;
        ASSERT_EQ(e.init(pixels.data(), c.width, c.height, stride, 0), 0);
        EXPECT_DOUBLE_EQ(e.grainSizeFactor(), c.factor) << c.width << "x" << c.height;
    }
}

// A run whose binding of the photo ran out of memory fails; once memory is
// back, the next run binds the photo and renders the look the tab holds.
TEST(FilmWrapper, BindingThatRanOutOfMemoryIsMadeAtTheNextRun)
{
    const QImage photo = argbFrom(testimg::random(10, 6, 3, 5u));
    IQEngineController c;
    RunResults runs(&c);
    c.setImage(photo);
    c.switchOperation(OperationAdjustment, OperationFilm);
    c.filmEngine()->setFilmType(3);
    c.filmEngine()->selectLut(19);
    filmTestFailAllocAfter(0);
    c.startProcess(OperationFilm, true);
    c.waitForDone();
    filmTestFailAllocAfter(-1);
    ASSERT_EQ(runs.statuses.size(), 1u);
    EXPECT_EQ(runs.statuses.back(), IQRunNoMemory);

    c.startProcess(OperationFilm, true);
    c.waitForDone();
    ASSERT_EQ(runs.statuses.size(), 2u);
    ASSERT_EQ(runs.statuses.back(), 0);
    ASSERT_EQ(runs.images.back().size(), photo.size());
    EXPECT_GT(maxDiff(runs.images.back(), photo), 10);
}

// A run that cannot make one of the look's tables fails; the look stays the
// one the tab shows, so the next run that succeeds (here after a change of
// the grain intensity) renders all of it, whichever allocation failed.
TEST(FilmWrapper, SettingsOfARunThatRanOutOfMemoryReachTheNextRun)
{
    auto chooseLook = [](IQFilmEngine& film) {
        film.setThreadCount(1);
        film.setFilmType(1);
        film.selectLut(5);
        film.selectGrain(3);
        film.setContrast(2);
        film.setSaturation(1);
        film.setSpecial(2);
    };
    Bound expected;
    chooseLook(expected.film);
    expected.film.setGrainAmount(80);
    ASSERT_EQ(expected.render(), 0);
    ASSERT_NE(expected.out.data, expected.src.data);

    int failures = 0;
    for (int n = 0; n < 64; ++n) {
        Bound b;
        chooseLook(b.film);
        const std::vector<uint8_t> before = b.out.data;
        filmTestFailAllocAfter(n);
        const int rc = b.render();
        filmTestFailAllocAfter(-1);
        if (rc == 0)
            break;
        ++failures;
        EXPECT_EQ(rc, ENGINE_ERR_NO_MEMORY) << "allocation " << n;
        EXPECT_EQ(b.out.data, before) << "allocation " << n;
        b.film.setGrainAmount(80);
        ASSERT_EQ(b.render(), 0) << "allocation " << n;
        EXPECT_EQ(b.out.data, expected.out.data) << "allocation " << n;
    }
    EXPECT_GE(failures, 5); // the colour, grain, contrast, saturation and toning tables
}
