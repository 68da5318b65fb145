// Landmark aligner against dlib's 68-point shape predictor on faces of
// natural photos, each side with its own detector's boxes, in the same run:
// error per point group and time per face.
//   landmarks_bench --predictor FILE (--data DIR | --faces DIR) [--copies N]
//                   [--seed N] [--tables FILE] [--threads N] [--limit N]
// --data DIR: a natural set in the labels.jsonl format (DIR/labels.jsonl and
// the photos it names); every photo is taken as it stands.
// --faces DIR: the shared face set; the natural set is made from it: the
// colour photos of the validation identities (never trained on) at their own
// framing, plus N copies of each (default 3, seeded) shrunk so the face is
// 24..130 pixels wide in the 640-pixel working image, pasted onto a window of
// a face-free photo (every second one of DIR/negatives, the ones the trainer
// does not use), blurred, noisy and JPEG-compressed.
//
// Ours: the program's detector on the photo (packed YUY2, as the program
// holds it), its box handed to the aligner as the program hands it, fresh
// pass then refining pass on the same YUY2 image. dlib: its HOG frontal
// detector with one upsampling on the grey photo, its 68-point predictor in
// that box. A labelled face counts for a side when one of its detections
// overlaps the labelled box at IoU >= 0.3; the errors compare the faces both
// sides found. Each side is measured against its own layout's labels (ours
// the 39 points, dlib the 68), over the labelled outer-eye-corner distance.
// --tables FILE aligns with other tables (same format as the built-in ones).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_transforms.h>

#include "face_align.h"
#include "natural_view.h"
#include "train_data.h"
#include "bench_goal.h"

using namespace facetrain;

namespace {

// Point groups: our 39-point indices and dlib's 68-point indices.
struct Group {
    const char* name;
    std::vector<int> ours, dlib;
};
const Group kGroups[] = {
    {"eye corners", {7, 11, 15, 19}, {36, 39, 42, 45}},
    {"mouth", {25, 29, 27, 31, 34, 37}, {48, 54, 51, 57, 62, 66}},
    {"nostrils", {23, 24}, {31, 35}},
    {"jaw", {0, 1, 2, 3, 4, 5, 6}, {0, 3, 6, 8, 10, 13, 16}},
};
constexpr int kGroupCount = sizeof kGroups / sizeof kGroups[0];
// The points both layouts define alike: the eye corners, the mouth corners
// and the middles of the four lip contours (groups 0 and 1).
constexpr int kSharedGroups = 2;

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Photo {
    std::string name;
    Yuy2Photo yuy2;
    dlib::array2d<unsigned char> grey;
    LabelledPhoto labels;
};

// One labelled face and what each side made of it.
struct FaceResult {
    size_t photo = 0;
    LabelledFace label;
    bool oursFound = false, dlibFound = false;
    int32_t box[4] = {};
    dlib::rectangle rect;
    LandmarkPoint fresh[39] = {}, refined[39] = {};
    dlib::full_object_detection shape;
};

double oursGroupError(const FaceResult& f, const LandmarkPoint* p, const Group& g) {
    const double d = std::max(1e-6, std::hypot(f.label.lm39[7].x - f.label.lm39[19].x, f.label.lm39[7].y - f.label.lm39[19].y));
    double s = 0;
    for (int i : g.ours) s += std::hypot(p[i].x - f.label.lm39[i].x, p[i].y - f.label.lm39[i].y);
    return s / static_cast<double>(g.ours.size()) / d;
}

double dlibGroupError(const FaceResult& f, const Group& g) {
    const double d = std::max(1e-6, std::hypot(f.label.lm39[7].x - f.label.lm39[19].x, f.label.lm39[7].y - f.label.lm39[19].y));
    const bool has68 = f.label.lm68.size() == 68;
    double s = 0;
    for (size_t k = 0; k < g.dlib.size(); ++k) {
        const dlib::point q = f.shape.part(static_cast<unsigned long>(g.dlib[k]));
        const PointF t = has68 ? f.label.lm68[static_cast<size_t>(g.dlib[k])] : f.label.lm39[static_cast<size_t>(g.ours[k])];
        s += std::hypot(static_cast<double>(q.x()) - t.x, static_cast<double>(q.y()) - t.y);
    }
    return s / static_cast<double>(g.dlib.size()) / d;
}

double mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0 : s / static_cast<double>(v.size());
}

double medianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

template <class Fn>
void parallelFor(size_t n, int threads, Fn fn) {
    std::atomic<size_t> next{0};
    auto work = [&](int t) {
        for (size_t i = next++; i < n; i = next++) fn(i, t);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work, t);
    work(0);
    for (auto& th : pool) th.join();
}

void toDlibGrey(const ColourPhoto& c, int32_t width, dlib::array2d<unsigned char>* out) {
    out->set_size(c.height(), width);
    for (int32_t y = 0; y < c.height(); ++y)
        for (int32_t x = 0; x < width; ++x)
            (*out)[y][x] = static_cast<unsigned char>((306 * c.r.at(x, y) + 601 * c.g.at(x, y) + 117 * c.b.at(x, y) + 512) >> 10);
}

bool usableFace(const LabelledFace& f) { return f.agree && f.lm39.size() == 39 && f.w > 0 && f.h > 0; }

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string data, facesDir, predictorPath, tablesPath;
    int copies = 3, threads = 3;
    uint32_t seed = 1;
    size_t limit = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--data")) data = argv[i + 1];
        else if (!std::strcmp(argv[i], "--faces")) facesDir = argv[i + 1];
        else if (!std::strcmp(argv[i], "--predictor")) predictorPath = argv[i + 1];
        else if (!std::strcmp(argv[i], "--tables")) tablesPath = argv[i + 1];
        else if (!std::strcmp(argv[i], "--copies")) copies = std::max(0, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--seed")) seed = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (!std::strcmp(argv[i], "--threads")) threads = std::max(1, std::min(16, std::atoi(argv[i + 1])));
        else if (!std::strcmp(argv[i], "--limit")) limit = static_cast<size_t>(std::max(0, std::atoi(argv[i + 1])));
        else {
            std::fprintf(stderr, "landmarks_bench: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if ((data.empty() == facesDir.empty()) || predictorPath.empty()) {
        std::fprintf(stderr,
                     "usage: landmarks_bench --predictor FILE (--data DIR | --faces DIR) [--copies N] [--seed N]\n"
                     "                       [--tables FILE] [--threads N] [--limit N]\n");
        return 2;
    }
    const std::string dir = data.empty() ? facesDir : data;
    std::vector<LabelledPhoto> labels;
    std::string err;
    if (!readLabels(dir + "/labels.jsonl", &labels, &err)) {
        std::fprintf(stderr, "landmarks_bench: %s\n", err.c_str());
        return 1;
    }

    // The photos: a prepared set as it stands, or the natural set made from
    // the face set's validation colour photos.
    struct Source {
        size_t label;
        int copy;  // 0: as it stands
    };
    std::vector<Source> sources;
    for (size_t p = 0; p < labels.size(); ++p) {
        bool any = false;
        for (const LabelledFace& f : labels[p].faces) any = any || usableFace(f);
        if (!any) continue;
        if (data.empty()) {
            const std::string& file = labels[p].file;
            const size_t slash = file.find_last_of('/');
            const bool colour = file.compare(slash == std::string::npos ? 0 : slash + 1, 3, "wm_") == 0;
            if (!colour || !isValidationIdentity(photoIdentity(file))) continue;
        }
        if (limit > 0 && sources.size() >= limit * static_cast<size_t>(1 + copies)) break;
        sources.push_back(Source{p, 0});
        if (data.empty())
            for (int k = 1; k <= copies; ++k) sources.push_back(Source{p, k});
    }
    std::vector<ColourPhoto> backgrounds;
    if (data.empty()) {
        const std::vector<std::string> negatives = listImages(facesDir + "/negatives");
        for (size_t i = 1; i < negatives.size(); i += 2) {
            ColourPhoto b;
            if (!loadColour(negatives[i], &b)) continue;
            prepareBackground(&b);
            backgrounds.push_back(std::move(b));
        }
    }

    std::vector<Photo> photos(sources.size());
    std::atomic<int> unreadable{0};
    parallelFor(sources.size(), threads, [&](size_t i, int) {
        const Source& s = sources[i];
        ColourPhoto c;
        if (!loadColour(dir + "/" + labels[s.label].file, &c)) {
            ++unreadable;
            return;
        }
        LabelledPhoto L = labels[s.label];
        L.width = c.width();
        L.height = c.height();
        if (s.copy > 0) {
            // Each copy is made from its own seed: the same set for any
            // thread count.
            std::mt19937 rng(seed * 7919u + static_cast<uint32_t>(s.label) * 104729u + static_cast<uint32_t>(s.copy));
            int32_t face = 0;
            while (face + 1 < static_cast<int32_t>(L.faces.size()) && !usableFace(L.faces[static_cast<size_t>(face)])) ++face;
            const NaturalLook look = drawNaturalLook(rng, face, static_cast<int32_t>(backgrounds.size()), 24.0, 130.0);
            ColourPhoto t;
            LabelledPhoto T;
            makeNaturalCopy(c, L, look, backgrounds, &t, &T);
            c = std::move(t);
            L = std::move(T);
        }
        Photo& ph = photos[i];
        ph.name = labels[s.label].file + (s.copy ? " copy " + std::to_string(s.copy) : std::string());
        toYuy2(c, &ph.yuy2);
        toDlibGrey(c, ph.yuy2.width, &ph.grey);
        ph.labels = std::move(L);
    });
    if (unreadable > 0) {
        std::fprintf(stderr, "landmarks_bench: %d photos could not be read\n", unreadable.load());
        return 1;
    }

    // Both detectors on every photo; faces matched to the labels.
    std::vector<FaceResult> faces;
    for (size_t i = 0; i < photos.size(); ++i)
        for (const LabelledFace& f : photos[i].labels.faces)
            if (usableFace(f)) {
                FaceResult r;
                r.photo = i;
                r.label = f;
                faces.push_back(r);
            }
    if (faces.empty()) {
        std::fprintf(stderr, "landmarks_bench: no labelled faces with 39 points in %s\n", dir.c_str());
        return 1;
    }
    {
        std::vector<std::vector<FaceBox>> ours(photos.size());
        std::vector<std::vector<dlib::rectangle>> theirs(photos.size());
        std::vector<FaceDetector*> dets(static_cast<size_t>(threads));
        for (auto& d : dets) d = createProgramDetector();
        std::vector<dlib::frontal_face_detector> hogs(static_cast<size_t>(threads), dlib::get_frontal_face_detector());
        parallelFor(photos.size(), threads, [&](size_t i, int t) {
            ours[i] = detectProgramFaces(dets[static_cast<size_t>(t)], photos[i].yuy2);
            // One upsampling: the photo doubled, the boxes halved.
            dlib::array2d<unsigned char> up;
            dlib::assign_image(up, photos[i].grey);
            dlib::pyramid_up(up);
            for (const dlib::rectangle& r : hogs[static_cast<size_t>(t)](up))
                theirs[i].push_back(dlib::rectangle(r.left() / 2, r.top() / 2, r.right() / 2, r.bottom() / 2));
        });
        for (auto& d : dets) faceDetectorDestroy(nullptr, d);
        for (FaceResult& f : faces) {
            const int32_t k = matchDetection(ours[f.photo], f.label, 0.3);
            if (k >= 0) {
                f.oursFound = true;
                alignerBoxOf(ours[f.photo][static_cast<size_t>(k)], f.box);
            }
            double best = 0.3;
            for (const dlib::rectangle& r : theirs[f.photo]) {
                const double iou = rectIou(r.left(), r.top(), r.width(), r.height(), f.label.x, f.label.y, f.label.w, f.label.h);
                if (iou >= best) {
                    best = iou;
                    f.rect = r;
                    f.dlibFound = true;
                }
            }
        }
    }

    std::vector<uint8_t> tableBytes;
    LandmarkTableSet tables{};
    const LandmarkTableSet* use = lmBuiltinTables();
    if (!tablesPath.empty()) {
        if (!readBytes(tablesPath, &tableBytes) || lmLoadTables(tableBytes.data(), tableBytes.size(), &tables) != LM_OK) {
            std::fprintf(stderr, "landmarks_bench: %s is not an aligner table file\n", tablesPath.c_str());
            return 1;
        }
        use = &tables;
    }
    LandmarkAligner* aligner = lmCreateWithTables(nullptr, use);
    dlib::shape_predictor sp;
    dlib::deserialize(predictorPath) >> sp;
    if (!aligner) {
        std::fprintf(stderr, "landmarks_bench: the aligner could not be created\n");
        return 1;
    }

    // Three timed rounds over the faces both sides found; the errors from
    // the first.
    double bestFresh = 1e30, bestBoth = 1e30, bestDlib = 1e30;
    size_t both = 0, oursOnly = 0, dlibOnly = 0, neither = 0;
    for (const FaceResult& f : faces) {
        if (f.oursFound && f.dlibFound) ++both;
        else if (f.oursFound) ++oursOnly;
        else if (f.dlibFound) ++dlibOnly;
        else ++neither;
    }
    for (int round = 0; round < 3; ++round) {
        double tFresh = 0, tBoth = 0, tPeer = 0;
        for (FaceResult& f : faces) {
            Photo& ph = photos[f.photo];
            if (f.oursFound) {
                LandmarkImage view = ph.yuy2.landmarkImage();
                FaceBox box{f.box[0], f.box[1], f.box[2], f.box[3]};
                int32_t code = 1;
                FaceBoxList list{&box, 1, &code};
                const double t0 = now();
                lmAlignFaces(nullptr, aligner, &view, &list, LM_MODE_FRESH, 1, f.fresh);
                const double t1 = now();
                std::memcpy(f.refined, f.fresh, sizeof f.refined);
                lmAlignFaces(nullptr, aligner, &view, &list, LM_MODE_SEEDED, 1, f.refined);
                const double t2 = now();
                if (f.dlibFound) {
                    tFresh += t1 - t0;
                    tBoth += t2 - t0;
                }
            }
            if (f.dlibFound) {
                const double t3 = now();
                f.shape = sp(ph.grey, f.rect);
                const double t4 = now();
                if (f.oursFound) tPeer += t4 - t3;
            }
        }
        bestFresh = std::min(bestFresh, tFresh);
        bestBoth = std::min(bestBoth, tBoth);
        bestDlib = std::min(bestDlib, tPeer);
    }
    lmDestroy(nullptr, &aligner);

    std::vector<double> oursErr[kGroupCount], oursFreshErr[kGroupCount], dlibErr[kGroupCount], oursShared, dlibShared,
        oursAll[kGroupCount];
    for (const FaceResult& f : faces) {
        if (f.oursFound)
            for (int g = 0; g < kGroupCount; ++g) oursAll[g].push_back(oursGroupError(f, f.refined, kGroups[g]));
        if (!f.oursFound || !f.dlibFound) continue;
        double so = 0, sd = 0;
        size_t n = 0;
        for (int g = 0; g < kGroupCount; ++g) {
            const double eo = oursGroupError(f, f.refined, kGroups[g]), ed = dlibGroupError(f, kGroups[g]);
            oursErr[g].push_back(eo);
            oursFreshErr[g].push_back(oursGroupError(f, f.fresh, kGroups[g]));
            dlibErr[g].push_back(ed);
            if (g < kSharedGroups) {
                so += eo * static_cast<double>(kGroups[g].ours.size());
                sd += ed * static_cast<double>(kGroups[g].ours.size());
                n += kGroups[g].ours.size();
            }
        }
        oursShared.push_back(so / static_cast<double>(n));
        dlibShared.push_back(sd / static_cast<double>(n));
    }
    std::printf("%s: %zu photos, %zu labelled faces\n", data.empty() ? "natural set from the validation colour photos" : dir.c_str(),
                photos.size(), faces.size());
    std::printf("found by both %zu, only this program's detector %zu, only dlib HOG %zu, neither %zu\n", both, oursOnly,
                dlibOnly, neither);
    if (both == 0) {
        std::fprintf(stderr, "landmarks_bench: no face found by both detectors\n");
        return 1;
    }
    std::printf("error over the outer-eye-corner distance, mean / median, on the %zu faces both found:\n", both);
    std::printf("%-22s %-17s %-17s %-17s\n", "group", "aligner", "aligner fresh", "dlib 68-point");
    for (int g = 0; g < kGroupCount; ++g)
        std::printf("%-22s %.4f / %.4f  %.4f / %.4f  %.4f / %.4f\n", kGroups[g].name, mean(oursErr[g]), medianOf(oursErr[g]),
                    mean(oursFreshErr[g]), medianOf(oursFreshErr[g]), mean(dlibErr[g]), medianOf(dlibErr[g]));
    std::printf("%-22s %.4f / %.4f                    %.4f / %.4f\n", "shared points (10)", mean(oursShared),
                medianOf(oursShared), mean(dlibShared), medianOf(dlibShared));
    std::printf("aligner on all %zu faces its detector found:", both + oursOnly);
    for (int g = 0; g < kGroupCount; ++g) std::printf(" %s %.4f", kGroups[g].name, mean(oursAll[g]));
    std::printf("\n(nostrils and jaw: the layouts place these points differently; each side against its own labels)\n");
    const double n = static_cast<double>(both);
    std::printf("aligner fresh          %.3f ms/face\n", 1e3 * bestFresh / n);
    std::printf("aligner fresh + mode 2 %.3f ms/face\n", 1e3 * bestBoth / n);
    std::printf("dlib 68-point          %.3f ms/face\n", 1e3 * bestDlib / n);
    benchGoal("landmarks_fresh", bestFresh, bestDlib, "target<=1");
    benchGoal("landmarks_fresh_and_refine", bestBoth, bestDlib, "target<=1");
    benchGoal("landmarks_eye_corners", mean(oursErr[0]), mean(dlibErr[0]), "target<=1");
    benchGoal("landmarks_shared", mean(oursShared), mean(dlibShared), "target<=1");
    return 0;
}
