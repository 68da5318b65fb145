#include "IQEffectProcessFrame.h"

#include "DisplayImage.h"
#include "IQEffectEngine.h"
#include "IQEngineController.h"
#include "PixmapButton.h"
#include "TabSliders.h"
#include "ui_IQEffectProcessFrame.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QPainter>
#include <algorithm>

namespace {

const int kEffectCount = 8;
const int kPreviewSide = 96;

// The effect names, in button order: source texts translated in this class's
// context.
const char* const kEffectNames[kEffectCount] = {
    QT_TRANSLATE_NOOP("IQEffectProcessFrame", "No Effect"),
    QT_TRANSLATE_NOOP("IQEffectProcessFrame", "Warm"),
    QT_TRANSLATE_NOOP("IQEffectProcessFrame", "Cool"),
    QT_TRANSLATE_NOOP("IQEffectProcessFrame", "Greyscale"),
    QT_TRANSLATE_NOOP("IQEffectProcessFrame", "Old Photo"),
    QT_TRANSLATE_NOOP("IQEffectProcessFrame", "Sepia"),
    QT_TRANSLATE_NOOP("IQEffectProcessFrame", "Metal"),
    QT_TRANSLATE_NOOP("IQEffectProcessFrame", "Contour"),
};

// The picture of "No Effect": a light-grey X.
QPixmap noEffectPicture()
{
    QPixmap pm(kPreviewSide, kPreviewSide);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(QColor(Qt::lightGray), 2));
    p.drawLine(20, 20, 77, 77);
    p.drawLine(20, 77, 77, 20);
    return pm;
}

// True when some pixel of a 32-bit ARGB image is not fully opaque.
bool hasSeeThroughPixels(const QImage& argb)
{
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return true;
    }
    return false;
}

// Translated once, when the first Effect tab is built.
const QStringList& effectNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const char* n : kEffectNames)
            list << QCoreApplication::translate("IQEffectProcessFrame", n);
        return list;
    }();
    return names;
}

} // namespace

IQEffectProcessFrame::IQEffectProcessFrame(QWidget* parent)
    : IQProcessingFrame(parent)
    , ui(new Ui::IQEffectProcessFrame)
{
    ui->setupUi(this);
    initButtons();
    resetEffect();
}

IQEffectProcessFrame::~IQEffectProcessFrame() { delete ui; }

void IQEffectProcessFrame::initButtons()
{
    buttonGroup = new QButtonGroup(this);
    buttonGroup->setExclusive(true);
    for (int id = 0; id < kEffectCount; ++id) {
        auto* b = new PixmapTextButton(this);
        b->setCheckable(true);
        b->setFixedSize(220, 56);
        b->setText(effectNames().at(id));
        ui->effectLayout->addWidget(b);
        buttonGroup->addButton(b, id);
        // The arrow keys move the focus (and the check) through the group;
        // the list scrolls so that the focused button stays in sight.
        b->installEventFilter(this);
    }
    connect(buttonGroup, SIGNAL(idToggled(int,bool)), this, SLOT(on_effect_toggled(int,bool)));
}

bool IQEffectProcessFrame::eventFilter(QObject* watched, QEvent* event)
{
    // A click lands on a button in sight already: only the keyboard scrolls.
    if (event->type() == QEvent::FocusIn
        && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
        if (auto* b = qobject_cast<QAbstractButton*>(watched); b && buttonGroup->id(b) >= 0)
            ui->faceScrollArea->ensureWidgetVisible(b, 0, 0);
    }
    return IQProcessingFrame::eventFilter(watched, event);
}

PixmapTextButton* IQEffectProcessFrame::button(int id) const
{
    return static_cast<PixmapTextButton*>(buttonGroup->button(id));
}

int IQEffectProcessFrame::checkedEffect() const { return buttonGroup->checkedId(); }

void IQEffectProcessFrame::setButtonsEnabled(bool on)
{
    for (QAbstractButton* b : buttonGroup->buttons())
        b->setEnabled(on);
}

void IQEffectProcessFrame::resetEffect()
{
    for (QAbstractButton* b : buttonGroup->buttons())
        static_cast<PixmapTextButton*>(b)->setPixmap(QPixmap());
    const bool was = buttonGroup->blockSignals(true);
    buttonGroup->button(0)->setChecked(true);
    buttonGroup->blockSignals(was);
}

QImage IQEffectProcessFrame::previewSource(const QImage* image)
{
    if (!isRealImage(image)) {
        QImage blank(kPreviewSide, kPreviewSide, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }
    // The size QImage::scaledToWidth / scaledToHeight give for the longer
    // side; the scaling itself does not convert the whole photo first.
    const double factor = double(kPreviewSide) / std::max(image->width(), image->height());
    const QSize size(int(factor * image->width() + 0.9999), int(factor * image->height() + 0.9999));
    QImage scaled = smoothScaledCopy(*image, size);
    // Smooth scaling hands back premultiplied pixels when the photo has an
    // alpha channel. The effects work on the colours as QImage::pixel reads
    // them, and those would then be colours darkened by the alpha (and Sepia,
    // which keeps the alpha, would write pixels brighter than their alpha
    // allows). The photo's own colours are what a click renders.
    // (An opaque photo keeps the scaled pixels as they are: they are its
    // colours already.)
    if (scaled.hasAlphaChannel() && scaled.format() != QImage::Format_ARGB32) {
        const QImage straight = scaled.convertToFormat(QImage::Format_ARGB32);
        if (hasSeeThroughPixels(straight))
            scaled = straight;
    }
    return scaled;
}

void IQEffectProcessFrame::showPreviews(const QImage* img)
{
    const bool real = isRealImage(img);
    setButtonsEnabled(real);
    const QImage source = previewSource(img);
    button(0)->setPixmap(noEffectPicture());
    // Without a photo the effects have nothing to show: an effect applied to
    // the transparent blank paints colours of its own, so the swatches stay empty.
    for (int id = 1; id < kEffectCount; ++id)
        button(id)->setPixmap(real ? QPixmap::fromImage(IQEffectEngine::apply(source, id)) : QPixmap());
    const bool was = buttonGroup->blockSignals(true);
    buttonGroup->button(0)->setChecked(true);
    buttonGroup->blockSignals(was);
}

void IQEffectProcessFrame::setSource(const QImage* img, IQEngineController* c)
{
    IQProcessingFrame::setSource(img, c);
    if (c)
        connect(c, &IQEngineController::photoCommitted, this, &IQEffectProcessFrame::photoCommitted,
                Qt::UniqueConnection);
    showPreviews(img);
}

// Entering the tab: previews of the photo as edited so far, which is what the
// effect will be applied to.
void IQEffectProcessFrame::activate()
{
    active = true;
    if (!controller)
        return;
    const QImage current = currentPhoto();
    showPreviews(&current);
}

QImage IQEffectProcessFrame::currentPhoto() const
{
    // The effects' copy of the photo as edited so far; before their first
    // run or commit they have none yet, and the photo is as it was loaded.
    IQEffectEngine* engine = controller ? controller->effectEngine() : nullptr;
    const QImage current = engine ? engine->sourceImage() : QImage();
    if (current.isNull() && image)
        return *image;
    return current;
}

void IQEffectProcessFrame::photoCommitted()
{
    if (!active || !controller)
        return;
    const QImage current = currentPhoto();
    // The effect the user may have picked meanwhile stays picked.
    const int picked = checkedEffect();
    showPreviews(&current);
    if (QAbstractButton* b = buttonGroup->button(picked)) {
        const bool was = buttonGroup->blockSignals(true);
        b->setChecked(true);
        buttonGroup->blockSignals(was);
    }
}

void IQEffectProcessFrame::deactivate()
{
    active = false;
    resetEffect();
}

void IQEffectProcessFrame::adjustHeight(int total, int a, int b) { setMinimumHeight(total - a - b); }

void IQEffectProcessFrame::on_effect_toggled(int id, bool checked)
{
    if (!checked || !controller)
        return;
    if (IQEffectEngine* engine = controller->effectEngine())
        engine->setEffect(id);
    // Forced: every click is one deliberate choice and must be rendered.
    controller->startProcess(OperationEffect, true);
}
