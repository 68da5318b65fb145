// The operation table: what the controller knows of each tab's operation, in
// one record per operation id. A new tab adds its record here.
#include "IQEngineController_p.h"

#include "IQBGRData.h"
#include "IQDenoiseEngine.h"
#include "IQEffectEngine.h"
#include "IQFaceEngine.h"
#include "IQFilmEngine.h"
#include "IQImageConvert.h"
#include "IQLomoEngine.h"

#include <algorithm>

namespace {

// Progress hook of the stoppable operations: a run that has been superseded
// stops at its next report.
struct StopCheck {
    const std::atomic<quint64>* stopBelow;
    const std::atomic<quint64>* keepBelow;
    quint64 ticket;

    bool superseded() const { return runSuperseded(*stopBelow, *keepBelow, ticket); }
};

} // namespace

const IQEngineController::Operation& IQEngineController::Operation::of(int operation)
{
    using C = IQEngineController;

    // Progress hook of the stoppable operations (user: a StopCheck): a run
    // that has been superseded stops at its next report.
    static constexpr auto stopWhenSuperseded = [](int /*percent*/, int /*reserved*/, void* user) {
        const auto* check = static_cast<const StopCheck*>(user);
        return check->superseded() ? Run::kStopped : 0;
    };

    // Adjustment and colour filter: the adjustment wrapper renders the
    // committed photo with the tab's settings.
    static constexpr auto makeLomo = [](C& c, Photo& p) { c.lomoEngineOf(p); };
    // The Adjustment and colour-filter tabs both set the one adjustment
    // engine: a run takes the record in force when it is accepted, so a run
    // still waiting when the user has moved on to the other tab renders what
    // its own tab set.
    static constexpr auto captureLomo = [](C& c, Photo& p) -> std::shared_ptr<const void> {
        return std::make_shared<const IQLomoEngineParam>(c.lomoEngineOf(p)->param());
    };
    static constexpr auto runLomo = [](C& c, Photo& p, Run& run) {
        // The image handed over is filled as the engine finishes each band
        // of rows (its pixels are reached through the unshared image, before
        // anyone else holds it).
        IQBGRData* target = run.target;
        uint8_t* rgb = nullptr;
        int rgbPitch = 0;
        run.image = c.handOverImage(p, p.width, p.height, QImage::Format_RGB888, [&](QImage* img) {
            rgb = img->bits();
            rgbPitch = img->bytesPerLine();
            return true;
        });
        if (run.image.isNull())
            return ENGINE_ERR_NO_MEMORY;
        // Every run starts again from a copy of the committed photo: settings
        // are absolute. The engine copies it band by band with its first steps.
        const int rc = c.lomoEngineOf(p)->process(
            target->data, target->width, target->height, target->bytesPerLine, p.source->data,
            [&](int y0, int y1) { bgrRowsToRgb(target, rgb, rgbPitch, y0, y1); },
            static_cast<const IQLomoEngineParam*>(run.settings.get()));
        return rc < 0 ? rc : 0;
    };

    // Film and effects render from a copy of the committed photo of their
    // own: the commit it was taken at, against the commits made so far. When
    // the photo could not be brought up to date the copy is dropped, so the
    // runs fail instead of rendering (and then committing) the photo as it
    // was before the last edit.
    static constexpr auto bindFilm = [](C& c, Photo& p) {
        IQFilmEngine* film = c.filmEngineOf(p);
        if (p.filmBoundAt == p.commits)
            return film->isBound();
        if (!syncBgrSource(p)) {
            film->release();
            p.filmBoundAt = ~quint64(0);
            return false;
        }
        film->rebind(p.source->data, p.source->width, p.source->height, p.source->bytesPerLine);
        // A binding that did not take (memory ran short) is tried again at
        // the next run, not taken for this commit's.
        p.filmBoundAt = film->isBound() ? p.commits : ~quint64(0);
        return film->isBound();
    };
    static constexpr auto bindEffect = [](C& c, Photo& p) {
        IQEffectEngine* effect = c.effectEngineOf(p);
        if (p.effectBoundAt == p.commits)
            return true;
        if (!syncBgrSource(p)) {
            effect->setSourceImage(QImage());
            p.effectBoundAt = ~quint64(0);
            return false;
        }
        effect->setSource(p.source->data, p.source->width, p.source->height, p.source->bytesPerLine);
        // A copy that could not be made (memory ran short) is tried again at
        // the next run, not taken for this commit's.
        const bool bound = !effect->sourceImage().isNull();
        p.effectBoundAt = bound ? p.commits : ~quint64(0);
        return bound;
    };
    // Their copies serve only their own tab. Every tab change is a commit,
    // after which film binds the photo afresh at its next run anyway
    // (keeping only the settings made since its last render, which it
    // queues again from now on); the Effect tab binds its copy when entered.
    static constexpr auto releaseFilm = [](Photo& p) {
        IQFilmEngine* film = p.filmEngine.load();
        if (film && p.filmBoundAt != ~quint64(0)) {
            film->release();
            film->expectSource(p.width, p.height);
            p.filmBoundAt = ~quint64(0);
        }
    };
    static constexpr auto releaseEffect = [](Photo& p) {
        IQEffectEngine* effect = p.effectEngine.load();
        if (effect && p.effectBoundAt != ~quint64(0)) {
            effect->setSourceImage(QImage());
            p.effectBoundAt = ~quint64(0);
        }
    };

    // De-noise: the wrapper's levels reach its engine at the start of a run.
    // A run renders the level changes made up to its acceptance, and no
    // later ones: a run still waiting when the user leaves the tab and comes
    // straight back (which hands the engine the defaults) keeps the change
    // that started it, for the tab change to commit.
    struct DenoiseAccepted {
        uint64_t settingsUpTo;
        bool neutral;
    };
    static constexpr auto captureDenoise = [](C& c, Photo& p) -> std::shared_ptr<const void> {
        IQDenoiseEngine* denoise = c.denoiseEngineOf(p);
        return std::make_shared<const DenoiseAccepted>(DenoiseAccepted{denoise->settingsMark(), denoise->isNeutral()});
    };

    static constexpr Operation table[] = {
        {
            OperationAdjustment, PixelForm::Bgr, makeLomo,
            // Its first brightness change would analyse the photo first.
            [](C& c, Photo& p) {
                c.lomoEngineOf(p)->analyzeAhead(p.source->data, p.width, p.height, p.source->bytesPerLine);
            },
            nullptr, false, nullptr, runLomo, nullptr, captureLomo, false,
        },
        {
            OperationPortrait, PixelForm::Yuv,
            [](C& c, Photo& p) { c.faceEngineOf(p); },
            nullptr, nullptr, false, nullptr,
            [](C& c, Photo& p, Run& run) {
                IQFaceEngine* face = c.faceEngineOf(p);
                // The retouch takes rows in pairs and would leave the last row
                // of an odd height as it was: it gets the records with their
                // spare row, a copy of that row, as its pair.
                const OffscreenImage src = p.sourceRec.withPairedLastRow(p.sourceRec);
                OffscreenImage dst = p.yuvScratch.withPairedLastRow(p.sourceRec);
                face->analyzeFaces(&src);
                return face->process(&src, &dst,
                                     static_cast<const std::vector<IQFaceSalonParameters>*>(run.settings.get()));
            },
            nullptr,
            // A run renders the settings in force when it was accepted: one
            // still waiting when the user leaves the tab and comes straight
            // back (which hands the engine the defaults) keeps the change
            // that started it, for the tab change to commit.
            [](C& c, Photo& p) -> std::shared_ptr<const void> {
                return std::make_shared<const std::vector<IQFaceSalonParameters>>(c.faceEngineOf(p)->allParameters());
            },
            false,
        },
        {
            OperationDenoise, PixelForm::Yuv,
            [](C& c, Photo& p) { c.denoiseEngineOf(p); },
            nullptr, nullptr, false,
            // Every level at 0 (an untouched tab, or Restore) must give back
            // the photo exactly: a run of the filter would still pass it
            // through the 4:2:2 form and the filter's quietest setting, and
            // leaving the tab would then commit that altered copy.
            [](C& c, Photo& p, const void* settings) {
                return settings ? static_cast<const DenoiseAccepted*>(settings)->neutral
                                : c.denoiseEngineOf(p)->isNeutral();
            },
            [](C& c, Photo& p, Run& run) {
                StopCheck check{&p.stopBelow, &p.keepBelow, run.ticket};
                const auto* accepted = static_cast<const DenoiseAccepted*>(run.settings.get());
                // The filter leaves the last row of an odd height as it was
                // (it takes rows in pairs): both records are handed over with
                // their spare row, a copy of the photo's last row, as its pair.
                const OffscreenImage src = p.sourceRec.withPairedLastRow(p.sourceRec);
                OffscreenImage dst = p.yuvScratch.withPairedLastRow(p.sourceRec);
                return c.denoiseEngineOf(p)->process(&src, &dst, stopWhenSuperseded, &check,
                                                     accepted ? accepted->settingsUpTo : UINT64_MAX);
            },
            nullptr, captureDenoise, true,
        },
        {
            OperationColorFilter, PixelForm::Bgr, makeLomo,
            nullptr, nullptr, false, nullptr, runLomo, nullptr, captureLomo, false,
        },
        {
            OperationFilm, PixelForm::Bgr,
            [](C& c, Photo& p) { c.filmEngineOf(p); },
            nullptr, bindFilm, false, nullptr,
            [](C& c, Photo& p, Run& run) {
                IQBGRData* target = run.target;
                const auto* upTo = static_cast<const uint64_t*>(run.settings.get());
                return c.filmEngineOf(p)->process(target->data, target->width, target->height, target->bytesPerLine,
                                                  upTo ? *upTo : UINT64_MAX);
            },
            releaseFilm,
            // A run renders the settings made up to its acceptance, and no
            // later ones: one still waiting when the user leaves the tab and
            // comes straight back (which hands the engine the defaults) keeps
            // the look that started it, for the tab change to commit.
            [](C& c, Photo& p) -> std::shared_ptr<const void> {
                return std::make_shared<const uint64_t>(c.filmEngineOf(p)->settingsMark());
            },
            false,
        },
        {
            OperationEffect, PixelForm::Bgr,
            [](C& c, Photo& p) { c.effectEngineOf(p); },
            // The tab shows its previews from the effects' copy of the photo.
            nullptr, bindEffect, true, nullptr,
            [](C& c, Photo& p, Run& run) {
                // Some effects need several photo-sized planes of their own
                // while they render: images kept for reuse go first, and the
                // image handed over is made after the render (which costs
                // little beside it). A render that does not draw the whole
                // photo (no source, an unknown effect, no memory) must not
                // pass for a result.
                p.imagePool.erase(std::remove_if(p.imagePool.begin(), p.imagePool.end(),
                                                 [](const QImage& img) { return img.isDetached(); }),
                                  p.imagePool.end());
                IQBGRData* target = run.target;
                return c.effectEngineOf(p)->render(target->data, target->width, target->height,
                                                   target->bytesPerLine);
            },
            releaseEffect, nullptr, false,
        },
    };
    static_assert(sizeof table / sizeof table[0] == OperationCount, "one record per operation");
    static_assert(table[OperationAdjustment].id == OperationAdjustment && table[OperationPortrait].id == OperationPortrait
                      && table[OperationDenoise].id == OperationDenoise
                      && table[OperationColorFilter].id == OperationColorFilter
                      && table[OperationFilm].id == OperationFilm && table[OperationEffect].id == OperationEffect,
                  "records in id order");
    return table[operation];
}
