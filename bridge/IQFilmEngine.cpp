#include "IQFilmEngine.h"

#include "engine_core.h"

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#include <cstring>

namespace {
const char kFilmDataPath[] = ":/data/film/Engine/libFilm/data/film.data";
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

#if __has_include("film.h")
#include "film.h"

IQFilmEngine::IQFilmEngine() : record_(new FilmImage)
{
    std::memset(record_, 0, sizeof *record_);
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
}

IQFilmEngine::~IQFilmEngine()
{
    filmRelease(record_);
    delete record_;
}

int IQFilmEngine::init(const uint8_t* bgr, int width, int height, int stride, int noFlip)
{
    // Whatever an earlier binding held goes first, so nothing leaks.
    filmRelease(record_);
    std::memset(record_, 0, sizeof *record_);
    pending_.clear();
    bound_ = false;
    int rc = filmInit(record_);
    if (rc == 0)
        rc = filmSetSource(record_, bgr, width, height, stride, noFlip);
    if (rc == 0) {
        double scale = 1.0;
        filmScaleForSize(&scale, record_->width, record_->height, 0);
        rc = filmSetGrainScale(record_, scale);
    }
    if (rc != 0) {
        filmRelease(record_);
        std::memset(record_, 0, sizeof *record_);
        return rc;
    }
    bound_ = true;
    return 0;
}

int IQFilmEngine::release()
{
    pending_.clear();
    bound_ = false;
    const int rc = filmRelease(record_);
    std::memset(record_, 0, sizeof *record_);
    return rc;
}

void IQFilmEngine::destroy()
{
    release();
    filmFreeData();
    dataLoaded_ = false;
}

int IQFilmEngine::grainScaleForSize(double* out)
{
    return filmScaleForSize(out, record_->width, record_->height, 1);
}

double IQFilmEngine::grainSizeFactor() const
{
    double factor = 1.0;
    if (bound_)
        filmScaleForSize(&factor, record_->width, record_->height, 0);
    return factor;
}

int IQFilmEngine::queue(Setting what, int value, double real)
{
    if (!bound_)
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

int IQFilmEngine::applyPending()
{
    int status = 0;
    for (const IQSettingQueue::Call& c : pending_.take()) {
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
        // Out of memory leaves a look half made: the render must not pass
        // for the look the user chose. A refused value changes nothing.
        if (rc == -2 && status == 0)
            status = ENGINE_ERR_NO_MEMORY;
    }
    return status;
}

int IQFilmEngine::process(uint8_t* bgr, int width, int height, int stride)
{
    if (!bound_)
        return ENGINE_ERR_FAILED;
    if (!bgr || width != record_->width || height != record_->height || stride != record_->stride)
        return ENGINE_ERR_SIZE;
    const int pending = applyPending();
    if (pending != 0)
        return pending;
    if (!dataLoaded_)
        return ENGINE_ERR_FAILED;
    const int rc = filmRender(record_);
    if (rc != 0)
        return rc;
    std::memcpy(bgr, record_->data, static_cast<size_t>(height) * static_cast<size_t>(stride));
    return 0;
}

#else

// The film library is not part of this build: nothing can be bound or rendered.
struct FilmImage {
};

IQFilmEngine::IQFilmEngine() : record_(new FilmImage) {}
IQFilmEngine::~IQFilmEngine() { delete record_; }
int IQFilmEngine::init(const uint8_t*, int, int, int, int) { return ENGINE_ERR_FAILED; }
int IQFilmEngine::release() { return 0; }
void IQFilmEngine::destroy() {}
int IQFilmEngine::grainScaleForSize(double* out) { return ENGINE_ERR_FAILED; }
double IQFilmEngine::grainSizeFactor() const { return 1.0; }
int IQFilmEngine::queue(Setting, int, double) { return -1; }
int IQFilmEngine::setFilmType(int type) { return queue(Type, type); }
int IQFilmEngine::selectLut(int lut) { return queue(Lut, lut); }
int IQFilmEngine::selectGrain(int grain) { return queue(Grain, grain); }
int IQFilmEngine::setContrast(int grade) { return queue(Contrast, grade); }
int IQFilmEngine::setSaturation(int grade) { return queue(Saturation, grade); }
int IQFilmEngine::setSpecial(int special) { return queue(Special, special); }
int IQFilmEngine::setGrainAmount(int amount) { return queue(Amount, amount); }
int IQFilmEngine::setGrainScale(double scale) { return queue(Scale, 0, scale); }
int IQFilmEngine::applyPending() { return ENGINE_ERR_FAILED; }
int IQFilmEngine::process(uint8_t*, int, int, int) { return ENGINE_ERR_FAILED; }

#endif
