// The engine wrappers over stand-in engines: the order of the adjustment
// chain, the noise profile's life, failed engine handles, and the settings
// records the tabs rely on.
#include "IQDenoiseEngine.h"
#include "IQFaceEngine.h"
#include "IQFilmEngine.h"
#include "IQLomoEngine.h"
#include "engine_core.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// ---- adjustment chain -------------------------------------------------------

std::vector<std::string> g_calls;
int g_brightnessCreateStatus = 0;
bool g_blurSawCopy = false;

BrightnessContext* fakeBrightness() { return reinterpret_cast<BrightnessContext*>(0x10); }
WhiteBalanceContext* fakeWhiteBalance() { return reinterpret_cast<WhiteBalanceContext*>(0x20); }

const IQLomoOps& loggingLomoOps()
{
    static const IQLomoOps ops = {
        [](uint8_t*, int, int, int, int c, int s) {
            g_calls.push_back("contrast " + std::to_string(c) + " " + std::to_string(s));
            return 1;
        },
        [](BrightnessContext** out) {
            // The handle is handed out even when the status is an error, which lets a test check
            // that such a handle is still released.
            g_calls.push_back("brightnessCreate");
            *out = fakeBrightness();
            return g_brightnessCreateStatus;
        },
        [](BrightnessContext*, uint8_t*, int, int, int) {
            g_calls.push_back("brightnessAnalyze");
            return 0;
        },
        [](BrightnessContext*, int amount, uint8_t*, int, int, int) {
            g_calls.push_back("brightness " + std::to_string(amount));
            return 0;
        },
        [](BrightnessContext*) {
            g_calls.push_back("brightnessDestroy");
            return 0;
        },
        [](WhiteBalanceContext** out) {
            g_calls.push_back("whiteBalanceCreate");
            *out = fakeWhiteBalance();
            return 0;
        },
        [](WhiteBalanceContext*, int t, int tint, uint8_t*, int, int, int) {
            g_calls.push_back("whiteBalance " + std::to_string(t) + " " + std::to_string(tint));
            return 0;
        },
        [](WhiteBalanceContext*) {
            g_calls.push_back("whiteBalanceDestroy");
            return 0;
        },
        [](uint8_t*, int, int, int) {
            g_calls.push_back("look");
            return 1;
        },
        [](uint8_t*, int, int, int) {
            g_calls.push_back("grey");
            return 1;
        },
        [](uint8_t*, int, int, int, uint8_t r, uint8_t g, uint8_t b, int opacity, int luma) {
            g_calls.push_back("filter " + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) +
                              " " + std::to_string(opacity) + " " + std::to_string(luma));
            return 1;
        },
        [](const uint8_t* src, int w, int h, int stride, uint8_t* dst, double sigma, int strength) {
            // Sigma is cut to a whole number to keep the log text short: 4.0 is logged as 4, where
            // to_string on the double would give 4.000000.
            g_calls.push_back("blur " + std::to_string(static_cast<int>(sigma)) + " " + std::to_string(strength));
            // Compares all rows with their padding, 3 * 12 = 36 bytes for the pictures used here.
            g_blurSawCopy = src != dst && std::equal(src, src + static_cast<size_t>(h) * stride, dst);
            return 1;
        },
        [](const uint8_t*, int, int, int, uint8_t*, int amount) {
            g_calls.push_back("fisheye " + std::to_string(amount));
            return 1;
        },
        [](uint8_t*, int, int, int, int amount) {
            g_calls.push_back("vignette " + std::to_string(amount));
            return 1;
        },
    };
    return ops;
}

// Runs the chain once over a fresh 3x3 picture and returns what was logged. Rows are 12 bytes, 9
// of pixels and 3 of padding. The log is cleared just before process, so calls made while the
// engine was built or used earlier do not show up.
std::vector<std::string> runChain(IQLomoEngine& engine, const IQLomoEngineParam& p)
{
    std::vector<uint8_t> bgr(4 * 3 * 3, 50);
    engine.setParam(p);
    g_calls.clear();
    EXPECT_EQ(engine.process(bgr.data(), 3, 3, 12), 1);
    return g_calls;
}

using Calls = std::vector<std::string>;

} // namespace

TEST(AdjustmentChain, EveryStepInItsPlace)
{
    g_brightnessCreateStatus = 0;
    IQLomoEngine engine(3, 3, loggingLomoOps());
    IQLomoEngineParam p;
    p.contrast = 10;
    p.saturation = -5;
    p.brightness = 20;
    p.temperature = 6500;
    p.tint = -3;
    p.lookMode = 1;
    // Blue is one short of white, the smallest step that makes the filter count, since a white one
    // is skipped.
    p.filterRed = 255, p.filterGreen = 255, p.filterBlue = 254;
    p.filterOpacity = 70;
    // Appears as the final 0 in the logged filter call.
    p.preserveLuma = false;
    p.blurSigma = 4;
    p.blurStrength = 60;
    p.fishEye = 5;
    p.vignetting = -30;
    // The whole list is compared, so a step that is missing, doubled or moved fails the test. Each
    // context is created just before its first use, not when the engine is built.
    EXPECT_EQ(runChain(engine, p),
              (Calls{"contrast 10 -5", "brightnessCreate", "brightnessAnalyze", "brightness 20", "whiteBalanceCreate",
                     "whiteBalance 6500 -3", "look", "filter 255,255,254 70 0", "blur 4 60", "fisheye 5",
                     "vignette -30"}));
    EXPECT_TRUE(g_blurSawCopy);

    // The brightness analysis and both contexts belong to the first run.
    p.brightness = -20;
    // Mode 1 was logged as look; mode 2 takes the same place in the chain but calls grey.
    p.lookMode = 2;
    EXPECT_EQ(runChain(engine, p),
              (Calls{"contrast 10 -5", "brightness -20", "whiteBalance 6500 -3", "grey", "filter 255,255,254 70 0",
                     "blur 4 60", "fisheye 5", "vignette -30"}));
}

TEST(AdjustmentChain, AnalysisMadeAheadServesOnlyARunFromTheSameImage)
{
    // The first brightness run takes the analysis made ahead when nothing
    // changed the image before its brightness step, and analyses again when
    // contrast or saturation did or the analysis was discarded.
    struct Case {
        const char* name;
        int contrast;
        int saturation;
        bool discard;
        // Whether the run is expected to analyse the picture itself, instead of using the analysis
        // made ahead.
        bool analysedInRun;
    };
    const Case cases[] = {
        {"same image", 0, 0, false, false},
        {"contrast first", 12, 0, false, true},
        {"saturation first", 0, -8, false, true},
        {"discarded (a commit)", 0, 0, true, true},
    };
    g_brightnessCreateStatus = 0;
    for (const Case& k : cases) {
        // A new engine for each case, because an analysis stays with its engine and would leak
        // into the next case.
        IQLomoEngine engine(3, 3, loggingLomoOps());
        // runChain makes its own buffer with the same 36 bytes of 50, so the first case is served
        // by the early analysis although the run gets different memory.
        std::vector<uint8_t> photo(36, 50);
        g_calls.clear();
        engine.analyzeAhead(photo.data(), 3, 3, 12);
        // The context is created and the analysis made at once, inside analyzeAhead, not put off
        // until the run.
        EXPECT_EQ(g_calls, (Calls{"brightnessCreate", "brightnessAnalyze"})) << k.name;
        if (k.discard)
            engine.discardAhead();
        IQLomoEngineParam p;
        p.contrast = k.contrast;
        p.saturation = k.saturation;
        p.brightness = 20;
        const Calls calls = runChain(engine, p);
        const bool analysed = std::find(calls.begin(), calls.end(), "brightnessAnalyze") != calls.end();
        EXPECT_EQ(analysed, k.analysedInRun) << k.name;
        // Brightness is applied exactly once, whichever analysis it uses.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "brightness 20"), 1) << k.name;
        // Later runs keep the first run's analysis.
        const Calls later = runChain(engine, p);
        // This holds with contrast or saturation set as well: once a run has used an analysis, the
        // engine stays with it.
        EXPECT_EQ(std::count(later.begin(), later.end(), "brightnessAnalyze"), 0) << k.name;
    }
}

TEST(AdjustmentChain, NeutralValuesSkipTheirSteps)
{
    g_brightnessCreateStatus = 0;
    IQLomoEngine engine(3, 3, loggingLomoOps());
    IQLomoEngineParam p;
    p.filterOpacity = 100;  // white filter: no filter whatever the opacity
    p.blurStrength = 100;   // sigma 0: no blur
    p.fishEye = -5;
    // Neither the look nor the grey mode, so no call is logged for it.
    p.lookMode = 7;
    // Contrast and white balance run even at their default values, here 0 0 and 5000 10.
    // Brightness at its default creates no context at all.
    EXPECT_EQ(runChain(engine, p), (Calls{"contrast 0 0", "whiteBalanceCreate", "whiteBalance 5000 10"}));
}

TEST(AdjustmentChain, FailedContextIsReleasedAndReported)
{
    g_brightnessCreateStatus = ENGINE_ERR_NO_MEMORY;
    {
        // The inner scope ends the engine's life before the last check, so that the calls of its
        // destructor are in the log.
        IQLomoEngine engine(3, 3, loggingLomoOps());
        IQLomoEngineParam p;
        p.brightness = 15;
        std::vector<uint8_t> bgr(36, 9);
        engine.setParam(&p);
        g_calls.clear();
        EXPECT_EQ(engine.process(bgr.data(), 3, 3, 12), ENGINE_ERR_NO_MEMORY);
        // Only the first three calls are compared. They show that the failed context is released
        // at once, in the same run, and not kept for the destructor.
        EXPECT_EQ((Calls(g_calls.begin(), g_calls.begin() + 3)),
                  (Calls{"contrast 0 0", "brightnessCreate", "brightnessDestroy"}));
        // Cleared so that what follows comes from the destructor alone. A second brightnessDestroy
        // there would mean a double release.
        g_calls.clear();
    }
    // Only the white-balance context was kept.
    EXPECT_EQ(g_calls, (Calls{"whiteBalanceDestroy"}));
    // Put back, since the value outlives this test.
    g_brightnessCreateStatus = 0;
}

// ---- noise reduction --------------------------------------------------------

namespace {

struct DenoiseLog {
    int createStatus = 0;
    // With a failing createStatus, still hand out a handle, like a creation that stopped half way.
    bool createPartial = false;
    int estimateStatus = 0;
    int estimates = 0;
    int installs = 0;
    int processes = 0;
    // Counts releases of a non-null handle only, so a release call with null does not raise it.
    int destroyed = 0;
    std::vector<std::string> calls;
} g_dn;

DenoiseContext* fakeDenoise() { return reinterpret_cast<DenoiseContext*>(0x30); }

// Positional like the table above, so the order must follow IQDenoiseOps. The setters log their
// value under a short name, which is how the tests tell them apart.
const IQDenoiseOps& fakeDenoiseOps()
{
    static const IQDenoiseOps ops = {
        [](DenoiseContext** out) {
            *out = g_dn.createStatus == 0 || g_dn.createPartial ? fakeDenoise() : nullptr;
            return g_dn.createStatus;
        },
        [](DenoiseContext* ctx) { g_dn.destroyed += ctx != nullptr; },
        [](DenoiseContext*, int32_t v) {
            g_dn.calls.push_back("mode " + std::to_string(v));
            return 0;
        },
        [](DenoiseContext*, int32_t v) {
            g_dn.calls.push_back("level " + std::to_string(v));
            return 0;
        },
        [](DenoiseContext*, int32_t v) {
            g_dn.calls.push_back("luma " + std::to_string(v));
            return 0;
        },
        [](DenoiseContext*, int32_t v) {
            g_dn.calls.push_back("chroma " + std::to_string(v));
            return 0;
        },
        [](DenoiseContext*, int32_t v) {
            g_dn.calls.push_back("detail " + std::to_string(v));
            return 0;
        },
        [](DenoiseContext*, const OffscreenImage*, uint8_t* out) {
            g_dn.calls.push_back("estimate");
            ++g_dn.estimates;
            // Marks the profile, so that a later install can be recognised as this one by its
            // first byte. It is written even when the estimate is told to fail.
            out[0] = 42;
            return g_dn.estimateStatus;
        },
        [](DenoiseContext*, const uint8_t* profile) {
            g_dn.calls.push_back("install " + std::to_string(profile[0]));
            ++g_dn.installs;
            return 0;
        },
        [](DenoiseContext*, const OffscreenImage*, OffscreenImage*) {
            g_dn.calls.push_back("process");
            ++g_dn.processes;
            return 0;
        },
        nullptr,
    };
    return ops;
}

} // namespace

TEST(DenoiseWrapper, SetUpLevelsAndProfileOncePerEngine)
{
    g_dn = DenoiseLog();
    OffscreenImage src{}, dst{};
    {
        IQDenoiseEngine engine(nullptr, fakeDenoiseOps());
        // Logged by the constructor alone, before any level is set or any picture seen.
        EXPECT_EQ(g_dn.calls, (Calls{"mode 0", "level 0", "detail 0"}));
        g_dn.calls.clear();

        engine.setLuminance(30);
        engine.setChrominance(70);
        engine.setSharpness(100);
        EXPECT_EQ(engine.luminance(), 30);
        EXPECT_TRUE(g_dn.calls.empty()); // handed over at the next run, not under a running one
        EXPECT_EQ(engine.process(&src, &dst), 0);
        // The levels go first, then the estimate, then the run. The profile just estimated is not
        // installed again in the same run.
        EXPECT_EQ(g_dn.calls, (Calls{"luma 30", "chroma 70", "detail 100", "estimate", "process"}));
        g_dn.calls.clear();
        EXPECT_EQ(engine.process(&src, &dst), 0);
        // The second run installs the kept profile in place of a new estimate, and the unchanged
        // levels are not sent again.
        EXPECT_EQ(g_dn.calls, (Calls{"install 42", "process"}));
        EXPECT_EQ(g_dn.estimates, 1);
    }
    // Checked after the inner scope, when the destructor has released the handle.
    EXPECT_EQ(g_dn.destroyed, 1);
}

TEST(DenoiseWrapper, FailedEstimateIsNotKept)
{
    g_dn = DenoiseLog();
    OffscreenImage src{}, dst{};
    IQDenoiseEngine engine(nullptr, fakeDenoiseOps());
    g_dn.estimateStatus = ENGINE_ERR_FORMAT;
    EXPECT_EQ(engine.process(&src, &dst), ENGINE_ERR_FORMAT);
    EXPECT_FALSE(engine.hasProfile());
    // A failed estimate ends the run: its status is returned and the picture is not processed.
    EXPECT_EQ(g_dn.processes, 0);
    g_dn.estimateStatus = 0;
    EXPECT_EQ(engine.process(&src, &dst), 0);
    // The same engine tries again on the next run, so one failure does not block it for good.
    EXPECT_EQ(g_dn.estimates, 2);
    EXPECT_TRUE(engine.hasProfile());
}

TEST(DenoiseWrapper, GivenProfileIsUsedInsteadOfAnEstimate)
{
    g_dn = DenoiseLog();
    OffscreenImage src{}, dst{};
    // All bytes are 7, so the logged install shows that the caller's profile arrived.
    std::vector<uint8_t> profile(IQDenoiseEngine::kProfileBytes, 7);
    IQDenoiseEngine engine(profile.data(), fakeDenoiseOps());
    // Drops the three set-up calls, leaving only what the run does.
    g_dn.calls.clear();
    EXPECT_EQ(engine.process(&src, &dst), 0);
    EXPECT_EQ(g_dn.calls, (Calls{"install 7", "process"}));
}

TEST(DenoiseWrapper, FailedHandleIsReleasedAndEveryRunReportsIt)
{
    g_dn = DenoiseLog();
    g_dn.createStatus = ENGINE_ERR_NO_MEMORY;
    g_dn.createPartial = true;
    OffscreenImage src{}, dst{};
    IQDenoiseEngine engine(nullptr, fakeDenoiseOps());
    EXPECT_EQ(g_dn.destroyed, 1); // the partly made handle
    EXPECT_FALSE(engine.hasHandle());
    engine.setLuminance(40);
    // Without a handle the setter keeps nothing, so the getter still gives 0.
    EXPECT_EQ(engine.luminance(), 0);
    EXPECT_EQ(engine.process(&src, &dst), ENGINE_ERR_NO_MEMORY);
    EXPECT_EQ(engine.process(&src, &dst), ENGINE_ERR_NO_MEMORY);
    // Not even the set-up calls of the constructor were made, and both runs returned the stored
    // creation status without reaching the engine.
    EXPECT_TRUE(g_dn.calls.empty());
    // Clears the failing status, which would otherwise remain in the shared log.
    g_dn = DenoiseLog();
}

// ---- portrait ---------------------------------------------------------------

TEST(FaceWrapper, SettingsPerFaceAndNoFaceReported)
{
    EXPECT_EQ(faceAngleForCode(3), 270.0f);
    EXPECT_EQ(faceAngleForCode(12), 330.0f);
    EXPECT_EQ(faceAngleForCode(0), 0.0f);
    EXPECT_EQ(faceAngleForCode(13), 0.0f);

    IQFaceList two = {std::make_shared<IQFace>(), std::make_shared<IQFace>()};
    IQFaceEngine engine(two);
    IQFaceSalonParameters p;
    p.soften = 40;
    engine.setParameters(p, 1);
    // Two faces have the indices 0 and 1. Both -1 and 2 fall outside and must be ignored, without
    // spilling over to another face.
    engine.setParameters(p, -1);
    engine.setParameters(p, 2);
    EXPECT_EQ(engine.parameters(0).soften, 0);
    EXPECT_EQ(engine.parameters(1).soften, 40);

    // The braces matter: with round ones the line would declare a function instead of an engine.
    IQFaceEngine none{IQFaceList()};
    OffscreenImage src{}, dst{};
    // Having no face is reported here as 2, while process gives an error code and leaves the
    // destination without a plane.
    EXPECT_EQ(none.analyzeFaces(&src), 2);
    EXPECT_EQ(none.process(&src, &dst), ENGINE_ERR_NO_FACES);
    EXPECT_EQ(dst.plane[0], nullptr);
}

// ---- settings records -------------------------------------------------------

TEST(SettingsRecords, DefaultsAsTheTabsSeeThem)
{
    IQLomoEngineParam lomo;
    EXPECT_TRUE(lomo.isDefault());
    EXPECT_TRUE(IQLomoEngineParam::create()->isDefault());
    lomo.preserveLuma = false;
    EXPECT_FALSE(lomo.isDefault());
    IQLomoEngineParam copy;
    copy = lomo;
    EXPECT_FALSE(copy.preserveLuma);
    EXPECT_TRUE(copy == lomo);
    lomo = IQLomoEngineParam();
    // Opacity alone counts as a change here, although the chain skips a white filter whatever its
    // opacity.
    lomo.filterOpacity = 49;
    EXPECT_FALSE(lomo.isDefault());

    IQFilmEngineParam film;
    EXPECT_TRUE(film.isDefault());
    film.grain = 0;
    film.grainSize = 2.5;
    film.grainScale[1] = 3.0;
    // These three grain fields can differ from their defaults and the record still counts as
    // default; intensity below does not get that treatment.
    EXPECT_TRUE(film.isDefault());
    film.intensity = 99;
    EXPECT_FALSE(film.isDefault());
    film = *IQFilmEngineParam::create();
    film.filmGrain = 4; // an explicit grain is a change the tab can restore
    EXPECT_FALSE(film.isDefault());

    IQFaceSalonParameters face;
    face.tintColor = Qt::red;
    // The tint colour on its own does not count as a change, yet assignment has to carry it over,
    // as checked further down.
    EXPECT_TRUE(face.isDefault());
    face.retouchLevel = 44;
    EXPECT_FALSE(face.isDefault());
    IQFaceSalonParameters other;
    other = face;
    // Assigning a record to itself must leave its values alone.
    other = other;
    EXPECT_EQ(other.retouchLevel, 44);
    EXPECT_EQ(other.tintColor, QColor(Qt::red));

    IQDenoiseEngineParam dn;
    dn.chrominance = 30;
    EXPECT_FALSE(dn.isDefault());
    dn.reset();
    EXPECT_TRUE(dn.isDefault());
}
