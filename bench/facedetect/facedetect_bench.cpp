// Face detection quality and time: our detector (as the program calls it on
// load: packed 4:2:2, mode 2, scale 32, 32 faces, four workers) against
// OpenCV's Haar (alt2) and LBP frontal-face cascades and dlib's HOG frontal
// detector (one upsampling), all in the same run.
//
// Sets (photos and labels of the shared face data):
//   validation  the photos of the validation split (by identity)
//   face-free   the face-free photos (every box there is a false face)
//   turned 90 / +30 / -30
//               200 validation photos turned about their centre, with their
//               boxes (each colour plane turned as the trainer turns photos)
// Every box, ours and the peers', is scored as the square of side sqrt(w h)
// about its centre, against the label's square: a label is found by one box
// at IoU >= 0.5 (boxes and labels paired greedily by IoU); every other box is
// a false positive, unless its centre lies in one of the photo's ignore
// regions (detect_score.h). The peers also run at four rotations (0, 90, 180, 270) on the
// turned sets, their boxes mapped back and merged by IoU.
// Time: each detector's median time per photo over the validation and
// face-free photos, one photo at a time.
//
// Natural set (--natural, made by facetrain_natural): colour photos at their
// own framing and composites of faces on face-free photos, all of validation
// identities. Ours and dlib's HOG (on the full-size photos) are scored by
// face width in the working image (detect_score.h): recall and false boxes
// per class, and close-ups.
//
// Usage: facedetect_bench --data DIR --haar FILE --lbp FILE [--models DIR]
//                         [--natural DIR] [--threads N] [--turned N]
// --models loads pair_KK.bin / boost_KK.bin from DIR in place of the built-in
// models (the built-in one where a file is missing).
// Last lines: one goal per line, `goal NAME ratio=R target<=T` (or >=).
#include "det_internal.h"
#include "detect_score.h"
#include "face.h"
#include "train_data.h"
#include "bench_goal.h"

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_transforms.h>
#include <libyuv/convert_from_argb.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace facebench;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

Truth truthOf(const facetrain::LabelledPhoto& p)
{
    Truth t;
    for (const facetrain::LabelledFace& f : p.faces)
        t.faces.push_back(squareOf(f.x, f.y, f.w, f.h));
    for (const facetrain::IgnoreBox& g : p.ignore)
        t.ignore.push_back(Region{g.x, g.y, g.w, g.h});
    return t;
}

// A photo ready for every detector: grey for the peers, packed 4:2:2 for ours.
struct Prepared {
    cv::Mat grey;
    std::vector<uint8_t> yuy2;
    int width = 0, height = 0, pitch = 0;
};

void prepare(const cv::Mat& bgr, Prepared* p)
{
    cv::cvtColor(bgr, p->grey, cv::COLOR_BGR2GRAY);
    p->width = bgr.cols & ~1;
    p->height = bgr.rows;
    p->pitch = (2 * p->width + 3) & ~3;
    cv::Mat argb;
    cv::cvtColor(bgr, argb, cv::COLOR_BGR2BGRA);
    p->yuy2.assign(static_cast<size_t>(p->pitch) * static_cast<size_t>(p->height), 0);
    if (p->width >= 2)
        libyuv::ARGBToYUY2(argb.data, static_cast<int>(argb.step), p->yuy2.data(), p->pitch, p->width, p->height);
}

bool readBytes(const std::string& path, std::vector<uint8_t>* out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

// The model images of a folder (pair_KK.bin, boost_KK.bin), the built-in one
// where a file is missing; an empty folder name gives the built-in set.
struct ModelFolder {
    std::vector<std::vector<uint8_t>> bytes;
    DetModelSet set{};
    int loaded = 0;
    void open(const std::string& dir)
    {
        const int n = facemodel::kPairKinds + facemodel::kBoostCascades;
        bytes.resize(static_cast<size_t>(n));
        char name[32];
        for (int k = 0; k < n; ++k) {
            const bool pair = k < facemodel::kPairKinds;
            const int i = pair ? k : k - facemodel::kPairKinds;
            std::snprintf(name, sizeof name, pair ? "/pair_%02d.bin" : "/boost_%02d.bin", i);
            DetModelImage img = pair ? detBuiltinPairModel(i) : detBuiltinBoostModel(i);
            std::vector<uint8_t>& b = bytes[static_cast<size_t>(k)];
            if (!dir.empty() && readBytes(dir + name, &b) && !b.empty()) {
                img = DetModelImage{b.data(), static_cast<int64_t>(b.size())};
                ++loaded;
            }
            (pair ? set.pair[i] : set.boost[i]) = img;
            names.push_back(name + 1);
        }
    }
    // The folder's files the detector refuses, each tried alone with the
    // built-in models.
    std::string refused() const
    {
        std::string out;
        for (size_t k = 0; k < bytes.size(); ++k) {
            if (bytes[k].empty())
                continue;
            DetModelSet one{};
            for (int i = 0; i < facemodel::kPairKinds; ++i)
                one.pair[i] = detBuiltinPairModel(i);
            for (int i = 0; i < facemodel::kBoostCascades; ++i)
                one.boost[i] = detBuiltinBoostModel(i);
            const int kinds = facemodel::kPairKinds;
            const int i = static_cast<int>(k);
            (i < kinds ? one.pair[i] : one.boost[i - kinds]) = i < kinds ? set.pair[i] : set.boost[i - kinds];
            FaceDetector* d = nullptr;
            if (faceDetectorCreateWithModels(nullptr, &d, 2, 32, 32, &one) != FACE_DET_OK)
                out += " " + names[k];
            else
                faceDetectorDestroy(nullptr, d);
        }
        return out;
    }
    std::vector<std::string> names;
};

// The detectors compared. Each instance is used by one thread at a time.
class Detector {
public:
    virtual ~Detector() = default;
    // Boxes in the photo's pixels.
    virtual std::vector<Square> detect(const Prepared& p) = 0;
};

class OursDetector : public Detector {
public:
    explicit OursDetector(FaceDetector* det) : det_(det) {}
    ~OursDetector() override { faceDetectorDestroy(nullptr, det_); }
    std::vector<Square> detect(const Prepared& p) override
    {
        OffscreenImage im{};
        im.format = FORMAT_YUY2;
        im.width = p.width;
        im.height = p.height;
        im.plane[0] = const_cast<uint8_t*>(p.yuy2.data());
        im.pitch[0] = p.pitch;
        FaceBox boxes[32];
        int32_t codes[32];
        FaceBoxList list{boxes, 0, codes};
        std::vector<Square> out;
        if (faceDetectorDetect(nullptr, det_, &im, 1, &list, nullptr, nullptr, nullptr, nullptr) != FACE_DET_OK)
            return out;
        for (int32_t i = 0; i < list.count; ++i)
            out.push_back(squareOf(boxes[i].left, boxes[i].top, boxes[i].right - boxes[i].left + 1.0,
                                   boxes[i].bottom - boxes[i].top + 1.0));
        return out;
    }

private:
    FaceDetector* det_;
};

// A peer that works on the grey photo and can be turned by a multiple of 90
// degrees (its boxes mapped back to the photo).
class GreyDetector : public Detector {
public:
    std::vector<Square> detect(const Prepared& p) override { return detectGrey(p.grey); }
    virtual std::vector<Square> detectGrey(const cv::Mat& grey) = 0;
    // The union of the boxes found at 0, 90, 180 and 270 degrees, a box
    // dropped when it overlaps one already kept at IoU >= 0.3.
    std::vector<Square> detectFourTurns(const cv::Mat& grey, std::vector<Square>* upright)
    {
        std::vector<Square> all = detectGrey(grey);
        *upright = all;
        const cv::RotateFlags turns[3] = {cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180, cv::ROTATE_90_COUNTERCLOCKWISE};
        for (int t = 0; t < 3; ++t) {
            cv::Mat turned;
            cv::rotate(grey, turned, turns[t]);
            std::vector<Square> back;
            for (const Square& s : detectGrey(turned))
                back.push_back(unturn(s, t + 1, grey.cols, grey.rows));
            mergeByIou(&all, back, 0.3);
        }
        return all;
    }
};

class CascadeDetector : public GreyDetector {
public:
    bool load(const std::string& file) { return cascade_.load(file); }
    std::vector<Square> detectGrey(const cv::Mat& grey) override
    {
        cv::Mat eq;
        cv::equalizeHist(grey, eq);
        std::vector<cv::Rect> found;
        cascade_.detectMultiScale(eq, found, 1.1, 3, 0, cv::Size(20, 20));
        std::vector<Square> out;
        for (const cv::Rect& r : found)
            out.push_back(squareOf(r.x, r.y, r.width, r.height));
        return out;
    }

private:
    cv::CascadeClassifier cascade_;
};

class HogDetector : public GreyDetector {
public:
    HogDetector() : det_(dlib::get_frontal_face_detector()) {}
    std::vector<Square> detectGrey(const cv::Mat& grey) override
    {
        dlib::array2d<unsigned char> img(grey.rows, grey.cols);
        for (int y = 0; y < grey.rows; ++y)
            std::memcpy(&img[y][0], grey.ptr(y), static_cast<size_t>(grey.cols));
        // One upsampling: the photo doubled, the boxes halved.
        dlib::pyramid_up(img);
        std::vector<Square> out;
        for (const dlib::rectangle& r : det_(img))
            out.push_back(squareOf(r.left() / 2.0, r.top() / 2.0, r.width() / 2.0, r.height() / 2.0));
        return out;
    }

private:
    dlib::frontal_face_detector det_;
};

// Turns a colour photo and its labels clockwise by `degrees` about the
// centre, each plane as the trainer turns its grey photos.
void turnPhoto(const cv::Mat& bgr, const facetrain::LabelledPhoto& labels, double degrees, cv::Mat* out,
               facetrain::LabelledPhoto* outLabels)
{
    std::vector<cv::Mat> planes;
    cv::split(bgr, planes);
    std::vector<cv::Mat> turned;
    for (size_t c = 0; c < planes.size(); ++c) {
        facetrain::GreyImage g, t;
        g.width = planes[c].cols;
        g.height = planes[c].rows;
        g.px.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
        for (int y = 0; y < g.height; ++y)
            std::memcpy(&g.px[static_cast<size_t>(y) * static_cast<size_t>(g.width)], planes[c].ptr(y),
                        static_cast<size_t>(g.width));
        facetrain::LabelledPhoto l;
        facetrain::rotatePhoto(g, labels, degrees, &t, &l);
        if (c == 0)
            *outLabels = l;
        cv::Mat m(t.height, t.width, CV_8UC1);
        for (int y = 0; y < t.height; ++y)
            std::memcpy(m.ptr(y), &t.px[static_cast<size_t>(y) * static_cast<size_t>(t.width)],
                        static_cast<size_t>(t.width));
        turned.push_back(m);
    }
    cv::merge(turned, *out);
}

enum { OURS, HAAR, LBP, HOG, DETECTORS };
const char* const kNames[DETECTORS] = {"ours", "OpenCV Haar alt2", "OpenCV LBP frontal", "dlib HOG (1 upsampling)"};

struct Config {
    std::string data, haar, lbp, models, natural;
    int threads = 2, turned = 200;
};

// One thread's detectors.
struct DetectorSet {
    std::unique_ptr<Detector> det[DETECTORS];
    bool make(const Config& c, const ModelFolder& models, int workers)
    {
        FaceDetector* d = nullptr;
        if (faceDetectorCreateWithModels(nullptr, &d, 2, 32, 32, &models.set) != FACE_DET_OK)
            return false;
        detSetWorkerCount(d, workers);
        det[OURS].reset(new OursDetector(d));
        auto* haar = new CascadeDetector;
        det[HAAR].reset(haar);
        auto* lbp = new CascadeDetector;
        det[LBP].reset(lbp);
        det[HOG].reset(new HogDetector);
        return haar->load(c.haar) && lbp->load(c.lbp);
    }
};

bool parse(int argc, char** argv, Config* c)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--data")
            c->data = v;
        else if (k == "--haar")
            c->haar = v;
        else if (k == "--lbp")
            c->lbp = v;
        else if (k == "--models")
            c->models = v;
        else if (k == "--natural")
            c->natural = v;
        else if (k == "--threads")
            c->threads = std::max(1, std::atoi(v.c_str()));
        else if (k == "--turned")
            c->turned = std::max(0, std::atoi(v.c_str()));
        else
            return false;
    }
    return (argc % 2) == 1 && !c->data.empty() && !c->haar.empty() && !c->lbp.empty();
}

void printScore(const char* set, const char* name, const Score& s, bool labelled)
{
    if (labelled)
        std::printf("  %-10s %-34s photos %4ld  faces %4ld  found %4ld  recall %.3f  false %4ld\n", set, name, s.photos,
                    s.faces, s.found, s.recall(), s.falsePos);
    else
        std::printf("  %-10s %-34s photos %4ld  false faces %4ld\n", set, name, s.photos, s.falsePos);
}

}  // namespace

int main(int argc, char** argv)
{
    Config cfg;
    if (!parse(argc, argv, &cfg)) {
        std::fprintf(stderr,
                     "usage: facedetect_bench --data DIR --haar FILE --lbp FILE [--models DIR] [--natural DIR] "
                     "[--threads N] [--turned N]\n");
        return 2;
    }
    const auto start = Clock::now();
    std::vector<facetrain::LabelledPhoto> all;
    std::string error;
    if (!facetrain::readLabels(cfg.data + "/labels.jsonl", &all, &error)) {
        std::fprintf(stderr, "facedetect_bench: %s\n", error.c_str());
        return 2;
    }
    std::vector<facetrain::LabelledPhoto> validation;
    for (const facetrain::LabelledPhoto& p : all)
        if (facetrain::isValidationIdentity(facetrain::photoIdentity(p.file)))
            validation.push_back(p);
    const std::vector<std::string> faceFree = facetrain::listImages(cfg.data + "/negatives");
    if (validation.empty()) {
        std::fprintf(stderr, "facedetect_bench: no validation photos in %s\n", cfg.data.c_str());
        return 2;
    }
    ModelFolder models;
    models.open(cfg.models);
    if (!cfg.models.empty()) {
        if (models.loaded == 0) {
            std::fprintf(stderr, "facedetect_bench: no model files (pair_KK.bin, boost_KK.bin) in %s\n",
                         cfg.models.c_str());
            return 2;
        }
        std::printf("models: %d files from %s, built-in ones for the rest\n", models.loaded, cfg.models.c_str());
    }

    // Detector creation time (ours).
    std::vector<double> create;
    for (int i = 0; i < 5; ++i) {
        FaceDetector* d = nullptr;
        const auto t0 = Clock::now();
        if (faceDetectorCreateWithModels(nullptr, &d, 2, 32, 32, &models.set) != FACE_DET_OK) {
            std::fprintf(stderr, "facedetect_bench: cannot create our detector (model files refused:%s)\n",
                         models.refused().c_str());
            return 1;
        }
        create.push_back(msSince(t0));
        faceDetectorDestroy(nullptr, d);
    }

    // Plain sets, one photo at a time: quality and time of every detector.
    DetectorSet timed;
    if (!timed.make(cfg, models, 4)) {
        std::fprintf(stderr, "facedetect_bench: cannot make the detectors (cascades '%s', '%s')\n", cfg.haar.c_str(),
                     cfg.lbp.c_str());
        return 1;
    }
    Score plain[2][DETECTORS];
    std::vector<double> ms[DETECTORS];
    const size_t plainCount = validation.size() + faceFree.size();
    for (size_t i = 0; i < plainCount; ++i) {
        const bool labelled = i < validation.size();
        const std::string path =
            labelled ? cfg.data + "/" + validation[i].file : faceFree[i - validation.size()];
        const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
        if (bgr.empty()) {
            std::fprintf(stderr, "facedetect_bench: cannot read %s\n", path.c_str());
            return 1;
        }
        Prepared p;
        prepare(bgr, &p);
        const Truth truth = labelled ? truthOf(validation[i]) : Truth{};
        for (int d = 0; d < DETECTORS; ++d) {
            const auto t0 = Clock::now();
            const std::vector<Square> boxes = timed.det[d]->detect(p);
            ms[d].push_back(msSince(t0));
            scorePhoto(truth, boxes, &plain[labelled ? 0 : 1][d]);
        }
    }

    // The natural set: ours and dlib's HOG, one photo at a time (not timed).
    std::vector<facetrain::LabelledPhoto> natural;
    if (!cfg.natural.empty() && !facetrain::readLabels(cfg.natural + "/labels.jsonl", &natural, &error)) {
        std::fprintf(stderr, "facedetect_bench: %s\n", error.c_str());
        return 2;
    }
    SizedScore naturalScore[DETECTORS];
    for (const facetrain::LabelledPhoto& np : natural) {
        const cv::Mat bgr = cv::imread(cfg.natural + "/" + np.file, cv::IMREAD_COLOR);
        if (bgr.empty()) {
            std::fprintf(stderr, "facedetect_bench: cannot read %s\n", np.file.c_str());
            return 1;
        }
        Prepared p;
        prepare(bgr, &p);
        SizedTruth t;
        t.width = bgr.cols;
        t.height = bgr.rows;
        for (const facetrain::LabelledFace& f : np.faces) {
            t.faces.push_back(squareOf(f.x, f.y, f.w, f.h));
            t.faceWidth.push_back(f.w);
        }
        for (const facetrain::IgnoreBox& g : np.ignore)
            t.ignore.push_back(Region{g.x, g.y, g.w, g.h});
        for (int d : {static_cast<int>(OURS), static_cast<int>(HOG)})
            scorePhotoBySize(t, timed.det[d]->detect(p), &naturalScore[d]);
    }

    std::fprintf(stderr, "facedetect_bench: %zu plain photos done after %.0f s, turning %zu photos three ways\n",
                 plainCount, msSince(start) / 1000,
                 std::min(validation.size(), static_cast<size_t>(cfg.turned)));
    // Turned sets: evenly spaced validation photos, each turned by 90, +30
    // and -30 degrees; run by worker threads (not timed).
    const double turns[3] = {90, 30, -30};
    const size_t nTurned = std::min(validation.size(), static_cast<size_t>(cfg.turned));
    struct TurnedResult {
        Truth truth;
        std::vector<Square> boxes[DETECTORS];
        std::vector<Square> fourTurns[DETECTORS];
        bool ok = false;
    };
    std::vector<TurnedResult> turned(nTurned * 3);
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    cv::setNumThreads(1);
    auto work = [&]() {
        DetectorSet set;
        if (!set.make(cfg, models, 1)) {
            failed = true;
            return;
        }
        for (size_t job; (job = next++) < turned.size();) {
            const size_t photo = job / 3 * validation.size() / nTurned;
            const cv::Mat bgr = cv::imread(cfg.data + "/" + validation[photo].file, cv::IMREAD_COLOR);
            if (bgr.empty()) {
                failed = true;
                return;
            }
            cv::Mat t;
            facetrain::LabelledPhoto labels;
            turnPhoto(bgr, validation[photo], turns[job % 3], &t, &labels);
            Prepared p;
            prepare(t, &p);
            TurnedResult& r = turned[job];
            r.truth = truthOf(labels);
            r.boxes[OURS] = set.det[OURS]->detect(p);
            r.fourTurns[OURS] = r.boxes[OURS];
            for (int d = HAAR; d < DETECTORS; ++d)
                r.fourTurns[d] = static_cast<GreyDetector*>(set.det[d].get())->detectFourTurns(p.grey, &r.boxes[d]);
            r.ok = true;
        }
    };
    std::vector<std::thread> pool;
    for (int i = 0; i < cfg.threads; ++i)
        pool.emplace_back(work);
    for (std::thread& t : pool)
        t.join();
    if (failed) {
        std::fprintf(stderr, "facedetect_bench: the turned sets failed (detectors or photos)\n");
        return 1;
    }
    std::fprintf(stderr, "facedetect_bench: turned sets done after %.0f s\n", msSince(start) / 1000);
    Score turnedScore[3][DETECTORS], turnedFour[3][DETECTORS];
    for (size_t job = 0; job < turned.size(); ++job)
        for (int d = 0; d < DETECTORS; ++d) {
            scorePhoto(turned[job].truth, turned[job].boxes[d], &turnedScore[job % 3][d]);
            scorePhoto(turned[job].truth, turned[job].fourTurns[d], &turnedFour[job % 3][d]);
        }

    std::printf("face detection: boxes scored as squares of side sqrt(w h) about their centre, IoU >= 0.5\n");
    for (int d = 0; d < DETECTORS; ++d)
        printScore("validation", kNames[d], plain[0][d], true);
    for (int d = 0; d < DETECTORS; ++d)
        printScore("face-free", kNames[d], plain[1][d], false);
    const char* const setNames[3] = {"turned 90", "turned +30", "turned -30"};
    for (int s = 0; s < 3; ++s) {
        for (int d = 0; d < DETECTORS; ++d) {
            printScore(setNames[s], kNames[d], turnedScore[s][d], true);
            if (d != OURS) {
                const std::string four = std::string(kNames[d]) + ", 4 turns";
                printScore(setNames[s], four.c_str(), turnedFour[s][d], true);
            }
        }
    }
    std::printf("box side / label side on validation (median over each label's best box at IoU >= 0.3)\n");
    for (int d = 0; d < DETECTORS; ++d)
        std::printf("  %-34s %.3f (%zu boxes)\n", kNames[d], median(plain[0][d].sideRatio),
                    plain[0][d].sideRatio.size());
    if (!natural.empty()) {
        std::printf("natural set (%zu photos): recall (found / faces) and false boxes by face width in the working "
                    "image\n",
                    natural.size());
        const char* const classNames[kSizeClasses] = {"24-30", "30-60", "60-200", "200+"};
        for (int d : {static_cast<int>(OURS), static_cast<int>(HOG)}) {
            const SizedScore& n = naturalScore[d];
            std::printf("  %-34s", kNames[d]);
            for (int c = 0; c < kSizeClasses; ++c)
                std::printf("  %s %.3f (%ld/%ld) false %ld", classNames[c], SizedScore::ratio(n.found[c], n.faces[c]),
                            n.found[c], n.faces[c], n.falsePos[c]);
            std::printf("\n  %-34s  24+ %.3f (%ld/%ld) false %ld  close-ups %.3f (%ld/%ld)\n", "",
                        SizedScore::ratio(n.found24(), n.faces24()), n.found24(), n.faces24(), n.falseAll(),
                        SizedScore::ratio(n.closeUpsFound, n.closeUps), n.closeUpsFound, n.closeUps);
        }
    }
    std::printf("time per photo (validation and face-free, one at a time; ms)\n");
    std::printf("  our detector creation: median %.2f\n", median(create));
    for (int d = 0; d < DETECTORS; ++d)
        std::printf("  %-34s median %.2f\n", d == OURS ? "ours (4 workers)" : kNames[d], median(ms[d]));

    const long oursFalse = plain[0][OURS].falsePos + plain[1][OURS].falsePos;
    const long hogFalse = plain[0][HOG].falsePos + plain[1][HOG].falsePos;
    // With no false faces from dlib, the ratio counts one more on each side.
    const long falseExtra = hogFalse > 0 ? 0 : 1;
    if (hogFalse == 0)
        std::printf("dlib HOG made no false faces: the false ratio is (ours + 1) / (dlib + 1)\n");
    Score t30;
    for (int s = 1; s < 3; ++s) {
        t30.faces += turnedScore[s][OURS].faces;
        t30.found += turnedScore[s][OURS].found;
    }
    benchGoal("facedetect_recall", plain[0][OURS].recall(), plain[0][HOG].recall(), "target>=1", 3,
              plain[0][OURS].faces > 0);
    benchGoal("facedetect_false", static_cast<double>(oursFalse + falseExtra), static_cast<double>(hogFalse + falseExtra),
              "target<=1");
    benchGoal("facedetect_median", median(ms[OURS]), median(ms[HAAR]), "target<=0.25");
    benchGoal("facedetect_turned90_recall", static_cast<double>(turnedScore[0][OURS].found),
              static_cast<double>(turnedScore[0][OURS].faces), "target>=0.8");
    benchGoal("facedetect_turned30_recall", static_cast<double>(t30.found), static_cast<double>(t30.faces), "target>=0.8");
    if (!natural.empty()) {
        const SizedScore& o = naturalScore[OURS];
        const SizedScore& h = naturalScore[HOG];
        // False faces on the natural set and the face-free photos; with none
        // from dlib, one more on each side.
        const long of = o.falseAll() + plain[1][OURS].falsePos, hf = h.falseAll() + plain[1][HOG].falsePos;
        const long extra = hf > 0 ? 0 : 1;
        benchGoal("facedetect_natural_recall", SizedScore::ratio(o.found24(), o.faces24()),
                  SizedScore::ratio(h.found24(), h.faces24()), "target>=1", 3, o.faces24() > 0);
        benchGoal("facedetect_natural_recall_30_60", SizedScore::ratio(o.found[kSize30], o.faces[kSize30]),
                  SizedScore::ratio(h.found[kSize30], h.faces[kSize30]), "target>=1", 3, o.faces[kSize30] > 0);
        benchGoal("facedetect_natural_false", static_cast<double>(of + extra), static_cast<double>(hf + extra),
                  "target<=1");
        benchGoal("facedetect_natural_closeups", static_cast<double>(o.closeUpsFound), static_cast<double>(o.closeUps),
                  "target>=0.9");
    }
    return 0;
}
