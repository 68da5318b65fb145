/*
 * Walks the marker segments from just after the start-of-image marker, reading through the
 * caller's bytesAt, until a frame header or a reason to give up turns up.
 */
#include "JpegFrame.h"

qint64 jpegFrameHeaderAt(const JpegBytesAt& bytesAt, uchar* marker)
{
    uchar b[4];
    if (!bytesAt(0, b) || b[0] != 0xFF || b[1] != 0xD8)
        return -1;
    qint64 at = 2;
    while (bytesAt(at, b)) {
        if (b[0] != 0xFF)
            return -1;
        const uchar m = b[1];
        if (m == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            at += 2; // markers without a length
            continue;
        }
        if (m == 0xD9 || m == 0xDA)
            return -1; // end of image or start of scan before any frame
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            *marker = m;
            return at;
        }
        const qint64 length = (qint64(b[2]) << 8) | b[3];
        if (length < 2)
            return -1;
        // The length counts its own two bytes but not the marker's: 00 10 is 16, so at moves 18.
        at += 2 + length;
    }
    return -1;
}
