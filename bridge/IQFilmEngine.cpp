#include "IQFilmEngine.h"

#include "engine_core.h"
#include "film.h"

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QtGlobal>

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace {
const char kFilmDataPath[] = ":/data/film/Engine/libFilm/data/film.data";

// The film library keeps one data table for the whole program. It is loaded
// by the first engine and then kept: loading it again would free the table
// under a render of another photo's engine still running.
QMutex g_dataLock;
bool g_dataLoaded = false;
}

std::shared_ptr<IQFilmEngineParam> IQFilmEngineParam::create()
{
    return std::make_shared<IQFilmEngineParam>();
}

bool IQFilmEngineParam::isDefault() const
{
    return filmType == 0 && filmGrain == 0 && contrast == 0 && saturation == 0 && special == 0 &&
           profileIndex == 0 && intensity == 100;
}

// The film library's statuses in the engine's terms.
static int engineStatusOfFilm(int rc)
{
    if (rc == FILM_OK)
        return 0;
    return rc == FILM_ERR_NO_MEMORY ? ENGINE_ERR_NO_MEMORY : ENGINE_ERR_FAILED;
}

IQFilmEngine::IQFilmEngine() : record_(new FilmImage)
{
    std::memset(record_, 0, sizeof *record_);
    QMutexLocker lock(&g_dataLock);
    if (g_dataLoaded) {
        dataLoaded_ = true;
        return;
    }
    QFile file(QString::fromLatin1(kFilmDataPath));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Film data %s cannot be opened: %s", kFilmDataPath, qPrintable(file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const int rc = filmLoadData(bytes.constData(), bytes.size());
    if (rc != 0)
        qWarning("Film data %s refused (%d bytes, status %d)", kFilmDataPath, bytes.size(), rc);
    dataLoaded_ = rc == 0;
    g_dataLoaded = dataLoaded_;
}

IQFilmEngine::~IQFilmEngine()
{
    filmRelease(record_);
    delete record_;
}

int IQFilmEngine::init(const uint8_t* bgr, int width, int height, int stride, int noFlip)
{
    pending_.clear();
    bound_ = false;
    return bind(bgr, width, height, stride, noFlip);
}

void IQFilmEngine::expectSource(int width, int height)
{
    double factor = 1.0;
    if (filmScaleForSize(&factor, width, height, 0) == 0)
        sizeFactor_ = factor;
    expecting_ = true;
}

int IQFilmEngine::rebind(const uint8_t* bgr, int width, int height, int stride)
{
    return bind(bgr, width, height, stride, 0);
}

int IQFilmEngine::bind(const uint8_t* bgr, int width, int height, int stride, int noFlip)
{
    // Whatever an earlier binding held goes first, so nothing leaks. The
    // bound flag stays: setters made meanwhile are queued for this binding.
    filmRelease(record_);
    std::memset(record_, 0, sizeof *record_);
    int rc = filmInit(record_);
    if (rc == 0) {
        bands_.withWorkers(
            [&](WorkPool* pool) { rc = filmSetSource(record_, bgr, width, height, stride, noFlip, pool); });
    }
    double scale = 1.0;
    if (rc == 0) {
        filmScaleForSize(&scale, record_->width, record_->height, 0);
        rc = filmSetGrainScale(record_, scale);
    }
    if (rc != 0) {
        bound_ = false;
        sizeFactor_ = 1.0;
        filmRelease(record_);
        std::memset(record_, 0, sizeof *record_);
        return engineStatusOfFilm(rc);
    }
    sizeFactor_ = scale;
    bound_ = true;
    return 0;
}

int IQFilmEngine::release()
{
    bound_ = false;
    expecting_ = false;
    sizeFactor_ = 1.0;
    const int rc = filmRelease(record_);
    std::memset(record_, 0, sizeof *record_);
    return engineStatusOfFilm(rc);
}

void IQFilmEngine::destroy()
{
    release();
    pending_.clear();
    QMutexLocker lock(&g_dataLock);
    filmFreeData();
    g_dataLoaded = false;
    dataLoaded_ = false;
}

int IQFilmEngine::grainScaleForSize(double* out)
{
    return filmScaleForSize(out, record_->width, record_->height, 1);
}

double IQFilmEngine::grainSizeFactor() const
{
    // Kept from the binding: the record may be rebound on the engine thread
    // while the tab asks.
    return sizeFactor_.load();
}

int IQFilmEngine::queue(Setting what, int value, double real)
{
    if (!bound_ && !expecting_)
        return -1;
    pending_.push(what, value, real);
    return 0;
}

int IQFilmEngine::setFilmType(int type) { return queue(Type, type); }
int IQFilmEngine::selectLut(int lut) { return queue(Lut, lut); }
int IQFilmEngine::selectGrain(int grain) { return queue(Grain, grain); }
int IQFilmEngine::setContrast(int grade) { return queue(Contrast, grade); }
int IQFilmEngine::setSaturation(int grade) { return queue(Saturation, grade); }
int IQFilmEngine::setSpecial(int special) { return queue(Special, special); }
int IQFilmEngine::setGrainAmount(int amount) { return queue(Amount, amount); }
int IQFilmEngine::setGrainScale(double scale) { return queue(Scale, 0, scale); }

int IQFilmEngine::applyPending(uint64_t upTo)
{
    std::vector<IQSettingQueue::Call> calls = pending_.take(upTo);
    for (size_t i = 0; i < calls.size(); ++i) {
        const IQSettingQueue::Call& c = calls[i];
        int rc = 0;
        switch (c.what) {
        case Type: rc = filmSetFilmType(record_, c.value); break;
        case Lut: rc = filmSelectLut(record_, c.value); break;
        case Grain: rc = filmSelectGrainTable(record_, c.value); break;
        case Contrast: rc = filmSelectContrast(record_, c.value); break;
        case Saturation: rc = filmSelectSaturation(record_, c.value); break;
        case Special: rc = filmSelectSpecial(record_, c.value); break;
        case Amount: rc = filmSetGrainAmount(record_, c.value); break;
        case Scale: rc = filmSetGrainScale(record_, c.real); break;
        }
        // A value outside its set changes nothing and is not an error of the
        // render. A table that could not be had (memory ran short) leaves the
        // look half made: such a render must not pass for the look the user
        // chose, and the call and those after it stay queued, so the next run
        // renders the whole look the tab shows instead of the look without it.
        if (rc != 0 && rc != FILM_ERR_RANGE) {
            calls.erase(calls.begin(), calls.begin() + static_cast<ptrdiff_t>(i));
            pending_.putBack(std::move(calls));
            return engineStatusOfFilm(rc);
        }
    }
    return 0;
}

int IQFilmEngine::process(uint8_t* bgr, int width, int height, int stride, uint64_t settingsUpTo)
{
    if (!bound_)
        return ENGINE_ERR_FAILED;
    if (!bgr || width != record_->width || height != record_->height || stride != record_->stride)
        return ENGINE_ERR_SIZE;
    const int pending = applyPending(settingsUpTo);
    if (pending != 0)
        return pending;
    if (!dataLoaded_)
        return ENGINE_ERR_FAILED;
    // Rendered straight into the caller's buffer: the library's own output
    // would be one more photo-sized block, and a copy of it per render.
    int rc = 0;
    bands_.withWorkers([&](WorkPool* pool) { rc = filmRenderTo(record_, bgr, pool); });
    return engineStatusOfFilm(rc);
}
