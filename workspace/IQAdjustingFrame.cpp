#include "IQAdjustingFrame.h"

#include "DisplayImage.h"
#include "IQAdjustingProcessingFrame.h"
#include "IQColorFilterProcessFrame.h"
#include "IQDenoiseProcessFrame.h"
#include "IQEditingFrame.h"
#include "IQEffectProcessFrame.h"
#include "IQEngineController.h"
#include "IQFilmProcessingFrame.h"
#include "IQProcessingFrame.h"
#include "IQSkinProcessingFrame.h"
#include "ui_IQAdjustingFrame.h"

#include <QButtonGroup>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollArea>

namespace {

struct TabInfo {
    const char* iconStem;
    const char* toolTipKey;
};

// In tab id order (the engine's operation ids).
const TabInfo kTabs[IQAdjustingFrame::TabCount] = {
    { "icon_adjustment", QT_TRANSLATE_NOOP("IQAdjustingFrame", "IDS_ADJUSTMENT") },
    { "icon_facial", QT_TRANSLATE_NOOP("IQAdjustingFrame", "IDS_SKIN_SMOOTHING") },
    { "icon_denoise", QT_TRANSLATE_NOOP("IQAdjustingFrame", "IDS_DENOISE") },
    { "icon_color", QT_TRANSLATE_NOOP("IQAdjustingFrame", "IDS_COLOR_FILTER") },
    { "icon_film", QT_TRANSLATE_NOOP("IQAdjustingFrame", "IDS_ANALOG_FILM") },
    { "icon_effects", QT_TRANSLATE_NOOP("IQAdjustingFrame", "IDS_EFFECT") },
};

QString indicatorStyle(const char* stem)
{
    const QString s = QString::fromLatin1(stem);
    return QStringLiteral("QRadioButton::indicator {width:24px;height:24px;border-radius:0px}"
                          "QRadioButton::indicator:checked {image: url(:/ql/icon/%1_highlight.png);}"
                          "QRadioButton::indicator:unchecked {image: url(:/ql/icon/%1.png);}")
        .arg(s);
}

} // namespace

IQAdjustingFrame::IQAdjustingFrame(QWidget* parent, FrameFactory factory)
    : QFrame(parent)
    , ui(new Ui::IQAdjustingFrame)
{
    ui->setupUi(this);
    initFrames(factory ? factory : FrameFactory(&IQAdjustingFrame::createFrame));
}

IQAdjustingFrame::~IQAdjustingFrame()
{
    for (IQProcessingFrame** f : { &filmFrame, &adjustingProcessingFrame, &skinFrame, &colorFilterFrame,
                                   &denoiseFrame, &effectFrame }) {
        delete *f;
        *f = nullptr;
    }
    frames.clear();
    delete ui;
}

QRadioButton* IQAdjustingFrame::tabButton(int id) const
{
    QRadioButton* buttons[TabCount] = { ui->adjustingRadio, ui->faceRadio, ui->denoiseRadio,
                                        ui->colorRadio, ui->filmRadio, ui->effectRadio };
    return id >= 0 && id < TabCount ? buttons[id] : nullptr;
}

bool IQAdjustingFrame::saveEnabled() const { return ui->saveButton->isEnabled(); }

IQProcessingFrame* IQAdjustingFrame::createFrame(int id, QWidget* parent)
{
    switch (id) {
    case OperationAdjustment: return new IQAdjustingProcessingFrame(parent);
    case OperationPortrait: return new IQSkinProcessingFrame(parent);
    case OperationDenoise: return new IQDenoiseProcessFrame(parent);
    case OperationColorFilter: return new IQColorFilterProcessFrame(parent);
    case OperationFilm: return new IQFilmProcessingFrame(parent);
    case OperationEffect: return new IQEffectProcessFrame(parent);
    default: return nullptr;
    }
}

void IQAdjustingFrame::initFrames(const FrameFactory& factory)
{
    ui->line->setStyleSheet(QStringLiteral("background-color: black;"));
    ui->line_control->setStyleSheet(QStringLiteral("background-color: black;"));
    ui->imageLine->setStyleSheet(QStringLiteral("background-color: black;"));

    IQProcessingFrame** fields[TabCount] = { &adjustingProcessingFrame, &skinFrame, &denoiseFrame,
                                             &colorFilterFrame, &filmFrame, &effectFrame };
    for (int id = 0; id < TabCount; ++id) {
        IQProcessingFrame* f = factory(id, this);
        *fields[id] = f;
        if (f) {
            f->setAdjustingFrame(this);
            f->hide();
            ui->subFrameLayout->addWidget(f);
            // The area a tab's controls scroll in draws no focus: as a Tab
            // stop of its own it would seem to swallow the focus. Tab still
            // scrolls each control it reaches into sight.
            for (QScrollArea* area : f->findChildren<QScrollArea*>())
                area->setFocusPolicy(Qt::NoFocus);
        }
        frames.append(f);
        ui->idPhotoButton->hide();
    }

    retuchGroup = new QButtonGroup(this);
    retuchGroup->setExclusive(true);
    for (int id = 0; id < TabCount; ++id) {
        QRadioButton* b = tabButton(id);
        b->setStyleSheet(indicatorStyle(kTabs[id].iconStem));
        b->setToolTip(tr(kTabs[id].toolTipKey));
        // A tab this build lacks has no button to reach it.
        b->setVisible(frames[id] != nullptr);
        retuchGroup->addButton(b, id);
    }
    tabButton(0)->setChecked(true);
    connect(retuchGroup, SIGNAL(idToggled(int,bool)), this, SLOT(onRetuchGroupToggled(int,bool)));
    ui->saveButton->setText(tr("IDS_SAVE"));
    switchFrame(0);
}

void IQAdjustingFrame::switchFrame(int id)
{
    IQProcessingFrame* old = frames.value(currentId);
    if (controller)
        controller->switchOperation(currentId, id);
    currentId = id;
    if (old) {
        old->hide();
        old->deactivate();
    }
    if (IQProcessingFrame* f = frames.value(id)) {
        f->activate();
        f->show();
    }
}

void IQAdjustingFrame::setImage(const QImage* image, IQEngineController* c)
{
    controller = c;
    // A reduced copy is kept so the thumbnail can be drawn again at the
    // label's size once the panel is laid out (an image can arrive while the
    // page is still hidden and the label has no size of its own yet).
    thumbSource = QImage();
    if (image && !image->isNull()) {
        if (image->width() > kThumbSourceSide || image->height() > kThumbSourceSide) {
            // The size QImage::scaled gives when keeping the aspect ratio.
            QSize size = image->size().scaled(kThumbSourceSide, kThumbSourceSide, Qt::KeepAspectRatio);
            size = size.expandedTo(QSize(1, 1));
            thumbSource = smoothScaledCopy(*image, size);
        } else {
            thumbSource = *image;
        }
    }
    showThumbnail();
    for (IQProcessingFrame* f : frames) {
        if (!f)
            continue;
        f->aboutToSetSource();
        f->setSource(image, c);
    }
    const bool hasImage = image && !image->isNull();
    ui->saveButton->setEnabled(hasImage);
    ui->idPhotoButton->setEnabled(hasImage);
    resizeEvent(nullptr);
}

void IQAdjustingFrame::showThumbnail()
{
    const QSize size = ui->imageThumbLabel->size();
    thumbSize = size;
    if (!thumbSource.isNull()) {
        // On a screen with more than one device pixel per view pixel the
        // thumbnail is made at the label's size in device pixels and shown at
        // that ratio: a copy made at the size in view pixels would be enlarged
        // when drawn, and look soft.
        const qreal dpr = ui->imageThumbLabel->devicePixelRatioF();
        const QSize pixels(qRound(size.width() * dpr), qRound(size.height() * dpr));
        QPixmap thumb = QPixmap::fromImage(
            thumbSource.scaled(pixels.width(), pixels.height(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        thumb.setDevicePixelRatio(dpr);
        ui->imageThumbLabel->setAlignment(Qt::AlignCenter);
        ui->imageThumbLabel->setPixmap(thumb);
    } else {
        QPixmap blank(std::max(1, size.width()), std::max(1, size.height()));
        blank.fill(Qt::transparent);
        ui->imageThumbLabel->setPixmap(blank);
    }
}

void IQAdjustingFrame::resizeEvent(QResizeEvent* event)
{
    if (event && ui->imageThumbLabel->size() != thumbSize && !thumbSource.isNull())
        showThumbnail();
    const int total = height();
    int a = ui->imageThumbLabel->height();
    int b = ui->saveButton->height();
    if (!ui->idPhotoButton->isHidden())
        b += ui->idPhotoButton->height() + 12;
    b += 12 + 12;
    // Once laid out, a and b are what lies above and below the frames' area,
    // so that total - a - b is exactly that area: the thumbnail's and the save
    // area's heights alone leave out the layout's lines and spacing, and a
    // frame asking for more than the area would make the panel grow again
    // with every resize.
    const QRect area = ui->subFrameLayout->geometry();
    if (area.isValid()) {
        a = area.top();
        b = total - area.bottom() - 1;
    }
    // Before the panel has a size of its own the frames get no room rather
    // than a negative height.
    if (total - a - b < 0)
        b = total - a;
    for (IQProcessingFrame* f : frames) {
        if (f)
            f->adjustHeight(total, a, b);
    }
}

void IQAdjustingFrame::on_saveButton_clicked()
{
    if (editingFrame)
        editingFrame->save();
}

void IQAdjustingFrame::onRetuchGroupToggled(int id, bool status)
{
    if (status)
        switchFrame(id);
}

void IQAdjustingFrame::on_idPhotoButton_clicked()
{
    if (editingFrame)
        editingFrame->idPhoto();
}
