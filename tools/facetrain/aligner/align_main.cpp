// facetrain_align: trains the landmark aligner's tables and checks them.
//
//   facetrain_align train DATA_DIR OUT_DIR [--augment N] [--colour-weight N] [--faces N] [--threads N]
//       Examples made as the program meets faces (colour photos weighted up,
//       mirrored, turned, mostly shrunk onto face-free photos with blur,
//       noise and JPEG; the box the program's detector reports), the fresh
//       39-point stages, then the refining set on the fresh stages' results
//       and the score weights; writes OUT_DIR/aligner_tables.lmt and the
//       examples (OUT_DIR/views.bin) and validates the tables.
//   facetrain_align train-small DATA_DIR WORK_DIR [--threads N]
//       The 10- and 5-point stage tables on the examples of `train`, written
//       into WORK_DIR/aligner_tables.lmt with its 39-point tables kept.
//   facetrain_align validate DATA_DIR TABLES [--roll DEG] [--threads N]
//       Loads TABLES through the program's loader, aligns the validation faces
//       with the program and with the trainer's own evaluation, and fails when
//       they differ by one pixel anywhere; prints the error of both passes.
//   facetrain_align validate-small DATA_DIR TABLES [--threads N]
//       The same for the 10- and 5-point fresh passes.
//   facetrain_align draw DATA_DIR TABLES OUT_PREFIX [--faces N] [--roll DEG]
//       Draws the program's points (fresh then refining pass, green) and the
//       labelled points (red) on the first N validation photos, one PNG each.
#define _USE_MATH_DEFINES
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QPainter>

#include "align_internal.h"
#include "align_trainer.h"
#include "aligner_export.h"
#include "natural_view.h"
#include "train_data.h"

using namespace facetrain;

namespace {

// An index pair into Data::labels: photo selects the labelled photo, face selects one of its
// faces. The same photo index also addresses Data::photos and ColourData::photos, so those vectors
// have to keep the order and length of labels.
struct FaceRef {
    int32_t photo;
    int32_t face;
};

// The recipe of one training example: which labelled face, how its photo is
// mirrored, turned and made to look like a natural photo, and how the box is
// jittered where the detector gives none.
struct ExampleRecipe {
    FaceRef ref;
    bool mirror = false;
    double angle = 0;       // extra turn, degrees clockwise as displayed
    double jx = 0, jy = 0;  // box centre shift, fraction of the side
    double js = 0;          // log of the box's scale
    bool natural = false;   // shrunk onto a face-free photo, blurred, noisy, JPEG
    NaturalLook look;
};

// One prepared validation photo. After makeView, img points either at owned or straight into
// Data::photos, so the Data must outlive the View, and a View copied or moved afterwards would
// still point at the old object's pixels. The points and the box are in the pixels of *img.
struct View {
    GreyImage owned;
    const GreyImage* img = nullptr;
    std::vector<PointF> lm39;
    int32_t box[4] = {};
};

// Runs fn(i, t) once for each i in 0..n-1. Workers draw the next index from one atomic counter, so
// a slow item does not hold up the others and the order of items is not fixed. The caller works
// too, as worker 0; with threads = 3 two threads are started and t is 0, 1 or 2. Callers use t to
// pick a per-thread detector or aligner and i to pick an output slot of their own, which is why
// they need no lock.
template <class Fn>
void parallelFor(int32_t n, int32_t threads, Fn fn) {
    std::atomic<int32_t> next{0};
    auto work = [&](int32_t t) {
        for (int32_t i = next++; i < n; i = next++) fn(i, t);
    };
    std::vector<std::thread> pool;
    for (int32_t t = 1; t < threads; ++t) pool.emplace_back(work, t);
    work(0);
    for (auto& th : pool) th.join();
}

// Comes from the steady clock, whose zero point is arbitrary, so only the difference of two calls
// has a meaning. Changes of the wall clock during a long training run do not disturb it.
double seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The labelled set as loadData leaves it. photos runs parallel to labels, with empty images for
// photos no chosen face needs; train and validation refer to both by index.
struct Data {
    std::string dir;
    std::vector<LabelledPhoto> labels;
    std::vector<GreyImage> photos;  // loaded for the faces in use only
    std::vector<FaceRef> train, validation;
};

// Reads the labels, sorts the usable faces into the two splits and then loads only the photos
// those faces need. With wantTrain false the training list stays empty and its photos are not
// read, which keeps the checking commands quick. One unreadable photo fails the whole load, since
// a face would otherwise refer to an empty image.
bool loadData(const std::string& dir, int32_t maxFaces, int32_t threads, bool wantTrain, Data* d) {
    d->dir = dir;
    std::string err;
    if (!readLabels(dir + "/labels.jsonl", &d->labels, &err)) {
        std::fprintf(stderr, "facetrain_align: %s\n", err.c_str());
        return false;
    }
    // Flags are char and not bool here and in the other lists of this kind: vector<bool> packs its
    // values into shared words, so two threads setting neighbouring entries would race, while
    // separate chars are separate memory locations.
    std::vector<char> needed(d->labels.size(), 0);
    for (size_t p = 0; p < d->labels.size(); ++p) {
        // The split is decided from the identity behind the file name and not face by face, so
        // photos with the same identity land on the same side and a validation face is not a
        // person trained on.
        const bool val = isValidationIdentity(photoIdentity(d->labels[p].file));
        for (size_t f = 0; f < d->labels[p].faces.size(); ++f) {
            const LabelledFace& face = d->labels[p].faces[f];
            // Later code indexes the 39 points without looking at the size and takes the square
            // root and logarithm of the box size, so faces with another point count or an empty
            // box have to be dropped here.
            if (!face.agree || face.lm39.size() != 39 || face.w <= 0 || face.h <= 0) continue;
            std::vector<FaceRef>& list = val ? d->validation : d->train;
            // The limit counts each split on its own and takes faces in label order: maxFaces =
            // 100 gives up to 100 training and up to 100 validation faces. Zero means no limit.
            if (maxFaces > 0 && static_cast<int32_t>(list.size()) >= maxFaces) continue;
            if (!val && !wantTrain) continue;
            list.push_back(FaceRef{static_cast<int32_t>(p), static_cast<int32_t>(f)});
            needed[p] = 1;
        }
    }
    // Sized before the threads start, so each of them fills its own element and the vector does
    // not reallocate under them.
    d->photos.resize(d->labels.size());
    std::atomic<int32_t> failed{0};
    parallelFor(static_cast<int32_t>(d->labels.size()), threads, [&](int32_t p, int32_t) {
        if (needed[p] && !loadGrey(dir + "/" + d->labels[p].file, &d->photos[p])) ++failed;
    });
    if (failed > 0) {
        std::fprintf(stderr, "facetrain_align: %d photos could not be read\n", failed.load());
        return false;
    }
    return true;
}

// The augmented photo, its 39 points and the detector-style box of a spec:
// the detector reports a square of side sqrt(w h) about the labelled box's
// centre.
void makeView(const Data& d, const ExampleRecipe& s, View* v) {
    const GreyImage& src = d.photos[s.ref.photo];
    LabelledPhoto L;
    L.file = d.labels[s.ref.photo].file;
    L.width = src.width;
    L.height = src.height;
    L.faces.push_back(d.labels[s.ref.photo].faces[s.ref.face]);
    // img starts at the loaded photo and moves to v->owned only when a step makes new pixels.
    // Without mirror or turn the photo is therefore used in place and not copied.
    v->img = &src;
    if (s.mirror) {
        GreyImage g;
        LabelledPhoto M;
        mirrorPhoto(*v->img, L, &g, &M);
        std::vector<PointF> pts = M.faces[0].lm39;
        // Mirroring turns the left eye into the right one, but the list order still has the old
        // meaning. Taking point i from its partner kMirror39[i] restores it, so that index 7 is
        // again the same outer eye corner as on an unmirrored face. The copy in pts is needed
        // because the list is rewritten in place.
        for (int32_t i = 0; i < kAlignK; ++i) M.faces[0].lm39[i] = pts[kMirror39[i]];
        v->owned = std::move(g);
        v->img = &v->owned;
        L = std::move(M);
    }
    if (s.angle != 0) {
        // The turn goes into a separate image because *v->img may already be v->owned after
        // mirroring; writing there directly would destroy the source while it is read.
        GreyImage g;
        LabelledPhoto R;
        rotatePhoto(*v->img, L, s.angle, &g, &R);
        v->owned = std::move(g);
        v->img = &v->owned;
        L = std::move(R);
    }
    const LabelledFace& f = L.faces[0];
    v->lm39 = f.lm39;
    // A labelled box of 80 by 125 gives a side of sqrt(10000) = 100. The jitter of the recipe is
    // relative: js = 0.1 makes the side about 110.5, and jx = 0.05 then moves the centre by 0.05
    // of that side. The validation commands leave all three at zero and get the plain square.
    double side = std::sqrt(f.w * f.h) * std::exp(s.js);
    double cx = f.x + f.w / 2 + s.jx * side, cy = f.y + f.h / 2 + s.jy * side;
    v->box[0] = static_cast<int32_t>(std::floor(cx - side / 2));
    v->box[1] = static_cast<int32_t>(std::floor(cy - side / 2));
    v->box[2] = v->box[3] = static_cast<int32_t>(std::lround(side));
}

// Wraps the view's pixels without copying them, so the result may be used only while the View and
// the photo it points to exist. Rows are packed, hence the width is also given as the row pitch.
LandmarkImage viewImage(const View& v) {
    return LandmarkImage{0x801, v.img->px.data(), v.img->width, v.img->height, v.img->width};
}

// Tables with only some sets trained; the rest zero (score weights as the
// untrained tables have them).
struct TableStore {
    // One block per stage, with two rows for each point (78, 20 and 10 for 39, 10 and 5 points).
    // The row lengths 2809, 721 and 361 are each 72 times the point count plus one. The same sizes
    // are used when trainSmall compares and converts tables, so they have to change together.
    std::vector<int16_t> fresh[LM_STAGES], track[LM_STAGES], s10[LM_STAGES], s5[LM_STAGES];
    std::vector<int32_t> score39, score10;
    LandmarkTableSet set{};
    TableStore() {
        for (int s = 0; s < LM_STAGES; ++s) {
            fresh[s].assign(78u * 2809u, 0);
            track[s].assign(78u * 2809u, 0);
            s10[s].assign(20u * 721u, 0);
            s5[s].assign(10u * 361u, 0);
        }
        score39.assign(2304, 600);
        score10.assign(720, 600);
    }
    // Points the set at the current vectors. Training may replace or reallocate a vector, so this
    // is called again after a table has changed and before the set is handed to the program. The
    // pointers end with the TableStore.
    const LandmarkTableSet* tables() {
        for (int s = 0; s < LM_STAGES; ++s) {
            set.fresh39[s] = fresh[s].data();
            set.track39[s] = track[s].data();
            set.stages10[s] = s10[s].data();
            set.stages5[s] = s5[s].data();
        }
        set.score39 = score39.data();
        set.score10 = score10.data();
        return &set;
    }
};

// Mean distance of the 39 points from their labels, divided by the distance of the outer eye
// corners (points 7 and 19), which makes faces of different sizes comparable: a mean of 3 pixels
// on corners 100 pixels apart gives 0.03. The lower bound avoids a division by zero when both
// corners coincide.
double pointError(const LandmarkPoint* p, const std::vector<PointF>& truth) {
    double d = std::hypot(truth[7].x - truth[19].x, truth[7].y - truth[19].y);
    double sum = 0;
    for (int32_t i = 0; i < kAlignK; ++i) sum += std::hypot(p[i].x - truth[i].x, p[i].y - truth[i].y);
    return sum / kAlignK / std::max(1e-6, d);
}

// Takes the list by value because it sorts it. Median and p90 are plain picks from the sorted list
// without interpolation: with 10 faces they are entries 5 and 9, so p90 is then the largest error.
void summary(const char* name, std::vector<double> e) {
    if (e.empty()) return;
    double sum = 0;
    for (double v : e) sum += v;
    std::sort(e.begin(), e.end());
    std::printf("%s: NME mean %.4f median %.4f p90 %.4f (outer-eye-corner distance, %zu faces)\n", name,
                sum / static_cast<double>(e.size()), e[e.size() / 2], e[e.size() * 9 / 10], e.size());
}

// Runs each validation face through the program and through the trainer's own functions and
// compares the points. It then measures tracking: how many real faces are lost and how many
// face-free spots are kept. The return value is 0 only when no face failed and none differed; the
// tracking counts are printed but do not affect it.
int validate(const Data& d, const std::vector<uint8_t>& bytes, double roll, int32_t threads) {
    LandmarkTableSet set;
    if (lmLoadTables(bytes.data(), bytes.size(), &set) != LM_OK) {
        std::fprintf(stderr, "facetrain_align: not a valid aligner table file\n");
        return 1;
    }
    const int32_t n = static_cast<int32_t>(d.validation.size());
    // One aligner per worker, picked by t, so no aligner is used by two threads at once.
    std::vector<LandmarkAligner*> aligners(threads);
    for (auto& a : aligners) {
        a = lmCreateWithTables(nullptr, &set);
        if (!a) {
            std::fprintf(stderr, "facetrain_align: the aligner could not be created\n");
            return 1;
        }
    }
    // -1 marks a face without a result. Real errors are never negative, so the kept filter below
    // can tell the two apart.
    std::vector<double> freshErr(n, -1), refinedErr(n, -1);
    std::atomic<int32_t> differ{0}, failed{0}, lost{0};
    parallelFor(n, threads, [&](int32_t i, int32_t t) {
        ExampleRecipe s;
        s.ref = d.validation[i];
        s.angle = roll;
        // The roll turns photo and labels together in makeView, so the error is still measured
        // against correct points.
        View v;
        makeView(d, s, &v);
        LandmarkImage img = viewImage(v);
        FaceBox fb{v.box[0], v.box[1], v.box[2], v.box[3]};
        int32_t code = 1;
        FaceBoxList list{&fb, 1, &code};
        LandmarkPoint p1[39], p2[39], q1[39], q2[39];
        int32_t r1 = lmAlignFaces(nullptr, aligners[t], &img, &list, LM_MODE_FRESH, 1, p1);
        // The seeded pass reads its start points from the array it also writes its result to.
        // Working on a copy keeps the fresh result in p1 for the comparison and the error below.
        std::memcpy(p2, p1, sizeof p2);
        int32_t r2 = lmAlignFaces(nullptr, aligners[t], &img, &list, LM_MODE_SEEDED, 1, p2);
        AlignFrame f1, f2;
        float shape[kAlignRows];
        if (r1 != LM_OK || r2 != LM_OK || !freshFrame(img, v.box, &f1)) {
            ++failed;
            return;
        }
        // The trainer's side of the comparison: frame, stages, then back to image points, with the
        // same loaded tables. Its second pass is seeded with its own first result q1, not with the
        // program's p1, so a difference in the first pass can also show in the second.
        runStages(f1, set.fresh39, shape);
        framePoints(f1, shape, img.width, img.height, q1);
        if (!seededFrame(img, v.box, q1, &f2)) {
            ++failed;
            return;
        }
        runStages(f2, set.track39, shape);
        framePoints(f2, shape, img.width, img.height, q2);
        // Compared as bytes, since the points are whole pixels and the refining set is trained on
        // what the program's own fresh pass returns. If the two evaluations drifted apart, the
        // trained stages would no longer fit what the program computes.
        if (std::memcmp(p1, q1, sizeof p1) != 0 || std::memcmp(p2, q2, sizeof p2) != 0) ++differ;
        freshErr[i] = pointError(p1, v.lm39);
        refinedErr[i] = pointError(p2, v.lm39);
        // Tracking the face on: fresh, refining, then two tracking passes as
        // on the next frames of a video; a rejection loses the face.
        LandmarkAligner* tr = lmCreateWithTables(nullptr, &set);
        if (!tr) return;
        LandmarkPoint p3[39];
        int32_t r = lmAlignFaces(nullptr, tr, &img, &list, LM_MODE_FRESH, 1, p3);
        if (r == LM_OK) r = lmAlignFaces(nullptr, tr, &img, &list, LM_MODE_SEEDED, 1, p3);
        // Stops at the first result other than LM_OK. Only LM_REJECTED counts as a lost face
        // below; another error code ends the sequence without being counted as lost.
        for (int k = 0; k < 2 && r == LM_OK; ++k) r = lmAlignFaces(nullptr, tr, &img, &list, LM_MODE_TRACK, 1, p3);
        if (r == LM_REJECTED) ++lost;
        lmDestroy(nullptr, &tr);
    });
    // The same on spots of the face-free photos: a kept "face" there is one
    // the tracker would follow though nothing is there.
    std::vector<std::string> negatives = listImages(d.dir + "/negatives");
    std::atomic<int32_t> spotsKept{0}, spots{0};
    parallelFor(static_cast<int32_t>(negatives.size()), threads, [&](int32_t p, int32_t) {
        GreyImage g;
        if (!loadGrey(negatives[p], &g)) return;
        LandmarkImage img{0x801, g.px.data(), g.width, g.height, g.width};
        const int32_t side = std::min(g.width, g.height) / 3;
        for (int32_t k = 0; k < 4; ++k) {
            // Four boxes in a two by two pattern, each a third of the shorter side. For a photo of
            // 900 by 600 the side is 200 and the corners are (50, 50), (400, 50), (50, 250) and
            // (400, 250).
            FaceBox fb{(k % 2) * (g.width - side) / 2 + side / 4, (k / 2) * (g.height - side) / 2 + side / 4, side, side};
            int32_t code = 1;
            FaceBoxList list{&fb, 1, &code};
            LandmarkAligner* tr = lmCreateWithTables(nullptr, &set);
            // Leaving before spots is raised keeps the printed ratio to the spots that were really
            // run.
            if (!tr) return;
            LandmarkPoint q[39];
            int32_t r = lmAlignFaces(nullptr, tr, &img, &list, LM_MODE_FRESH, 1, q);
            if (r == LM_OK) r = lmAlignFaces(nullptr, tr, &img, &list, LM_MODE_SEEDED, 1, q);
            for (int j = 0; j < 2 && r == LM_OK; ++j) r = lmAlignFaces(nullptr, tr, &img, &list, LM_MODE_TRACK, 1, q);
            ++spots;
            if (r == LM_OK) ++spotsKept;
            lmDestroy(nullptr, &tr);
        }
    });
    // Runs after both parallel loops have joined, so no worker can still hold one of these
    // aligners.
    for (auto& a : aligners) lmDestroy(nullptr, &a);
    auto kept = [](const std::vector<double>& e) {
        std::vector<double> k;
        for (double v : e)
            if (v >= 0) k.push_back(v);
        return k;
    };
    std::printf("validation faces %d, turned by %.0f degrees\n", n, roll);
    summary("fresh pass", kept(freshErr));
    summary("fresh + refining pass", kept(refinedErr));
    std::printf("tracking: %d of %d validation faces lost; %d of %d face-free spots kept\n", lost.load(), n,
                spotsKept.load(), spots.load());
    std::printf("program and trainer differ on %d faces; %d faces failed\n", differ.load(), failed.load());
    return differ > 0 || failed > 0 ? 1 : 0;
}

// Runs the fresh and the refining pass for each loaded validation face and saves the whole photo
// with box, labels and result. One aligner is enough because the faces are handled one after
// another. A face that cannot be aligned is counted and skipped, and the command then ends with 1
// although the other pictures are written.
int draw(const Data& d, const std::vector<uint8_t>& bytes, const std::string& prefix, double roll) {
    LandmarkTableSet set;
    if (lmLoadTables(bytes.data(), bytes.size(), &set) != LM_OK) {
        std::fprintf(stderr, "facetrain_align: not a valid aligner table file\n");
        return 1;
    }
    LandmarkAligner* a = lmCreateWithTables(nullptr, &set);
    if (!a) return 1;
    int failed = 0;
    for (size_t i = 0; i < d.validation.size(); ++i) {
        ExampleRecipe s;
        s.ref = d.validation[i];
        s.angle = roll;
        View v;
        makeView(d, s, &v);
        LandmarkImage img = viewImage(v);
        FaceBox fb{v.box[0], v.box[1], v.box[2], v.box[3]};
        int32_t code = 1;
        FaceBoxList list{&fb, 1, &code};
        LandmarkPoint p[39];
        // Both passes share p: the fresh pass fills it and the seeded pass reads it as its start
        // and overwrites it. The order of the two calls matters, and the second is not made when
        // the first fails.
        if (lmAlignFaces(nullptr, a, &img, &list, LM_MODE_FRESH, 1, p) != LM_OK ||
            lmAlignFaces(nullptr, a, &img, &list, LM_MODE_SEEDED, 1, p) != LM_OK) {
            ++failed;
            continue;
        }
        QImage q(v.img->width, v.img->height, QImage::Format_RGB32);
        for (int32_t y = 0; y < v.img->height; ++y)
            for (int32_t x = 0; x < v.img->width; ++x) {
                const int g = v.img->at(x, y);
                q.setPixel(x, y, qRgb(g, g, g));
            }
        QPainter painter(&q);
        painter.setRenderHint(QPainter::Antialiasing);
        // Dots grow with the face but stay visible on small ones: a box 300 wide gives a radius of
        // 2.5, and up to 180 the radius stays at 1.5.
        const double r = std::max(1.5, v.box[2] / 120.0);
        painter.setPen(QPen(QColor(255, 255, 0), 1));
        painter.drawRect(v.box[0], v.box[1], v.box[2], v.box[3]);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 40, 40));
        // Labels are drawn first and smaller, so where the two agree the green dot covers the red
        // one, and red that still shows marks an error.
        for (const PointF& t : v.lm39) painter.drawEllipse(QPointF(t.x, t.y), r * 0.7, r * 0.7);
        painter.setBrush(QColor(40, 255, 40));
        // The program returns whole pixel numbers, and adding 0.5 puts the dot on the middle of
        // that pixel. The labels are fractional positions already and are drawn as they are.
        for (const LandmarkPoint& pt : p) painter.drawEllipse(QPointF(pt.x + 0.5, pt.y + 0.5), r, r);
        // The painter has to be finished with the image before it is saved.
        painter.end();
        // Numbered by the position in the validation list starting at 1, so a skipped face leaves
        // a gap and the other numbers keep their faces.
        const std::string out = prefix + "-" + std::to_string(i + 1) + ".png";
        if (!q.save(QString::fromStdString(out))) ++failed;
        std::printf("%s: %s, NME %.4f\n", out.c_str(), d.labels[s.ref.photo].file.c_str(), pointError(p, v.lm39));
    }
    lmDestroy(nullptr, &a);
    return failed ? 1 : 0;
}

bool readFile(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Undoes the fixed-point scale of the score weights, 67108864 = 2^26, to get the floats the
// exporter takes. An untrained weight of 600 becomes about 0.0000089.
std::vector<float> asFloats(const std::vector<int32_t>& v) {
    std::vector<float> f(v.size());
    for (size_t i = 0; i < v.size(); ++i) f[i] = static_cast<float>(v[i]) / 67108864.0f;
    return f;
}

// Mirror partners of the 68-point layout (for the 5-point targets).
const int32_t kMirror68[68] = {16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0,  26, 25, 24, 23, 22, 21,
                               20, 19, 18, 17, 27, 28, 29, 30, 35, 34, 33, 32, 31, 45, 44, 43, 42, 47, 46, 39, 38, 37, 36,
                               41, 40, 54, 53, 52, 51, 50, 49, 48, 59, 58, 57, 56, 55, 64, 63, 62, 61, 60, 67, 66, 65};

// What the program gives the aligner for one example: the luma of the photo
// around the face (a region large enough that every crop the aligner takes
// there reads the same pixels as on the whole photo), the box the program's
// detector reports for the face, or the labelled box in the detector's
// convention where it finds none, and the labels, in the region's pixels.
struct ExampleView {
    // Only the cut-out region, one byte per pixel with packed rows. Box, square and points are
    // relative to its top left corner, so they may not be mixed with coordinates of the whole
    // photo.
    GreyImage luma;
    int32_t box[4] = {};
    bool detected = false;
    double square[3] = {};  // labelled box as the detector's square: centre x, y and side
    std::vector<PointF> lm39, lm68;
};

// Colour photos of the training split and the face-free photos the natural
// copies are pasted on (every second one: the others serve the benchmark).
struct ColourData {
    // Indexed like Data::labels, with empty entries for photos no training face uses. backgrounds
    // has an order of its own, and the recipes are drawn against its size.
    std::vector<ColourPhoto> photos;
    std::vector<ColourPhoto> backgrounds;
};

// Tests the first three characters after the last slash, so "a/wm_1.jpg" is compared from position
// 2 and a name without a slash from position 0. A folder that begins with the same letters does
// not count.
bool isColourPhoto(const std::string& file) {
    const size_t slash = file.find_last_of('/');
    return file.compare(slash == std::string::npos ? 0 : slash + 1, 3, "wm_") == 0;
}

// Turns one recipe into an ExampleView: mirror, turn, natural copy, conversion to YUY2, detection,
// then a cut-out of the luma around the face. The labels go through each step with the pixels.
// False means the photo or the visible part of the face region is under 8 pixels in one direction.
// A face the detector misses still returns true, with detected false and the box left at zero for
// train to fill in.
bool makeExampleView(const Data& d, const ColourData& c, const ExampleRecipe& r, FaceDetector* det,
                     ExampleView* out) {
    const LabelledPhoto& src = d.labels[r.ref.photo];
    LabelledPhoto L;
    L.file = src.file;
    L.width = c.photos[r.ref.photo].width();
    L.height = c.photos[r.ref.photo].height();
    L.faces.push_back(src.faces[r.ref.face]);
    // img follows the newest version of the photo: first the shared original, which must stay
    // untouched because other threads read it, then owned. Mirroring may write straight into owned
    // since img cannot point there yet; the later steps go through a temporary for the opposite
    // reason.
    ColourPhoto owned;
    const ColourPhoto* img = &c.photos[r.ref.photo];
    if (r.mirror) {
        LabelledPhoto M;
        mirrorColour(*img, L, &owned, &M);
        LabelledFace& f = M.faces[0];
        const std::vector<PointF> p39 = f.lm39, p68 = f.lm68;
        for (int32_t i = 0; i < kAlignK; ++i) f.lm39[i] = p39[kMirror39[i]];
        // The 68 points are optional in the labels, so they are put in mirrored order only when
        // the set is complete. The 39 points were checked by loadData.
        if (p68.size() == 68)
            for (int32_t i = 0; i < 68; ++i) f.lm68[i] = p68[kMirror68[i]];
        img = &owned;
        L = std::move(M);
    }
    if (r.angle != 0) {
        ColourPhoto t;
        LabelledPhoto R;
        rotateColour(*img, L, r.angle, &t, &R);
        owned = std::move(t);
        img = &owned;
        L = std::move(R);
    }
    if (r.natural) {
        ColourPhoto t;
        LabelledPhoto N;
        makeNaturalCopy(*img, L, r.look, c.backgrounds, &t, &N);
        owned = std::move(t);
        img = &owned;
        L = std::move(N);
    }
    Yuy2Photo yuy2;
    toYuy2(*img, &yuy2);
    if (yuy2.width < 8 || yuy2.height < 8) return false;
    const LabelledFace& f = L.faces[0];
    // Detection runs on the whole changed photo and not on the cut-out, because the surroundings
    // and the size of the photo can change what a detector reports.
    const std::vector<FaceBox> found = detectProgramFaces(det, yuy2);
    const int32_t hit = matchDetection(found, f, 0.4);
    const double side = std::sqrt(f.w * f.h), cx = f.x + f.w / 2, cy = f.y + f.h / 2;
    // Half the width of the region. A face with side 100 gets 174 pixels to each side of its
    // centre, before the region is clipped to the photo. Making it smaller to save memory could
    // let a crop of the aligner reach pixels that exist in the photo but not here.
    const double margin = 1.7 * side + 4;
    const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(cx - margin)));
    const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(cy - margin)));
    const int32_t x1 = std::min(yuy2.width, static_cast<int32_t>(std::ceil(cx + margin)));
    const int32_t y1 = std::min(yuy2.height, static_cast<int32_t>(std::ceil(cy + margin)));
    if (x1 - x0 < 8 || y1 - y0 < 8) return false;
    ExampleView v;
    v.luma.width = x1 - x0;
    v.luma.height = y1 - y0;
    v.luma.px.resize(static_cast<size_t>(v.luma.width) * static_cast<size_t>(v.luma.height));
    // In YUY2 each pixel takes two bytes and the luma is the first of them, so pixel x of a row
    // lies at byte 2 * x. The row start uses the pitch, which may be larger than twice the width.
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            v.luma.px[static_cast<size_t>(y - y0) * static_cast<size_t>(v.luma.width) + static_cast<size_t>(x - x0)] =
                yuy2.px[static_cast<size_t>(y) * static_cast<size_t>(yuy2.pitch) + 2 * static_cast<size_t>(x)];
    // The labelled square is kept beside the box because train measures the detector's usual
    // offset from it and builds the missing boxes on it.
    v.square[0] = cx - x0;
    v.square[1] = cy - y0;
    v.square[2] = side;
    if (hit >= 0) {
        // The detection is first brought into the aligner's box form and only then moved into the
        // region; width and height need no shift.
        alignerBoxOf(found[static_cast<size_t>(hit)], v.box);
        v.box[0] -= x0;
        v.box[1] -= y0;
        v.detected = true;
    }
    for (const PointF& p : f.lm39) v.lm39.push_back(PointF{p.x - x0, p.y - y0});
    for (const PointF& p : f.lm68) v.lm68.push_back(PointF{p.x - x0, p.y - y0});
    *out = std::move(v);
    return true;
}

// The examples' views, written once by `train` so the smaller point sets
// train from the very same examples without making them again.
bool writeViews(const std::string& path, const std::vector<ExampleView>& views, const std::vector<int32_t>& groups) {
    std::ofstream f(path, std::ios::binary);
    auto put = [&](const void* p, size_t n) { f.write(static_cast<const char*>(p), static_cast<std::streamsize>(n)); };
    const uint32_t magic = 0x56574c41u, count = static_cast<uint32_t>(views.size());
    put(&magic, 4);
    put(&count, 4);
    for (size_t i = 0; i < views.size(); ++i) {
        const ExampleView& v = views[i];
        const int32_t head[8] = {v.luma.width, v.luma.height, v.box[0], v.box[1], v.box[2], v.box[3], v.detected ? 1 : 0,
                                 groups[i]};
        put(head, sizeof head);
        put(v.square, sizeof v.square);
        const uint32_t n39 = static_cast<uint32_t>(v.lm39.size()), n68 = static_cast<uint32_t>(v.lm68.size());
        put(&n39, 4);
        put(&n68, 4);
        put(v.lm39.data(), n39 * sizeof(PointF));
        put(v.lm68.data(), n68 * sizeof(PointF));
        put(v.luma.px.data(), v.luma.px.size());
    }
    // Closed before the state is tested, because buffered data may reach the disk only then and a
    // full disk would otherwise go unnoticed.
    f.close();
    return static_cast<bool>(f);
}

// The counterpart of writeViews. It stops at the first short read or value out of range and
// returns false; the output lists may then be partly filled and should not be used.
bool readViews(const std::string& path, std::vector<ExampleView>* views, std::vector<int32_t>* groups) {
    std::ifstream f(path, std::ios::binary);
    auto get = [&](void* p, size_t n) { return static_cast<bool>(f.read(static_cast<char*>(p), static_cast<std::streamsize>(n))); };
    uint32_t magic = 0, count = 0;
    if (!get(&magic, 4) || magic != 0x56574c41u || !get(&count, 4)) return false;
    views->assign(count, ExampleView());
    groups->assign(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        ExampleView& v = (*views)[i];
        int32_t head[8];
        uint32_t n39 = 0, n68 = 0;
        if (!get(head, sizeof head) || !get(v.square, sizeof v.square) || !get(&n39, 4) || !get(&n68, 4)) return false;
        // Sizes are checked before memory is reserved from them. The point counts only get an
        // upper bound here; smallTargets tests for the exact count it needs.
        if (head[0] < 1 || head[1] < 1 || head[0] > 16384 || head[1] > 16384 || n39 > 68 || n68 > 68) return false;
        v.luma.width = head[0];
        v.luma.height = head[1];
        std::memcpy(v.box, head + 2, sizeof v.box);
        v.detected = head[6] != 0;
        (*groups)[i] = head[7];
        v.lm39.resize(n39);
        v.lm68.resize(n68);
        v.luma.px.resize(static_cast<size_t>(head[0]) * static_cast<size_t>(head[1]));
        if (!get(v.lm39.data(), n39 * sizeof(PointF)) || !get(v.lm68.data(), n68 * sizeof(PointF)) ||
            !get(v.luma.px.data(), v.luma.px.size()))
            return false;
    }
    return true;
}

// Borrows the pixels of the view like viewImage does, so the view may not be moved or freed while
// the image is in use.
LandmarkImage exampleImage(const ExampleView& v) {
    return LandmarkImage{0x801, const_cast<uint8_t*>(v.luma.px.data()), v.luma.width, v.luma.height, v.luma.width};
}

// Writes the labels as x, y pairs in the coordinates of s->f, so the frame has to be made first
// and this has to be repeated whenever the frame is replaced. norm is the distance of the outer
// eye corners in the same coordinates: point 7 is at entries 14 and 15, point 19 at 38 and 39.
void setExampleTruth(const ExampleView& v, TrainSample* s) {
    for (int32_t i = 0; i < kAlignK; ++i)
        imageToFrame(s->f, v.lm39[i].x + 0.5, v.lm39[i].y + 0.5, &s->truth[2 * i], &s->truth[2 * i + 1]);
    s->norm = std::hypot(s->truth[2 * 7] - s->truth[2 * 19], s->truth[2 * 7 + 1] - s->truth[2 * 19 + 1]);
}

// Partial sorting is enough to find the middle entry; for an even count it is the upper of the two
// middle ones. An empty list gives 0, which in train means no shift and a scale of exp(0) = 1.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Makes the examples, trains the fresh stages, trains the refining stages on their results, trains
// the score on the results of those, then exports and validates. Each step uses the tables of the
// one before, so the order is fixed. views, groupOf and samples are parallel lists and are thinned
// out together whenever examples drop out.
int train(const std::string& dataDir, const std::string& outDir, int32_t augment, int32_t colourWeight,
          int32_t maxFaces, int32_t threads) {
    const double t0 = seconds();
    Data d;
    if (!loadData(dataDir, maxFaces, threads, true, &d)) return 1;
    ColourData c;
    {
        std::vector<char> needed(d.labels.size(), 0);
        for (const FaceRef& r : d.train) needed[r.photo] = 1;
        c.photos.resize(d.labels.size());
        std::atomic<int32_t> failed{0};
        parallelFor(static_cast<int32_t>(d.labels.size()), threads, [&](int32_t p, int32_t) {
            if (needed[p] && !loadColour(dataDir + "/" + d.labels[p].file, &c.photos[p])) ++failed;
        });
        const std::vector<std::string> negatives = listImages(dataDir + "/negatives");
        for (size_t i = 0; i < negatives.size(); i += 2) {
            ColourPhoto b;
            if (!loadColour(negatives[i], &b)) {
                ++failed;
                continue;
            }
            // Done once while loading; afterwards the backgrounds are only read, by several
            // threads at the same time.
            prepareBackground(&b);
            c.backgrounds.push_back(std::move(b));
        }
        if (failed > 0) {
            std::fprintf(stderr, "facetrain_align: %d photos could not be read\n", failed.load());
            return 1;
        }
    }
    std::printf("training faces %zu, validation faces %zu, %zu backgrounds, photos read in %.0f s\n", d.train.size(),
                d.validation.size(), c.backgrounds.size(), seconds() - t0);

    // The examples: each face once as photographed, then mirrored at random,
    // turned within about 45 degrees and, three times in four, made to look
    // like a face of a natural photo (shrunk to 24..130 pixels of the working
    // image on a face-free photo, blurred, noisy, JPEG). Colour photos get
    // colourWeight times as many examples as the grey crops.
    std::vector<ExampleRecipe> specs;
    std::vector<int32_t> groupOf;
    for (size_t i = 0; i < d.train.size(); ++i) {
        // Seeded from the face's place in the list, so a run with the same data and options draws
        // the same recipes. The draws below come from one sequence: adding, removing or reordering
        // one changes the values that follow for that face.
        std::mt19937 rng(static_cast<uint32_t>(1000003u * i + 17u));
        std::normal_distribution<double> shift(0.0, 0.03), scale(0.0, 0.04), small(0.0, 8.0);
        std::uniform_real_distribution<double> wide(-40.0, 40.0);
        const bool colour = isColourPhoto(d.labels[d.train[i].photo].file);
        // With the defaults in main, augment 4 and weight 3, a colour photo's face gives 12
        // examples and a grey one 4.
        const int32_t count = colour ? augment * colourWeight : augment;
        for (int32_t a = 0; a < count; ++a) {
            ExampleRecipe s;
            s.ref = d.train[i];
            // The shift has a spread of 0.03 of the side and is cut at 0.08, so a rare large draw
            // cannot push the box off the face. The jitter takes effect only for examples the
            // detector misses; a found box is used as reported.
            s.jx = std::max(-0.08, std::min(0.08, shift(rng)));
            s.jy = std::max(-0.08, std::min(0.08, shift(rng)));
            s.js = std::max(-0.1, std::min(0.1, scale(rng)));
            if (a > 0) {
                s.mirror = (rng() & 1u) != 0;
                // Half of the turns are small, with a spread of 8 degrees, and half are spread
                // evenly from -40 to 40, so upright faces stay the more frequent case.
                s.angle = (rng() & 1u) ? small(rng) : wide(rng);
                s.natural = (rng() % 4u) != 0;
                // Drawn even when natural came out false, so each further example of a face goes
                // through the same steps.
                s.look = drawNaturalLook(rng, 0, static_cast<int32_t>(c.backgrounds.size()), 24.0, 130.0);
            }
            specs.push_back(s);
            // Examples of one face share a group number. It is written to views.bin as well, so
            // train-small can still tell which examples belong together.
            groupOf.push_back(static_cast<int32_t>(i));
        }
    }
    int32_t n = static_cast<int32_t>(specs.size());
    std::vector<ExampleView> views(n);
    std::vector<char> ok(n, 0);
    {
        // One detector per worker, picked by t, so none is used from two threads at once.
        std::vector<FaceDetector*> dets(threads);
        for (auto& det : dets) det = createProgramDetector();
        parallelFor(n, threads, [&](int32_t i, int32_t t) { ok[i] = makeExampleView(d, c, specs[i], dets[t], &views[i]); });
        for (auto& det : dets) faceDetectorDestroy(nullptr, det);
    }
    // Drops the colour photos and backgrounds before training. What is needed from here on is in
    // the views.
    c = ColourData();
    // Where the detector finds no face, the labelled box goes in the
    // detector's convention: its square moved and scaled by the median
    // offset of the detector's boxes from the labelled squares, jittered.
    {
        std::vector<double> ox, oy, os;
        int32_t found = 0, made = 0, foundNatural = 0, natural = 0;
        for (int32_t i = 0; i < n; ++i) {
            if (!ok[i]) continue;
            ++made;
            natural += specs[i].natural;
            const ExampleView& v = views[i];
            if (!v.detected) continue;
            ++found;
            foundNatural += specs[i].natural;
            // Offsets are measured relative to the labelled square. With its centre at 100, a side
            // of 80 and a detector box from 62 that is 80 wide, the box centre is 102 and the
            // offset (102 - 100) / 80 = 0.025.
            ox.push_back((v.box[0] + v.box[2] / 2.0 - v.square[0]) / v.square[2]);
            oy.push_back((v.box[1] + v.box[3] / 2.0 - v.square[1]) / v.square[2]);
            // Kept as a logarithm so that the median scale and the recipe's js can simply be added
            // below and passed to exp once.
            os.push_back(std::log(std::sqrt(static_cast<double>(v.box[2]) * v.box[3]) / v.square[2]));
        }
        const double mx = median(ox), my = median(oy), ms = median(os);
        std::printf("examples %d: the detector found %d (natural copies %d of %d); its boxes against the labelled "
                    "squares: centre %+.3f %+.3f of the side, scale %.3f\n",
                    made, found, foundNatural, natural, mx, my, std::exp(ms));
        for (int32_t i = 0; i < n; ++i) {
            if (!ok[i] || views[i].detected) continue;
            ExampleView& v = views[i];
            // Continuing with a square of side 80 centred at 100: a median offset of 0.025 and a
            // median scale of 1.1 give a side of 88 and a centre of 102 when there is no jitter,
            // so the box starts at 58.
            const double side = v.square[2] * std::exp(ms + specs[i].js);
            const double cx = v.square[0] + (mx + specs[i].jx) * v.square[2];
            const double cy = v.square[1] + (my + specs[i].jy) * v.square[2];
            v.box[0] = static_cast<int32_t>(std::floor(cx - side / 2));
            v.box[1] = static_cast<int32_t>(std::floor(cy - side / 2));
            v.box[2] = v.box[3] = static_cast<int32_t>(std::lround(side));
        }
        // Examples without a view are removed from views, specs and groupOf in one pass, so an
        // index keeps its meaning across the three. n has to be taken again afterwards.
        std::vector<ExampleView> kept;
        std::vector<ExampleRecipe> keptSpecs;
        std::vector<int32_t> keptGroups;
        for (int32_t i = 0; i < n; ++i)
            if (ok[i]) {
                kept.push_back(std::move(views[i]));
                keptSpecs.push_back(specs[i]);
                keptGroups.push_back(groupOf[i]);
            }
        views.swap(kept);
        specs.swap(keptSpecs);
        groupOf.swap(keptGroups);
        n = static_cast<int32_t>(views.size());
    }
    std::printf("views made at %.0f s\n", seconds() - t0);

    std::vector<TrainSample> samples(n);
    std::vector<char> fok(n, 0);
    parallelFor(n, threads, [&](int32_t i, int32_t) {
        if (!freshFrame(exampleImage(views[i]), views[i].box, &samples[i].f)) return;
        setExampleTruth(views[i], &samples[i]);
        samples[i].group = groupOf[i];
        fok[i] = 1;
    });
    {
        // The same thinning for boxes that gave no frame. specs is left out because nothing reads
        // it after this point; its indices no longer match views.
        std::vector<TrainSample> kept;
        std::vector<ExampleView> keptViews;
        std::vector<int32_t> keptGroups;
        for (int32_t i = 0; i < n; ++i)
            if (fok[i]) {
                kept.push_back(std::move(samples[i]));
                keptViews.push_back(std::move(views[i]));
                keptGroups.push_back(groupOf[i]);
            }
        samples.swap(kept);
        views.swap(keptViews);
        groupOf.swap(keptGroups);
    }
    // Written before the training, with the faces that passed the fresh frame, so the examples are
    // on disk for train-small even if a later step fails.
    if (!writeViews(outDir + "/views.bin", views, groupOf)) {
        std::fprintf(stderr, "facetrain_align: cannot write %s/views.bin\n", outDir.c_str());
        return 1;
    }
    std::printf("fresh set: %zu examples made in %.0f s\n", samples.size(), seconds() - t0);
    CascadeOptions opt;
    opt.threads = threads;
    AlignerWeights w;
    TableStore store;
    // Fills two forms of the same result: float weights in w for the exporter and int16 tables in
    // store that the program's aligner can run at once.
    trainCascade(samples, opt, w.fresh39, store.fresh);
    std::printf("fresh set trained at %.0f s\n", seconds() - t0);

    // The refining set learns from where the fresh stages leave each example,
    // through the program's own fresh pass and the refining pass's crop.
    const LandmarkTableSet* tables = store.tables();
    std::vector<LandmarkAligner*> aligners(threads);
    for (auto& a : aligners) a = lmCreateWithTables(nullptr, tables);
    const int32_t m = static_cast<int32_t>(views.size());
    std::vector<char> ok2(m, 0);
    parallelFor(m, threads, [&](int32_t i, int32_t t) {
        if (!aligners[t]) return;
        const ExampleView& v = views[i];
        LandmarkImage img = exampleImage(v);
        FaceBox fb{v.box[0], v.box[1], v.box[2], v.box[3]};
        int32_t code = 1;
        FaceBoxList list{&fb, 1, &code};
        LandmarkPoint p[39];
        if (lmAlignFaces(nullptr, aligners[t], &img, &list, LM_MODE_FRESH, 1, p) != LM_OK) return;
        AlignFrame f;
        if (!seededFrame(img, v.box, p, &f)) return;
        // The frame is replaced by the refining pass's crop around the fresh result, so the
        // targets are computed again for it. The group number of the sample stays valid.
        samples[i].f = std::move(f);
        setExampleTruth(v, &samples[i]);
        ok2[i] = 1;
    });
    // These aligners were made from pointers into store, and the next training writes store.track,
    // so they are released first.
    for (auto& a : aligners) lmDestroy(nullptr, &a);
    {
        std::vector<TrainSample> kept;
        std::vector<ExampleView> keptViews;
        std::vector<int32_t> keptGroups;
        for (int32_t i = 0; i < m; ++i)
            if (ok2[i]) {
                kept.push_back(std::move(samples[i]));
                keptViews.push_back(std::move(views[i]));
                keptGroups.push_back(groupOf[i]);
            }
        samples.swap(kept);
        views.swap(keptViews);
        groupOf.swap(keptGroups);
    }
    std::printf("refining set: %zu examples made at %.0f s\n", samples.size(), seconds() - t0);
    trainCascade(samples, opt, w.track39, store.track);
    std::printf("refining set trained at %.0f s\n", seconds() - t0);

    // Score weights: faces where the refining stages leave them (every second
    // example) against the other examples with their points moved off the
    // face, and against spots of the face-free photos, each through the
    // refining pass.
    {
        std::vector<TrainSample> faces, others;
        // Even indices become faces, odd ones are moved off the face, so no example serves on both
        // sides. With 7 samples half is 3: faces are 0, 2 and 4, the moved ones come from 1, 3 and
        // 5, and 6 is not used.
        const int32_t half = static_cast<int32_t>(samples.size() / 2);
        // The faces are not run through the stages again; they are taken as the refining training
        // left them.
        for (int32_t i = 0; i < half; ++i) faces.push_back(std::move(samples[2 * i]));
        std::vector<TrainSample> moved(half);
        std::vector<char> movedOk(half, 0);
        const int16_t* track[LM_STAGES];
        for (int s = 0; s < LM_STAGES; ++s) track[s] = store.track[s].data();
        parallelFor(half, threads, [&](int32_t k, int32_t) {
            const int32_t i = 2 * k + 1;
            const ExampleView& v = views[i];
            // The generator is seeded from the example and not from the thread, so the result does
            // not depend on which worker takes it.
            std::mt19937 rng(static_cast<uint32_t>(7919u * i + 3u));
            std::uniform_real_distribution<double> dir(0, 2 * M_PI), dist(0.35, 0.8);
            const double a = dir(rng), r = dist(rng) * v.box[2];
            LandmarkPoint seed[39];
            for (int32_t j = 0; j < kAlignK; ++j) {
                // The 39 points are moved by one common vector, 0.35 to 0.8 of the box width long;
                // with a box of 100 that is 35 to 80 pixels. The arrangement stays that of a face,
                // so the score has to learn from the picture under the points and not from their
                // shape alone.
                seed[j].x = static_cast<int32_t>(std::floor(v.lm39[j].x + r * std::cos(a)));
                seed[j].y = static_cast<int32_t>(std::floor(v.lm39[j].y + r * std::sin(a)));
            }
            if (!seededFrame(exampleImage(v), v.box, seed, &moved[k].f)) return;
            // Run through the trained refining stages, because that is the state in which the
            // score will meet a bad start: after the stages have tried to pull it onto a face.
            runStages(moved[k].f, track, moved[k].shape);
            moved[k].group = groupOf[i];
            movedOk[k] = 1;
        });
        samples.clear();
        for (int32_t k = 0; k < half; ++k)
            if (movedOk[k]) others.push_back(std::move(moved[k]));
        moved.clear();
        std::vector<std::string> negatives = listImages(dataDir + "/negatives");
        const int32_t perPhoto = 60;
        // One slot for each photo and try, so workers write without a lock: try 5 of photo 2 goes
        // to slot 2 * 60 + 5 = 125. Slots that yield no frame stay unmarked and are left out
        // below.
        std::vector<TrainSample> spots(negatives.size() * perPhoto);
        std::vector<char> spotOk(spots.size(), 0);
        parallelFor(static_cast<int32_t>(negatives.size()), threads, [&](int32_t p, int32_t) {
            GreyImage g;
            if (!loadGrey(negatives[p], &g)) return;
            std::mt19937 rng(static_cast<uint32_t>(104729u * p + 5u));
            const double small = std::min(g.width, g.height);
            // The side is at most 0.7 of the shorter edge, so width and height minus the side stay
            // positive and the spot lies inside the photo.
            std::uniform_real_distribution<double> side(0.15 * small, 0.7 * small), turn(-0.5, 0.5), u(0, 1);
            LandmarkImage img{0x801, g.px.data(), g.width, g.height, g.width};
            for (int32_t k = 0; k < perPhoto; ++k) {
                const double sd = side(rng), left = u(rng) * (g.width - sd), top = u(rng) * (g.height - sd);
                const double c = std::cos(turn(rng)), sn = std::sin(turn(rng));
                LandmarkPoint seed[39];
                for (int32_t j = 0; j < kAlignK; ++j) {
                    // The mean face is laid out around 100 and scaled so that 200 units are one
                    // box side. A mean coordinate of 150 in a box of 80 pixels gives (150 - 100) *
                    // 80 / 200 = 20 pixels from the centre, before turning.
                    const double x = (kLmMean39[2 * j] - 100) * sd / 200, y = (kLmMean39[2 * j + 1] - 100) * sd / 200;
                    seed[j].x = static_cast<int32_t>(std::floor(left + sd / 2 + c * x - sn * y));
                    seed[j].y = static_cast<int32_t>(std::floor(top + sd / 2 + sn * x + c * y));
                }
                const int32_t box[4] = {static_cast<int32_t>(left), static_cast<int32_t>(top),
                                        static_cast<int32_t>(sd), static_cast<int32_t>(sd)};
                TrainSample& t = spots[static_cast<size_t>(p) * perPhoto + k];
                if (!seededFrame(img, box, seed, &t.f)) continue;
                runStages(t.f, track, t.shape);
                // Here the group is the photo, so spots of one photo share a number.
                t.group = p;
                spotOk[static_cast<size_t>(p) * perPhoto + k] = 1;
            }
        });
        for (size_t k = 0; k < spots.size(); ++k)
            if (spotOk[k]) others.push_back(std::move(spots[k]));
        spots.clear();
        std::printf("score: %zu faces, %zu others made at %.0f s\n", faces.size(), others.size(), seconds() - t0);
        trainScore(faces, others, 0.3, opt, &w.score39, &store.score39);
    }
    std::printf("score trained at %.0f s\n", seconds() - t0);
    // The 10-point score is not trained here: it keeps the starting value of 600 from TableStore.
    // The 39-point score falls back to its stored integers in the same way if the training
    // delivered no float weights.
    w.score10 = asFloats(store.score10);
    if (w.score39.empty()) w.score39 = asFloats(store.score39);
    ExportReport report;
    std::vector<uint8_t> bytes = exportAlignerTables(w, &report);
    if (!report.error.empty() || bytes.empty()) {
        std::fprintf(stderr, "facetrain_align: export failed: %s\n", report.error.c_str());
        return 1;
    }
    // The exporter quantises as the trainer did: the same int16 tables.
    LandmarkTableSet loaded;
    if (lmLoadTables(bytes.data(), bytes.size(), &loaded) != LM_OK) {
        std::fprintf(stderr, "facetrain_align: the exported tables do not load\n");
        return 1;
    }
    // The refining examples and the score were made with the tables in store, so the file has to
    // hold exactly those values. Sizes are in bytes: two per table entry and four per score
    // weight.
    for (int s = 0; s < LM_STAGES; ++s)
        if (std::memcmp(loaded.fresh39[s], store.fresh[s].data(), store.fresh[s].size() * 2) != 0 ||
            std::memcmp(loaded.track39[s], store.track[s].data(), store.track[s].size() * 2) != 0 ||
            std::memcmp(loaded.score39, store.score39.data(), store.score39.size() * 4) != 0) {
            std::fprintf(stderr, "facetrain_align: exported stage %d or the score differs from the trained one\n", s);
            return 1;
        }
    const std::string out = outDir + "/aligner_tables.lmt";
    std::ofstream f(out, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    f.close();
    if (!f) {
        std::fprintf(stderr, "facetrain_align: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("wrote %s (%zu bytes, %lld values clipped) at %.0f s\n", out.c_str(), bytes.size(),
                static_cast<long long>(report.clipped), seconds() - t0);
    // Checks the bytes that were just written, on faces kept out of training. The files stay in
    // place when this fails; only the exit code tells.
    int r = validate(d, bytes, 0.0, threads);
    std::printf("total %.0f s\n", seconds() - t0);
    return r;
}
// The 10-point set's points among the 39: the eye corners (left outer,
// left inner, right inner, right outer), the nostrils, the left mouth
// corner, the upper lip, the right mouth corner and the lower lip.
const int32_t kTenOf39[10] = {7, 11, 15, 19, 23, 24, 25, 27, 29, 31};

// Targets of a view for a smaller point set, in image pixels: the 10 points
// from the 39; the 5 points (eye centres, nose tip, mouth corners) from the
// 68-point labels. False when the view lacks the labels.
bool smallTargets(const ExampleView& v, int32_t K, PointF* out) {
    // The 10 points are a selection from the 39, so the number of the small set is the position in
    // kTenOf39: small point 3 is point 19 of the large set.
    if (K == 10) {
        if (v.lm39.size() != 39) return false;
        for (int32_t i = 0; i < 10; ++i) out[i] = v.lm39[kTenOf39[i]];
        return true;
    }
    if (v.lm68.size() != 68) return false;
    for (int32_t e = 0; e < 2; ++e) {
        PointF c;
        // Each eye centre is the mean of its six outline points: 36 to 41 for the first eye and 42
        // to 47 for the second.
        for (int32_t i = 36 + 6 * e; i < 42 + 6 * e; ++i) {
            c.x += v.lm68[i].x / 6;
            c.y += v.lm68[i].y / 6;
        }
        out[e] = c;
    }
    out[2] = v.lm68[30];
    out[3] = v.lm68[48];
    out[4] = v.lm68[54];
    return true;
}

// The program's fresh pass of a smaller set on one face: 10 points through
// lmAlignFaces, 5 points (which nothing in the program calls) straight
// through lmAlign5 on a model switched to them.
bool programSmall(const LandmarkTableSet& set, const PointSet& ps, const LandmarkImage& img, const int32_t box[4],
                  LandmarkPoint* out) {
    if (ps.K == 10) {
        LandmarkAligner* a = lmCreateWithTables(nullptr, &set);
        if (!a) return false;
        FaceBox fb{box[0], box[1], box[2], box[3]};
        int32_t code = 1;
        FaceBoxList list{&fb, 1, &code};
        // The 0 before out selects the 10-point set; the calls with 39 points pass 1 there.
        const bool ok = lmAlignFaces(nullptr, a, &img, &list, LM_MODE_FRESH, 0, out) == LM_OK;
        lmDestroy(nullptr, &a);
        return ok;
    }
    LandmarkModel* m = lmModelCreateWithTables(nullptr, &set);
    if (!m) return false;
    lmSetMode(m, 2);
    const bool ok = lmAlign5(nullptr, m, &img, box, 1, LM_MODE_FRESH, out) == LM_OK;
    lmModelFree(nullptr, &m);
    return ok;
}

// The 10- and 5-point fresh passes of the program against the trainer's own
// on the validation faces (labelled boxes as detector squares), and their
// error over the outer-eye-corner distance.
int validateSmall(const Data& d, const std::vector<uint8_t>& bytes, int32_t threads) {
    LandmarkTableSet set;
    if (lmLoadTables(bytes.data(), bytes.size(), &set) != LM_OK) {
        std::fprintf(stderr, "facetrain_align: not a valid aligner table file\n");
        return 1;
    }
    int result = 0;
    // Both sets go through the same steps and only the tables and the point set change. A failure
    // in the first set does not stop the second, and result keeps the 1.
    for (const PointSet* ps : {&kPointSet10, &kPointSet5}) {
        const int32_t K = ps->K, n = static_cast<int32_t>(d.validation.size());
        const int16_t* const* stages = K == 10 ? set.stages10 : set.stages5;
        std::vector<double> err(n, -1);
        std::atomic<int32_t> differ{0}, failed{0};
        parallelFor(n, threads, [&](int32_t i, int32_t) {
            ExampleRecipe s;
            s.ref = d.validation[i];
            View v;
            makeView(d, s, &v);
            ExampleView ev;
            ev.lm39 = v.lm39;
            // These labels come straight from the label file and not through makeView. That holds
            // only because the recipe here has neither mirror nor turn; adding a roll to this
            // check would require changing the 68 points too.
            ev.lm68 = d.labels[s.ref.photo].faces[s.ref.face].lm68;
            PointF t[10];
            LandmarkImage img = viewImage(v);
            LandmarkPoint p[10], q[10];
            AlignFrame f;
            float shape[kAlignRows];
            // The three calls depend on their order: labels first, then the program's result, then
            // the trainer's frame that runStages needs. A failure in one counts the face once.
            if (!smallTargets(ev, K, t) || !programSmall(set, *ps, img, v.box, p) || !freshFrame(img, v.box, &f, *ps)) {
                ++failed;
                return;
            }
            runStages(f, stages, shape, *ps);
            framePoints(f, shape, img.width, img.height, q, *ps);
            if (std::memcmp(p, q, sizeof(LandmarkPoint) * static_cast<size_t>(K)) != 0) ++differ;
            // Scaled by the same outer eye corners of the 39 points as pointError, so the errors
            // of the 5, 10 and 39 points can be compared with each other.
            const double dist = std::max(1e-6, std::hypot(v.lm39[7].x - v.lm39[19].x, v.lm39[7].y - v.lm39[19].y));
            double sum = 0;
            for (int32_t k = 0; k < K; ++k) sum += std::hypot(p[k].x - t[k].x, p[k].y - t[k].y);
            err[i] = sum / K / dist;
        });
        std::vector<double> kept;
        for (double e : err)
            if (e >= 0) kept.push_back(e);
        summary(K == 10 ? "10-point fresh pass" : "5-point fresh pass", kept);
        std::printf("program and trainer differ on %d faces; %d faces failed\n", differ.load(), failed.load());
        if (differ > 0 || failed > 0) result = 1;
    }
    return result;
}

// Trains the 10- and 5-point stage tables on the examples `train` made
// (WORK_DIR/views.bin) and writes them with the 39-point tables of
// WORK_DIR/aligner_tables.lmt into the same file; then checks them through
// the program on the validation faces.
int trainSmall(const std::string& dataDir, const std::string& workDir, int32_t threads) {
    const double t0 = seconds();
    std::vector<uint8_t> bytes39;
    LandmarkTableSet base;
    const std::string tablesPath = workDir + "/aligner_tables.lmt";
    if (!readFile(tablesPath, &bytes39) || lmLoadTables(bytes39.data(), bytes39.size(), &base) != LM_OK) {
        std::fprintf(stderr, "facetrain_align: %s is missing or not a table file\n", tablesPath.c_str());
        return 1;
    }
    std::vector<ExampleView> views;
    std::vector<int32_t> groups;
    if (!readViews(workDir + "/views.bin", &views, &groups)) {
        std::fprintf(stderr, "facetrain_align: cannot read %s/views.bin (run train first)\n", workDir.c_str());
        return 1;
    }
    std::printf("%zu examples read in %.0f s\n", views.size(), seconds() - t0);
    AlignerWeights w;
    for (int s = 0; s < LM_STAGES; ++s) {
        const size_t n39 = 78u * 2809u;
        w.fresh39[s].resize(n39);
        w.track39[s].resize(n39);
        for (size_t i = 0; i < n39; ++i) {
            // 4194304 is 2^22, the scale of the stage tables. A float holds a 16-bit integer
            // exactly and dividing by a power of two changes only the exponent, so the exporter
            // can get back the identical integers; the comparison below relies on it.
            w.fresh39[s][i] = static_cast<float>(base.fresh39[s][i]) / 4194304.0f;
            w.track39[s][i] = static_cast<float>(base.track39[s][i]) / 4194304.0f;
        }
    }
    w.score39 = asFloats(std::vector<int32_t>(base.score39, base.score39 + 2304));
    w.score10 = asFloats(std::vector<int32_t>(base.score10, base.score10 + 720));
    CascadeOptions opt;
    opt.threads = threads;
    std::vector<int16_t> tables10[LM_STAGES], tables5[LM_STAGES];
    for (const PointSet* ps : {&kPointSet10, &kPointSet5}) {
        const int32_t K = ps->K, n = static_cast<int32_t>(views.size());
        std::vector<TrainSample> samples(n);
        std::vector<char> ok(n, 0);
        parallelFor(n, threads, [&](int32_t i, int32_t) {
            const ExampleView& v = views[i];
            PointF t[10];
            // The targets are checked before the frame is made, and an example lacking the labels
            // for this point set is left out for it. The 5-point set can therefore have fewer
            // examples than the 10-point set.
            if (!smallTargets(v, K, t) || !freshFrame(exampleImage(v), v.box, &samples[i].f, *ps)) return;
            for (int32_t k = 0; k < K; ++k)
                imageToFrame(samples[i].f, t[k].x + 0.5, t[k].y + 0.5, &samples[i].truth[2 * k], &samples[i].truth[2 * k + 1]);
            float ax, ay, bx, by;
            imageToFrame(samples[i].f, v.lm39[7].x, v.lm39[7].y, &ax, &ay);
            imageToFrame(samples[i].f, v.lm39[19].x, v.lm39[19].y, &bx, &by);
            // The error scale is again the distance of the outer eye corners from the 39 points,
            // measured in this set's frame, because the 5 points contain no eye corners.
            samples[i].norm = std::hypot(ax - bx, ay - by);
            samples[i].group = groups[i];
            ok[i] = 1;
        });
        std::vector<TrainSample> kept;
        for (int32_t i = 0; i < n; ++i)
            if (ok[i]) kept.push_back(std::move(samples[i]));
        std::printf("%d-point set: %zu examples at %.0f s\n", K, kept.size(), seconds() - t0);
        trainCascade(kept, opt, K == 10 ? w.stages10 : w.stages5, K == 10 ? tables10 : tables5, *ps);
        std::printf("%d-point set trained at %.0f s\n", K, seconds() - t0);
    }
    // The pictures are no longer needed and may take much memory, so they go before the export and
    // the check.
    views.clear();
    ExportReport report;
    std::vector<uint8_t> bytes = exportAlignerTables(w, &report);
    LandmarkTableSet loaded;
    if (!report.error.empty() || bytes.empty() || lmLoadTables(bytes.data(), bytes.size(), &loaded) != LM_OK) {
        std::fprintf(stderr, "facetrain_align: export failed: %s\n", report.error.c_str());
        return 1;
    }
    // The 39-point tables come back unchanged and the new ones as trained.
    for (int s = 0; s < LM_STAGES; ++s)
        if (std::memcmp(loaded.fresh39[s], base.fresh39[s], 78u * 2809u * 2) != 0 ||
            std::memcmp(loaded.track39[s], base.track39[s], 78u * 2809u * 2) != 0 ||
            std::memcmp(loaded.stages10[s], tables10[s].data(), tables10[s].size() * 2) != 0 ||
            std::memcmp(loaded.stages5[s], tables5[s].data(), tables5[s].size() * 2) != 0 ||
            std::memcmp(loaded.score39, base.score39, 2304 * 4) != 0 ||
            std::memcmp(loaded.score10, base.score10, 720 * 4) != 0) {
            std::fprintf(stderr, "facetrain_align: exported stage %d differs from the trained one\n", s);
            return 1;
        }
    if (!writeBytes(tablesPath, bytes)) {
        std::fprintf(stderr, "facetrain_align: cannot write %s\n", tablesPath.c_str());
        return 1;
    }
    std::printf("wrote %s (%zu bytes, %lld values clipped) at %.0f s\n", tablesPath.c_str(), bytes.size(),
                static_cast<long long>(report.clipped), seconds() - t0);
    Data d;
    // Zero faces means no limit, and without the training split only the validation photos are
    // read.
    if (!loadData(dataDir, 0, threads, false, &d)) return 1;
    return validateSmall(d, bytes, threads);
}

}  // namespace

// The face data and a table file, for the commands that check tables.
static bool loadDataAndTables(const char* dataDir, const char* tables, int maxFaces, int threads, Data* d,
                              std::vector<uint8_t>* bytes)
{
    // The training split is not loaded, so maxFaces limits the validation faces alone. Both
    // failures have already printed their message when this returns false.
    if (!loadData(dataDir, maxFaces, threads, false, d))
        return false;
    if (!readFile(tables, bytes)) {
        std::fprintf(stderr, "facetrain_align: cannot read %s\n", tables);
        return false;
    }
    return true;
}

int main(int argc, char** argv) {
    // Line buffering lets the progress lines appear at once when the output goes to a file or a
    // pipe, where it would otherwise be held back in large blocks. It has to be set before the
    // first output.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: facetrain_align train DATA_DIR OUT_DIR [--augment N] [--colour-weight N] [--faces N] [--threads N]\n"
                     "       facetrain_align train-small DATA_DIR WORK_DIR [--threads N]\n"
                     "       facetrain_align validate DATA_DIR TABLES [--roll DEG] [--threads N]\n"
                     "       facetrain_align validate-small DATA_DIR TABLES [--threads N]\n"
                     "       facetrain_align draw DATA_DIR TABLES OUT_PREFIX [--faces N] [--roll DEG]\n");
        return 2;
    }
    const std::string cmd = argv[1];
    int32_t augment = 4, colourWeight = 3, maxFaces = 0, threads = 3;
    double roll = 0;
    // draw takes a third path, the output prefix, so its options start one place later. Options
    // are read as pairs of name and value.
    const int firstOption = cmd == "draw" ? 5 : 4;
    for (int i = firstOption; i + 1 < argc; i += 2) {
        // atoi gives 0 for text that is no number, and the lower bounds turn that into the
        // smallest useful value: one example per face, weight 1, one thread. Threads are also held
        // to 16 at most. For --faces the 0 means no limit.
        if (!std::strcmp(argv[i], "--augment")) augment = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--colour-weight")) colourWeight = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--faces")) maxFaces = std::max(0, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--threads")) threads = std::max(1, std::min(16, std::atoi(argv[i + 1])));
        else if (!std::strcmp(argv[i], "--roll")) roll = std::atof(argv[i + 1]);
        else {
            std::fprintf(stderr, "facetrain_align: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    // The exit code is 0 for success, 1 when the work or a check failed, and 2 for a wrong command
    // line.
    if (cmd == "train") return train(argv[2], argv[3], augment, colourWeight, maxFaces, threads);
    if (cmd == "train-small") return trainSmall(argv[2], argv[3], threads);
    if (cmd == "validate-small") {
        Data d;
        std::vector<uint8_t> bytes;
        if (!loadDataAndTables(argv[2], argv[3], maxFaces, threads, &d, &bytes)) return 1;
        return validateSmall(d, bytes, threads);
    }
    if (cmd == "validate") {
        Data d;
        std::vector<uint8_t> bytes;
        if (!loadDataAndTables(argv[2], argv[3], maxFaces, threads, &d, &bytes)) return 1;
        return validate(d, bytes, roll, threads);
    }
    if (cmd == "draw" && argc >= 5) {
        Data d;
        std::vector<uint8_t> bytes;
        // Without --faces only six photos are drawn, where the other commands would take the whole
        // validation split.
        if (!loadDataAndTables(argv[2], argv[3], maxFaces > 0 ? maxFaces : 6, threads, &d, &bytes)) return 1;
        return draw(d, bytes, argv[4], roll);
    }
    std::fprintf(stderr, "facetrain_align: unknown command %s\n", cmd.c_str());
    return 2;
}
