// A tiny program built around SingleApplication, started by the single-instance
// tests. Prints its role and every event on stdout, one line each:
//   primary <key> | secondary <id> <key>
//   started | message <id> <payload>
// Options: --data TEXT (enters the key), --secondary, --notify, --timeout MS,
//          --send TEXT (a secondary sends it), --linger MS (default 20000).
#include "SingleApplication.h"

#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QString data;
    bool secondary = false;
    int options = SingleApplication::UserScope;
    int timeout = 1000;
    int linger = 20000;
    QByteArray send;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--data") && hasValue)
            data = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--secondary"))
            secondary = true;
        else if (!std::strcmp(argv[i], "--notify"))
            options |= SingleApplication::NotifySecondaryStarts;
        else if (!std::strcmp(argv[i], "--timeout") && hasValue)
            timeout = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--linger") && hasValue)
            linger = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--send") && hasValue)
            send = argv[++i];
    }
    QCoreApplication::setApplicationVersion(QStringLiteral("1.3.0.66"));
    SingleApplication app(argc, argv, secondary, options, timeout, data);

    auto say = [](const QString& line) {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    };
    if (app.isPrimary())
        say(QStringLiteral("primary %1").arg(app.blockServerName()));
    else
        say(QStringLiteral("secondary %1 %2").arg(app.instanceId()).arg(app.blockServerName()));

    QObject::connect(&app, &SingleApplication::instanceStarted, [&] { say(QStringLiteral("started")); });
    QObject::connect(&app, &SingleApplication::receivedMessage, [&](quint32 id, const QByteArray& message) {
        say(QStringLiteral("message %1 %2").arg(id).arg(QString::fromLatin1(message.toHex())));
    });
    if (!send.isEmpty())
        say(QStringLiteral("sent %1").arg(app.sendMessage(send, timeout) ? 1 : 0));
    QTimer::singleShot(linger, &app, &QCoreApplication::quit);
    return app.exec();
}
