// The film-look wrapper of the film tab and the tab's settings record.
#pragma once

#include "IQBandPool.h"
#include "IQSettingQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>

struct FilmImage;

// The film tab's settings.
struct IQFilmEngineParam {
    int32_t filmType = 0;   // 0 none, 1 colour positive, 2 colour negative, 3 black and white, 4 cross processed
    int32_t filmGrain = 0;  // grain number in force (0 none, 1..23)
    int32_t grain = 1;      // grain choice: 0 none, 1 the film's own grain, n >= 2 grain number n - 1
    int32_t intensity = 100; // grain intensity (the tab's slider, 0..200)
    double grainSize = 1.0;  // grain size factor, at least 1.0
    double grainScale[3] = {1.0, 1.0, 1.0}; // size-derived grain factors; no operation reads them
    int32_t contrast = 0;   // contrast grade 0..4
    int32_t saturation = 0; // saturation grade 0..4
    int32_t special = 0;    // special toning 0..7
    int32_t profileIndex = 0; // index of the profile in force in the tab's list

    static std::shared_ptr<IQFilmEngineParam> create();
    // True while the tab shows no look: grain choice, grain size and the
    // size-derived factors are not compared.
    bool isDefault() const;
};

class IQFilmEngine {
public:
    // Loads the compiled-in film data into the film library. When it cannot be
    // read the engine still binds sources, but every render reports failure.
    IQFilmEngine();
    virtual ~IQFilmEngine();
    IQFilmEngine(const IQFilmEngine&) = delete;
    IQFilmEngine& operator=(const IQFilmEngine&) = delete;

    // Binds the engine to a B,G,R source (the library keeps its own copy) with
    // every setting at its default and the grain scale for the image's size.
    // Returns 0 or the film library's status.
    int init(const uint8_t* bgr, int width, int height, int stride, int noFlip);
    // A source of width x height will be bound before the next render: the
    // setters take settings from now on, and the grain size factor is that
    // of the size.
    void expectSource(int width, int height);
    // The same binding for a new source of the photo (an edit committed on a
    // tab change), keeping the settings made since the last render: they were
    // made for this photo and take effect at the next render.
    int rebind(const uint8_t* bgr, int width, int height, int stride);
    // Drops the binding and the settings made for it. Settings queued and not
    // yet rendered stay for the next binding: they were made after the last
    // render asked for, for the photo as the next run will find it. Returns
    // the film library's status.
    int release();
    // Renders the look of the bound source into bgr, which must have the
    // bound geometry. Returns 0, or a negative status with bgr untouched.
    // Only the settings up to `settingsUpTo` (a settingsMark()) are taken:
    // later ones are left for the runs asked for after them. A setting whose
    // table could not be made fails the render and stays queued, with those
    // made after it, for the next render.
    int process(uint8_t* bgr, int width, int height, int stride, uint64_t settingsUpTo = UINT64_MAX);
    // The settings made so far, for process(): a run asked for now renders
    // these and none made after.
    uint64_t settingsMark() { return pending_.mark(); }

    // Setters. Each takes effect at the start of the next render, so it can be
    // called while a render runs; -1 when no source is bound, else 0.
    int setFilmType(int type);
    int selectLut(int lut);
    int selectGrain(int grain);
    int setContrast(int grade);
    int setSaturation(int grade);
    int setSpecial(int special);
    int setGrainAmount(int amount);
    int setGrainScale(double scale);

    // release(), then drops the film library's film data.
    void destroy();
    // Grain scale of the bound size for the large-grain mode.
    int grainScaleForSize(double* out);
    // The grain size factor the bound photo's size calls for (the factor init
    // applies); 1.0 when nothing is bound. A grain size chosen by the user is
    // applied on top of it.
    double grainSizeFactor() const;

    // Threads of a render: 0 (the default) renders bands of rows on a worker
    // pool, 1 everything on the calling thread; the bytes are the same.
    void setThreadCount(int n) { bands_.setThreadCount(n); }

    bool hasFilmData() const { return dataLoaded_; }
    bool isBound() const { return bound_; }

private:
    enum Setting { Type, Lut, Grain, Contrast, Saturation, Special, Amount, Scale };

    FilmImage* record_;
    bool dataLoaded_ = false;
    std::atomic<bool> bound_{false};
    std::atomic<double> sizeFactor_{1.0};
    std::atomic<bool> expecting_{false};
    IQSettingQueue pending_;
    IQBandPool bands_;

    int bind(const uint8_t* bgr, int width, int height, int stride, int noFlip);
    int queue(Setting what, int value, double real = 0.0);
    int applyPending(uint64_t upTo);
};
