// State of one RawIOHandler: the whole file in memory and the LibRaw object
// opened over it.
#pragma once

#include <QByteArray>
#include <QSize>

#include <atomic>
#include <memory>

class QIODevice;
class RawDecoder;
class RawIOHandler;
class RawReadStream;

class RawIOHandlerPrivate
{
public:
    explicit RawIOHandlerPrivate(RawIOHandler* owner);
    ~RawIOHandlerPrivate();

    // Opens the device's content with LibRaw once; later calls reuse it.
    // Sequential devices are refused. On failure the device goes back to where
    // it was and nothing stays open.
    bool load(QIODevice* device);

    // Opens `buffer` again in a fresh LibRaw object. LibRaw's unpack steps run
    // once per open, so every decode after the first one starts from here.
    bool reopen();
    // Releases LibRaw, its stream and the bytes, in that order.
    void close();

    std::unique_ptr<RawDecoder> raw;                   // null until a successful load
    std::unique_ptr<RawReadStream> stream;             // LibRaw's bounded reader over `buffer`
    QByteArray buffer;                                 // the whole file
    QSize imageSize { -1, -1 };                        // upright output size once opened
    QSize scaledSize { -1, -1 };                       // size asked for, (-1, -1) when unset
    RawIOHandler* q;
    bool decoded = false;                              // `raw` went through an unpack step
    std::atomic<bool> damaged { false };               // LibRaw met damaged data since `raw` was opened

private:
    bool openBuffer();
};
