// Landmark aligner against dlib's 68-point shape predictor, on the same photos
// and face boxes in the same run: error on the validation split and time per
// face.
//   landmarks_bench --data DIR --predictor FILE [--faces N]
// DIR holds labels.jsonl and images/. The faces are the validation split
// (identities the trainers never see); each face's box is the detector's: a
// square of side sqrt(w h) about the labelled box's centre.
//
// Error: mean point distance over the labelled outer-eye-corner distance
// (points 7 and 19). Ours on all 39 points, and both on the points the two
// layouts define alike: the four eye corners, the mouth corners and the
// middles of the four lip contours.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dlib/image_io.h>
#include <dlib/image_processing.h>

#include "face_align.h"
#include "train_data.h"
#include "bench_goal.h"

namespace {

struct Face {
    std::string file;
    int32_t box[4];
    std::vector<facetrain::PointF> lm39;
};

// Our 39-point index and dlib's 68-point index of each shared point.
const int kShared[][2] = {{7, 36}, {11, 39}, {15, 42}, {19, 45}, {25, 48},
                          {29, 54}, {27, 51}, {31, 57}, {34, 62}, {37, 66}};
constexpr int kSharedCount = sizeof kShared / sizeof kShared[0];

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double eyeDistance(const Face& f) { return std::hypot(f.lm39[7].x - f.lm39[19].x, f.lm39[7].y - f.lm39[19].y); }

struct Stats {
    std::vector<double> e;
    void add(double v) { e.push_back(v); }
    double mean() const {
        double s = 0;
        for (double v : e) s += v;
        return e.empty() ? 0 : s / static_cast<double>(e.size());
    }
    double median() const {
        std::vector<double> c = e;
        if (c.empty()) return 0;
        std::nth_element(c.begin(), c.begin() + static_cast<ptrdiff_t>(c.size() / 2), c.end());
        return c[c.size() / 2];
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::string data, predictorPath;
    size_t maxFaces = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--data")) data = argv[i + 1];
        else if (!std::strcmp(argv[i], "--predictor")) predictorPath = argv[i + 1];
        else if (!std::strcmp(argv[i], "--faces")) maxFaces = static_cast<size_t>(std::atoi(argv[i + 1]));
    }
    if (data.empty() || predictorPath.empty()) {
        std::fprintf(stderr, "usage: landmarks_bench --data DIR --predictor FILE [--faces N]\n");
        return 2;
    }
    std::vector<facetrain::LabelledPhoto> labels;
    std::string err;
    if (!facetrain::readLabels(data + "/labels.jsonl", &labels, &err)) {
        std::fprintf(stderr, "landmarks_bench: %s\n", err.c_str());
        return 1;
    }
    std::vector<Face> faces;
    for (const facetrain::LabelledPhoto& p : labels) {
        if (!facetrain::isValidationIdentity(facetrain::photoIdentity(p.file))) continue;
        for (const facetrain::LabelledFace& f : p.faces) {
            if (!f.agree || f.lm39.size() != 39 || f.w <= 0 || f.h <= 0) continue;
            if (maxFaces > 0 && faces.size() >= maxFaces) break;
            const double side = std::sqrt(f.w * f.h), cx = f.x + f.w / 2, cy = f.y + f.h / 2;
            Face face;
            face.file = p.file;
            face.box[0] = static_cast<int32_t>(std::floor(cx - side / 2));
            face.box[1] = static_cast<int32_t>(std::floor(cy - side / 2));
            face.box[2] = face.box[3] = static_cast<int32_t>(std::lround(side));
            face.lm39 = f.lm39;
            faces.push_back(face);
        }
    }
    if (faces.empty()) {
        std::fprintf(stderr, "landmarks_bench: no validation faces in %s/labels.jsonl\n", data.c_str());
        return 1;
    }

    dlib::shape_predictor sp;
    dlib::deserialize(predictorPath) >> sp;
    std::vector<dlib::array2d<unsigned char>> images(faces.size());
    for (size_t i = 0; i < faces.size(); ++i) dlib::load_image(images[i], data + "/" + faces[i].file);

    LandmarkAligner* aligner = lmCreate(nullptr);
    if (!aligner) {
        std::fprintf(stderr, "landmarks_bench: the aligner could not be created\n");
        return 1;
    }
    std::vector<LandmarkPoint> fresh(39), both(39);
    Stats oursFresh39, oursBoth39, oursFreshShared, oursBothShared, dlibShared;
    // dlib's predictor was trained on its own detector's boxes: for reference,
    // its error on the same boxes shrunk or grown about their centres.
    const double kScales[] = {0.8, 0.9, 1.1};
    Stats dlibScaled[3];
    double bestFresh = 1e30, bestBoth = 1e30, bestDlib = 1e30;
    for (int round = 0; round < 3; ++round) {
        double tFresh = 0, tBoth = 0, tPeer = 0;
        for (size_t i = 0; i < faces.size(); ++i) {
            dlib::array2d<unsigned char>& grey = images[i];
            const Face& face = faces[i];
            LandmarkImage view{0x801, &grey[0][0], static_cast<int32_t>(grey.nc()), static_cast<int32_t>(grey.nr()),
                               static_cast<int32_t>(grey.width_step())};
            FaceBox box{face.box[0], face.box[1], face.box[2], face.box[3]};
            int32_t code = 1;
            FaceBoxList list{&box, 1, &code};
            double t0 = now();
            lmAlignFaces(nullptr, aligner, &view, &list, LM_MODE_FRESH, 1, fresh.data());
            double t1 = now();
            both = fresh;
            lmAlignFaces(nullptr, aligner, &view, &list, LM_MODE_SEEDED, 1, both.data());
            double t2 = now();
            dlib::rectangle rect(face.box[0], face.box[1], face.box[0] + face.box[2] - 1,
                                 face.box[1] + face.box[3] - 1);
            double t3 = now();
            dlib::full_object_detection shape = sp(grey, rect);
            double t4 = now();
            tFresh += t1 - t0;
            tBoth += (t1 - t0) + (t2 - t1);
            tPeer += t4 - t3;
            if (round != 0) continue;
            const double d = std::max(1e-6, eyeDistance(face));
            auto err39 = [&](const std::vector<LandmarkPoint>& p) {
                double s = 0;
                for (int k = 0; k < 39; ++k) s += std::hypot(p[k].x - face.lm39[k].x, p[k].y - face.lm39[k].y);
                return s / 39 / d;
            };
            auto errShared = [&](const std::vector<LandmarkPoint>& p) {
                double s = 0;
                for (const auto& m : kShared)
                    s += std::hypot(p[m[0]].x - face.lm39[m[0]].x, p[m[0]].y - face.lm39[m[0]].y);
                return s / kSharedCount / d;
            };
            oursFresh39.add(err39(fresh));
            oursBoth39.add(err39(both));
            oursFreshShared.add(errShared(fresh));
            oursBothShared.add(errShared(both));
            double s = 0;
            for (const auto& m : kShared) {
                const dlib::point q = shape.part(static_cast<unsigned long>(m[1]));
                s += std::hypot(static_cast<double>(q.x()) - face.lm39[m[0]].x,
                                static_cast<double>(q.y()) - face.lm39[m[0]].y);
            }
            dlibShared.add(s / kSharedCount / d);
            for (int k = 0; k < 3; ++k) {
                const double side = face.box[2] * kScales[k];
                const double cx = face.box[0] + face.box[2] / 2.0, cy = face.box[1] + face.box[3] / 2.0;
                const long l = std::lround(cx - side / 2), t = std::lround(cy - side / 2);
                const long r = l + std::lround(side) - 1, b = t + std::lround(side) - 1;
                dlib::full_object_detection alt = sp(grey, dlib::rectangle(l, t, r, b));
                double sk = 0;
                for (const auto& m : kShared) {
                    const dlib::point q = alt.part(static_cast<unsigned long>(m[1]));
                    sk += std::hypot(static_cast<double>(q.x()) - face.lm39[m[0]].x,
                                     static_cast<double>(q.y()) - face.lm39[m[0]].y);
                }
                dlibScaled[k].add(sk / kSharedCount / d);
            }
        }
        bestFresh = std::min(bestFresh, tFresh);
        bestBoth = std::min(bestBoth, tBoth);
        bestDlib = std::min(bestDlib, tPeer);
    }
    lmDestroy(nullptr, &aligner);
    const double n = static_cast<double>(faces.size());
    std::printf("validation faces %zu\n", faces.size());
    std::printf("NME (mean / median)                 39 points        %d shared points\n", kSharedCount);
    std::printf("aligner fresh                       %.4f / %.4f  %.4f / %.4f\n", oursFresh39.mean(),
                oursFresh39.median(), oursFreshShared.mean(), oursFreshShared.median());
    std::printf("aligner fresh + refining pass       %.4f / %.4f  %.4f / %.4f\n", oursBoth39.mean(),
                oursBoth39.median(), oursBothShared.mean(), oursBothShared.median());
    std::printf("dlib 68-point                                        %.4f / %.4f\n", dlibShared.mean(),
                dlibShared.median());
    for (int k = 0; k < 3; ++k)
        std::printf("dlib 68-point, box x %.1f                             %.4f / %.4f\n", kScales[k],
                    dlibScaled[k].mean(), dlibScaled[k].median());
    std::printf("aligner fresh          %.3f ms/face\n", 1e3 * bestFresh / n);
    std::printf("aligner fresh + mode 2 %.3f ms/face\n", 1e3 * bestBoth / n);
    std::printf("dlib 68-point          %.3f ms/face\n", 1e3 * bestDlib / n);
    benchGoal("landmarks_fresh", bestFresh, bestDlib, "target<=1");
    benchGoal("landmarks_fresh_and_refine", bestBoth, bestDlib, "target<=1");
    // Accuracy: the points the portrait step uses (fresh + refining pass).
    benchGoal("landmarks_nme", oursBothShared.mean(), dlibShared.mean(), "target<=1");
    return 0;
}
