// Handing a web page to the user's browser without the launcher's chatter
// on the program's terminal.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QObject;

// Runs program with arguments, its output and error output discarded, and
// calls done(true) when it ends successfully, done(false) when it cannot be
// started or ends with an error; done runs on context's thread, and not at
// all once context is gone. The program is not stopped when the caller
// quits: a browser it opened stays open.
void launchQuietly(const QString& program, const QStringList& arguments, QObject* context,
                   std::function<void(bool ok)> done);

// Opens url in the user's browser: through xdg-open, quietly, on X11 where
// it is installed, else through the desktop services. done(ok) says whether
// the page could be handed over.
void openInBrowser(const QUrl& url, QObject* context, std::function<void(bool ok)> done);
