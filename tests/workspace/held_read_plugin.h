// An image format for tests whose reads wait until the test lets them go:
// a photo the program is still reading, for as long as a test needs to look.
#pragma once

#include <QImageIOPlugin>

// Files named *.held that start with "HELD" read as a 20 x 10 green picture,
// once heldReadsRelease() has been called (or, so that a test that never
// calls it cannot hang, after 5 seconds).
void heldReadsRelease();
// Back to holding, for the next test.
void heldReadsHold();

class HeldReadPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "held_read.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override;
};
