#include "UpdateSecurity.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <openssl/evp.h>

#include <cerrno>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace updatesecurity {

static TransferLimits& limitsStore()
{
    static TransferLimits limits;
    return limits;
}

const TransferLimits& transferLimits()
{
    return limitsStore();
}

void setTransferLimits(const TransferLimits& limits)
{
    limitsStore() = limits;
}

QNetworkRequest secureUpdateRequest(const QUrl& url, const QString& userAgent)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(transferLimits().idleTimeoutMs);
    // Offered compression, Qt inflates an answer before a single byte reaches
    // the size checks, without any bound: a few kilobytes could fill the
    // memory. Asking for the bytes as they are also keeps Qt from inflating
    // an answer a server compressed all the same.
    request.setRawHeader("Accept-Encoding", "identity");
    if (!userAgent.isEmpty())
        request.setRawHeader("User-Agent", userAgent.toUtf8());
    return request;
}

// What a guarded reply may buffer beyond its limit before its bytes are taken.
static constexpr qint64 kReadMarginBytes = 64 * 1024;

static const char* const kFailureProperty = "lustrelTransferFailure";

void abortTransfer(QNetworkReply* reply, TransferFailure why)
{
    if (!reply || reply->isFinished())
        return;
    if (transferFailure(reply) == TransferFailure::None)
        reply->setProperty(kFailureProperty, int(why));
    reply->abort();
}

TransferFailure transferFailure(const QNetworkReply* reply)
{
    return reply ? TransferFailure(reply->property(kFailureProperty).toInt()) : TransferFailure::None;
}

bool serverRefused(const QNetworkReply* reply)
{
    return reply && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400;
}

// A 3xx answer that Qt follows by itself: its length and body are not the
// transfer's.
static bool isRedirectAnswer(const QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 300 && status < 400 && reply->hasRawHeader("Location");
}

void guardTransfer(QNetworkReply* reply, qint64 maxBytes, qint64 exactLength, int deadlineMs)
{
    // Qt stops reading from the connection while this much waits unread, so a
    // flood never piles up in memory ahead of the checks below. The margin
    // lets an oversized answer cross the limit whatever its chunks are.
    reply->setReadBufferSize(std::min(maxBytes, kMaxFeedBytes) + kReadMarginBytes);
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply] { abortTransfer(reply, TransferFailure::Deadline); });
    deadline->start(deadlineMs);

    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, exactLength] {
        if (isRedirectAnswer(reply))
            return;
        const QVariant header = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!header.isValid())
            return;  // no length announced: the bytes themselves are counted
        const qint64 length = header.toLongLong();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool success = status >= 200 && status < 300;
        if (exactLength >= 0 && success && length != exactLength)
            abortTransfer(reply, TransferFailure::WrongLength);
        else if (length > maxBytes)
            abortTransfer(reply, TransferFailure::TooLarge);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64) {
        if (received > maxBytes && !isRedirectAnswer(reply))
            abortTransfer(reply, TransferFailure::TooLarge);
    });
    // Progress reports are rationed by Qt and may skip the one that crosses the
    // limit; arrivals are not. (A reader that takes the bytes as they come
    // counts them itself.)
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBytes] {
        if (reply->bytesAvailable() > maxBytes && !isRedirectAnswer(reply))
            abortTransfer(reply, TransferFailure::TooLarge);
    });
    QObject::connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
}

QString textForLog(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// An address as the log names it: without its password and with its query
// (which may carry an access token or a signed link's signature) cut to a mark.
static QString loggedForm(const QUrl& url, QUrl::ComponentFormattingOptions form)
{
    QString text = url.toDisplayString(form | QUrl::RemoveQuery);
    if (url.hasQuery())
        text += QStringLiteral("?...");
    return text;
}

QString addressForLog(const QString& address)
{
    const QUrl url(address, QUrl::TolerantMode);
    if (url.password().isEmpty() && !url.hasQuery())
        return textForLog(address);
    return textForLog(loggedForm(url, QUrl::PrettyDecoded));
}

QString errorForLog(const QNetworkReply* reply)
{
    QString text = reply->errorString();
    for (const QUrl& url : { reply->url(), reply->request().url() }) {
        if (url.password().isEmpty() && !url.hasQuery())
            continue;
        for (const QUrl::ComponentFormattingOptions form : { QUrl::PrettyDecoded, QUrl::FullyEncoded })
            text.replace(url.toString(form), loggedForm(url, form));
        // Whatever other form a message used, the password and the query go.
        if (!url.password().isEmpty())
            text.replace(url.password(), QStringLiteral("***"));
        for (const QUrl::ComponentFormattingOptions form : { QUrl::PrettyDecoded, QUrl::FullyEncoded }) {
            const QString query = url.query(form);
            if (!query.isEmpty())
                text.replace(query, QStringLiteral("..."));
        }
    }
    return textForLog(text);
}

bool isUsableDigest(qint64 size, const QByteArray& sha256Hex)
{
    if (size < 0 || sha256Hex.size() != 64)
        return false;
    for (const char c : sha256Hex) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

bool closeWindowsFor(QWidget* keep, QList<QPointer<QWidget>>* closed)
{
    // A window may delete itself or others when it closes: hold guarded pointers.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows << w;
    for (const QPointer<QWidget>& w : windows) {
        if (!w || w == keep || !w->isVisible())
            continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop || type == Qt::SplashScreen)
            continue;
        if (!w->close())
            return false;
        if (closed && w)
            closed->append(w);
    }
    return true;
}

bool verifyFeedSignature(const QByteArray& data, const QByteArray& signature, const QString& publicKeyBase64)
{
    const QByteArray key = QByteArray::fromBase64(publicKeyBase64.trimmed().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (key.size() != 32)
        return false;
    QByteArray sig = signature;
    if (sig.size() != 64)
        sig = QByteArray::fromBase64(signature.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (sig.size() != 64)
        return false;

    EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                 reinterpret_cast<const unsigned char*>(key.constData()), 32);
    if (!pkey)
        return false;
    bool ok = false;
    if (EVP_MD_CTX* ctx = EVP_MD_CTX_new()) {
        if (EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1) {
            ok = EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig.constData()), size_t(sig.size()),
                                  reinterpret_cast<const unsigned char*>(data.constData()),
                                  size_t(data.size())) == 1;
        }
        EVP_MD_CTX_free(ctx);
    }
    EVP_PKEY_free(pkey);
    return ok;
}

QByteArray sha256Hex(const QByteArray& data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), md, &len, EVP_sha256(), nullptr) != 1)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(md), int(len)).toHex();
}

QString sanitiseFileName(const QString& name, const QString& fallback)
{
    const QString last = name.split(QLatin1Char('/')).last();
    if (last.isEmpty() || last.startsWith(QLatin1Char('.')) || last.contains(QLatin1Char('\\')))
        return fallback;
    for (const QChar c : last) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return fallback;
    }
    for (const char* own : { "Settings.ini", "IQSettings.ini" }) {
        if (last.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
            return fallback;
    }
    // The partial file adds ".part": a name the file system cannot hold with
    // it (255 bytes) could never be downloaded.
    if (QFile::encodeName(last).size() + 5 > 255)
        return fallback;
    return last;
}

// Whether a folder on the way to the download folder is one that no other
// user can rename, replace or remove entries in: a folder owned by this user
// or by root, writable by no one else, unless its sticky bit keeps others'
// hands off what is not theirs (as /tmp's does). Writable by the user's own
// group is allowed: that is the user's private group where new folders come
// out group-writable.
static bool isTrustedFolder(const struct stat& st)
{
    if (!S_ISDIR(st.st_mode) || (st.st_uid != 0 && st.st_uid != ::geteuid()))
        return false;
    if (st.st_mode & S_ISVTX)
        return true;
    if (st.st_mode & S_IWOTH)
        return false;
    return !(st.st_mode & S_IWGRP) || st.st_gid == ::getegid();
}

// True when every folder on the way to `path` (itself included), through
// any links, is trusted: then nobody else can swap the download folder for a
// link between its check and its use, which would have files written to, or
// removed from, another folder of this user. A folder is judged when a name
// is looked up in it; ".." leads back to a folder already judged.
static bool isTrustedPath(const QString& path)
{
    QByteArray start = QFile::encodeName(path);
    if (!start.startsWith('/'))
        start = QFile::encodeName(QDir::currentPath()) + '/' + start;
    QList<QByteArray> todo = start.split('/');
    QByteArray current("/");
    bool judged = false;
    struct stat st {};
    const auto judge = [&] {
        judged = judged || (::lstat(current.constData(), &st) == 0 && isTrustedFolder(st));
        return judged;
    };
    int links = 0;
    while (!todo.isEmpty()) {
        const QByteArray part = todo.takeFirst();
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            // `current` holds no links, so its parent is the one on disk, and
            // it was judged on the way down.
            const int slash = current.lastIndexOf('/');
            current = slash > 0 ? current.left(slash) : QByteArray("/");
            judged = true;
            continue;
        }
        if (!judge())
            return false;
        const QByteArray next = current == "/" ? '/' + part : current + '/' + part;
        if (::lstat(next.constData(), &st) != 0)
            return false;
        // The entry lies in a trusted folder, so it stays as it is, unless
        // that folder is sticky and the entry another user's: the sticky bit
        // leaves its owner free to replace it (a folder by a link, a link by
        // one that leads elsewhere) at any time. A folder of theirs would be
        // refused at the next name looked up in it, but not when it is left
        // again by "..", nor a link, which is never looked into itself.
        if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
            struct stat holder {};
            if (::lstat(current.constData(), &holder) != 0 || (holder.st_mode & S_ISVTX))
                return false;
        }
        if (S_ISLNK(st.st_mode)) {
            // Where the link leads is walked in turn.
            char target[4096];
            const ssize_t n = ::readlink(next.constData(), target, sizeof target);
            if (n <= 0 || n >= ssize_t(sizeof target) || ++links > 40)
                return false;
            const QByteArray to(target, int(n));
            QList<QByteArray> parts = to.split('/');
            if (to.startsWith('/')) {
                current = "/";
                judged = false;
            }
            while (!parts.isEmpty())
                todo.prepend(parts.takeLast());
            continue;
        }
        current = next;
        judged = false;
    }
    return judge();
}

// The folder that holds `folder`.
static QString containingFolder(const QString& folder)
{
    QString path = folder;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return QFileInfo(path).path();
}

bool makePrivateFolder(const QString& folder)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if (!isTrustedPath(containingFolder(folder)))
        return false;
    if ((st.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

bool isOwnFolder(const QString& folder)
{
    struct stat st {};
    return !folder.isEmpty() && ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && isTrustedPath(containingFolder(folder));
}

// fd with the lock of the given kind (LOCK_EX or LOCK_SH) taken without
// waiting; -1, with fd closed, when it cannot be taken (or fd is -1).
static int lockedOrClosed(int fd, int kind)
{
    if (fd < 0)
        return -1;
    if (::flock(fd, kind | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int createPartialFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    // Fails when someone opened and locked it between its creation and now.
    return lockedOrClosed(fd, LOCK_EX);
}

// Opens a file to look at its lock: read-only (a descriptor open for
// writing would keep an installer from being started, the file being busy),
// never through a link, never waiting. -1 when it cannot be opened.
static int openForLock(const QByteArray& name)
{
    return ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// Whether another descriptor holds a lock on fd's file; when none does, fd
// holds it exclusively afterwards.
static bool lockedElsewhere(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

bool removeUnusedPartialFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // A link is never a running download's file: it is removed, not followed.
    const int fd = openForLock(name);
    bool inUse = false;
    if (fd >= 0) {
        inUse = lockedElsewhere(fd);
        // Removed while the lock is held, so no download can take it meanwhile.
        if (!inUse)
            ::unlink(name.constData());
        ::close(fd);
    } else {
        ::unlink(name.constData());
    }
    return !inUse;
}

bool isHeldByDownload(const QString& path)
{
    const int fd = openForLock(QFile::encodeName(path));
    if (fd < 0)
        return false;
    const bool held = lockedElsewhere(fd);
    ::close(fd);
    return held;
}

int holdInstaller(const QString& path)
{
    return lockedOrClosed(openForLock(QFile::encodeName(path)), LOCK_SH);
}

using SyncFunction = int (*)(int);

static SyncFunction& fileSync()
{
    static SyncFunction sync = ::fsync;
    return sync;
}

void setFileSyncFunction(SyncFunction sync)
{
    fileSync() = sync ? sync : ::fsync;
}

bool syncAndClosePartialFile(int fd)
{
    if (fd < 0)
        return false;
    // Both always run: a failed flush must not leave the descriptor (and the
    // lock on the partial file) open for the rest of the run.
    const bool synced = fileSync()(fd) == 0;
    // Not retried on EINTR: on Linux the descriptor is gone either way.
    const bool closed = ::close(fd) == 0;
    return synced && closed;
}

// Opens the file for reading without following a final link and checks size
// and digest on that descriptor. Returns the descriptor, or -1.
static int openVerified(const QString& path, qint64 expectedSize, const QByteArray& expectedSha256Hex)
{
    const QByteArray want = expectedSha256Hex.trimmed().toLower();
    if (path.isEmpty() || !isUsableDigest(expectedSize, want))
        return -1;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_size != expectedSize) {
        ::close(fd);
        return -1;
    }
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
    qint64 total = 0;
    char buf[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        total += n;
        ok = EVP_DigestUpdate(ctx, buf, size_t(n)) == 1;
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    ok = ok && total == expectedSize && EVP_DigestFinal_ex(ctx, md, &len) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok || QByteArray(reinterpret_cast<const char*>(md), int(len)).toHex() != want) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool verifyFile(const QString& path, qint64 expectedSize, const QByteArray& expectedSha256Hex)
{
    const int fd = openVerified(path, expectedSize, expectedSha256Hex);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool startVerifiedDetached(const QString& path, qint64 expectedSize, const QByteArray& expectedSha256Hex)
{
    const int fd = openVerified(path, expectedSize, expectedSha256Hex);
    if (fd < 0)
        return false;
    if (::fchmod(fd, 0700) != 0) {
        ::close(fd);
        return false;
    }
    QByteArray program = QFile::encodeName(path);
    char* argv[] = { program.data(), nullptr };

    // A binary is started straight from the checked descriptor, which closes on
    // exec. A script is run by its interpreter through /dev/fd/N, so for a
    // script that one descriptor (read-only, on the script itself) must stay
    // open across the exec; no other descriptor of this process reaches the
    // installer.
    char head[2] = { 0, 0 };
    const bool script = ::pread(fd, head, sizeof head, 0) == 2 && head[0] == '#' && head[1] == '!';
    const long openMax = ::sysconf(_SC_OPEN_MAX);
    const int lastFd = openMax > 0 && openMax < 65536 ? int(openMax) - 1 : 65535;

    // The exec happens in a grandchild so the installer is not our child; a pipe
    // that closes on a successful exec tells whether the start worked.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        ::close(fd);
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fd);
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            // Descriptors opened elsewhere in the process without close-on-exec
            // (by libraries, or inherited) must not reach the installer either.
            if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
                for (int d = 3; d <= lastFd; ++d)
                    ::fcntl(d, F_SETFD, FD_CLOEXEC);
            }
            if (script)
                ::fcntl(fd, F_SETFD, 0);
            ::fexecve(fd, argv, environ);
            const int err = errno;
            (void)!::write(report[1], &err, sizeof err);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::close(report[1]);
    ::close(fd);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

} // namespace updatesecurity

static std::function<void()>& quitHandler()
{
    static std::function<void()> handler;
    return handler;
}

void setApplicationQuitHandler(std::function<void()> handler)
{
    quitHandler() = std::move(handler);
}

void requestApplicationQuit()
{
    if (quitHandler()) {
        quitHandler()();
        return;
    }
    // Closing every window runs the main window's close handling (and its
    // question about unsaved edits); the application ends only when all agreed.
    QMetaObject::invokeMethod(
        qApp,
        [] {
            if (updatesecurity::closeWindowsFor(nullptr))
                QCoreApplication::quit();
        },
        Qt::QueuedConnection);
}
