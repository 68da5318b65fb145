#include "IQFilmProcessingFrame.h"

#include "IQEngineController.h"
#include "IQFilmEngine.h"
#include "TabSliders.h"
#include "ui_IQFilmProcessingFrame.h"

#include <QDebug>

#include <QLoggingCategory>

// Tracing lines, off unless asked for (QT_LOGGING_RULES="lustrel.film.debug=true").
Q_LOGGING_CATEGORY(lcFilmTab, "lustrel.film", QtInfoMsg)

namespace {

const int kTypeCount = 5;

struct FilmStock {
    const char* keyStem;  // profile keys are the stem and 1, 2, ...
    int count;
    int lutBase;          // colour table number of profile d: d + lutBase
    int grainBase;        // own grain number of profile d: d + grainBase
    int lastGrainedProfile; // profiles after it have no grain of their own
    int defaultProfile;
};

// Per film type: none, colour positive, colour negative, black and white,
// cross processed.
const FilmStock kStocks[kTypeCount] = {
    { nullptr, 1, 0, 0, 0, 0 },
    { "IDS_COLOR_POSITIVE_FILM_", 12, 1, 1, 6, 4 },
    { "IDS_COLOR_NEGATIVE_FILM_", 5, 13, 8, 4, 2 },
    { "IDS_COLOR_BW_FILM_", 9, 18, 13, 8, 1 },
    { "IDS_CROSS_PROCESSD_FILM_", 2, 27, 22, 1, 0 },
};

// Listed so that the translation tools see every profile and grain key.
const char* const kProfileKeys[] = {
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_POSITIVE_FILM_1"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_POSITIVE_FILM_2"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_POSITIVE_FILM_3"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_POSITIVE_FILM_4"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_POSITIVE_FILM_5"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_POSITIVE_FILM_6"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_POSITIVE_FILM_7"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_POSITIVE_FILM_8"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_POSITIVE_FILM_9"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_POSITIVE_FILM_10"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_POSITIVE_FILM_11"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_POSITIVE_FILM_12"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_NEGATIVE_FILM_1"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_NEGATIVE_FILM_2"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_NEGATIVE_FILM_3"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_NEGATIVE_FILM_4"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_NEGATIVE_FILM_5"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_BW_FILM_1"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_BW_FILM_2"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_BW_FILM_3"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_BW_FILM_4"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_BW_FILM_5"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_BW_FILM_6"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_BW_FILM_7"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_BW_FILM_8"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_COLOR_BW_FILM_9"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_CROSS_PROCESSD_FILM_1"),
    QT_TRANSLATE_NOOP("IQFilmProcessingFrame", "IDS_CROSS_PROCESSD_FILM_2"),
};

QString profileKey(int type, int d)
{
    if (type == 0)
        return QStringLiteral("IDS_ORIGINAL");
    return QString::fromLatin1(kStocks[type].keyStem) + QString::number(d + 1);
}

bool validStock(int type, int d) { return type >= 0 && type < kTypeCount && d >= 0 && d < kStocks[type].count; }

} // namespace

int IQFilmProcessingFrame::filmLut(int type, int d) { return validStock(type, d) ? d + kStocks[type].lutBase : -1; }

int IQFilmProcessingFrame::filmOwnGrain(int type, int d)
{
    if (!validStock(type, d))
        return -1;
    if (type == 0 || d > kStocks[type].lastGrainedProfile)
        return 0;
    return d + kStocks[type].grainBase;
}

int IQFilmProcessingFrame::defaultProfile(int type)
{
    return type >= 0 && type < kTypeCount ? kStocks[type].defaultProfile : 0;
}

IQFilmProcessingFrame::IQFilmProcessingFrame(QWidget* parent)
    : IQProcessingFrame(parent)
    , ui(new Ui::IQFilmProcessingFrame)
    , param(IQFilmEngineParam::create())
{
    ui->setupUi(this);
    fillFixedCombos();
    refreshControls();
    updateRestoreButton();
}

IQFilmProcessingFrame::~IQFilmProcessingFrame() { delete ui; }

void IQFilmProcessingFrame::fillFixedCombos()
{
    const QStringList types = { tr("IDS_ORIGINAL"), tr("IDS_COLOR_POSITIVE_FILM"), tr("IDS_COLOR_NEGETIVE_FILM"),
                                tr("IDS_BLACK_AND_WHITE_FILM"), tr("IDS_CROSS_PROCESSD_FILM") };
    const QStringList contrasts = { tr("IDS_ORIGINAL"), tr("IDS_CONTRAST_HIGH"), tr("IDS_CONTRAST_MEDIUM_HIGH"),
                                    tr("IDS_CONTRAST_MEDIUM_LOW"), tr("IDS_CONTRAST_LOW") };
    const QStringList saturations = { tr("IDS_ORIGINAL"), tr("IDS_SATURATION_HIGH"), tr("IDS_SATURATION_MEDIUM_HIGH"),
                                      tr("IDS_SATURATION_MEDIUM_LOW"), tr("IDS_SATURATION_LOW") };
    const QStringList specials = { tr("IDS_ORIGINAL"),  tr("IDS_SPECIAL_1"), tr("IDS_SPECIAL_2"), tr("IDS_SPECIAL_3"),
                                   tr("IDS_SPECIAL_4"), tr("IDS_SPECIAL_5"), tr("IDS_SPECIAL_6"), tr("IDS_SPECIAL_7") };
    QStringList grains = { tr("IDS_GRAIN_1"), tr("IDS_GRAIN_2") };
    // The grain of every film that has one, in film order: grain number n is
    // entry n + 1.
    for (const char* key : kProfileKeys) {
        const QString k = QString::fromLatin1(key);
        if (k.startsWith(QLatin1String("IDS_COLOR_POSITIVE_FILM_")) && k.mid(24).toInt() > 7)
            continue;
        grains << tr(key);
    }

    // Filled before the by-name connections can matter: the record holds the
    // same index 0 as the filled combos, so their slots find nothing to do.
    ui->colorProfileCombo->addItems(types);
    ui->contrastCombo->addItems(contrasts);
    ui->saturationCombo->addItems(saturations);
    ui->specialCombo->addItems(specials);
    ui->grainCombo->addItems(grains);
}

IQFilmEngine* IQFilmProcessingFrame::engine() const { return controller ? controller->filmEngine() : nullptr; }

double IQFilmProcessingFrame::effectiveGrainScale(double size) const
{
    IQFilmEngine* e = engine();
    return size * (e ? e->grainSizeFactor() : 1.0);
}

void IQFilmProcessingFrame::start(bool force)
{
    if (controller)
        controller->startProcess(OperationFilm, force);
}

void IQFilmProcessingFrame::fillFilmCombo(int type, int index)
{
    ui->colorProfileCombo->setCurrentIndex(type);
    QComboBox* combo = ui->colorProfileFilmCombo;
    // Refilling must not reach the profile slot.
    disconnect(combo, SIGNAL(currentIndexChanged(int)), this, SLOT(on_colorProfileFilmCombo_currentIndexChanged(int)));
    if (type >= 0 && type < kTypeCount) {
        combo->setEnabled(type != 0 && ui->colorProfileCombo->isEnabled());
        combo->clear();
        for (int d = 0; d < kStocks[type].count; ++d)
            combo->addItem(tr(profileKey(type, d).toLatin1().constData()));
        combo->setCurrentIndex(index);
    }
    connect(combo, SIGNAL(currentIndexChanged(int)), this, SLOT(on_colorProfileFilmCombo_currentIndexChanged(int)),
            Qt::UniqueConnection);
}

void IQFilmProcessingFrame::refreshControls()
{
    fillFilmCombo(param->filmType, 0);
    ui->contrastCombo->setCurrentIndex(param->contrast);
    ui->saturationCombo->setCurrentIndex(param->saturation);
    ui->specialCombo->setCurrentIndex(param->special);
    ui->grainCombo->setCurrentIndex(param->grain);
    ui->intensitySlider->setValue(param->intensity, true);
    ui->sizeSlider->setValue(qRound(param->grainSize * 10), true);
    ui->intensityValueLabel->setText(QString::number(param->intensity));
    ui->sizeVauleLabel->setText(QString::asprintf("%.2f", param->grainSize));
}

void IQFilmProcessingFrame::updateRestoreButton()
{
    // A grain size of its own is a change too, though the record's default
    // test does not look at it; so is a grain picked from the list, which
    // stays in force while film changes overwrite the record's grain number
    // with the film's own.
    const bool changed = !param->isDefault() || param->grainSize != 1.0 || param->grain >= 2;
    ui->restoreButton->setEnabled(isRealImage(image) && controller && changed);
}

void IQFilmProcessingFrame::setControlsEnabled(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ ui->colorProfileCombo, ui->contrastCombo, ui->saturationCombo,
                                                       ui->specialCombo, ui->grainCombo, ui->intensitySlider,
                                                       ui->sizeSlider })
        w->setEnabled(on);
    if (!on)
        ui->colorProfileFilmCombo->setEnabled(false);
}

void IQFilmProcessingFrame::applyParam(const IQFilmEngineParam& p)
{
    IQFilmEngine* e = engine();
    if (!e)
        return;
    e->setFilmType(p.filmType);
    e->selectLut(0);
    e->setContrast(p.contrast);
    e->setSaturation(p.saturation);
    e->setSpecial(p.special);
    e->setGrainAmount(p.intensity);
    e->setGrainScale(effectiveGrainScale(p.grainSize));
    e->selectGrain(0);
}

void IQFilmProcessingFrame::setSource(const QImage* img, IQEngineController* c)
{
    IQProcessingFrame::setSource(img, c);
    setControlsEnabled(isRealImage(img));
    // A new photo comes with engines of its own, at their defaults.
    engineOwesDefaults = false;
    param = IQFilmEngineParam::create();
    refreshControls();
    updateRestoreButton();
}

void IQFilmProcessingFrame::adjustHeight(int total, int a, int b) { setMinimumHeight(total - a - b); }

void IQFilmProcessingFrame::activate()
{
    if (engineOwesDefaults)
        applyParam(*param);
    engineOwesDefaults = false;
}

// The settings reach the engine as queued calls that a run takes when it
// begins. The run the last change started may still be waiting behind
// another one: the defaults go to the engine when the tab is entered again,
// or that run would render them and the change would be lost with the tab
// change.
void IQFilmProcessingFrame::deactivate()
{
    param = IQFilmEngineParam::create();
    engineOwesDefaults = controller != nullptr;
    refreshControls();
    updateRestoreButton();
}

void IQFilmProcessingFrame::on_colorProfileCombo_currentIndexChanged(int index)
{
    if (!controller || index == param->filmType)
        return;
    IQFilmEngine* e = engine();
    param->filmType = index;
    e->setFilmType(index);
    if (index >= 0 && index < kTypeCount) {
        const int d = defaultProfile(index);
        e->selectLut(filmLut(index, d));
        param->filmGrain = filmOwnGrain(index, d);
        if (param->grain == 1)
            e->selectGrain(param->filmGrain);
        fillFilmCombo(index, d);
        param->profileIndex = d;
    }
    updateRestoreButton();
    start();
}

void IQFilmProcessingFrame::on_grainCombo_currentIndexChanged(int index)
{
    if (!controller || index == param->grain)
        return;
    IQFilmEngine* e = engine();
    param->grain = index;
    qCDebug(lcFilmTab) << "model:" << param->filmGrain;
    if (index == 0) {
        param->filmGrain = 0;
        e->selectGrain(0);
    } else if (index == 1) {
        // The chosen film's own grain, also right after "No Grain".
        const int own = filmOwnGrain(param->filmType, param->profileIndex);
        if (own >= 0)
            param->filmGrain = own;
        e->selectGrain(param->filmGrain);
    } else {
        param->filmGrain = index - 1;
        e->selectGrain(index - 1);
    }
    updateRestoreButton();
    start();
}

bool IQFilmProcessingFrame::changeSetting(int32_t* field, int value, int (IQFilmEngine::*set)(int))
{
    if (!controller || value == *field)
        return false;
    *field = value;
    (engine()->*set)(value);
    updateRestoreButton();
    start();
    return true;
}

void IQFilmProcessingFrame::on_contrastCombo_currentIndexChanged(int index)
{
    changeSetting(&param->contrast, index, &IQFilmEngine::setContrast);
}

void IQFilmProcessingFrame::on_sizeSlider_valueChanged(int value)
{
    const double size = value / 10.0;
    if (!controller || size == param->grainSize)
        return;
    param->grainSize = size;
    engine()->setGrainScale(effectiveGrainScale(size));
    ui->sizeVauleLabel->setText(QString::asprintf("%.2f", size));
    updateRestoreButton();
    start();
}

void IQFilmProcessingFrame::on_intensitySlider_valueChanged(int value)
{
    if (changeSetting(&param->intensity, value, &IQFilmEngine::setGrainAmount))
        ui->intensityValueLabel->setText(QString::asprintf("%d", value));
}

void IQFilmProcessingFrame::on_saturationCombo_currentIndexChanged(int index)
{
    changeSetting(&param->saturation, index, &IQFilmEngine::setSaturation);
}

void IQFilmProcessingFrame::on_specialCombo_currentIndexChanged(int index)
{
    changeSetting(&param->special, index, &IQFilmEngine::setSpecial);
}

void IQFilmProcessingFrame::on_colorProfileFilmCombo_currentIndexChanged(int index)
{
    if (!controller || index == param->profileIndex)
        return;
    IQFilmEngine* e = engine();
    param->profileIndex = index;
    const int type = param->filmType;
    if (validStock(type, index)) {
        param->filmGrain = filmOwnGrain(type, index);
        e->selectLut(filmLut(type, index));
    }
    if (param->grain == 1)
        e->selectGrain(param->filmGrain);
    updateRestoreButton();
    start();
}

void IQFilmProcessingFrame::on_restoreButton_clicked()
{
    if (!controller)
        return;
    param = IQFilmEngineParam::create();
    applyParam(*param);
    // Forced, so a quick Restore is never lost to the start throttle.
    start(true);
    refreshControls();
    updateRestoreButton();
}
