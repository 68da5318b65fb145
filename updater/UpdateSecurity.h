// Checks that stand between the update feed and anything the program starts:
// the feed's detached Ed25519 signature, the installer's size and SHA-256 taken
// from the open file that is then started, the installer's file name, and the
// private folder downloads go to. All cryptography is OpenSSL's.
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>

class QNetworkReply;
class QWidget;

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
// with a dot, holds a path separator or a control character, names one of
// the program's own settings files, or is too long for a file name once
// ".part" is added.
QString sanitiseFileName(const QString& name, const QString& fallback);

// Creates `folder` (and its parents) and makes it private: a real directory, not
// a link, owned by this user, mode 0700, inside folders that no other user can
// change (each owned by this user or root and writable by no one else, or
// sticky). False when it cannot be made so.
bool makePrivateFolder(const QString& folder);

// True when `folder` is a real directory (not a link) owned by this user inside
// folders no other user can change: the only kind of folder whose files the
// update checker removes.
bool isOwnFolder(const QString& folder);

// A running download holds a lock on its partial file, so that another run of
// the program (a copy elsewhere may run at the same time) leaves it alone.
// Creates the partial file afresh (never through a link or an existing file),
// for this user alone, and locks it; returns its descriptor, or -1.
int createPartialFile(const QString& path);
// Removes the partial file at `path` unless a running download holds it.
// True when it is gone (or was never there), false when it is in use.
bool removeUnusedPartialFile(const QString& path);
// True when a running download holds the file at `path` (locked it), so it
// is not to be replaced or removed.
bool isHeldByDownload(const QString& path);
// Opens the finished installer at `path` for reading and takes a shared lock
// on it, so that while this copy of the program offers it, no other copy
// removes it; returns the descriptor, or -1. Closing it releases the file.
int holdInstaller(const QString& path);
// Flushes a finished partial file to disk and closes its descriptor. The
// descriptor is closed whatever the flush gives; true only when the flush and
// the close both worked.
bool syncAndClosePartialFile(int fd);
// The call that flushes a file to disk: fsync unless replaced (null restores
// it). Process-wide; tests replace it to see a failing flush handled.
void setFileSyncFunction(int (*sync)(int));

// Opens the file at `path` (not through a link), checks that it is a regular
// file of exactly `expectedSize` bytes whose SHA-256 is `expectedSha256Hex`
// (64 hex digits, any case), and, only then, makes it executable for the user
// alone and starts that very open file as a detached process (no shell), with
// `path` as its program name. Returns false, starting nothing, when any check or
// the start fails.
bool startVerifiedDetached(const QString& path, qint64 expectedSize, const QByteArray& expectedSha256Hex);

// Checks the file at `path` as startVerifiedDetached does, without starting it.
bool verifyFile(const QString& path, qint64 expectedSize, const QByteArray& expectedSha256Hex);

// The most the feed and its signature may hold; a larger answer is aborted as
// soon as its size shows.
constexpr qint64 kMaxFeedBytes = 1024 * 1024;
constexpr qint64 kMaxSignatureBytes = 512;

// How long a transfer may take: without any data (idle) and in all (deadline).
// Process-wide; the defaults suit real networks, tests shorten them.
struct TransferLimits {
    int idleTimeoutMs = 30000;
    int feedDeadlineMs = 60000;
    int downloadDeadlineMs = 60 * 60 * 1000;
};
const TransferLimits& transferLimits();
void setTransferLimits(const TransferLimits& limits);

// A request for the feed, its signature or the installer: redirects are
// followed by Qt's own policy (never from HTTPS to plain HTTP, at most 5), the
// transfer times out after the idle time without data, no compression is
// asked for (none is undone), and the user agent is set when given.
QNetworkRequest secureUpdateRequest(const QUrl& url, const QString& userAgent);

// Why a guarded transfer was aborted.
enum class TransferFailure { None, TooLarge, WrongLength, Deadline };

// Watches a running reply and aborts it once it runs past `deadlineMs`, once
// its answer announces (Content-Length) or delivers more than `maxBytes`, or,
// when `exactLength` is 0 or more, once a successful answer announces another
// length.
// Redirect answers are not counted. transferFailure() tells why it aborted.
void guardTransfer(QNetworkReply* reply, qint64 maxBytes, qint64 exactLength, int deadlineMs);
TransferFailure transferFailure(const QNetworkReply* reply);
// True when the server answered with an error status (400 and up): the
// transfer failed for that, whatever a guard made of the error page.
bool serverRefused(const QNetworkReply* reply);
// Aborts a guarded reply, recording the reason.
void abortTransfer(QNetworkReply* reply, TransferFailure why);

// Text from a server or the feed as the terminal log shows it: control
// characters (C0, DEL, C1) are written as escapes, so none of it can drive the
// terminal (clear it, retitle it, overwrite or fake lines).
QString textForLog(const QString& text);
// An address as the terminal log shows it: without its password (a feed
// address may carry the credentials of a private update server), its query
// cut to "?..." (an access token, a signed download link's signature) and
// with control characters escaped.
QString addressForLog(const QString& address);
// A transfer's error text for the terminal log. Qt writes the address into
// some of its messages, password and query included, and the server's own
// reason phrase; the password and the query are left out and control
// characters are escaped.
QString errorForLog(const QNetworkReply* reply);

// True for 64 hexadecimal digits (either case) and a size of 0 or more: what
// an entry needs before its installer may be downloaded.
bool isUsableDigest(qint64 size, const QByteArray& sha256Hex);

// Closes every visible top-level window except `keep` through its own close
// handling (so the main window asks about unsaved edits). Returns false, at
// the first window that refuses to close, leaving the rest open. Each window
// that closed is added to `closed` when given.
bool closeWindowsFor(QWidget* keep, QList<QPointer<QWidget>>* closed = nullptr);

} // namespace updatesecurity

// Every way the update checker ends the application goes through here: by
// default, on the next event-loop turn, all top-level windows are asked to
// close, so the main window can ask about unsaved edits, and the application
// quits only when every one agreed. Tests replace the handler.
void requestApplicationQuit();
void setApplicationQuitHandler(std::function<void()> handler);
