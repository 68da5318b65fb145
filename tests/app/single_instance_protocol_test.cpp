/*
 * Checks the byte-level rules that separate processes must share to agree on one primary: the
 * checksummed shared block, the key that names it, and the frames sent over the socket. The block
 * tests change fields through the helpers or by hand and then ask whether the checksum still
 * holds. The key and frame tests start from one fixed sample key, building init messages and then
 * parsing them intact, damaged or padded. No process, shared memory or socket is involved; blocks
 * live on the stack and frames are plain byte arrays.
 */
#include "SingleInstanceProtocol.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The inputs are constant, so separate calls give the same key and tests can compare against it.
QString sampleKey()
{
    KeyInputs in;
    in.applicationName = QStringLiteral("lustrel");
    in.version = QStringLiteral("1.3.0.66");
    in.executablePath = QStringLiteral("/opt/Lustrel/bin/lustrel");
    in.userName = QStringLiteral("ana");
    return makeBlockKey(in);
}

} // namespace

TEST(SingleInstanceBlock, ChecksumIsIso3309Crc16OverFirst144Bytes)
{
    // Known answer of the CRC-16 both instances must compute alike.
    EXPECT_EQ(qChecksum("123456789", 9), 0x906E);

    InstanceBlock block;
    // Filling with a non-zero pattern first exposes any checked field that blockInitialize leaves
    // unset.
    std::memset(&block, 0xAB, sizeof block);
    blockInitialize(block);
    EXPECT_TRUE(blockConsistent(block));
    EXPECT_EQ(block.primary, 0);
    EXPECT_EQ(block.primaryPid, -1);
    EXPECT_EQ(block.secondaryCount, 0);
    EXPECT_EQ(block.primaryUser[0], '\0');
    // The reserved bytes after the checksum do not count; the ones before it do.
    block.reserved2[0] ^= 1;
    EXPECT_TRUE(blockConsistent(block));
    block.reserved1[0] ^= 1;
    EXPECT_FALSE(blockConsistent(block));
}

TEST(SingleInstanceBlock, PrimaryRecordCutsLongUserNamesAtAUtf8Boundary)
{
    InstanceBlock block;
    blockInitialize(block);
    blockSetPrimary(block, 4242, QString(200, QLatin1Char('u')));
    // Setting the primary must also renew the checksum, or other instances would take the block
    // for inconsistent.
    EXPECT_TRUE(blockConsistent(block));
    EXPECT_EQ(block.primary, 1);
    EXPECT_EQ(block.primaryPid, 4242);
    EXPECT_EQ(blockPrimaryUser(block), QString(127, QLatin1Char('u')));

    // The 7-byte name overwrites one of 127 characters, so leftovers of the longer name would show
    // here.
    blockSetPrimary(block, 7, QStringLiteral("jürgen"));
    EXPECT_EQ(blockPrimaryUser(block), QStringLiteral("jürgen"));
    blockClearPrimary(block);
    EXPECT_TRUE(blockConsistent(block));
    EXPECT_EQ(block.primary, 0);
    EXPECT_EQ(block.primaryPid, -1);
    EXPECT_TRUE(blockPrimaryUser(block).isEmpty());
}

TEST(SingleInstanceKey, Is44CharactersWithoutSlashAndTellsInstallsApart)
{
    const QString key = sampleKey();
    EXPECT_EQ(key.size(), 44);
    // The key also becomes the socket's file name, where a slash would act as a directory
    // separator.
    EXPECT_FALSE(key.contains(QLatin1Char('/')));
    EXPECT_TRUE(key.endsWith(QLatin1Char('=')));

    KeyInputs in;
    in.applicationName = QStringLiteral("lustrel");
    in.version = QStringLiteral("1.3.0.66");
    in.executablePath = QStringLiteral("/OPT/lustrel/BIN/Lustrel"); // letter case of the path does not count
    in.userName = QStringLiteral("ana");
    EXPECT_EQ(makeBlockKey(in), key);

    // Each variant copies the matching inputs and changes one field, so a differing key can only
    // come from that field.
    KeyInputs otherUser = in;
    otherUser.userName = QStringLiteral("bo");
    KeyInputs otherVersion = in;
    otherVersion.version = QStringLiteral("1.3.0.67");
    KeyInputs otherPath = in;
    otherPath.executablePath = QStringLiteral("/home/ana/lustrel");
    KeyInputs withData = in;
    withData.userData = QStringList{QStringLiteral("x")};
    for (const KeyInputs& other : {otherUser, otherVersion, otherPath, withData})
        EXPECT_NE(makeBlockKey(other), key);
}

TEST(SingleInstanceFrames, InitMessageLayout)
{
    const QString key = sampleKey();
    // Four different bytes in the number make a wrong byte order visible.
    const QByteArray body = buildInitMessage(key, NewInstance, 0x01020304u);
    ASSERT_EQ(body.size(), 55);
    EXPECT_EQ(body.left(4), QByteArray::fromHex("0000002c"));
    EXPECT_EQ(body.mid(4, 44), key.toLatin1());
    EXPECT_EQ(body.at(48), char(NewInstance));
    EXPECT_EQ(body.mid(49, 4), QByteArray::fromHex("01020304"));
    // The sum covers 4 length + 44 key + 1 kind + 4 number = 53 bytes; its two bytes follow, high
    // byte first, giving 55.
    const quint16 sum = qChecksum(body.constData(), 53);
    EXPECT_EQ(static_cast<unsigned char>(body.at(53)), sum >> 8);
    EXPECT_EQ(static_cast<unsigned char>(body.at(54)), sum & 0xFF);

    const QByteArray header = headerFrame(body.size());
    EXPECT_EQ(header, QByteArray::fromHex("0000000000000037"));
    EXPECT_EQ(readHeaderFrame(header), 55);
    // Eight 0xff bytes read as signed -1, so callers must be ready for a negative length.
    EXPECT_EQ(readHeaderFrame(QByteArray::fromHex("ffffffffffffffff")), -1);

    InitMessage parsed;
    ASSERT_TRUE(parseInitMessage(body, key, &parsed));
    EXPECT_EQ(parsed.kind, NewInstance);
    EXPECT_EQ(parsed.instanceNumber, 0x01020304u);
}

TEST(SingleInstanceFrames, RejectsMalformedInitMessages)
{
    const QString key = sampleKey();
    const QByteArray good = buildInitMessage(key, Reconnect, 3);

    QByteArray wrongSum = good;
    // Byte 54 is the low half of the checksum, so the content stays valid and only the sum
    // disagrees.
    wrongSum[54] = char(wrongSum[54] ^ 0x01);
    QByteArray wrongKind = good; // any change before the checksum breaks it
    wrongKind[48] = 2;
    QByteArray hugeLength = good;
    hugeLength.replace(0, 4, QByteArray::fromHex("7fffffff"));
    QByteArray nullKey = good;
    // QDataStream writes the length 0xffffffff for a null string, as distinct from an empty one.
    nullKey.replace(0, 4, QByteArray::fromHex("ffffffff"));

    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"empty", QByteArray()},
        {"one byte", QByteArray(1, 'x')},
        {"length only", good.left(4)},
        {"cut inside the key", good.left(30)},
        {"cut before the checksum", good.left(53)},
        {"wrong checksum", wrongSum},
        {"changed kind", wrongKind},
        {"key length past the end", hugeLength},
        {"null key", nullKey},
        {"another key", buildInitMessage(key.left(43) + QLatin1Char('X'), NewInstance, 0)},
        {"garbage", QByteArray(55, '\xff')},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(parseInitMessage(c.body, key, nullptr)) << c.name;
}

TEST(SingleInstanceFrames, KeyIsComparedUpToItsFirstNul)
{
    const QString key = sampleKey();
    // A sender that pads its key with NUL bytes still names the same key.
    QByteArray body = buildInitMessage(key + QChar(0) + QStringLiteral("pad"), NewInstance, 0);
    // The sent key has 44 + 1 + 3 = 48 characters, yet matches; the null result pointer asks for
    // the verdict alone.
    EXPECT_TRUE(parseInitMessage(body, key, nullptr));
}
