// With the real engines: every control of the five tabs that need no faces
// changes the photo, and Restore (or "No Effect") brings photo and controls
// back. Edits made in different tabs accumulate through the panel.
#include "IQAdjustingFrame.h"
#include "IQAdjustingProcessingFrame.h"
#include "IQColorFilterProcessFrame.h"
#include "IQDenoiseEngine.h"
#include "IQDenoiseProcessFrame.h"
#include "IQEffectEngine.h"
#include "IQEffectProcessFrame.h"
#include "IQEngineController.h"
#include "IQFilmEngine.h"
#include "IQFilmProcessingFrame.h"
#include "IQLomoEngine.h"
#include "PixmapButton.h"
#include "QColorWidget.h"
#include "QContinuesSlider.h"
#include "QSliderWidget.h"
#include "tab_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

// Builds a 64 x 48 picture of three gradients with repeatable noise of -20 to 20. Red stays within
// 40..206, green within 60..241 and blue within 67..150, so each channel has room to rise or fall
// and a control's change is not lost at 0 or 255.
QImage texturedPhoto()
{
    QImage img(64, 48, QImage::Format_ARGB32);
    unsigned seed = 12345u;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // The product wraps at 32 bits, which is well defined for unsigned, so each call gives
            // the same picture. The first step leaves 54236 in the upper half; 54236 % 41 is 34,
            // so n is 14 and pixel (0, 0) becomes (74, 66, 147).
            seed = seed * 1103515245u + 12345u;
            const int n = int((seed >> 16) % 41) - 20;
            img.setPixel(x, y, qRgb(std::clamp(60 + 2 * x + n, 0, 255), std::clamp(80 + 3 * y - n, 0, 255),
                                    std::clamp(140 - x + n / 2, 0, 255)));
        }
    return img;
}

// Largest difference of any channel.
int maxDiff(const QImage& a, const QImage& b)
{
    // One common format lets pictures of different formats be compared, and leaves alpha out of
    // the result.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    // Channels differ by 255 at most, so 256 marks a size mismatch and can never pass for an
    // unchanged photo. Two null pictures have equal sizes and give 0, which is why after() checks
    // for null itself.
    if (x.size() != y.size())
        return 256;
    int worst = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            worst = std::max({ worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                               std::abs(qBlue(p) - qBlue(q)) });
        }
    return worst;
}

// Holds what the controller last reported. It is a QObject so that it can be the context of the
// connection in RenderRig.
struct Rendered : QObject {
    QImage last;
    int status = 0;
    int count = 0;
};

struct RenderRig {
    // Time moves on by a second before every action, so no start is held back.
    StillClock* clock = new StillClock;
    // Members are initialised in the order they are declared, so the clock has to stand above the
    // controller that receives it.
    IQEngineController controller{ clock };
    // Tabs are given the address of this member, and the tests compare against it as the untouched
    // original. Declare the rig before the tab, so that the tab is destroyed first.
    QImage photo;
    Rendered out;
    explicit RenderRig(QImage picture = texturedPhoto())
        : photo(std::move(picture))
    {
        // With `out` as context the connection ends when `out` is destroyed. That happens before
        // the controller goes, because `out` is declared after it.
        QObject::connect(&controller, &IQEngineController::processFinished, &out, [this](QImage img, int status) {
            out.last = img;
            out.status = status;
            ++out.count;
        });
        controller.setImage(photo);
    }
    // The result of whatever the action started.
    QImage after(const std::function<void()>& action)
    {
        // `last` keeps the picture of the previous action, so only a count started from zero shows
        // that this action produced a new one.
        out.count = 0;
        // StillClock stores delayed callbacks and does not run them, so a start held back here
        // would bring no result. 1000 ms is well past the 300 ms window.
        clock->now += 1000;
        action();
        controller.waitForDone();
        // An action may start several runs; the last result wins. These are EXPECT checks because
        // ASSERT returns without a value and cannot be used in a function that returns a picture.
        EXPECT_GT(out.count, 0);
        EXPECT_EQ(out.status, 0);
        EXPECT_FALSE(out.last.isNull());
        return out.last;
    }
};

// Reports a new value to the tab by emitting the slider widget's own signal, found by object name.
// The function is void so that ASSERT_NE can leave it; that ends only this call, and the caller's
// after() then also fails for want of a result.
template <class Tab>
void commit(Tab& tab, const char* name, int v)
{
    auto* w = tab.template findChild<QSliderWidget*>(QString::fromLatin1(name));
    ASSERT_NE(w, nullptr) << name;
    emit w->propertyValueChanged(w->propertyName, v);
}

QPushButton* restoreOf(QWidget* tab)
{
    // The tabs use two spellings of the object name, so both are tried. The result is null if the
    // tab has neither.
    auto* b = tab->findChild<QPushButton*>(QStringLiteral("restoreButton"));
    return b ? b : tab->findChild<QPushButton*>(QStringLiteral("restoreButn"));
}

bool adjustmentLibraryBuilt() { return IQLomoOps::library().contrastSaturation != nullptr; }

TEST(TabsRender, AdjustmentControlsChangeThePhotoAndRestoreBringsItBack)
{
    ASSERT_TRUE(adjustmentLibraryBuilt());
    RenderRig r;
    IQAdjustingProcessingFrame tab;
    tab.setSource(&r.photo, &r.controller);
    const std::pair<const char*, int> moves[] = { { "saturationWidget", 60 }, { "contrastWidget", -50 },
                                                  { "brightnessWidget", 50 }, { "temperatureWidget", 9000 },
                                                  { "tintWidget", -100 } };
    // Restore runs at the end of each round, so every control is tried alone on the original
    // photo. The click is wrapped in after() and must therefore start a run of its own.
    for (const auto& m : moves) {
        EXPECT_GT(maxDiff(r.after([&] { commit(tab, m.first, m.second); }), r.photo), 2) << m.first;
        EXPECT_EQ(maxDiff(r.after([&] { restoreOf(&tab)->click(); }), r.photo), 0) << m.first;
        // The neutral positions differ: 5000 for temperature, 10 for tint, 0 for the other three.
        // QByteArray compares the text of the names, not their addresses.
        EXPECT_EQ(tab.findChild<QSliderWidget*>(QString::fromLatin1(m.first))->value(),
                  QByteArray(m.first) == "temperatureWidget" ? 5000 : QByteArray(m.first) == "tintWidget" ? 10 : 0);
    }
}

TEST(TabsRender, ColourFilterControlsChangeThePhotoAndRestoreBringsItBack)
{
    ASSERT_TRUE(adjustmentLibraryBuilt());
    RenderRig r;
    IQColorFilterProcessFrame tab;
    tab.setSource(&r.photo, &r.controller);
    auto* colour = tab.findChild<QColorWidget*>(QStringLiteral("colorWidget"));
    EXPECT_GT(maxDiff(r.after([&] { emit colour->colorChanged(QColor(255, 0, 0)); }), r.photo), 2);
    EXPECT_EQ(maxDiff(r.after([&] { restoreOf(&tab)->click(); }), r.photo), 0);
    EXPECT_EQ(colour->color().rgb(), QColor(Qt::white).rgb());
    // Opacity acts on a filter colour.
    const QImage half = r.after([&] { emit colour->colorChanged(QColor(0, 0, 255)); });
    // The baseline is the blue-filtered picture, since the colour alone already differs from the
    // photo and would hide an opacity without effect.
    EXPECT_GT(maxDiff(r.after([&] { commit(tab, "colorOpacityWidget", 100); }), half), 2);
    EXPECT_EQ(maxDiff(r.after([&] { restoreOf(&tab)->click(); }), r.photo), 0);
    for (const char* name : { "vignettingWidget", "fishEyeWidget" }) {
        EXPECT_GT(maxDiff(r.after([&] { commit(tab, name, 80); }), r.photo), 2) << name;
        EXPECT_EQ(maxDiff(r.after([&] { restoreOf(&tab)->click(); }), r.photo), 0) << name;
    }
}

TEST(TabsRender, DenoiseControlsChangeThePhotoAndRestoreBringsItBack)
{
    RenderRig r;
    ASSERT_TRUE(r.controller.denoiseEngine()->hasHandle());
    IQDenoiseProcessFrame tab;
    tab.setSource(&r.photo, &r.controller);
    for (const char* name : { "luminanceWidget", "chrominanceWidget", "sharpnessWidget" }) {
        EXPECT_GT(maxDiff(r.after([&] { commit(tab, name, 100); }), r.photo), 2) << name;
        EXPECT_EQ(maxDiff(r.after([&] { restoreOf(&tab)->click(); }), r.photo), 0) << name;
    }
    // Leaving the tab after Restore keeps the photo exact: nothing was committed.
    r.controller.switchOperation(OperationDenoise, OperationEffect);
    // With no effect chosen the run hands back its input, so a difference of 0 shows that the
    // switch carried no denoise result over.
    r.controller.effectEngine()->setEffect(IQEffectEngine::NoEffect);
    EXPECT_EQ(maxDiff(r.after([&] { r.controller.startProcess(OperationEffect, true); }), r.photo), 0);
}

TEST(TabsRender, FilmControlsChangeThePhotoAndRestoreBringsItBack)
{
    RenderRig r;
    ASSERT_TRUE(r.controller.filmEngine()->hasFilmData());
    IQFilmProcessingFrame tab;
    tab.setSource(&r.photo, &r.controller);
    auto combo = [&](const char* name) { return tab.findChild<QComboBox*>(QString::fromLatin1(name)); };
    auto slider = [&](const char* name) { return tab.findChild<QContinuesSlider*>(QString::fromLatin1(name)); };
    // The film look at its defaults leaves the photo as it is.
    const QImage& plain = r.photo;
    struct Move {
        const char* what;
        std::function<void()> act;
    };
    // Each entry is run by after() from the restored state, and the text names the control in a
    // failure message.
    const Move moves[] = {
        { "film type", [&] { combo("colorProfileCombo")->setCurrentIndex(3); } },
        { "profile", [&] { combo("colorProfileCombo")->setCurrentIndex(1);
                           // This entry makes two changes. The first run must end and the clock
                           // move on again, or the film choice would fall inside the window opened
                           // by the profile choice. after() then keeps the second result.
                           r.controller.waitForDone();
                           r.clock->now += 1000;
                           combo("colorProfileFilmCombo")->setCurrentIndex(6); } },
        { "contrast", [&] { combo("contrastCombo")->setCurrentIndex(1); } },
        { "saturation", [&] { combo("saturationCombo")->setCurrentIndex(1); } },
        { "special", [&] { combo("specialCombo")->setCurrentIndex(7); } },
        { "grain", [&] { combo("grainCombo")->setCurrentIndex(14); } },
    };
    for (const Move& m : moves) {
        EXPECT_GT(maxDiff(r.after(m.act), plain), 2) << m.what;
        EXPECT_EQ(maxDiff(r.after([&] { restoreOf(&tab)->click(); }), plain), 0) << m.what;
        EXPECT_EQ(combo("colorProfileCombo")->currentIndex(), 0);
    }
    // Intensity and size change the grain of a grained film.
    const QImage grained = r.after([&] { combo("grainCombo")->setCurrentIndex(14); });
    const QImage stronger = r.after([&] { slider("intensitySlider")->setValue(200); });
    EXPECT_GT(maxDiff(stronger, grained), 2);
    // Measured against `stronger`, because the intensity set before is still in force and only the
    // size may account for the difference.
    EXPECT_GT(maxDiff(r.after([&] { slider("sizeSlider")->setValue(60); }), stronger), 2);
    EXPECT_EQ(maxDiff(r.after([&] { restoreOf(&tab)->click(); }), plain), 0);
    // The slider counts in tenths: the next test sets 25 and reads a grain size of 2.5.
    EXPECT_EQ(slider("sizeSlider")->value(), 10);
}

// The grain size chosen in the tab is applied on top of the factor the photo's
// size calls for: at 1600 pixels on the long side that factor is 1.2, so a
// chosen size of 2.5 renders the grain of scale 3.0.
TEST(TabsRender, FilmGrainSizeIsScaledByThePhotoSize)
{
    // Only the long side matters for the factor checked below. The 64-pixel tile fits 25 times
    // across the width, and the small height keeps the renders short.
    QImage large(1600, 120, QImage::Format_ARGB32);
    const QImage tile = texturedPhoto();
    for (int y = 0; y < large.height(); ++y)
        for (int x = 0; x < large.width(); ++x)
            large.setPixel(x, y, tile.pixel(x % tile.width(), y % tile.height()));
    RenderRig r(large);
    ASSERT_DOUBLE_EQ(r.controller.filmEngine()->grainSizeFactor(), 1.2);
    IQFilmProcessingFrame tab;
    tab.setSource(&r.photo, &r.controller);
    // Grain has to be switched on first, or the size slider would have nothing to act on.
    r.after([&] { tab.findChild<QComboBox*>(QStringLiteral("grainCombo"))->setCurrentIndex(14); });
    const QImage chosen = r.after([&] {
        tab.findChild<QContinuesSlider*>(QStringLiteral("sizeSlider"))->setValue(25);
    });
    ASSERT_DOUBLE_EQ(tab.parameters().grainSize, 2.5);

    // The same render with the engine's grain scale set by hand.
    auto withScale = [&](double scale) {
        // Goes past the tab and its size factor: the value given here is the final scale, and the
        // forced start renders with it.
        return r.after([&] {
            r.controller.filmEngine()->setGrainScale(scale);
            r.controller.startProcess(OperationFilm, true);
        });
    };
    EXPECT_EQ(maxDiff(chosen, withScale(3.0)), 0);
    // The counter-check: 2.5 is the scale that would be rendered if the factor 1.2 were left out,
    // and it must look different from the tab's result.
    EXPECT_GT(maxDiff(chosen, withScale(2.5)), 2) << "the size factor must not be dropped";
}

TEST(TabsRender, EffectsChangeThePhotoAndNoEffectBringsItBack)
{
    RenderRig r;
    IQEffectProcessFrame tab;
    tab.setSource(&r.photo, &r.controller);
    tab.activate();
    // Button 0 is No Effect, so the loop covers ids 1 to 7 and returns to the plain photo after
    // each.
    for (int id = 1; id < 8; ++id) {
        EXPECT_GT(maxDiff(r.after([&] { tab.button(id)->click(); }), r.photo), 2) << id;
        EXPECT_EQ(maxDiff(r.after([&] { tab.button(0)->click(); }), r.photo), 0) << id;
    }
}

TEST(TabsRender, EditsInDifferentTabsAccumulate)
{
    ASSERT_TRUE(adjustmentLibraryBuilt());
    RenderRig r;
    IQAdjustingFrame panel;
    panel.resize(360, 800);
    panel.setImage(&r.photo, &r.controller);
    // The cast is unchecked and relies on index 0 being the adjusting tab, as index 5 below must
    // be the effect tab. Change both if the tab order changes.
    auto* adjust = static_cast<IQAdjustingProcessingFrame*>(panel.frame(0));
    const QImage saturated = r.after([&] { commit(*adjust, "saturationWidget", -100); });
    EXPECT_GT(maxDiff(saturated, r.photo), 2);

    panel.tabButton(5)->click(); // to the Effect tab: the saturation edit is committed
    // The commit must have finished before the parameters are read and the next action is counted.
    r.controller.waitForDone();
    auto* effect = static_cast<IQEffectProcessFrame*>(panel.frame(5));
    EXPECT_EQ(adjust->parameters().saturation, 0) << "the tab left is reset";
    const QImage warm = r.after([&] { effect->button(1)->click(); });
    const QImage undone = r.after([&] { effect->button(0)->click(); });
    EXPECT_EQ(maxDiff(undone, saturated), 0) << "No Effect shows the adjusted photo, not the original";
    EXPECT_GT(maxDiff(warm, saturated), 2);
}

// The tabs take the height the panel leaves them; asking for more would make
// the window grow with every resize.
TEST(TabsRender, PanelWithTheTabsKeepsItsHeight)
{
    RenderRig r;
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    // The empty widget takes the spare width through its stretch of 1, leaving the panel beside it
    // as in a real window.
    layout->addWidget(new QWidget, 1);
    auto* panel = new IQAdjustingFrame;
    layout->addWidget(panel);
    window.resize(1000, 700);
    window.show();
    panel->setImage(&r.photo, &r.controller);
    // One layout change can post further events, so several rounds are run before the height is
    // taken as settled.
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    const int height = window.height();
    for (int id : { 4, 5, 0 }) {
        panel->tabButton(id)->click();
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
    }
    EXPECT_EQ(window.height(), height);
    // A layout whose minimum height exceeded 700 would have pushed the window beyond the size
    // asked for, and the comparison above alone would miss that.
    EXPECT_LE(height, 700);
    EXPECT_EQ(panel->frame(3)->minimumHeight(), panel->frame(0)->minimumHeight());
}

} // namespace
