// Checks that stand between the update feed and anything the program starts:
// the feed's detached Ed25519 signature, the installer's size and SHA-256 taken
// from the open file that is then started, the installer's file name, and the
// private folder downloads go to. All cryptography is OpenSSL's.
#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

#include <functional>

namespace updatesecurity {

// True when `signature` (64 raw bytes, or their base64 text) is a valid Ed25519
// signature of `data` under `publicKeyBase64` (the 32-byte raw key in base64).
// An empty, malformed or wrong key or signature gives false.
bool verifyFeedSignature(const QByteArray& data, const QByteArray& signature, const QString& publicKeyBase64);

// SHA-256 of the bytes, lower-case hex.
QByteArray sha256Hex(const QByteArray& data);

// The installer's file name from its download address: the last part after
// "/", refused (giving the fallback name) when it is empty, ".", "..", starts
// with a dot, holds a path separator or a control character, or names one of
// the program's own settings files.
QString sanitiseFileName(const QString& name, const QString& fallback);

// Creates `folder` (and its parents) and makes it private: a real directory, not
// a link, owned by this user, mode 0700. False when it cannot be made so.
bool makePrivateFolder(const QString& folder);

// Opens the file at `path` (not through a link), checks that it is a regular
// file of exactly `expectedSize` bytes whose SHA-256 is `expectedSha256Hex`
// (64 hex digits, any case), and, only then, makes it executable for the user
// alone and starts that very open file as a detached process (no shell), with
// `path` as its program name. Returns false, starting nothing, when any check or
// the start fails.
bool startVerifiedDetached(const QString& path, qint64 expectedSize, const QByteArray& expectedSha256Hex);

// Checks the file at `path` as startVerifiedDetached does, without starting it.
bool verifyFile(const QString& path, qint64 expectedSize, const QByteArray& expectedSha256Hex);

// A request for the feed, its signature or the installer: redirects are
// followed by Qt's own policy (never from HTTPS to plain HTTP, at most 5), the
// transfer times out after 30 s without data, and the user agent is set when
// given.
QNetworkRequest secureUpdateRequest(const QUrl& url, const QString& userAgent);

} // namespace updatesecurity

// Every way the update checker ends the application goes through here: by
// default all top-level windows are asked to close, so the main window can ask
// about unsaved edits (and may refuse). Tests replace the handler.
void requestApplicationQuit();
void setApplicationQuitHandler(std::function<void()> handler);
