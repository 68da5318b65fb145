// The slider tabs (Adjustment, colour filter, De-noise, Portrait): what each
// slider signal stores, whether it starts the operation forced or unforced,
// what reaches the engine, and when Restore is enabled.
#include "IQAdjustingFrame.h"
#include "IQAdjustingProcessingFrame.h"
#include "IQColorFilterProcessFrame.h"
#include "IQDenoiseProcessFrame.h"
#include "IQLomoEngine.h"
#include "IQSkinProcessingFrame.h"
#include "QColorWidget.h"
#include "QSliderWidget.h"
#include "engine_image.h"
#include "stand_in_engines.h"
#include "tab_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The lookup goes by Qt object name through the whole child tree, so these strings must match the
// names set in the tabs. A miss is reported with the name that was asked for.
QSliderWidget* slider(QWidget* tab, const char* name)
{
    auto* w = tab->findChild<QSliderWidget*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

QPushButton* restoreOf(QWidget* tab)
{
    // Two spellings of the object name are tried in turn, so one helper serves tabs that use
    // either. The result is null when neither exists.
    auto* b = tab->findChild<QPushButton*>(QStringLiteral("restoreButton"));
    if (!b)
        b = tab->findChild<QPushButton*>(QStringLiteral("restoreButn"));
    return b;
}

// A drag position (changing) or a committed value (changed) from a slider.
template <class Tab>
void drag(Tab& tab, const char* widget, int v)
{
    // The signal is emitted straight from the widget, with no mouse event and without moving the
    // slider, so a test sees only how the tab reacts. Passing the widget's own propertyName gives
    // the tab the same key a real drag would.
    QSliderWidget* w = slider(&tab, widget);
    emit w->propertyValueChanging(w->propertyName, v);
}
// In a real drag each position sends a changing signal and then a changed one with the same value.
// Calling drag() and then commit() with one number replays that pair.
template <class Tab>
void commit(Tab& tab, const char* widget, int v)
{
    QSliderWidget* w = slider(&tab, widget);
    emit w->propertyValueChanged(w->propertyName, v);
}

template <class Tab>
void restore(Tab& tab)
{
    // QPushButton::click() does nothing on a disabled button, so a test must first move some value
    // off its default or Restore is never triggered.
    restoreOf(&tab)->click();
}

// ---- Adjustment ----

using AdjustRig = TabRig<IQAdjustingProcessingFrame>;

TEST(AdjustmentTab, StartsFollowTheSignalTable)
{
    struct Case {
        const char* what;
        // The setup brings the tab into a state and only the start caused by the action is judged.
        // In the second row the setup drag to 30 is itself an unforced start, yet the row expects
        // None.
        std::function<void(AdjustRig&)> setup, action;
        Start expected;
    };
    auto none = [](AdjustRig&) {};
    // Two rows commit a value that is already stored and differ in outcome: 30 right after a drag
    // to 30 starts nothing, while 0 over an untouched 0 starts forced. A plain "skip if unchanged"
    // test in the tab would break the second of them.
    const Case cases[] = {
        { "drag to a new value", none, [](AdjustRig& r) { drag(r.tab, "saturationWidget", 30); }, Start::Unforced },
        { "commit after the drag stored it", [](AdjustRig& r) { drag(r.tab, "saturationWidget", 30); },
          [](AdjustRig& r) { commit(r.tab, "saturationWidget", 30); }, Start::None },
        { "drag onto a stored 0", none, [](AdjustRig& r) { drag(r.tab, "contrastWidget", 0); }, Start::None },
        { "commit of 0 over a stored 0", none, [](AdjustRig& r) { commit(r.tab, "contrastWidget", 0); },
          Start::Forced },
        { "jump or spin-box entry", none, [](AdjustRig& r) { commit(r.tab, "tintWidget", -20); }, Start::Forced },
        { "Restore", [](AdjustRig& r) { commit(r.tab, "brightnessWidget", 40); }, [](AdjustRig& r) { restore(r.tab); },
          Start::Forced },
    };
    for (const Case& c : cases)
        EXPECT_EQ(startName(classify<IQAdjustingProcessingFrame>(c.setup, c.action)), startName(c.expected))
            << c.what;
}

TEST(AdjustmentTab, SlidersWriteTheirFieldsAndTheEngineGetsTheRecord)
{
    AdjustRig r;
    QPushButton* restoreButton = restoreOf(&r.tab);
    EXPECT_FALSE(restoreButton->isEnabled());
    commit(r.tab, "saturationWidget", 11);
    commit(r.tab, "contrastWidget", -12);
    commit(r.tab, "brightnessWidget", 13);
    commit(r.tab, "temperatureWidget", 7000);
    // Tint goes in as a drag while the other four are commits, so the comparison with the engine
    // below also covers a value that came with an unforced start.
    drag(r.tab, "tintWidget", -140);
    const IQLomoEngineParam& p = r.tab.parameters();
    EXPECT_EQ(p.saturation, 11);
    EXPECT_EQ(p.contrast, -12);
    EXPECT_EQ(p.brightness, 13);
    EXPECT_EQ(p.temperature, 7000);
    EXPECT_EQ(p.tint, -140);
    EXPECT_EQ(r.controller.lomoEngine()->param(), p) << "the engine holds the newest record, also when held back";
    EXPECT_TRUE(restoreButton->isEnabled());

    // Back at the defaults by hand: judged on the record, not on history.
    for (const char* w : { "saturationWidget", "contrastWidget", "brightnessWidget" })
        commit(r.tab, w, 0);
    // Temperature rests at 5000 and tint at 10, not at 0. After this line only tint, still -140,
    // differs from the defaults, which is why Restore must stay enabled until tint is back at 10.
    commit(r.tab, "temperatureWidget", 5000);
    EXPECT_TRUE(restoreButton->isEnabled());
    commit(r.tab, "tintWidget", 10);
    EXPECT_FALSE(restoreButton->isEnabled());

    // This makes the record differ from the defaults again. The button was just disabled, and a
    // click on it would have been ignored.
    commit(r.tab, "contrastWidget", 50);
    restore(r.tab);
    // Restore has to bring three places back together: the tab's record, the engine's copy and the
    // positions the sliders show.
    EXPECT_TRUE(r.tab.parameters().isDefault());
    EXPECT_TRUE(r.controller.lomoEngine()->param().isDefault());
    EXPECT_EQ(slider(&r.tab, "contrastWidget")->value(), 0);
    EXPECT_EQ(slider(&r.tab, "temperatureWidget")->value(), 5000);
    EXPECT_FALSE(restoreButton->isEnabled());
}

TEST(AdjustmentTab, NewImageAndLeavingResetWithoutStarting)
{
    AdjustRig r;
    commit(r.tab, "tintWidget", 100);
    // Leaving the tab resets the record and the sliders, but it must not count as a user change:
    // no run may start from it.
    EXPECT_EQ(r.runsOf([&] { r.tab.deactivate(); }), 0);
    EXPECT_TRUE(r.tab.parameters().isDefault());
    EXPECT_EQ(slider(&r.tab, "tintWidget")->value(), 10);

    commit(r.tab, "saturationWidget", -30);
    // A default-constructed QImage is null and stands for a picture that could not be loaded.
    QImage unreadable;
    EXPECT_EQ(r.runsOf([&] { r.tab.setSource(&unreadable, &r.controller); }), 0);
    EXPECT_TRUE(r.tab.parameters().isDefault());
    EXPECT_FALSE(slider(&r.tab, "saturationWidget")->isEnabled()) << "no picture, no controls";
    EXPECT_FALSE(restoreOf(&r.tab)->isEnabled());

    // A valid picture has to undo the disabling done by the null one, with the sliders at their
    // defaults and not at the -30 set before.
    r.tab.setSource(&r.photo, &r.controller);
    EXPECT_TRUE(slider(&r.tab, "saturationWidget")->isEnabled());
    EXPECT_EQ(slider(&r.tab, "saturationWidget")->value(), 0);

    IQAdjustingProcessingFrame fresh;
    fresh.deactivate(); // as the panel does while it is built, before any image
    EXPECT_FALSE(restoreOf(&fresh)->isEnabled());
}

// ---- Colour filter ----

using FilterRig = TabRig<IQColorFilterProcessFrame>;

void pickColour(IQColorFilterProcessFrame& tab, QColor c)
{
    // Only the signal is sent; the colour widget's own colour is not set here. The tab must take
    // the colour from the signal's argument.
    emit tab.findChild<QColorWidget*>(QStringLiteral("colorWidget"))->colorChanged(c);
}

TEST(ColourFilterTab, StartsFollowTheSignalTable)
{
    struct Case {
        const char* what;
        std::function<void(FilterRig&)> setup, action;
        Start expected;
    };
    auto none = [](FilterRig&) {};
    // This tab is less strict about repeats than Adjustment: picking red twice starts twice, and a
    // drag onto a stored 0 starts unforced where Adjustment starts nothing. A commit that follows
    // a drag to the same value still starts nothing.
    const Case cases[] = {
        { "a colour", none, [](FilterRig& r) { pickColour(r.tab, Qt::red); }, Start::Unforced },
        { "the same colour again", [](FilterRig& r) { pickColour(r.tab, Qt::red); },
          [](FilterRig& r) { pickColour(r.tab, Qt::red); }, Start::Unforced },
        { "drag onto a stored 0", none, [](FilterRig& r) { drag(r.tab, "vignettingWidget", 0); }, Start::Unforced },
        { "commit of 0 over a stored 0", none, [](FilterRig& r) { commit(r.tab, "fishEyeWidget", 0); },
          Start::Forced },
        { "commit after the drag stored it", [](FilterRig& r) { drag(r.tab, "vignettingWidget", 30); },
          [](FilterRig& r) { commit(r.tab, "vignettingWidget", 30); }, Start::None },
        { "Restore", [](FilterRig& r) { commit(r.tab, "colorOpacityWidget", 80); },
          [](FilterRig& r) { restore(r.tab); }, Start::Forced },
    };
    for (const Case& c : cases)
        EXPECT_EQ(startName(classify<IQColorFilterProcessFrame>(c.setup, c.action)), startName(c.expected))
            << c.what;
}

TEST(ColourFilterTab, ColourAndSlidersFillTheRecord)
{
    FilterRig r;
    QPushButton* restoreButton = restoreOf(&r.tab);
    pickColour(r.tab, QColor(255, 0, 0));
    // The reference is bound once and read again after later changes, so parameters() has to
    // return the live record. With a copy, vignetting would still read its old value below, not
    // 30.
    const IQLomoEngineParam& p = r.tab.parameters();
    EXPECT_EQ(p.filterRed, 255);
    EXPECT_EQ(p.filterGreen, 0);
    EXPECT_EQ(p.filterBlue, 0);
    EXPECT_TRUE(restoreButton->isEnabled());
    drag(r.tab, "vignettingWidget", 30);
    commit(r.tab, "fishEyeWidget", 70);
    commit(r.tab, "colorOpacityWidget", 20);
    EXPECT_EQ(p.vignetting, 30);
    EXPECT_EQ(p.fishEye, 70);
    EXPECT_EQ(p.filterOpacity, 20);
    EXPECT_EQ(p.contrast, 0) << "tone fields stay at their defaults";
    EXPECT_EQ(p.temperature, 5000);
    EXPECT_EQ(r.controller.lomoEngine()->param(), p);

    // White and the two zeros are defaults, but opacity is still 20 from above, so Restore stays
    // enabled. Only the commit of 50 completes the default record.
    pickColour(r.tab, Qt::white);
    commit(r.tab, "vignettingWidget", 0);
    commit(r.tab, "fishEyeWidget", 0);
    EXPECT_TRUE(restoreButton->isEnabled());
    commit(r.tab, "colorOpacityWidget", 50);
    EXPECT_FALSE(restoreButton->isEnabled()) << "white at 50 % is no filter";

    pickColour(r.tab, Qt::blue);
    restore(r.tab);
    EXPECT_TRUE(r.tab.parameters().isDefault());
    auto* colour = r.tab.findChild<QColorWidget*>(QStringLiteral("colorWidget"));
    // rgb() compares the packed 8-bit channels, whereas QColor's own equality also looks at the
    // colour spec.
    EXPECT_EQ(colour->color().rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(slider(&r.tab, "colorOpacityWidget")->value(), 50);

    QImage unreadable;
    r.tab.setSource(&unreadable, &r.controller);
    EXPECT_FALSE(colour->isEnabled());
    EXPECT_FALSE(slider(&r.tab, "fishEyeWidget")->isEnabled());
    EXPECT_FALSE(restoreButton->isEnabled());
}

// Building the panel with all its tabs leaves nothing on the terminal about
// slots that the by-name connection cannot match.
TEST(Tabs, BuildWithoutConnectionWarnings)
{
    // A Qt message handler is a plain function pointer, so the lambda cannot capture anything and
    // reaches its data through statics. They outlive the test body, hence the explicit clear() for
    // a repeated run.
    static QStringList messages;
    messages.clear();
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        messages << text;
        // Messages are passed on to the handler that was active before, so recording them does not
        // hide them from the test output.
        if (previous)
            previous(type, context, text);
    });
    {
        // The panel is built and destroyed inside this block while the recording handler is
        // installed, so messages from both its constructor and its destructor are collected.
        IQAdjustingFrame panel;
    }
    qInstallMessageHandler(previous);
    // filter() keeps the entries that contain the given text, so unrelated messages do not fail
    // the test and any offending ones are printed in full.
    EXPECT_EQ(messages.filter(QStringLiteral("connectSlotsByName")), QStringList());
}

// ---- De-noise ----

using DenoiseRig = TabRig<IQDenoiseProcessFrame>;

TEST(DenoiseTab, StartsFollowTheSignalTable)
{
    struct Case {
        const char* what;
        std::function<void(DenoiseRig&)> setup, action;
        Start expected;
    };
    auto none = [](DenoiseRig&) {};
    // The pattern matches the Adjustment table: a drag starts only when it changes the stored
    // level, and a commit of 0 over 0 still starts forced.
    const Case cases[] = {
        { "drag", none, [](DenoiseRig& r) { drag(r.tab, "luminanceWidget", 25); }, Start::Unforced },
        { "drag onto a stored 0", none, [](DenoiseRig& r) { drag(r.tab, "luminanceWidget", 0); }, Start::None },
        { "commit of 0 over a stored 0", none, [](DenoiseRig& r) { commit(r.tab, "sharpnessWidget", 0); },
          Start::Forced },
        { "commit after the drag stored it", [](DenoiseRig& r) { drag(r.tab, "chrominanceWidget", 40); },
          [](DenoiseRig& r) { commit(r.tab, "chrominanceWidget", 40); }, Start::None },
        { "Restore", [](DenoiseRig& r) { commit(r.tab, "chrominanceWidget", 40); },
          [](DenoiseRig& r) { restore(r.tab); }, Start::Forced },
    };
    for (const Case& c : cases)
        EXPECT_EQ(startName(classify<IQDenoiseProcessFrame>(c.setup, c.action)), startName(c.expected)) << c.what;
}

TEST(DenoiseTab, EachSliderSetsOnlyItsLevel)
{
    DenoiseRig r;
    commit(r.tab, "chrominanceWidget", 30);
    IQDenoiseEngine* engine = r.controller.denoiseEngine();
    // A fatal check, since the level comparisons below are only meant for an engine that has its
    // handle.
    ASSERT_TRUE(engine->hasHandle());
    EXPECT_EQ(engine->chrominance(), 30);
    EXPECT_EQ(engine->luminance(), 0);
    EXPECT_EQ(engine->sharpness(), 0);
    EXPECT_EQ(r.tab.parameters().chrominance, 30);
    EXPECT_EQ(r.tab.parameters().luminance, 0);
    EXPECT_TRUE(restoreOf(&r.tab)->isEnabled());

    drag(r.tab, "sharpnessWidget", 12);
    // deactivate() resets the tab's record and sliders but leaves the engine's levels at 30 and
    // 12. They return to 0 only on activate(), which starts no run.
    r.tab.deactivate();
    EXPECT_TRUE(r.tab.parameters().isDefault());
    EXPECT_EQ(slider(&r.tab, "sharpnessWidget")->value(), 0);
    EXPECT_FALSE(restoreOf(&r.tab)->isEnabled());
    EXPECT_EQ(engine->chrominance(), 30) << "a run still waiting renders the levels it was started with";
    EXPECT_EQ(engine->sharpness(), 12);
    EXPECT_EQ(r.runsOf([&] { r.tab.activate(); }), 0);
    EXPECT_EQ(engine->chrominance(), 0) << "entering the tab again starts from the defaults";
    EXPECT_EQ(engine->sharpness(), 0);
}

// The user leaves the tab while the run of the last change still waits
// behind another one, and stays away or comes straight back (entering the
// tab hands the engine the defaults at once): that run renders the change it
// was started for, and the tab change commits it.
TEST(DenoiseTab, LeavingTheTabKeepsTheLastChangeOfARunStillWaiting)
{
    for (const bool comingBack : { false, true }) {
        SCOPED_TRACE(comingBack ? "coming straight back" : "staying away");
        // The gate is static and the previous round left it open, so each round closes it and
        // resets the counter before its controller exists.
        HeldFilter::open = false;
        HeldFilter::entered = 0;
        auto* clock = new StillClock;
        HeldDenoiseController controller(clock);
        IQDenoiseProcessFrame tab;
        const QImage photo = testPhoto();
        controller.setImage(photo);
        tab.setSource(&photo, &controller);
        std::vector<QImage> results;
        // Without a context object the lambda is called directly in the emitting thread, so it
        // needs no receiver's event loop. Only images with status 0 are kept, in order of arrival.
        QObject::connect(&controller, &IQEngineController::processFinished,
                         [&results](QImage image, int status) {
                             if (status == 0)
                                 results.push_back(image);
                         });

        commit(tab, "luminanceWidget", 30);
        // The first run must have begun and be held before the next commit. Otherwise the run for
        // 90 would not be waiting behind it and the case would not be tested.
        ASSERT_TRUE(heldRunsBegun(1));
        // The last change: its run waits behind the first. The user leaves
        // the tab at once, as the retouch panel does it.
        commit(tab, "luminanceWidget", 90);
        // The operation is switched before the tab is deactivated, and the same order, switch and
        // then activate, is used for coming back. The engine must still hold 90 after both steps.
        controller.switchOperation(OperationDenoise, OperationAdjustment);
        tab.deactivate();
        EXPECT_EQ(controller.denoiseEngine()->luminance(), 90);
        if (comingBack) {
            controller.switchOperation(OperationAdjustment, OperationDenoise);
            tab.activate();
            // The engine now reads 0 while the run for 90 is still waiting. That run can only give
            // the right picture if it uses the levels it was started with and not the engine's
            // current ones.
            EXPECT_EQ(controller.denoiseEngine()->luminance(), 0) << "entering the tab again starts from the defaults";
        }
        // The gate opens only after all tab changes are made, and before waitForDone(), which has
        // the held runs to wait for.
        HeldFilter::open = true;
        controller.waitForDone();

        ASSERT_FALSE(results.empty());
        // Level 90 paints a light grey; level 30 a near black, and the photo
        // itself is coloured.
        const QImage last = results.back().convertToFormat(QImage::Format_RGB32);
        const QRgb mid = last.pixel(last.width() / 2, last.height() / 2);
        // The centre pixel must be grey, with neighbouring channels at most 2 apart, and its grey
        // level must lie from 71 to 99. A pixel of 85, 85, 85 passes; 30, 30, 30 fails the lower
        // bound and a coloured one fails the channel test.
        EXPECT_TRUE(qAbs(qRed(mid) - qGreen(mid)) <= 2 && qAbs(qGreen(mid) - qBlue(mid)) <= 2
                    && qGray(mid) > 70 && qGray(mid) < 100)
            << "the last change is rendered, not lost with the tab: " << qRed(mid) << "," << qGreen(mid) << ","
            << qBlue(mid);
        // When the user stayed away, the defaults reach the engine only on this later activate(),
        // after the waiting run has finished.
        if (!comingBack) {
            tab.activate();
            EXPECT_EQ(controller.denoiseEngine()->luminance(), 0);
        }
    }
}

TEST(DenoiseTab, UnreadableImageDisablesUntilAGoodOne)
{
    DenoiseRig r;
    QImage unreadable;
    r.tab.setSource(&unreadable, &r.controller);
    EXPECT_FALSE(slider(&r.tab, "luminanceWidget")->isEnabled());
    EXPECT_FALSE(restoreOf(&r.tab)->isEnabled());
    r.tab.setSource(&r.photo, &r.controller);
    EXPECT_TRUE(slider(&r.tab, "luminanceWidget")->isEnabled());
    EXPECT_FALSE(restoreOf(&r.tab)->isEnabled());

    IQDenoiseProcessFrame early; // before any image: only the record changes
    // No setSource() has been called, so there is no controller to start a run. The tab must still
    // store the level and be able to reset it.
    drag(early, "luminanceWidget", 20);
    EXPECT_EQ(early.parameters().luminance, 20);
    early.deactivate();
    EXPECT_TRUE(early.parameters().isDefault());
}

// ---- Portrait ----

TEST(PortraitTab, PhotoWithoutFacesSaysSoAndIgnoresValues)
{
    TabRig<IQSkinProcessingFrame> r;
    // The rest of the test rests on the detector finding no face in the test photo, so the test
    // stops here if it does.
    ASSERT_TRUE(r.controller.faces().empty());
    EXPECT_EQ(r.tab.findChild<QLabel*>(QStringLiteral("faceLabel"))->text(), QStringLiteral("IDS_NO_FACE_DETECTED"));
    EXPECT_FALSE(slider(&r.tab, "skinSoftenWidget")->isEnabled());
    EXPECT_FALSE(slider(&r.tab, "skinWhitenWidget")->isEnabled());
    EXPECT_FALSE(restoreOf(&r.tab)->isEnabled());
    EXPECT_EQ(r.tab.faceCount(), 0);
    // With no face there is no record to point at, so callers of currentParameters() must be ready
    // for null.
    EXPECT_EQ(r.tab.currentParameters(), nullptr);
    // Disabling a widget blocks user input but not signals emitted from code. The value 40
    // therefore does reach the tab, which must drop it itself without starting a run.
    EXPECT_EQ(r.runsOf([&] { commit(r.tab, "skinSoftenWidget", 40); }), 0);
    EXPECT_EQ(r.runsOf([&] { r.tab.deactivate(); }), 0);
    EXPECT_EQ(slider(&r.tab, "skinSoftenWidget")->value(), 0);
}

} // namespace
