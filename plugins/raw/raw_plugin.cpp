#include "raw_plugin.h"

#include "raw_io_handler.h"

QStringList rawSuffixes()
{
    return { QStringLiteral("crw"), QStringLiteral("cr2"), QStringLiteral("cr3"),
             QStringLiteral("arw"), QStringLiteral("sr2"), QStringLiteral("srf"),
             QStringLiteral("nef"), QStringLiteral("nrw"), QStringLiteral("raf"),
             QStringLiteral("orf"), QStringLiteral("dng"), QStringLiteral("pef"),
             QStringLiteral("mrw"), QStringLiteral("rw2"), QStringLiteral("raw"),
             QStringLiteral("iiq") };
}

QImageIOPlugin::Capabilities QRawPlugin::capabilities(QIODevice* device, const QByteArray& format) const
{
    // The format name ends at its first NUL byte.
    const QString name = QString::fromUtf8(format.constData());
    if (rawSuffixes().contains(name, Qt::CaseSensitive))
        return CanRead;
    // TIFF-based RAW files are often handed over under a TIFF name.
    if (name == QLatin1String("tif") || name == QLatin1String("tiff"))
        return CanRead;
    if (!name.isEmpty())
        return {};
    // No name: only the content can tell.
    if (!device || !device->isReadable())
        return {};
    return RawIOHandler::canReadDevice(device) ? CanRead : Capabilities();
}

QImageIOHandler* QRawPlugin::create(QIODevice* device, const QByteArray& format) const
{
    auto* handler = new RawIOHandler;
    handler->setDevice(device);
    handler->setFormat(format);
    return handler;
}
