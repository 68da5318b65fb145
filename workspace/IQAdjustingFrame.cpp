#include "IQAdjustingFrame.h"

#include "IQEditingFrame.h"
#include "IQEngineController.h"
#include "IQProcessingFrame.h"
#include "ui_IQAdjustingFrame.h"

#include <QButtonGroup>
#include <QPixmap>
#include <QResizeEvent>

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

IQProcessingFrame* IQAdjustingFrame::createFrame(int, QWidget*)
{
    // The tabs' own frames are added here as they are built.
    return nullptr;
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
    const int w = ui->imageThumbLabel->width();
    const int h = ui->imageThumbLabel->height();
    if (image && !image->isNull()) {
        ui->imageThumbLabel->setAlignment(Qt::AlignCenter);
        ui->imageThumbLabel->setPixmap(
            QPixmap::fromImage(image->scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    } else {
        QPixmap blank(std::max(1, w), std::max(1, h));
        blank.fill(Qt::transparent);
        ui->imageThumbLabel->setPixmap(blank);
    }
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

void IQAdjustingFrame::resizeEvent(QResizeEvent*)
{
    const int total = height();
    const int a = ui->imageThumbLabel->height();
    int b = ui->saveButton->height();
    if (!ui->idPhotoButton->isHidden())
        b += ui->idPhotoButton->height() + 12;
    b += 12 + 12;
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
