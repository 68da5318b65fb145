/*
 * Connects the colour-filter tab's colour picker and three sliders to the settings record in
 * params, and asks for a run after each accepted change. Slider changes arrive with a property
 * name, which field() turns into the address of one member of the record; picked colours are
 * written to the record directly. Each handler changes the record first, then calls process(),
 * then refreshes the Restore button, which depends on the record.
 */
#include "IQColorFilterProcessFrame.h"

#include "IQEngineController.h"
#include "IQLomoEngine.h"
#include "QColorWidget.h"
#include "TabSliders.h"
#include "ui_IQColorFilterProcessFrame.h"

IQColorFilterProcessFrame::IQColorFilterProcessFrame(QWidget* parent)
    : IQLomoTabFrame(OperationColorFilter, parent)
    , ui(new Ui::IQColorFilterProcessFrame)
{
    ui->setupUi(this);
    initControls();
    resetControls();
    updateRestoreButton();
}

IQColorFilterProcessFrame::~IQColorFilterProcessFrame() { delete ui; }

void IQColorFilterProcessFrame::initControls()
{
    ui->colorFilterDescLabel->setText(tr("IDS_COLOR_FILTER"));
    connect(ui->colorWidget, SIGNAL(colorChanged(QColor)), this, SLOT(on_color_changed(QColor)));
    ui->colorWidget->setMaximumWidth(240);
    ui->colorWidget->setColorDescription(QString());
    // These property names must match the strings field() compares, or a slider would have no
    // member to write to.
    const TabSlider sliders[] = {
        { ui->colorOpacityWidget, tr("IDS_COLOR_OPACITY"), "COLOROPACITY_NAME", 0, 100 },
        { ui->vignettingWidget, tr("IDS_VIGNETTING"), "VIGNETTING_NAME", 0, 100 },
        { ui->fishEyeWidget, tr("IDS_FISHEYE"), "FISHEYE_NAME", 0, 100 },
    };
    for (const TabSlider& s : sliders)
        initTabSlider(s, this);
    ui->restoreButton->setText(tr("IDS_RESTORE"));
    // The form does not connect by name (see the build file).
    connect(ui->restoreButton, &QPushButton::clicked, this, &IQColorFilterProcessFrame::on_restoreButton_clicked);
}

void IQColorFilterProcessFrame::resetControls()
{
    // The positions come from a fresh record, so they follow the engine's defaults without
    // repeating the numbers here.
    const auto defaults = IQLomoEngineParam::create();
    ui->colorWidget->setColor(QColor(defaults->filterRed, defaults->filterGreen, defaults->filterBlue));
    ui->colorOpacityWidget->setValue(defaults->filterOpacity);
    ui->fishEyeWidget->setValue(defaults->fishEye);
    ui->vignettingWidget->setValue(defaults->vignetting);
}

void IQColorFilterProcessFrame::setControlsEnabled(bool on)
{
    // Passing true also enables Restore whatever the settings are, so updateRestoreButton() has to
    // run afterwards to correct it.
    for (QWidget* w : std::initializer_list<QWidget*>{ ui->colorWidget, ui->colorOpacityWidget,
                                                       ui->vignettingWidget, ui->fishEyeWidget, ui->restoreButton })
        w->setEnabled(on);
}

void IQColorFilterProcessFrame::updateRestoreButton()
{
    ui->restoreButton->setEnabled(isRealImage(image) && controller && !params->isDefault());
}

// Every colour the user picks is rendered, also one already stored.
void IQColorFilterProcessFrame::on_color_changed(const QColor& color)
{
    // Alpha is dropped: a pick of (255, 128, 0) at half alpha stores just 255, 128 and 0. Opacity
    // has its own slider.
    const QRgb rgb = color.rgb();
    params->filterRed = qRed(rgb);
    params->filterGreen = qGreen(rgb);
    params->filterBlue = qBlue(rgb);
    process(false);
    updateRestoreButton();
}

int32_t* IQColorFilterProcessFrame::field(const QString& name)
{
    if (name == QLatin1String("VIGNETTING_NAME"))
        return &params->vignetting;
    if (name == QLatin1String("FISHEYE_NAME"))
        return &params->fishEye;
    if (name == QLatin1String("COLOROPACITY_NAME"))
        return &params->filterOpacity;
    // An unknown name gives null, so the result has to be tested before it is written through.
    return nullptr;
}

void IQColorFilterProcessFrame::onPropertyValueChanged(const QString& name, int value)
{
    if (!store(name, value))
        return;
    process(true);
    updateRestoreButton();
}

void IQColorFilterProcessFrame::onPropertyValueChanging(const QString& name, int value)
{
    if (!store(name, value))
        return;
    process(false);
    updateRestoreButton();
}

void IQColorFilterProcessFrame::on_restoreButton_clicked() { restore(); }
