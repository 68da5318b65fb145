#pragma once
// The byte formats two instances of the program share: the shared-memory block
// and the init message sent on the local connection. Both sides must agree on
// them exactly, so they are kept here apart from the Qt plumbing.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstddef>

enum ConnectionKind : qint8 {
    NewInstance = 1,
    SecondaryInstance = 2,
    Reconnect = 3,
};

enum ConnectionStage : quint8 {
    InitHeader = 0,
    InitBody = 1,
    MessageHeader = 2,
    MessageBody = 3,
};

// Lives in shared memory; read and written only while holding the block's lock.
struct InstanceBlock
{
    quint8 primary;
    quint8 reserved1[3];
    qint32 secondaryCount;
    qint64 primaryPid;
    char primaryUser[128];
    quint16 checksum;
    quint8 reserved2[6];
};
static_assert(sizeof(InstanceBlock) == 152, "the shared block is 152 bytes");
static_assert(offsetof(InstanceBlock, secondaryCount) == 4, "block layout");
static_assert(offsetof(InstanceBlock, primaryPid) == 8, "block layout");
static_assert(offsetof(InstanceBlock, primaryUser) == 16, "block layout");
static_assert(offsetof(InstanceBlock, checksum) == 144, "block layout");

constexpr int kInstanceBlockSize = 152;
constexpr int kChecksummedBytes = 144;
// An init body carries a key of a few dozen characters; anything far larger is garbage.
constexpr qint64 kMaxInitBodySize = 4096;

quint16 blockChecksum(const InstanceBlock& block);
bool blockConsistent(const InstanceBlock& block);
void blockInitialize(InstanceBlock& block);
void blockSetPrimary(InstanceBlock& block, qint64 pid, const QString& user);
void blockClearPrimary(InstanceBlock& block);
QString blockPrimaryUser(const InstanceBlock& block);

struct KeyInputs
{
    QString applicationName;
    QString organizationName;
    QString organizationDomain;
    QStringList userData;
    QString version;          // left out when empty
    QString executablePath;   // left out when empty
    QString userName;         // left out when empty
};
// SHA-256 of the inputs, Base64 with '/' replaced by '_': 44 characters.
QString makeBlockKey(const KeyInputs& inputs);

QByteArray headerFrame(qint64 length);
qint64 readHeaderFrame(const QByteArray& eightBytes);

QByteArray buildInitMessage(const QString& key, qint8 kind, quint32 instanceNumber);

struct InitMessage
{
    QByteArray key;
    qint8 kind = 0;
    quint32 instanceNumber = 0;
};
// True when the body is complete, its key (up to its first NUL) equals expectedKey
// and its checksum matches.
bool parseInitMessage(const QByteArray& body, const QString& expectedKey, InitMessage* out);
