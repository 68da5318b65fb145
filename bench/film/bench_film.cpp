// Film look speed on a 12-megapixel B,G,R image, one thread, against ffmpeg's
// lut3d filter with the same composed 17 x 17 x 17 table and against a plain
// memcpy of the buffer (the physical floor). Grain is timed on its own.
//
// Prints megapixels per second for each and, last, one line per goal.
#include "film.h"
#include "film_private.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_hash.h"
#include "bench_timing.h"
#include "bench_goal.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;

// The fastest of several runs in processor time of this thread: the machine
// may be shared, and ffmpeg's figure below is processor time too.
template <typename F>
double bestSeconds(int runs, F&& f)
{
    return benchBestSeconds(runs, f, BenchClock::ThreadCpu);
}

// A photo-like test image: smooth colour gradients with fine noise, so pixels
// land in every cell and at every fraction of the table.
std::vector<uint8_t> makeImage(int stride)
{
    std::vector<uint8_t> img(static_cast<size_t>(stride) * kHeight);
    uint32_t s = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            s = s * 1664525u + 1013904223u;
            const int n = static_cast<int>((s >> 24) % 9) - 4;
            uint8_t* p = img.data() + static_cast<size_t>(y) * stride + 3 * x;
            p[0] = static_cast<uint8_t>(std::clamp(x * 255 / kWidth + n, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(y * 255 / kHeight + n, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp(((x + y) * 255 / (kWidth + kHeight) * 3) % 256 + n, 0, 255));
        }
    return img;
}

bool readFile(const char* path, std::vector<uint8_t>* out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

// The composed table as a .cube file: red varies fastest, values 0..1. Node i
// stands for 16 i / 255, so the domain runs to 256 / 255.
bool writeCube(const uint8_t* lut, const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    std::fprintf(f, "LUT_3D_SIZE 17\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX %.9f %.9f %.9f\n", 256.0 / 255, 256.0 / 255,
                 256.0 / 255);
    for (int ib = 0; ib < 17; ++ib)
        for (int ig = 0; ig < 17; ++ig)
            for (int ir = 0; ir < 17; ++ir) {
                const int e = 289 * ir + 17 * ig + ib; // byte 0 blue, byte 2 red
                std::fprintf(f, "%.6f %.6f %.6f\n", lut[2 * kFilmEntries + e] / 255.0, lut[kFilmEntries + e] / 255.0,
                             lut[e] / 255.0);
            }
    return std::fclose(f) == 0;
}

// Runs ffmpeg on `frames` copies of the raw frame and returns the user
// processor time it reports with -benchmark ("utime"), or a negative value on
// failure. Reading the file is system time and is left out.
double ffmpegSeconds(const std::string& filter, const std::string& raw, int frames)
{
    const std::string cmd = std::string("\"") + LUSTREL_FFMPEG + "\" -hide_banner -nostdin -nostats -benchmark"
                          + " -threads 1 -filter_threads 1 -stream_loop " + std::to_string(frames - 1)
                          + " -f rawvideo -pix_fmt bgr24 -s " + std::to_string(kWidth) + "x" + std::to_string(kHeight)
                          + " -i \"" + raw + "\" -vf " + filter + " -f null - 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    char line[512];
    double utime = -1;
    while (std::fgets(line, sizeof line, p)) {
        const char* u = std::strstr(line, "utime=");
        if (u)
            utime = std::atof(u + 6);
    }
    return pclose(p) == 0 ? utime : -1;
}

} // namespace

int main()
{
    std::vector<uint8_t> data;
    if (!readFile(LUSTREL_SOURCE_DIR "/resources/data/film/film.data", &data)
        || filmLoadData(data.data(), static_cast<int>(data.size())) != FILM_OK) {
        std::fprintf(stderr, "cannot load the film data\n");
        return 1;
    }
    const int stride = kWidth * 3; // already a multiple of 4
    const std::vector<uint8_t> image = makeImage(stride);

    // A film stock with contrast and saturation grades, no grain.
    FilmImage look{};
    filmInit(&look);
    filmSetSource(&look, image.data(), kWidth, kHeight, stride, 0);
    filmSetFilmType(&look, 1);
    filmSelectLut(&look, 5);
    filmSelectContrast(&look, 2);
    filmSelectSaturation(&look, 1);
    if (filmRender(&look) != FILM_OK) {
        std::fprintf(stderr, "render failed\n");
        return 1;
    }
    const double tLook = bestSeconds(11, [&] { filmRender(&look); });
    uint64_t resultHash = benchHashBytes(look.data, size_t(look.stride) * size_t(look.height));

    // The same look with grain.
    filmSelectGrainTable(&look, 5);
    filmRender(&look);
    const double tGrain = bestSeconds(5, [&] { filmRender(&look); });
    resultHash = benchHashBytes(look.data, size_t(look.stride) * size_t(look.height), resultHash);
    filmSelectGrainTable(&look, 0);

    // The physical floor: copying the buffer once.
    std::vector<uint8_t> copy(image.size());
    const double tCopy = bestSeconds(15, [&] {
        std::memcpy(copy.data(), image.data(), image.size());
        copy[copy.size() / 2] ^= 1;
    });

    std::printf("image %dx%d B,G,R (%.1f MP), one thread\n", kWidth, kHeight, kMegapixels);
    std::printf("film look (stock, contrast, saturation): %8.1f ms  %8.1f MP/s\n", tLook * 1e3, kMegapixels / tLook);
    std::printf("film look with grain:                    %8.1f ms  %8.1f MP/s\n", tGrain * 1e3, kMegapixels / tGrain);
    std::printf("memcpy of the buffer:                    %8.1f ms  %8.1f MP/s\n", tCopy * 1e3, kMegapixels / tCopy);

    // ffmpeg lut3d with the composed table on the same frame, top-down.
    const std::string dir = LUSTREL_BENCH_DIR;
    const std::string cube = dir + "/film_look.cube", raw = dir + "/film_frame.bgr";
    bool peer = writeCube(look.state->workingLut, cube);
    {
        std::ofstream f(raw, std::ios::binary);
        f.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        peer = peer && static_cast<bool>(f);
    }
    const int frames = 8;
    const double tLut = peer ? ffmpegSeconds("lut3d=file=" + cube + ":interp=trilinear", raw, frames) : -1;
    const double tNull = peer ? ffmpegSeconds("null", raw, frames) : -1;
    filmRelease(&look);
    filmFreeData();
    if (tLut <= 0 || tNull < 0) {
        std::fprintf(stderr, "ffmpeg did not run\n");
        return 1;
    }
    // The run with a null filter gives ffmpeg's own handling of the frames;
    // taking it off leaves the filter.
    const double tFilter = std::max((tLut - tNull) / frames, 1e-6);
    std::printf("ffmpeg lut3d, whole run per frame:       %8.1f ms  %8.1f MP/s\n", tLut / frames * 1e3,
                kMegapixels / (tLut / frames));
    std::printf("ffmpeg lut3d, filter alone per frame:    %8.1f ms  %8.1f MP/s\n", tFilter * 1e3,
                kMegapixels / tFilter);
    std::printf("result hash %016llx\n", static_cast<unsigned long long>(resultHash));
    std::printf("grain costs %.1f ms on top of the look\n", (tGrain - tLook) * 1e3);

    benchGoal("film_look_vs_ffmpeg_lut3d", tFilter, tLook, "target>=1", 2);
    benchGoal("memcpy_vs_film_look", tLook, tCopy, "target<=10", 2);
    return 0;
}
