/*
 * An image reader whose read() blocks until a test sets a shared flag. Qt asks capabilities()
 * whether the plugin takes the data, then reads through the handler made by create(). The flag is
 * atomic, so one thread can release a read that is waiting in another.
 */
#include "held_read_plugin.h"

#include <QImage>
#include <QThread>

#include <atomic>

namespace {

std::atomic<bool> released{ false };

class HeldReadHandler : public QImageIOHandler
{
public:
    bool canRead() const override
    {
        if (!device() || device()->peek(4) != "HELD")
            return false;
        setFormat("held");
        return true;
    }

    bool read(QImage* image) override
    {
        if (!canRead())
            return false;
        // 500 waits of 10 ms make up the limit; running out of them still delivers the picture.
        for (int i = 0; i < 500 && !released; ++i)
            QThread::msleep(10);
        device()->readAll();
        QImage picture(20, 10, QImage::Format_RGB32);
        picture.fill(Qt::green);
        *image = picture;
        return true;
    }
};

} // namespace

void heldReadsRelease() { released = true; }
void heldReadsHold() { released = false; }

QImageIOPlugin::Capabilities HeldReadPlugin::capabilities(QIODevice* device, const QByteArray& format) const
{
    if (format == "held")
        return CanRead;
    // With no format name the data decides, and peek() leaves it unread.
    if (!format.isEmpty() || !device || !device->isReadable())
        return {};
    return device->peek(4) == "HELD" ? CanRead : Capabilities();
}

QImageIOHandler* HeldReadPlugin::create(QIODevice* device, const QByteArray& format) const
{
    auto* handler = new HeldReadHandler;
    handler->setDevice(device);
    handler->setFormat(format);
    return handler;
}
