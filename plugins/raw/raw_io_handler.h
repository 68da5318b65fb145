// Reads one camera RAW file for Qt's image readers, through LibRaw.
//
// The picture comes either from the raw sensor data (unpacked, demosaiced and
// converted to sRGB by LibRaw) or, when it is larger than the size asked for,
// from the camera's embedded preview, so thumbnails need no raw decode. Either
// way the image is delivered upright: the handler applies the file's
// orientation itself.
//
// The picture's text tells the reader what it shows when that is not the
// whole photo: "Source" is "camera preview" when the raw data could not be
// decoded and the preview stands in for them; "Damaged" is "raw data" when
// LibRaw decoded the raw data in spite of damage (corrupt data, or raw data
// that run past the end of a file cut short), so that part of the picture is
// missing.
#pragma once

#include <QImageIOHandler>

class RawIOHandlerPrivate;

class RawIOHandler : public QImageIOHandler
{
public:
    RawIOHandler();
    ~RawIOHandler() override;

    bool canRead() const override;
    bool read(QImage* image) override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant& value) override;
    bool supportsOption(ImageOption option) const override;

    // True when LibRaw can open the content of `device` (a seekable device).
    static bool canReadDevice(QIODevice* device);

private:
    RawIOHandlerPrivate* d;
    Q_DISABLE_COPY(RawIOHandler)
};
