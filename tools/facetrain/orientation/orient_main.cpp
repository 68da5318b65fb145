// The orientation-table trainer's command line.
//   facetrain_orient train DATA_DIR OUT.bin [--tilts DEG,DEG...] [--pool N] [--seed N] [--threads N]
//       makes the 20 x 20 windows of the training faces as photographed and
//       mirrored, on the photos turned by each of the tilts (default 0),
//       each turned by 0, 90, 180 and 270 degrees; trains classes 1..4,
//       writes the tables and validates them
//   facetrain_orient validate DATA_DIR TABLES.bin [--tilts DEG,DEG...] [--threads N]
//       loads the tables, checks that the program's classifier decides every
//       validation window as the trainer's evaluation does, and prints the
//       accuracy per class for each tilt
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "det_internal.h"
#include "orient_trainer.h"
#include "train_data.h"

using namespace facetrain;

namespace {

struct Options {
    int32_t pool = 20000;
    uint32_t seed = 1;
    int32_t threads = 3;
    std::vector<double> tilts{0.0};
};

bool parseOptions(int argc, char** argv, int first, Options* o)
{
    for (int i = first; i < argc; ++i) {
        const std::string k = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "option %s needs a value\n", k.c_str());
            return false;
        }
        const char* v = argv[++i];
        if (k == "--pool")
            o->pool = std::atoi(v);
        else if (k == "--seed")
            o->seed = static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
        else if (k == "--threads")
            o->threads = std::max(1, std::atoi(v));
        else if (k == "--tilts") {
            o->tilts.clear();
            for (const char* c = v; *c;) {
                char* end = nullptr;
                o->tilts.push_back(std::strtod(c, &end));
                if (end == c)
                    return false;
                c = *end == ',' ? end + 1 : end;
            }
        }
        else {
            std::fprintf(stderr, "unknown option %s\n", k.c_str());
            return false;
        }
    }
    return true;
}

// A face's class is the quarter turn nearest to the way it stands; faces
// more than this many degrees from it are left out (at 45 either class would do).
constexpr double kMaxLean = 40;

// The windows of one photo's faces, as photographed and mirrored (and turned
// by `tilt` degrees clockwise onto a mid-grey canvas), each turned by 0..3
// quarters: the photo turned pixel for pixel, then the window cut from it as
// the detector's scan cuts its level windows.
bool photoSamples(const std::string& dir, const LabelledPhoto& p, double tilt, std::vector<OrientSample>* out)
{
    GreyImage img;
    if (!loadGrey(dir + "/" + p.file, &img)) {
        std::fprintf(stderr, "cannot read %s\n", p.file.c_str());
        return false;
    }
    for (int m = 0; m < 2; ++m) {
        GreyImage g = img, cover;
        LabelledPhoto L = p;
        if (m)
            mirrorPhoto(img, p, &g, &L);
        if (tilt != 0)
            turnPhotoWithCover(&g, &L, tilt, &cover);
        std::vector<std::pair<const LabelledFace*, int32_t>> faces;  // face, its quarter turn
        for (const LabelledFace& f : L.faces) {
            // A positive roll leans clockwise; quarters count counterclockwise.
            const int32_t k = static_cast<int32_t>(std::lround(-f.roll / 90));
            if (std::fabs(-f.roll - 90.0 * k) > kMaxLean)
                continue;
            const WindowSquare sq = windowOfBox(f);
            if (windowOnPhoto(sq, g.width, g.height) && (cover.px.empty() || windowCovered(cover, sq)))
                faces.emplace_back(&f, k);
        }
        if (faces.empty())
            continue;
        for (int32_t q = 0; q < 4; ++q) {
            const GreyImage t = turnQuarters(g, q);
            for (const auto& [f, k] : faces) {
                OrientSample s;
                s.cls = orientClassOfQuarters(k + q);
                if (cropWindow(t, windowOfBox(turnFaceQuarters(*f, g.width, g.height, q)), &s.px))
                    out->push_back(s);
            }
        }
    }
    return true;
}

// Samples of the training (validation = false) or validation split, in
// photo order whatever the thread count.
bool collect(const std::string& dir, const std::vector<LabelledPhoto>& photos, bool validation, double tilt,
             int32_t threads, std::vector<OrientSample>* out)
{
    std::vector<size_t> chosen;
    for (size_t i = 0; i < photos.size(); ++i)
        if (isValidationIdentity(photoIdentity(photos[i].file)) == validation)
            chosen.push_back(i);
    std::vector<std::vector<OrientSample>> per(chosen.size());
    std::vector<uint8_t> ok(chosen.size(), 1);
    const size_t n = static_cast<size_t>(std::max(1, threads));
    runOnThreads(static_cast<int32_t>(n), [&](size_t t) {
        for (size_t j = t; j < chosen.size(); j += n)
            ok[j] = photoSamples(dir, photos[chosen[j]], tilt, &per[j]);
    });
    for (size_t j = 0; j < chosen.size(); ++j) {
        if (!ok[j])
            return false;
        out->insert(out->end(), per[j].begin(), per[j].end());
    }
    return true;
}

// Runs the program's classifier over the table bytes on every sample (each
// window placed at an odd position of a wider plane) and the trainer's own
// evaluation; prints the accuracy table. False when they differ anywhere.
bool check(const std::vector<uint8_t>& bytes, const OrientModel& m, const std::vector<OrientSample>& samples,
           const char* title)
{
    constexpr int32_t kStride = 27, kX = 5, kY = 3;
    std::vector<uint8_t> plane(static_cast<size_t>(kStride) * 24, 0);
    long long confusion[5][5] = {};
    size_t differ = 0;
    for (const OrientSample& s : samples) {
        for (int32_t y = 0; y < 20; ++y)
            std::copy_n(s.px.begin() + 20 * y, 20, plane.begin() + (kY + y) * kStride + kX);
        const int32_t own = orientClassify(m, s.px.data(), 20);
        const int32_t prog = faceOrientationClassWith(bytes.data(), static_cast<int64_t>(bytes.size()), plane.data(),
                                                      kX | (int64_t{kY} << 32), kStride);
        if (own != prog)
            ++differ;
        ++confusion[s.cls][prog];
    }
    std::printf("%s: %zu windows, program and trainer differ on %zu\n", title, samples.size(), differ);
    std::printf("| class | windows | correct | accuracy | as 0 | as 1 | as 2 | as 3 | as 4 |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    long long all = 0, right = 0;
    for (int c = 1; c <= 4; ++c) {
        long long row = 0;
        for (int k = 0; k < 5; ++k)
            row += confusion[c][k];
        all += row;
        right += confusion[c][c];
        std::printf("| %d | %lld | %lld | %.4f | %lld | %lld | %lld | %lld | %lld |\n", c, row, confusion[c][c],
                    row ? static_cast<double>(confusion[c][c]) / row : 0.0, confusion[c][0], confusion[c][1],
                    confusion[c][2], confusion[c][3], confusion[c][4]);
    }
    std::printf("| all | %lld | %lld | %.4f | | | | | |\n", all, right, all ? static_cast<double>(right) / all : 0.0);
    std::fflush(stdout);
    return differ == 0;
}

double secondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Windows of every tilt: training split, and the validation split one tilt
// after another.
bool collectAll(const std::string& dir, const Options& o, std::vector<OrientSample>* train,
                std::vector<std::vector<OrientSample>>* valid)
{
    std::vector<LabelledPhoto> photos;
    if (!loadDataLabels(dir, &photos))
        return false;
    valid->assign(o.tilts.size(), {});
    for (size_t t = 0; t < o.tilts.size(); ++t)
        if ((train && !collect(dir, photos, false, o.tilts[t], o.threads, train)) ||
            !collect(dir, photos, true, o.tilts[t], o.threads, &(*valid)[t]))
            return false;
    return true;
}

// Checks the tables on every validation tilt (and the training windows when given).
bool checkAll(const std::vector<uint8_t>& bytes, const OrientModel& m, const Options& o,
              const std::vector<OrientSample>* train, const std::vector<std::vector<OrientSample>>& valid)
{
    bool same = !train || check(bytes, m, *train, "training split, all tilts");
    for (size_t t = 0; t < valid.size(); ++t) {
        char title[64];
        std::snprintf(title, sizeof title, "validation split, tilt %g", o.tilts[t]);
        same = check(bytes, m, valid[t], title) && same;
    }
    return same;
}

int runTrain(const std::string& dir, const std::string& outPath, const Options& o)
{
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<OrientSample> train;
    std::vector<std::vector<OrientSample>> valid;
    if (!collectAll(dir, o, &train, &valid))
        return 1;
    std::printf("%zu training windows (%.0f s)\n", train.size(), secondsSince(t0));
    std::fflush(stdout);
    OrientConfig cfg;
    cfg.pool = o.pool;
    cfg.seed = o.seed;
    cfg.threads = o.threads;
    const OrientModel m = trainOrientation(train, cfg);
    std::printf("trained (%.0f s)\n", secondsSince(t0));
    const std::vector<uint8_t> bytes = exportOrientation(m);
    if (!writeBytes(outPath, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", outPath.c_str());
        return 1;
    }
    OrientModel back;
    if (!parseOrientation(bytes, &back)) {
        std::fprintf(stderr, "the written tables do not read back\n");
        return 1;
    }
    const bool same = checkAll(bytes, back, o, &train, valid);
    std::printf("done (%.0f s)\n", secondsSince(t0));
    return same ? 0 : 1;
}

int runValidate(const std::string& dir, const std::string& path, const Options& o)
{
    std::vector<uint8_t> bytes;
    OrientModel m;
    if (!readBytes(path, &bytes) || !parseOrientation(bytes, &m)) {
        std::fprintf(stderr, "cannot read orientation tables %s\n", path.c_str());
        return 1;
    }
    std::vector<std::vector<OrientSample>> valid;
    if (!collectAll(dir, o, nullptr, &valid))
        return 1;
    return checkAll(bytes, m, o, nullptr, valid) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (argc >= 4 && std::strcmp(argv[1], "train") == 0 && parseOptions(argc, argv, 4, &o))
        return runTrain(argv[2], argv[3], o);
    if (argc >= 4 && std::strcmp(argv[1], "validate") == 0 && parseOptions(argc, argv, 4, &o))
        return runValidate(argv[2], argv[3], o);
    std::fprintf(stderr,
                 "usage: facetrain_orient train DATA_DIR OUT.bin [--tilts DEG,DEG...] [--pool N] [--seed N] [--threads N]\n"
                 "       facetrain_orient validate DATA_DIR TABLES.bin [--tilts DEG,DEG...] [--threads N]\n");
    return 2;
}
