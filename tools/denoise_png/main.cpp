// lustrel-denoise: denoises an image file with the program's noise reduction,
// so the result can be looked at outside the application.
//
//   lustrel-denoise [--luma N] [--chroma N] [--sharpness N] input output
//
// N are the De-noise tab's slider levels 0..100 (defaults 50, 50, 50). The
// image goes through packed 4:2:2 like in the program; the output format follows
// the output file's suffix (PNG, JPEG, BMP, ...).
#include "denoise_file.h"

#include <QCoreApplication>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void usage()
{
    std::fprintf(stderr, "usage: lustrel-denoise [--luma N] [--chroma N] [--sharpness N] input output\n"
                         "  N: slider level 0..100 (default 50)\n");
}

bool parseLevel(const char* text, int* out)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || v < 0 || v > 100)
        return false;
    *out = static_cast<int>(v);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int luma = 50;
    int chroma = 50;
    int sharpness = 50;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        int* target = nullptr;
        if (!std::strcmp(a, "--luma"))
            target = &luma;
        else if (!std::strcmp(a, "--chroma"))
            target = &chroma;
        else if (!std::strcmp(a, "--sharpness"))
            target = &sharpness;
        if (target) {
            if (i + 1 >= argc || !parseLevel(argv[i + 1], target)) {
                std::fprintf(stderr, "%s needs a level from 0 to 100\n", a);
                return 2;
            }
            ++i;
        } else if (a[0] == '-' && a[1] != '\0') {
            usage();
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) {
        usage();
        return 2;
    }

    QImage input(QString::fromLocal8Bit(files[0]));
    if (input.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", files[0]);
        return 1;
    }
    const DenoiseFileResult r = denoisePhoto(input, luma, chroma, sharpness);
    if (!r.created) {
        std::fprintf(stderr, "cannot create the noise reduction (out of memory)\n");
        return 1;
    }
    if (r.status != 0) {
        std::fprintf(stderr, "noise reduction failed with status %d\n", r.status);
        return 1;
    }
    const QImage& result = r.image;
    if (!result.save(QString::fromLocal8Bit(files[1]))) {
        std::fprintf(stderr, "cannot write %s\n", files[1]);
        return 1;
    }
    std::printf("%dx%d: noise estimate %lld ms, total %lld ms\n", result.width(), result.height(),
                static_cast<long long>(r.estimateMs), static_cast<long long>(r.totalMs));
    return 0;
}
