#pragma once
// Reads the header of a JPEG file held in memory with libjpeg and hands the
// decompressor to `read`, which takes from it what a test checks.
#include <QByteArray>

#include <cstdio>

#include <jpeglib.h>

template <typename Read>
void readJpegHeader(const QByteArray& bytes, Read read)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    read(cinfo);
    jpeg_destroy_decompress(&cinfo);
}
