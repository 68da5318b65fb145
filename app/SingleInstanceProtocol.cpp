/*
 * Writes and checks the two formats that instances exchange. Functions that change the shared
 * block recompute its checksum last, so blockConsistent can detect a torn or foreign block. On the
 * connection, a length header of eight bytes goes with a body that buildInitMessage writes and
 * parseInitMessage takes apart; the two must change together.
 */
#include "SingleInstanceProtocol.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>

#include <cstring>

// Covers the first 144 bytes, which is everything ahead of the checksum field, including reserved1
// and the unused tail of primaryUser.
quint16 blockChecksum(const InstanceBlock& block)
{
    return qChecksum(reinterpret_cast<const char*>(&block), kChecksummedBytes);
}

bool blockConsistent(const InstanceBlock& block)
{
    return block.checksum == blockChecksum(block);
}

void blockInitialize(InstanceBlock& block)
{
    block.primary = 0;
    block.secondaryCount = 0;
    block.primaryPid = -1;
    block.primaryUser[0] = '\0';
    block.checksum = blockChecksum(block);
}

void blockSetPrimary(InstanceBlock& block, qint64 pid, const QString& user)
{
    block.primary = 1;
    block.primaryPid = pid;
    // The limit counts UTF-8 bytes, not characters: a 200-byte name keeps 127 bytes and its NUL
    // lands at index 127, the last of the array.
    QByteArray utf8 = user.toUtf8();
    if (utf8.size() > 127)
        utf8.truncate(127);
    std::memcpy(block.primaryUser, utf8.constData(), static_cast<size_t>(utf8.size()));
    block.primaryUser[utf8.size()] = '\0';
    block.checksum = blockChecksum(block);
}

// Leaves secondaryCount as it is, unlike blockInitialize, which resets it.
void blockClearPrimary(InstanceBlock& block)
{
    block.primary = 0;
    block.primaryPid = -1;
    block.primaryUser[0] = '\0';
    block.checksum = blockChecksum(block);
}

QString blockPrimaryUser(const InstanceBlock& block)
{
    // The bounded length stops at 128 bytes even if the array holds no NUL.
    return QString::fromUtf8(block.primaryUser, static_cast<int>(qstrnlen(block.primaryUser, sizeof block.primaryUser)));
}

QString makeBlockKey(const KeyInputs& in)
{
    // The order and encoding of these inputs are part of the key: instances that hash them
    // differently get different keys and do not find each other.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData("SingleApplication", 17);
    hash.addData(in.applicationName.toUtf8());
    hash.addData(in.organizationName.toUtf8());
    hash.addData(in.organizationDomain.toUtf8());
    if (!in.userData.isEmpty())
        hash.addData(in.userData.join(QString()).toUtf8());
    hash.addData(in.version.toUtf8());
    // Lower-cased so that paths differing only in case give the same key.
    hash.addData(in.executablePath.toLower().toUtf8());
    hash.addData(in.userName.toUtf8());
    return QString::fromLatin1(hash.result().toBase64().replace('/', '_'));
}

QByteArray headerFrame(qint64 length)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Both ends pin the same stream version. The length goes out big-endian, so 300 becomes six
    // zero bytes, then 01 2C.
    out.setVersion(QDataStream::Qt_5_6);
    out << length;
    return bytes;
}

// Input shorter than eight bytes yields 0.
qint64 readHeaderFrame(const QByteArray& eightBytes)
{
    QDataStream in(eightBytes);
    in.setVersion(QDataStream::Qt_5_6);
    qint64 length = 0;
    in >> length;
    return length;
}

// Layout: 4-byte key length, key, 1-byte kind, 4-byte instance number, 2-byte checksum. A
// 44-character key gives 55 bytes, with the checksum taken over the first 53.
QByteArray buildInitMessage(const QString& key, qint8 kind, quint32 instanceNumber)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_6);
    out << key.toLatin1();
    out << kind;
    out << instanceNumber;
    out << qChecksum(bytes.constData(), static_cast<uint>(bytes.size()));
    return bytes;
}

static quint32 readU32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

bool parseInitMessage(const QByteArray& body, const QString& expectedKey, InitMessage* out)
{
    // Parsed by hand with bounds checks: the body comes from another process.
    if (body.size() < 2)
        return false;
    const char* p = body.constData();
    const qint64 size = body.size();
    if (size < 4)
        return false;
    const quint32 n = readU32(p);
    QByteArray key;
    qint64 pos = 4;
    if (n != 0xFFFFFFFFu) { // a null byte array has no key bytes
        // Compared in 64 bits before the cast to int, so a huge length is rejected instead of
        // wrapping.
        if (qint64(n) > size - pos)
            return false;
        key = QByteArray(p + pos, static_cast<int>(n));
        pos += n;
    }
    if (size - pos < 1 + 4 + 2)
        return false;
    const qint8 kind = static_cast<qint8>(p[pos]);
    pos += 1;
    const quint32 instance = readU32(p + pos);
    pos += 4;
    const auto* u = reinterpret_cast<const unsigned char*>(p + pos);
    const quint16 received = quint16((quint16(u[0]) << 8) | u[1]);

    // Only the key is shortened here; pos has already moved past all n bytes, so the later fields
    // stay aligned.
    const int nul = key.indexOf('\0');
    if (nul >= 0)
        key.truncate(nul);
    if (key != expectedKey.toLatin1())
        return false;
    if (received != qChecksum(p, static_cast<uint>(size - 2)))
        return false;
    // Filled only after every check has passed, so a rejected body leaves the caller's struct
    // untouched; null means validate only.
    if (out) {
        out->key = key;
        out->kind = kind;
        out->instanceNumber = instance;
    }
    return true;
}
