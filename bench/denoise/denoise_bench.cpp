// Noise reduction against OpenCV's fastNlMeansDenoisingColored.
//
// Each photo is brought to about 2 MP (--small) or 12 MP (--large), Gaussian
// noise of sigma 10 and 20 is added (seeded), and the noisy photo is denoised
// by our engine (through packed 4:2:2, as the program does) at the slider
// defaults and at the levels chosen for each sigma, and by OpenCV on 4 threads.
// Printed per case: PSNR and SSIM against the clean photo, their gains over the
// noisy input, wall times (our first run estimates the noise profile, later
// runs reuse it), and whether repeated runs gave identical output. The 4:2:2
// round trip of the clean photo alone is the baseline.
//
// Last lines: one goal per line, `goal NAME ratio=R target...`.
#include "bench_hash.h"
#include "denoise.h"

#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "bench_goal.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct Sliders {
    const char* name;
    int luma;
    int chroma;
    int sharpness;
};

// Slider levels for each noise strength (the tab's luminance, chrominance and
// sharpness), found by a sweep over these photos: full strength at the
// profile's own thresholds (50), with some sharpening for light noise and none
// for heavy noise. "default" is the engine's own settings (every slider at its
// middle) in the application's mode.
Sliders tunedFor(int sigma)
{
    if (sigma <= 10)
        return {"tuned", 50, 50, 25};
    return {"tuned", 50, 50, 0};
}

// OpenCV's filter strength h (= hColor) for each noise strength: the best of
// 0.55 to 1.2 sigma on these photos (its PSNR drops on either side), so the
// peer runs at its own best setting as ours does.
float openCvStrength(int sigma)
{
    return sigma <= 10 ? 0.7f * sigma : 0.85f * sigma;
}

double psnr(const cv::Mat& a, const cv::Mat& b)
{
    return cv::PSNR(a, b);
}

double ssim(const cv::Mat& a, const cv::Mat& b)
{
    const double c1 = 6.5025;  // (0.01 * 255)^2
    const double c2 = 58.5225; // (0.03 * 255)^2
    cv::Mat fa;
    cv::Mat fb;
    a.convertTo(fa, CV_32F);
    b.convertTo(fb, CV_32F);
    cv::Mat mu1, mu2, s1, s2, s12;
    const cv::Size k(11, 11);
    cv::GaussianBlur(fa, mu1, k, 1.5);
    cv::GaussianBlur(fb, mu2, k, 1.5);
    cv::GaussianBlur(fa.mul(fa), s1, k, 1.5);
    cv::GaussianBlur(fb.mul(fb), s2, k, 1.5);
    cv::GaussianBlur(fa.mul(fb), s12, k, 1.5);
    cv::Mat mu1mu2 = mu1.mul(mu2);
    cv::Mat mu1sq = mu1.mul(mu1);
    cv::Mat mu2sq = mu2.mul(mu2);
    s1 -= mu1sq;
    s2 -= mu2sq;
    s12 -= mu1mu2;
    // Scalar::all: a plain number would only be added to the first channel.
    const cv::Scalar k1 = cv::Scalar::all(c1);
    const cv::Scalar k2 = cv::Scalar::all(c2);
    cv::Mat num = (2 * mu1mu2 + k1).mul(2 * s12 + k2);
    cv::Mat den = (mu1sq + mu2sq + k1).mul(s1 + s2 + k2);
    cv::Mat map;
    cv::divide(num, den, map);
    const cv::Scalar m = cv::mean(map);
    return (m[0] + m[1] + m[2]) / 3.0;
}

struct Yuy2 {
    int width = 0;
    int height = 0;
    int pitch = 0;
    std::vector<uint8_t> data;

    OffscreenImage record()
    {
        OffscreenImage r;
        std::memset(&r, 0, sizeof r);
        r.format = FORMAT_YUY2;
        r.width = width;
        r.height = height;
        r.plane[0] = data.data();
        r.pitch[0] = pitch;
        return r;
    }
};

Yuy2 toYuy2(const cv::Mat& bgr)
{
    cv::Mat bgra;
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    Yuy2 y;
    y.width = bgr.cols;
    y.height = bgr.rows;
    y.pitch = (2 * y.width + 3) & ~3;
    y.data.assign(static_cast<size_t>(y.pitch) * y.height, 0);
    libyuv::ARGBToYUY2(bgra.data, static_cast<int>(bgra.step), y.data.data(), y.pitch, y.width, y.height);
    return y;
}

cv::Mat fromYuy2(const Yuy2& y)
{
    cv::Mat bgra(y.height, y.width, CV_8UC4);
    libyuv::YUY2ToARGB(y.data.data(), y.pitch, bgra.data, static_cast<int>(bgra.step), y.width, y.height);
    cv::Mat bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    return bgr;
}

cv::Mat addNoise(const cv::Mat& clean, double sigma, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> dist(0.0, sigma);
    cv::Mat noisy = clean.clone();
    uint8_t* p = noisy.data;
    const size_t n = noisy.total() * noisy.channels();
    for (size_t i = 0; i < n; ++i) {
        const double v = std::round(p[i] + dist(gen));
        p[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
    return noisy;
}

// Brings a photo to about `pixels` pixels (area resampling down, cubic up),
// width a multiple of 4 as the program's loader gives it.
cv::Mat prepare(const cv::Mat& photo, double pixels)
{
    const double s = std::sqrt(pixels / (static_cast<double>(photo.cols) * photo.rows));
    int w = static_cast<int>(photo.cols * s) & ~3;
    int h = static_cast<int>(photo.rows * s) & ~1;
    cv::Mat out;
    cv::resize(photo, out, cv::Size(w, h), 0, 0, s < 1 ? cv::INTER_AREA : cv::INTER_CUBIC);
    return out;
}

struct OurResult {
    cv::Mat out;
    double firstSeconds = 0;
    double laterSeconds = 0;
    bool identical = true;
    int status = 0;
    uint64_t hash = 0;  // of the first run's bytes
};

OurResult runOurs(const cv::Mat& noisy, const Sliders& s, int repeats)
{
    OurResult r;
    Yuy2 src = toYuy2(noisy);
    Yuy2 dst = src;
    std::vector<uint8_t> profile(kNoiseProfileBytes);
    DenoiseContext* ctx = nullptr;
    if (denoiseCreate(&ctx) != ENGINE_OK) {
        r.status = -201;
        return r;
    }
    (void)denoiseSetMode(ctx, 0);
    (void)denoiseSetLevel(ctx, 0);
    (void)denoiseSetDetail(ctx, 0);
    (void)denoiseSetLumaLevel(ctx, s.luma);
    (void)denoiseSetChromaLevel(ctx, s.chroma);
    (void)denoiseSetDetail(ctx, s.sharpness);
    OffscreenImage in = src.record();
    OffscreenImage out = dst.record();

    Clock::time_point t0 = Clock::now();
    r.status = denoiseEstimateNoise(ctx, &in, profile.data());
    if (r.status == 0)
        r.status = denoiseProcess(ctx, &in, &out, nullptr, nullptr);
    r.firstSeconds = secondsSince(t0);
    const std::vector<uint8_t> first = dst.data;
    r.laterSeconds = 1e30;
    for (int i = 0; i < repeats && r.status == 0; ++i) {
        std::fill(dst.data.begin(), dst.data.end(), 0);
        t0 = Clock::now();
        r.status = denoiseApplyNoiseProfile(ctx, profile.data());
        if (r.status == 0)
            r.status = denoiseProcess(ctx, &in, &out, nullptr, nullptr);
        r.laterSeconds = std::min(r.laterSeconds, secondsSince(t0));
        r.identical = r.identical && dst.data == first;
    }
    denoiseDestroy(ctx);
    r.hash = benchHashBytes(first.data(), first.size());
    r.out = fromYuy2(dst);
    return r;
}

struct Totals {
    double oursGain = 0;
    double cvGain = 0;
    double oursSeconds = 0;
    double cvSeconds = 0;
    int cases = 0;
    int identical = 0;
    int runs = 0;
    uint64_t hash = benchHashBytes(nullptr, 0);
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> small;
    std::vector<std::string> large;
    int repeats = 2;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--small" || a == "--large") && i + 1 < argc)
            (a == "--small" ? small : large).push_back(argv[++i]);
        else if (a == "--repeats" && i + 1 < argc)
            repeats = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: denoise_bench --small photo ... --large photo ... [--repeats N]\n");
            return 2;
        }
    }
    cv::setNumThreads(4);
    std::printf("noise reduction vs OpenCV fastNlMeansDenoisingColored (h = hColor = %.1f at sigma 10, %.1f at "
                "sigma 20; windows 7 and 21; 4 threads)\n",
                openCvStrength(10), openCvStrength(20));
    std::printf("%-34s %5s %-7s | %6s %6s | %6s %6s %6s %6s %7s %7s %4s | %6s %6s %6s %7s\n", "photo", "sigma",
                "setting", "noisy", "ssim", "ours", "gain", "ssim", "dssim", "first", "later", "same", "cv",
                "gain", "ssim", "cv s");
    Totals totals;
    const int sigmas[2] = {10, 20};
    for (int cls = 0; cls < 2; ++cls) {
        const std::vector<std::string>& list = cls == 0 ? small : large;
        const double pixels = cls == 0 ? 2.0e6 : 12.0e6;
        for (const std::string& path : list) {
            const cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
            if (photo.empty()) {
                std::fprintf(stderr, "cannot read %s\n", path.c_str());
                return 1;
            }
            const cv::Mat clean = prepare(photo, pixels);
            std::string name = path.substr(path.find_last_of('/') + 1);
            const size_t c = path.find("/contents/");
            if (c != std::string::npos)
                name = path.substr(path.rfind('/', c - 1) + 1, c - path.rfind('/', c - 1) - 1) + "/" + name;
            char label[96];
            std::snprintf(label, sizeof label, "%s %dx%d%s", name.c_str(), clean.cols, clean.rows,
                          clean.total() > photo.total() ? " (up)" : "");
            const cv::Mat round = fromYuy2(toYuy2(clean));
            std::printf("%-34s %5s %-7s | 4:2:2 round trip alone: PSNR %.2f SSIM %.4f\n", label, "-", "base",
                        psnr(round, clean), ssim(round, clean));
            for (int sigma : sigmas) {
                const cv::Mat noisy = addNoise(clean, sigma, 1000u + static_cast<uint32_t>(sigma));
                const double pNoisy = psnr(noisy, clean);
                const double sNoisy = ssim(noisy, clean);

                cv::Mat cvOut;
                const Clock::time_point t0 = Clock::now();
                const float h = openCvStrength(sigma);
                cv::fastNlMeansDenoisingColored(noisy, cvOut, h, h, 7, 21);
                const double cvSeconds = secondsSince(t0);
                const double pCv = psnr(cvOut, clean);
                const double sCv = ssim(cvOut, clean);

                const Sliders settings[2] = {{"default", 50, 50, 50}, tunedFor(sigma)};
                for (const Sliders& s : settings) {
                    OurResult r = runOurs(noisy, s, repeats);
                    if (r.status != 0) {
                        std::fprintf(stderr, "our run failed with status %d\n", r.status);
                        return 1;
                    }
                    const double pOurs = psnr(r.out, clean);
                    const double sOurs = ssim(r.out, clean);
                    std::printf("%-34s %5d %-7s | %6.2f %6.4f | %6.2f %+6.2f %6.4f %+6.4f %7.3f %7.3f %4s | %6.2f "
                                "%+6.2f %6.4f %7.3f\n",
                                label, sigma, s.name, pNoisy, sNoisy, pOurs, pOurs - pNoisy, sOurs, sOurs - sNoisy,
                                r.firstSeconds, r.laterSeconds, r.identical ? "yes" : "NO", pCv, pCv - pNoisy, sCv,
                                cvSeconds);
                    totals.runs += 1;
                    totals.hash = benchHashBytes(reinterpret_cast<const uint8_t*>(&r.hash), sizeof r.hash, totals.hash);
                    totals.identical += r.identical ? 1 : 0;
                    if (s.name == std::string("tuned")) {
                        totals.oursGain += pOurs - pNoisy;
                        totals.cvGain += pCv - pNoisy;
                        totals.oursSeconds += r.firstSeconds;
                        totals.cvSeconds += cvSeconds;
                        totals.cases += 1;
                    }
                }
                std::fflush(stdout);
            }
        }
    }
    if (totals.cases == 0) {
        std::fprintf(stderr, "no photos given\n");
        return 2;
    }
    std::printf("tuned settings over %d cases: mean PSNR gain ours %.2f dB, OpenCV %.2f dB; "
                "time ours (first run) %.2f s, OpenCV %.2f s\n",
                totals.cases, totals.oursGain / totals.cases, totals.cvGain / totals.cases, totals.oursSeconds,
                totals.cvSeconds);
    std::printf("result hash %016llx\n", static_cast<unsigned long long>(totals.hash));
    benchGoal("psnr_gain_vs_opencv", totals.oursGain, totals.cvGain, "target>=1");
    benchGoal("time_vs_opencv", totals.oursSeconds, totals.cvSeconds, "target<=0.5");
    benchGoal("identical_runs", static_cast<double>(totals.identical), static_cast<double>(totals.runs), "target>=1");
    return 0;
}
