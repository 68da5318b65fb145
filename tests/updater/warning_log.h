// Collects the warnings the update checker writes to the terminal, for the
// scope of one object.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

struct WarningLog {
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg)
            lines() << text;
    }
    QtMessageHandler previous;
    WarningLog()
    {
        lines().clear();
        previous = qInstallMessageHandler(&WarningLog::handler);
    }
    ~WarningLog() { qInstallMessageHandler(previous); }
    bool saw(const QString& part) const { return !lines().filter(part).isEmpty(); }
};
