// Camera RAW support for Qt's image readers.
//
// QRawPlugin is a static image-format plugin: it is linked into the program and
// has to be registered with Qt once, before the first image is read. The
// program does that in exactly one translation unit that is always linked
// (the start-up code):
//
//     #include <QtPlugin>
//     Q_IMPORT_PLUGIN(QRawPlugin)
//
// which runs qRegisterStaticPluginFunction(qt_static_plugin_QRawPlugin()) from
// a static initialiser. Link the target lustrel_rawplugin. From then on
// QImageReader picks the plugin for the RAW suffixes below, and
// QImageReader::supportedImageFormats() / supportedMimeTypes() list its keys and
// MIME types.
#pragma once

#include <QImageIOPlugin>
#include <QStaticPlugin>
#include <QStringList>

// The fifteen camera RAW suffixes the plugin answers for by name.
QStringList rawSuffixes();

class QRawPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "raw.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format = QByteArray()) const override;
};

// The static-plugin descriptor moc generates for QRawPlugin (instance function
// and metadata function), for qRegisterStaticPluginFunction.
const QStaticPlugin qt_static_plugin_QRawPlugin();
