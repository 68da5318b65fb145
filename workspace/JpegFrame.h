// Finds the frame header of a JPEG file (the segment that gives its size,
// components and coding). The segments before it are stepped over by their
// lengths, so only their 4-byte headers are read: a reader can look at a
// file on disk without reading its metadata segments.
#pragma once

#include <QtGlobal>
#include <functional>

// Puts the 4 bytes at an offset of the file into out; false when the file
// does not hold them.
using JpegBytesAt = std::function<bool(qint64 at, uchar* out)>;

// The offset of the frame header's marker (its 0xFF byte), with the marker's
// second byte in *marker (C0 to CF but the tables' C4, C8 and CC), or -1
// when the file does not start as a JPEG file, or its first scan or its end
// comes before any frame header.
qint64 jpegFrameHeaderAt(const JpegBytesAt& bytesAt, uchar* marker);
