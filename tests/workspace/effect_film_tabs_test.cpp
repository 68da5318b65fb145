// The Effect tab's buttons and previews, and the film tab's choices: what each
// control stores, which film stock and grain it selects, and how it starts.
#include "IQDenoiseProcessFrame.h"
#include "IQEffectEngine.h"
#include "IQEffectProcessFrame.h"
#include "IQFilmEngine.h"
#include "IQFilmProcessingFrame.h"
#include "PixmapButton.h"
#include "QContinuesSlider.h"
#include "QSliderWidget.h"
#include "tab_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// ---- Effect ----

using EffectRig = TabRig<IQEffectProcessFrame>;

// previewSource() scales the longer side to 96 and the other by the same factor, so 400 x 300
// gives 300 * 96 / 400 = 72 for the height. The 50 x 50 case shows that a picture smaller than 96
// is enlarged too.
TEST(EffectTab, PreviewSourceKeepsTheAspectAt96)
{
    struct Case {
        int w, h;
        QSize expected;
    };
    for (const Case& c : { Case{ 400, 300, { 96, 72 } }, Case{ 300, 400, { 72, 96 } }, Case{ 50, 50, { 96, 96 } } }) {
        const QImage img = testPhoto(c.w, c.h);
        EXPECT_EQ(IQEffectProcessFrame::previewSource(&img).size(), c.expected) << c.w << "x" << c.h;
    }
    const QImage none;
    // A null image has no aspect to keep, so the answer is a full 96 x 96 square, transparent at
    // the pixel looked at. A null pointer gets the same size instead of being dereferenced.
    const QImage blank = IQEffectProcessFrame::previewSource(&none);
    EXPECT_EQ(blank.size(), QSize(96, 96));
    EXPECT_EQ(qAlpha(blank.pixel(40, 40)), 0);
    EXPECT_EQ(IQEffectProcessFrame::previewSource(nullptr).size(), QSize(96, 96));
}

TEST(EffectTab, ImageGivesPreviewsAndClicksStartForced)
{
    EffectRig r;
    for (int id = 0; id < 8; ++id) {
        EXPECT_TRUE(r.tab.button(id)->isEnabled());
        EXPECT_FALSE(r.tab.button(id)->pixmap().isNull()) << id;
    }
    EXPECT_EQ(r.tab.button(3)->text(), QStringLiteral("Greyscale"));
    // 96 x 64 is a 3:2 shape: the preview keeps the proportions of the rig's photo and is not
    // squeezed into a square.
    EXPECT_EQ(r.tab.button(1)->pixmap().size(), QSize(96, 64));
    EXPECT_EQ(r.tab.checkedEffect(), 0);

    // Two clicks in quick succession both render: each is a deliberate choice.
    EXPECT_EQ(r.runsOf([&] { r.tab.button(5)->click(); }), 1);
    EXPECT_EQ(r.runsOf([&] { r.tab.button(6)->click(); }), 1);
    // The second click must win over the first, so the engine is left with the id of the last
    // button pressed.
    EXPECT_EQ(r.controller.effectEngine()->effect.load(), 6);
    EXPECT_EQ(r.runsOf([&] { r.tab.button(6)->click(); }), 0) << "the checked button again changes nothing";

    // Leaving puts the check back on effect 0 and frees the pixmaps, yet must not count as a
    // choice, so no run may come of it. Entering again has to rebuild the pixmaps, also without a
    // run.
    EXPECT_EQ(r.runsOf([&] { r.tab.deactivate(); }), 0);
    EXPECT_EQ(r.tab.checkedEffect(), 0);
    EXPECT_TRUE(r.tab.button(2)->pixmap().isNull()) << "leaving drops the previews";
    EXPECT_EQ(r.runsOf([&] { r.tab.activate(); }), 0) << "entering never starts";
    EXPECT_EQ(r.tab.checkedEffect(), 0);
    EXPECT_FALSE(r.tab.button(2)->pixmap().isNull());
}

// The arrow keys move the check from effect to effect. The tab is usually
// shorter than its eight buttons, so the list scrolls to keep the button
// with the keyboard focus, the effect just applied, in sight.
TEST(EffectTab, ArrowKeysKeepTheChosenEffectInSight)
{
    EffectRig r;
    r.tab.resize(300, 200);
    r.tab.show();
    // QApplication::focusWidget() is null while none of the program's windows is active, and the
    // key clicks below are sent to that widget, so the test cannot go on before the window is
    // active.
    QApplication::setActiveWindow(&r.tab);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&r.tab));
    // The list lays its buttons out once the posted layout requests are done.
    QApplication::processEvents();
    auto* area = r.tab.findChild<QScrollArea*>(QStringLiteral("faceScrollArea"));
    ASSERT_NE(area, nullptr);
    r.tab.button(0)->setFocus();
    // The button's box is brought into the viewport's coordinates and must lie in it whole; a
    // button that is cut off at the edge counts as out of sight.
    const auto inSight = [&](int id) {
        QWidget* b = r.tab.button(id);
        const QRect box(b->mapTo(area->viewport(), QPoint(0, 0)), b->size());
        return area->viewport()->rect().contains(box);
    };
    // These two conditions give the test its meaning: if button 7 were in view from the start, the
    // loop below would pass without the list ever scrolling.
    ASSERT_TRUE(inSight(0));
    ASSERT_FALSE(inSight(7)) << "the tab is too short to show every button";
    // Each entry holds a key and the effect that must be checked after it. The walk goes down to 7
    // and back to 0, so the list has to scroll both ways.
    const struct {
        Qt::Key key;
        int effect;
    } steps[] = { { Qt::Key_Down, 1 }, { Qt::Key_Down, 2 }, { Qt::Key_Down, 3 }, { Qt::Key_Down, 4 },
                  { Qt::Key_Down, 5 }, { Qt::Key_Down, 6 }, { Qt::Key_Down, 7 }, { Qt::Key_Up, 6 },
                  { Qt::Key_Up, 5 },   { Qt::Key_Up, 4 },   { Qt::Key_Up, 3 },   { Qt::Key_Up, 2 },
                  { Qt::Key_Up, 1 },   { Qt::Key_Up, 0 } };
    for (const auto& s : steps) {
        // The key goes to whichever widget has the focus, not to a fixed button, so a step works
        // only if the step before moved the focus along with the check. A wrong effect ends the
        // test at once, since the later entries build on it.
        QTest::keyClick(QApplication::focusWidget(), s.key);
        ASSERT_EQ(r.tab.checkedEffect(), s.effect);
        EXPECT_EQ(QApplication::focusWidget(), r.tab.button(s.effect));
        EXPECT_TRUE(inSight(s.effect)) << "effect " << s.effect;
    }
}

TEST(EffectTab, EnteringRendersPreviewsFromTheEngineSource)
{
    EffectRig r;
    // The photo as edited elsewhere: what the effect engine will work on.
    QImage edited(60, 30, QImage::Format_RGB888);
    edited.fill(QColor(200, 10, 10));
    // The edited picture is 2:1, so its preview is 96 x 48 where the rig's own photo gives 96 x
    // 64. The size alone tells which of the two the previews were made from.
    r.controller.effectEngine()->setSourceImage(edited);
    r.tab.activate();
    const QImage warm = r.tab.button(1)->pixmap().toImage();
    EXPECT_EQ(warm.size(), QSize(96, 48));
    // The expected picture is made in the order scale first, then effect, with the same two static
    // functions. Both sides are turned into RGB32 before the comparison so that a difference in
    // pixel format does not matter.
    const QImage expected = IQEffectEngine::apply(IQEffectProcessFrame::previewSource(&edited), 1);
    EXPECT_EQ(warm.convertToFormat(QImage::Format_RGB32).pixel(10, 10),
              expected.convertToFormat(QImage::Format_RGB32).pixel(10, 10));
}

// A photo with see-through parts: the effect of a button is rendered on the
// photo's colours (its alpha is not part of the edit), so the preview must
// be computed on those colours too, not on colours darkened by the alpha.
TEST(EffectTab, PreviewsOfAPhotoWithAlphaUseItsOwnColours)
{
    QImage halfClear(40, 30, QImage::Format_ARGB32);
    // Half-clear colours show the difference well: multiplied by the alpha, 200, 120, 60 would
    // become about 100, 60, 30, far outside the tolerance of 1 used below.
    halfClear.fill(qRgba(200, 120, 60, 128));
    const QImage source = IQEffectProcessFrame::previewSource(&halfClear);
    ASSERT_EQ(source.size(), QSize(96, 72));
    // The pixel is the centre of the 96 x 72 preview, away from the edges, where scaling could
    // blend in something else. The tolerance allows for rounding when colours are multiplied by
    // the alpha and divided again.
    const QRgb p = source.pixel(48, 36);
    EXPECT_EQ(qAlpha(p), 128);
    EXPECT_NEAR(qRed(p), 200, 1);
    EXPECT_NEAR(qGreen(p), 120, 1);
    EXPECT_NEAR(qBlue(p), 60, 1);

    EffectRig r(false);
    r.tab.setSource(&halfClear, &r.controller);
    struct Case {
        int id;
        QRgb expected; // the effect on the photo's colours
    };
    // For this colour effect 1 adds 30 to red and green and effect 2 adds 30 to blue, and both
    // come out opaque. Effect 5 keeps the photo's alpha of 128, so both outcomes for the alpha are
    // covered.
    for (const Case& c : { Case{ 1, qRgba(230, 150, 60, 255) }, Case{ 2, qRgba(200, 120, 90, 255) },
                           Case{ 5, qRgba(148, 105, 70, 128) } }) {
        // An image taken from a pixmap may hold colours multiplied by the alpha, and pixel() hands
        // those out as stored. Converting to ARGB32 gives the plain colours that the table lists.
        const QImage shown = r.tab.button(c.id)->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRgb got = shown.pixel(48, 36);
        EXPECT_NEAR(qRed(got), qRed(c.expected), 1) << c.id;
        EXPECT_NEAR(qGreen(got), qGreen(c.expected), 1) << c.id;
        EXPECT_NEAR(qBlue(got), qBlue(c.expected), 1) << c.id;
        EXPECT_EQ(qAlpha(got), qAlpha(c.expected)) << c.id;
    }
}

TEST(EffectTab, UnreadableImageDisablesButtonsButShowsTheX)
{
    EffectRig r;
    // A default QImage is null, which is how a picture that could not be read reaches the tab.
    QImage unreadable;
    r.tab.setSource(&unreadable, &r.controller);
    for (int id = 0; id < 8; ++id)
        EXPECT_FALSE(r.tab.button(id)->isEnabled());
    const QImage x = r.tab.button(0)->pixmap().toImage();
    ASSERT_EQ(x.size(), QSize(96, 96));
    // The centre lies on both strokes of the X, while (48, 20) lies on neither and stays
    // transparent. QColor drops the alpha of a QRgb, so this line compares the colour alone.
    EXPECT_EQ(QColor(x.pixel(48, 48)).rgb(), QColor(Qt::lightGray).rgb());
    EXPECT_EQ(qAlpha(x.pixel(48, 20)), 0);
    // Being disabled must not stick: the next readable photo makes the buttons usable again.
    r.tab.setSource(&r.photo, &r.controller);
    EXPECT_TRUE(r.tab.button(4)->isEnabled());
}

// ---- Film ----

using FilmRig = TabRig<IQFilmProcessingFrame>;

// Controls are looked up by type and object name, so the names in the tab's form are part of what
// these tests rely on. findChild() returns null when nothing matches.
QComboBox* combo(QWidget* tab, const char* name) { return tab->findChild<QComboBox*>(QString::fromLatin1(name)); }
QContinuesSlider* filmSlider(QWidget* tab, const char* name)
{
    return tab->findChild<QContinuesSlider*>(QString::fromLatin1(name));
}
QPushButton* filmRestore(QWidget* tab) { return tab->findChild<QPushButton*>(QStringLiteral("restoreButton")); }

TEST(FilmTab, StockTableGivesTablesAndOwnGrains)
{
    struct Case {
        int type, profile, lut, grain;
    };
    // Table numbers run on from one film type to the next: type 1 starts at 1, type 2 at 13, type
    // 3 at 18 and type 4 at 27, each plus the profile, so type 3 with profile 8 gives 18 + 8 = 26.
    // Grains run on in the same way from 1, 8, 13 and 22, but type 1 has them just for profiles 0
    // to 6; profiles 7 and 11 give 0.
    const Case cases[] = {
        { 0, 0, 0, 0 },   { 1, 0, 1, 1 },   { 1, 4, 5, 5 },   { 1, 6, 7, 7 },   { 1, 7, 8, 0 },
        { 1, 11, 12, 0 }, { 2, 0, 13, 8 },  { 2, 2, 15, 10 }, { 2, 4, 17, 12 }, { 3, 1, 19, 14 },
        { 3, 8, 26, 21 }, { 4, 0, 27, 22 }, { 4, 1, 28, 23 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IQFilmProcessingFrame::filmLut(c.type, c.profile), c.lut) << c.type << "/" << c.profile;
        EXPECT_EQ(IQFilmProcessingFrame::filmOwnGrain(c.type, c.profile), c.grain) << c.type << "/" << c.profile;
    }
    // Both calls are one past the end: type 1 has profiles 0 to 11 and the types go from 0 to 4.
    // The answer is -1, because 0 is a valid table number.
    EXPECT_EQ(IQFilmProcessingFrame::filmLut(1, 12), -1);
    EXPECT_EQ(IQFilmProcessingFrame::filmLut(5, 0), -1);
    const int defaults[] = { 0, 4, 2, 1, 0 };
    for (int type = 0; type < 5; ++type)
        EXPECT_EQ(IQFilmProcessingFrame::defaultProfile(type), defaults[type]);
}

TEST(FilmTab, ChoosingFilmsSetsProfileAndGrain)
{
    FilmRig r;
    QComboBox* type = combo(&r.tab, "colorProfileCombo");
    QComboBox* profile = combo(&r.tab, "colorProfileFilmCombo");
    QComboBox* grain = combo(&r.tab, "grainCombo");
    // The 25 entries are "No Grain", the film's own grain and then grains 1 to 23 at indexes 2 to
    // 24. 23 is also the highest own grain in the stock table test.
    EXPECT_EQ(grain->count(), 25);
    EXPECT_FALSE(profile->isEnabled());
    EXPECT_EQ(profile->count(), 1);

    type->setCurrentIndex(1);
    // p is a reference on purpose: the checks below read through it after each further choice and
    // expect the tab's current values, not those of this moment.
    const IQFilmEngineParam& p = r.tab.parameters();
    EXPECT_EQ(p.filmType, 1);
    // A new film type opens with its default profile, 4 for type 1, and takes that profile's own
    // grain, 5. The index counts from 0 and the label from 1, hence the name ending in 5.
    EXPECT_EQ(p.profileIndex, 4);
    EXPECT_EQ(p.filmGrain, 5);
    EXPECT_TRUE(profile->isEnabled());
    EXPECT_EQ(profile->count(), 12);
    EXPECT_EQ(profile->currentText(), QStringLiteral("IDS_COLOR_POSITIVE_FILM_5"));
    EXPECT_TRUE(filmRestore(&r.tab)->isEnabled());

    profile->setCurrentIndex(0);
    EXPECT_EQ(p.profileIndex, 0);
    EXPECT_EQ(p.filmGrain, 1);
    profile->setCurrentIndex(9);
    EXPECT_EQ(p.filmGrain, 0) << "generic profiles have no grain";

    type->setCurrentIndex(2);
    profile->setCurrentIndex(3);
    EXPECT_EQ(p.filmGrain, 3 + 8);

    // "No Grain" then the film's own grain again: the own grain comes back.
    grain->setCurrentIndex(0);
    EXPECT_EQ(p.filmGrain, 0);
    grain->setCurrentIndex(1);
    EXPECT_EQ(p.filmGrain, 11);
    // An explicit grain is grain number index - 1.
    grain->setCurrentIndex(16);
    EXPECT_EQ(p.filmGrain, 15);
    // Two values are kept: grain is the index in the list, filmGrain the grain number it works out
    // to for the current film.
    EXPECT_EQ(p.grain, 16);
}

TEST(FilmTab, SlidersShowTheirValuesAndRestoreKnowsEveryChange)
{
    FilmRig r;
    QPushButton* restoreButton = filmRestore(&r.tab);
    EXPECT_FALSE(restoreButton->isEnabled());
    EXPECT_EQ(r.tab.findChild<QLabel*>(QStringLiteral("sizeVauleLabel"))->text(), QStringLiteral("1.00"));
    EXPECT_EQ(r.tab.findChild<QLabel*>(QStringLiteral("intensityValueLabel"))->text(), QStringLiteral("100"));

    // The slider counts in tenths, so 25 stands for a grain size of 2.5 and 10 for the default of
    // 1.0.
    filmSlider(&r.tab, "sizeSlider")->setValue(25);
    EXPECT_DOUBLE_EQ(r.tab.parameters().grainSize, 2.5);
    EXPECT_EQ(r.tab.findChild<QLabel*>(QStringLiteral("sizeVauleLabel"))->text(), QStringLiteral("2.50"));
    EXPECT_TRUE(restoreButton->isEnabled()) << "a grain size alone is a change";
    // Restore goes by the values and not by whether a control was touched: moving the size back to
    // its default disables the button again.
    filmSlider(&r.tab, "sizeSlider")->setValue(10);
    EXPECT_FALSE(restoreButton->isEnabled());

    filmSlider(&r.tab, "intensitySlider")->setValue(0);
    EXPECT_EQ(r.tab.findChild<QLabel*>(QStringLiteral("intensityValueLabel"))->text(), QStringLiteral("0"));
    EXPECT_TRUE(restoreButton->isEnabled());

    combo(&r.tab, "specialCombo")->setCurrentIndex(3);
    combo(&r.tab, "contrastCombo")->setCurrentIndex(2);
    combo(&r.tab, "saturationCombo")->setCurrentIndex(4);
    combo(&r.tab, "colorProfileCombo")->setCurrentIndex(3);
    // Several controls are away from their defaults here and all go back in one click, which must
    // still give a single run and not one for each control that moves.
    EXPECT_EQ(r.runsOf([&] { restoreButton->click(); }), 1) << "Restore is never held back";
    const IQFilmEngineParam& p = r.tab.parameters();
    EXPECT_TRUE(p.isDefault());
    EXPECT_DOUBLE_EQ(p.grainSize, 1.0);
    EXPECT_EQ(combo(&r.tab, "colorProfileCombo")->currentIndex(), 0);
    EXPECT_EQ(combo(&r.tab, "specialCombo")->currentIndex(), 0);
    EXPECT_EQ(filmSlider(&r.tab, "intensitySlider")->value(), 100);
    EXPECT_FALSE(combo(&r.tab, "colorProfileFilmCombo")->isEnabled());
    EXPECT_FALSE(restoreButton->isEnabled());
}

// A grain picked from the list stays in force through film changes (only the
// "Current Color Profile" choice follows the film), so it keeps Restore
// enabled after the film goes back to Original.
TEST(FilmTab, PickedGrainKeepsRestoreEnabledThroughFilmChanges)
{
    FilmRig r;
    QPushButton* restoreButton = filmRestore(&r.tab);
    combo(&r.tab, "grainCombo")->setCurrentIndex(16);
    EXPECT_TRUE(restoreButton->isEnabled());
    combo(&r.tab, "colorProfileCombo")->setCurrentIndex(1);
    combo(&r.tab, "colorProfileCombo")->setCurrentIndex(0);
    EXPECT_EQ(r.tab.parameters().grain, 16);
    EXPECT_TRUE(restoreButton->isEnabled());
    restoreButton->click();
    // The default is index 1, the film's own grain, and not "No Grain" at index 0.
    EXPECT_EQ(combo(&r.tab, "grainCombo")->currentIndex(), 1);
    EXPECT_FALSE(restoreButton->isEnabled());
}

// Leaving Film and coming straight back while its runs still wait behind
// another one gives the picture of going slowly: the look chosen before
// leaving is rendered and committed, not the defaults handed over on the way
// back, and the look chosen after coming back is not dropped when the
// commit of the first visit frees the tab's copy of the photo.
TEST(FilmTab, ComingStraightBackWhileRunsWaitGivesThePictureOfGoingSlowly)
{
    // Plays the same steps in two ways and returns the last good picture. With hold false each
    // step finishes before the next one; with hold true the filter stays shut and the runs pile up
    // until the end.
    const auto visit = [](bool hold) {
        // These flags are static and so outlive a visit. Each visit sets them before it makes its
        // controller, and paint is put back at the end.
        HeldFilter::open = !hold;
        HeldFilter::entered = 0;
        HeldFilter::paint = false;
        auto* clock = new StillClock;
        HeldDenoiseController c(clock);
        IQDenoiseProcessFrame denoise;
        IQFilmProcessingFrame film;
        const QImage photo = testPhoto();
        c.setImage(photo);
        denoise.setSource(&photo, &c);
        film.setSource(&photo, &c);
        QImage last;
        QObject::connect(&c, &IQEngineController::processFinished, [&last](QImage image, int status) {
            if (status == 0)
                last = image;
        });
        const auto step = [&](const std::function<void()>& action) {
            // The clock is moved by the same amount before each action, so the controller sees
            // equal gaps in both visits, however fast the test itself runs.
            clock->now += 1000;
            action();
            if (!hold)
                c.waitForDone();
        };
        c.switchOperation(OperationAdjustment, OperationDenoise);
        step([&] {
            auto* luma = denoise.findChild<QSliderWidget*>(QStringLiteral("luminanceWidget"));
            emit luma->propertyValueChanged(luma->propertyName, 30);
        });
        // The denoise run has to be under way before Film is touched; in the held visit it is the
        // run that the film runs wait behind.
        EXPECT_TRUE(heldRunsBegun(1));
        step([&] { c.switchOperation(OperationDenoise, OperationFilm); });
        step([&] { combo(&film, "colorProfileCombo")->setCurrentIndex(3); });
        // Leaving and coming back both tell the controller first and the tab second. The tab's
        // reset to defaults therefore arrives when Film is no longer the current operation.
        step([&] {
            c.switchOperation(OperationFilm, OperationAdjustment);
            film.deactivate();
        });
        step([&] {
            c.switchOperation(OperationAdjustment, OperationFilm);
            film.activate();
        });
        step([&] { combo(&film, "colorProfileCombo")->setCurrentIndex(1); });
        // The filter must be opened before the wait, as waitForDone() could not finish while a run
        // is still held.
        HeldFilter::open = true;
        c.waitForDone();
        HeldFilter::paint = true;
        return last.convertToFormat(QImage::Format_RGB32);
    };
    const QImage slowly = visit(false);
    ASSERT_FALSE(slowly.isNull());
    // Guards the comparison below: two unedited photos would be equal as well and would prove
    // nothing.
    EXPECT_NE(slowly, testPhoto().convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(visit(true), slowly);
}

TEST(FilmTab, ChangesStartUnforcedAndLeavingStartsNothing)
{
    // The first function prepares nothing and the second makes the change to be classified. The
    // results are compared by name so that a failure prints words.
    const Start s = classify<IQFilmProcessingFrame>([](FilmRig&) {},
                                                    [](FilmRig& r) { combo(&r.tab, "contrastCombo")->setCurrentIndex(1); });
    EXPECT_EQ(startName(s), startName(Start::Unforced));

    FilmRig r;
    combo(&r.tab, "colorProfileCombo")->setCurrentIndex(4);
    EXPECT_EQ(r.runsOf([&] { r.tab.deactivate(); }), 0);
    EXPECT_TRUE(r.tab.parameters().isDefault());
    EXPECT_EQ(combo(&r.tab, "colorProfileCombo")->currentIndex(), 0);

    QImage unreadable;
    r.tab.setSource(&unreadable, &r.controller);
    for (const char* name : { "colorProfileCombo", "contrastCombo", "grainCombo", "colorProfileFilmCombo" })
        EXPECT_FALSE(combo(&r.tab, name)->isEnabled()) << name;
    EXPECT_FALSE(filmSlider(&r.tab, "sizeSlider")->isEnabled());
    EXPECT_FALSE(filmRestore(&r.tab)->isEnabled());
}

} // namespace
