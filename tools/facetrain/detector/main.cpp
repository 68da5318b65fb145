// The face-detector trainer's command line.
//   facetrain_detect split DATA_DIR
//       photos, faces and identities in the training and validation splits
//   facetrain_detect sheet DATA_DIR OUT.png [COUNT] [--rotate DEG] [--mirror] [--validation] [--glasses]
//       a contact sheet of the 20 x 20 windows the labelled boxes train
//       (shown 3 x enlarged), to check the box-to-window convention by eye
//   facetrain_detect train DATA_DIR WORK_DIR [--kind K] [--stages N] [--faces N] [--negatives N]
//                    [--pool N] [--features N] [--seed N] [--threads N] [--row-scale N]
//                    [--hit-permille N] [--false-permille N] [--jitter N] [--scan-jitter] [--roll-jitter DEG] [--light-jitter P] [--glasses P] [--photo-negatives N] [--resume]
//       trains pixel-pair cascade K stage by stage (negatives bootstrapped
//       from the face-free photos with the stages so far), writes
//       WORK_DIR/pair_KK.bin after every stage and validates it; --resume
//       continues from the stages of that file; --photo-negatives adds up to
//       N windows of the training photos away from their faces; --natural DIR
//       (a natural set of training identities, facetrain_natural --training)
//       adds --natural-copies windows of each of its faces as the scan meets
//       them (for a turned kind, on the photos turned by the kind's turn)
//       and up to --natural-negatives windows away from its faces;
//       --turned-negatives adds up to N windows of the training photos (and
//       of the natural set) turned a quarter either way, faces included;
//       --loose-negatives adds up to N windows of them that hold a face but
//       are far too large for it (--loose-turned 1: in the views turned a
//       quarter as well); --mine-natural DIR takes the natural set's half of
//       the turned and loose-box windows from DIR instead;
//       --scan-jitter spreads the jittered copies as the scan's sampling
//       leaves faces against its windows (positions and levels);
//       --roll-jitter DEG also turns each jittered copy by up to DEG degrees
//       either way;
//       --light-jitter P also lights each jittered copy from one side, up to
//       exp(P / 100) times brighter at one edge and darker at the other;
//       --glasses P: P faces in 1000 also give their windows with glasses
//       drawn over the eyes;
//       --contrast-planes 1 mines the face-free photos' contrast-enhanced
//       planes (the detector's second sweep) as well, --contrast-positives 1
//       takes the natural set's faces on those planes as well
//   facetrain_detect detect MODEL_DIR [--draw OUT.png] IMAGE...
//       runs the detector with the models of MODEL_DIR (pair_KK.bin,
//       boost_KK.bin; the built-in ones where a file is missing) on photos
//   facetrain_detect evaluate DATA_DIR MODEL_DIR [LIMIT]
//       the same detector on the validation photos (recall at IoU >= 0.5)
//       and on the face-free photos (false positives)
//   facetrain_detect validate DATA_DIR MODEL.bin KIND
//       loads the model with the program's loader in place of kind KIND and
//       checks that the detector scores windows as the trainer does
//   facetrain_detect truncate MODEL.bin KIND STAGES OUT.bin
//       the cascade cut to its first STAGES stages
//   facetrain_detect losses SET_DIR MODEL_DIR [KIND]
//       where the faces of a labelled set (all its photos, e.g. the natural
//       set) are lost, by face width in the working image: found by the
//       detector, or how many windows of kind KIND (default 0) pass on a
//       full scan of every level and position, cut after 3, 8 and 14 stages
//       and whole
//   facetrain_detect mirror DATA_DIR MODEL.bin KIND OUT.bin
//       writes the mirror-image partner of kind KIND (kind 4 of kind 3) and
//       checks that it scores mirrored windows as KIND scores the originals
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>

#include "det_internal.h"
#include "det_state.h"
#include "pair_trainer.h"
#include "scan_miner.h"
#include "train_data.h"
#include "window_features.h"

using namespace facetrain;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: facetrain_detect split DATA_DIR\n"
                 "       facetrain_detect sheet DATA_DIR OUT.png [COUNT] [--rotate DEG] [--mirror] [--validation] [--glasses]\n"
                 "       facetrain_detect train DATA_DIR WORK_DIR [--kind K] [--stages N] [--faces N] [--negatives N]\n"
                 "                        [--pool N] [--features N] [--seed N] [--threads N] [--row-scale N]\n"
                 "                        [--hit-permille N] [--false-permille N] [--jitter N] [--scan-jitter] [--roll-jitter DEG]\n"
                 "                        [--light-jitter P] [--glasses PERMILLE]\n"
                 "                        [--photo-negatives N]\n"
                 "                        [--natural DIR] [--natural-copies N] [--natural-negatives N]\n"
                 "                        [--turned-negatives N] [--loose-negatives N] [--loose-turned 0|1]\n"
                 "                        [--mine-natural DIR] [--contrast-planes 0|1] [--contrast-positives 0|1]\n"
                 "                        [--resume]\n"
                 "       facetrain_detect validate DATA_DIR MODEL.bin KIND\n"
                 "       facetrain_detect mirror DATA_DIR MODEL.bin KIND OUT.bin\n"
                 "       facetrain_detect truncate MODEL.bin KIND STAGES OUT.bin\n"
                 "       facetrain_detect detect MODEL_DIR [--draw OUT.png] IMAGE...\n"
                 "       facetrain_detect evaluate DATA_DIR MODEL_DIR [LIMIT]\n"
                 "       facetrain_detect losses SET_DIR MODEL_DIR [KIND]\n");
    return 2;
}

int runSplit(const std::string& dir)
{
    std::vector<LabelledPhoto> photos;
    if (!loadDataLabels(dir, &photos))
        return 1;
    std::set<std::string> ids[2];
    size_t nPhotos[2] = {0, 0}, nFaces[2] = {0, 0};
    for (const LabelledPhoto& p : photos) {
        const std::string id = photoIdentity(p.file);
        const int v = isValidationIdentity(id) ? 1 : 0;
        ids[v].insert(id);
        ++nPhotos[v];
        nFaces[v] += p.faces.size();
    }
    for (int v = 0; v < 2; ++v)
        std::printf("%s: %zu photos, %zu faces, %zu identities\n", v ? "validation" : "training", nPhotos[v], nFaces[v],
                    ids[v].size());
    return 0;
}

// A random frame for drawGlasses: from thin wire rims to thick dark
// frames, round to nearly square.
static GlassesStyle randomGlasses(TrainRng& rng)
{
    GlassesStyle s;
    s.halfWidth = 0.36 + 0.12 * (rng.next() % 1001) / 1000.0;
    s.halfHeight = 0.24 + 0.12 * (rng.next() % 1001) / 1000.0;
    s.thickness = 0.03 + 0.07 * (rng.next() % 1001) / 1000.0;
    s.roundness = 2 + 3 * (rng.next() % 1001) / 1000.0;
    s.level = static_cast<uint8_t>(10 + rng.next() % 61);
    return s;
}

int runSheet(int argc, char** argv)
{
    const std::string dir = argv[2], out = argv[3];
    int count = 64;
    double rotate = 0;
    bool mirror = false, validation = false, glasses = false;
    for (int i = 4; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--glasses"))
            glasses = true;
        else if (!std::strcmp(argv[i], "--rotate") && i + 1 < argc)
            rotate = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--mirror"))
            mirror = true;
        else if (!std::strcmp(argv[i], "--validation"))
            validation = true;
        else if (argv[i][0] != '-')
            count = std::atoi(argv[i]);
        else
            return usage();
    }
    if (count < 1 || count > 4096)
        return usage();
    std::vector<LabelledPhoto> photos;
    if (!loadDataLabels(dir, &photos))
        return 1;
    constexpr int kZoom = 3, kCell = 20 * kZoom + 2;
    const int cols = 16, rows = (count + cols - 1) / cols;
    GreyImage sheet;
    sheet.width = cols * kCell;
    sheet.height = rows * kCell;
    sheet.px.assign(static_cast<size_t>(sheet.width) * static_cast<size_t>(sheet.height), 0);
    int n = 0;
    // Spread the sample over the whole list (LFW first, then the others).
    const size_t stride = photos.size() / static_cast<size_t>(count) + 1;
    for (size_t i = 0; i < photos.size() && n < count; i += stride) {
        const LabelledPhoto& p = photos[i];
        if (isValidationIdentity(photoIdentity(p.file)) != validation)
            continue;
        GreyImage img;
        if (!loadGrey(dir + "/" + p.file, &img)) {
            std::fprintf(stderr, "cannot read %s\n", p.file.c_str());
            return 1;
        }
        LabelledPhoto L = p;
        if (mirror)
            mirrorPhoto(img, p, &img, &L);
        if (rotate != 0) {
            GreyImage r;
            LabelledPhoto rl;
            rotatePhoto(img, L, rotate, &r, &rl);
            img = std::move(r);
            L = std::move(rl);
        }
        TrainRng rng(static_cast<uint32_t>(i) + 1u);
        if (glasses)
            for (const LabelledFace& f : L.faces)
                drawGlasses(&img, f, randomGlasses(rng));
        for (const LabelledFace& f : L.faces) {
            std::array<uint8_t, 400> w{};
            if (n >= count || !cropWindow(img, windowOfBox(f), &w))
                continue;
            const int ox = (n % cols) * kCell + 1, oy = (n / cols) * kCell + 1;
            for (int y = 0; y < 20 * kZoom; ++y)
                for (int x = 0; x < 20 * kZoom; ++x)
                    sheet.px[static_cast<size_t>(oy + y) * static_cast<size_t>(sheet.width) + static_cast<size_t>(ox + x)] =
                        w[static_cast<size_t>((y / kZoom) * 20 + x / kZoom)];
            ++n;
        }
    }
    if (!saveGrey(out, sheet)) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%d windows\n", n);
    return 0;
}

struct Options {
    int kind = 0, stages = 6, faces = 3000, negatives = 6000, pool = 300, features = 40, threads = 3;
    int rowScale = 1024;       // lookup entry per unit of weak-learner output
    int hitPermille = 995;     // positives a stage keeps
    int falsePermille = 400;   // negatives a stage may pass
    int jitter = 0;            // extra shifted/scaled copies of each positive
    int photoNegatives = 0;    // windows of the training photos away from their faces
    std::string natural;       // a natural set of training identities (facetrain_natural --training)
    int naturalCopies = 0;     // positive windows per face of the natural set
    int naturalNegatives = 0;  // windows of the natural set away from its faces
    int turnedNegatives = 0;   // windows of quarter-turned training photos (and natural set)
    int looseNegatives = 0;    // windows around a face far too large for it (training photos and natural set)
    bool looseTurned = false;  // ... in the quarter-turned views as well
    std::string mineNatural;   // the natural set the turned and loose-box negatives come from, when not --natural's
    bool scanJitter = false;   // jitter copies spread as the scan's sampling leaves faces
    int rollJitter = 0;        // jitter copies also turned by up to this many degrees either way
    int lightJitter = 0;       // jitter copies also lit from one side (gain up to exp(P / 100) at the edges)
    int glasses = 0;           // faces in 1000 that also train with glasses drawn on
    bool contrastPlanes = false;  // face-free negatives of the second sweep's plane as well
    bool contrastPositives = false;  // the natural faces on that plane as well
    uint32_t seed = 1;
    bool resume = false;
};

bool parseOptions(int argc, char** argv, int first, Options* o)
{
    for (int i = first; i < argc; ++i) {
        if (i + 1 >= argc && std::strcmp(argv[i], "--resume") && std::strcmp(argv[i], "--scan-jitter"))
            return false;
        const std::string k = argv[i];
        if (k == "--resume") {
            o->resume = true;
            continue;
        }
        if (k == "--scan-jitter") {
            o->scanJitter = true;
            continue;
        }
        if (k == "--natural" || k == "--mine-natural") {
            (k == "--natural" ? o->natural : o->mineNatural) = argv[++i];
            continue;
        }
        const long v = std::strtol(argv[++i], nullptr, 10);
        if (k == "--kind") o->kind = static_cast<int>(v);
        else if (k == "--stages") o->stages = static_cast<int>(v);
        else if (k == "--faces") o->faces = static_cast<int>(v);
        else if (k == "--negatives") o->negatives = static_cast<int>(v);
        else if (k == "--pool") o->pool = static_cast<int>(v);
        else if (k == "--features") o->features = static_cast<int>(v);
        else if (k == "--seed") o->seed = static_cast<uint32_t>(v);
        else if (k == "--threads") o->threads = static_cast<int>(v);
        else if (k == "--row-scale") o->rowScale = static_cast<int>(v);
        else if (k == "--hit-permille") o->hitPermille = static_cast<int>(v);
        else if (k == "--false-permille") o->falsePermille = static_cast<int>(v);
        else if (k == "--jitter") o->jitter = static_cast<int>(v);
        else if (k == "--roll-jitter") o->rollJitter = static_cast<int>(v);
        else if (k == "--light-jitter") o->lightJitter = static_cast<int>(v);
        else if (k == "--glasses") o->glasses = static_cast<int>(v);
        else if (k == "--photo-negatives") o->photoNegatives = static_cast<int>(v);
        else if (k == "--natural-copies") o->naturalCopies = static_cast<int>(v);
        else if (k == "--natural-negatives") o->naturalNegatives = static_cast<int>(v);
        else if (k == "--turned-negatives") o->turnedNegatives = static_cast<int>(v);
        else if (k == "--loose-negatives") o->looseNegatives = static_cast<int>(v);
        else if (k == "--loose-turned") o->looseTurned = v != 0;
        else if (k == "--contrast-planes") o->contrastPlanes = v != 0;
        else if (k == "--contrast-positives") o->contrastPositives = v != 0;
        else return false;
    }
    return o->kind >= 0 && o->kind < facemodel::kPairKinds && o->stages >= 1 && o->faces >= 10 && o->negatives >= 10 &&
           o->pool >= 1 && o->features >= 1 && o->rowScale >= 16 && o->rowScale <= 16384 && o->hitPermille > 500 &&
           o->hitPermille <= 1000 && o->falsePermille > 0 && o->falsePermille < 1000 && o->jitter >= 0 && o->jitter <= 8 &&
           o->rollJitter >= 0 && o->rollJitter <= 30 && o->lightJitter >= 0 && o->lightJitter <= 150 && o->glasses >= 0 && o->glasses <= 1000 &&
           o->photoNegatives >= 0 && o->naturalCopies >= 0 && o->naturalCopies <= 64 && o->naturalNegatives >= 0 &&
           o->turnedNegatives >= 0 && (o->turnedNegatives == 0 || kindTurn(o->kind) == 0) && o->looseNegatives >= 0;
}

PairModel exportable(const PairModel& trained, int kind)
{
    PairModel m = trained;
    while (static_cast<int32_t>(m.stages.size()) < facemodel::kPairMinStages)
        m.stages.push_back(facetrain::passingStage());
    if (facemodel::pairKindHasSpareStage(kind))
        m.stages.push_back(facetrain::passingStage());
    return m;
}

// A jittered copy of a face's window. By default shifted by up to `shift` of
// the side and scaled by up to `scale`. With `scanJitter` the copies spread
// as the scan leaves a face against its windows: faces up to about 60
// working pixels are tried every 1.5 level pixels, and a window beside a
// failed one is skipped, so the nearest tried window lies up to 1.5 pixels
// (7.5% of the side) across and 0.75 (3.75%) down from the face; new
// windows are only found on every second level, 1.44 apart, so its scale is
// up to 1.2 times off.
// With `rollJitter` the copy is also turned by up to that many degrees
// either way: the data's faces lean little, so faces leaning 15-25 degrees,
// between this kind and the turned ones, would otherwise be rare in training.
static WindowSquare jitterWindow(const WindowSquare& sq, TrainRng& rng, bool scanJitter, double shift, double scale,
                                 int rollJitter)
{
    WindowSquare q = sq;
    const double u = (rng.next() % 2001) / 1000.0 - 1, v = (rng.next() % 2001) / 1000.0 - 1;
    const double sc = (rng.next() % 2001) / 1000.0 - 1;
    q.cx += (scanJitter ? 0.075 : shift) * sq.side * u;
    q.cy += (scanJitter ? 0.0375 : shift) * sq.side * v;
    q.side *= std::pow(scanJitter ? 1.2 : scale, sc);
    if (rollJitter > 0)
        q.turn = rollJitter * ((rng.next() % 2001) / 1000.0 - 1);
    return q;
}

// With `lightJitter` a jittered copy is also lit from one side, as faces in
// strong side light are: its pixels are scaled by exp(s t), t running from -1
// to 1 across the window along a direction within 30 degrees of horizontal
// and s drawn from +-lightJitter / 100. Its own generator keeps the copies'
// positions and scales those of a run without it.
static void lightWindow(std::array<uint8_t, 400>* w, TrainRng& rng, int lightJitter)
{
    if (lightJitter <= 0)
        return;
    const double s = lightJitter / 100.0 * ((rng.next() % 2001) / 1000.0 - 1);
    const double a = 3.14159265358979 / 6 * ((rng.next() % 2001) / 1000.0 - 1);
    const double c = std::cos(a) / 9.5, d = std::sin(a) / 9.5;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const double t = std::max(-1.0, std::min(1.0, (x - 9.5) * c + (y - 9.5) * d));
            const double v = (*w)[y * 20 + x] * std::exp(s * t);
            (*w)[y * 20 + x] = static_cast<uint8_t>(std::min(255.0, std::floor(v + 0.5)));
        }
}

// With `glasses` (per 1000 faces), a face also gives its window and jittered
// copies once more from the photo with glasses drawn over its eyes.
template <typename Copy>
static void glassesCopies(const Options& o, TrainRng& rng, const GreyImage& g, const LabelledFace& f, Copy copy)
{
    if (o.glasses <= 0 || f.lm39.size() != 39 || rng.next() % 1000u >= static_cast<uint32_t>(o.glasses))
        return;
    GreyImage worn = g;
    if (drawGlasses(&worn, f, randomGlasses(rng)))
        copy(worn);
}

// Windows of the labelled faces a kind trains on (training split), each
// also mirrored; pixels kept for validation.
bool collectPositives(const std::string& dir, const Options& o, std::vector<std::array<uint8_t, 400>>* out)
{
    std::vector<LabelledPhoto> photos;
    if (!loadDataLabels(dir, &photos))
        return false;
    TrainRng rng(o.seed * 7919u + 1u);
    TrainRng lightRng(o.seed * 15485863u + 5u);
    for (size_t i = 0; i < photos.size() && static_cast<int>(out->size()) < o.faces; ++i) {
        const LabelledPhoto& p = photos[i];
        if (isValidationIdentity(photoIdentity(p.file)))
            continue;
        bool any = false;
        for (const LabelledFace& f : p.faces)
            any = any || kindTakesFace(o.kind, f) || std::fabs(f.roll) < 15;  // turned kinds: roll + turn
        if (!any)
            continue;
        GreyImage img;
        if (!loadGrey(dir + "/" + p.file, &img)) {
            std::fprintf(stderr, "cannot read %s\n", p.file.c_str());
            return false;
        }
        for (int m = 0; m < 2; ++m) {
            GreyImage g = img;
            LabelledPhoto L = p;
            if (m)
                mirrorPhoto(img, p, &g, &L);
            // Turned kinds: the photo is turned after mirroring, so both
            // the photo and its mirror give faces leaning the kind's way. A
            // white photo turned the same way shows which canvas pixels the
            // photo covers.
            GreyImage cover;
            if (kindTurn(o.kind) != 0)
                turnPhotoWithCover(&g, &L, kindTurn(o.kind), &cover);
            for (const LabelledFace& f : L.faces) {
                if (!kindTakesFace(o.kind, f))
                    continue;
                const WindowSquare sq = windowOfBox(f);
                if (!windowOnPhoto(sq, g.width, g.height) || (!cover.px.empty() && !windowCovered(cover, sq)))
                    continue;
                // The window, then copies shifted by up to 5% of the side
                // and scaled by up to 6%: the scan meets faces between its
                // positions and levels.
                auto copies = [&](const GreyImage& from) {
                    std::array<uint8_t, 400> w{};
                    if (cropWindow(from, sq, &w))
                        out->push_back(w);
                    for (int j = 0; j < o.jitter; ++j) {
                        const WindowSquare q = jitterWindow(sq, rng, o.scanJitter, 0.05, 1.06, o.rollJitter);
                        if (cropWindow(from, q, &w)) {
                            lightWindow(&w, lightRng, o.lightJitter);
                            out->push_back(w);
                        }
                    }
                };
                copies(g);
                glassesCopies(o, rng, g, f, copies);
            }
        }
    }
    return true;
}

// Windows of the faces of a natural set (facetrain_natural --training: faces
// shrunk to group-photo sizes, blurred, noisy, JPEG) as the scan meets them:
// on the photo reduced to the working size, through the detector's own
// resize, each face (and its mirror) `copies` times, shifted by up to 6% of
// the window's side and scaled by up to 10% (the scan steps 1 to 1.5 level
// pixels, skips a window beside a failed one, and its levels lie 1.2 apart).
bool collectNaturalPositives(const Options& o, std::vector<std::array<uint8_t, 400>>* out)
{
    std::vector<LabelledPhoto> photos;
    if (!loadDataLabels(o.natural, &photos))
        return false;
    TrainRng rng(o.seed * 104729u + 3u);
    TrainRng lightRng(o.seed * 32452843u + 7u);
    const size_t before = out->size();
    for (const LabelledPhoto& p : photos) {
        GreyImage full;
        if (!loadGrey(o.natural + "/" + p.file, &full)) {
            std::fprintf(stderr, "cannot read %s\n", p.file.c_str());
            return false;
        }
        const GreyImage img = resizeLongSide(full, 640);
        const double f = static_cast<double>(img.width) / full.width;
        for (int m = 0; m < 2; ++m) {
            GreyImage g = img;
            LabelledPhoto L = p;
            for (LabelledFace& face : L.faces) {
                face.x *= f;
                face.y *= f;
                face.w *= f;
                face.h *= f;
                for (PointF& pt : face.lm39) {
                    pt.x *= f;
                    pt.y *= f;
                }
            }
            L.ignore.clear();
            L.width = img.width;
            L.height = img.height;
            if (m)
                mirrorPhoto(img, LabelledPhoto(L), &g, &L);
            // Turned kinds: the working-size photo is turned as the training
            // photos are (after mirroring), and a face counts only where the
            // turned photo covers its whole window.
            GreyImage cover;
            if (kindTurn(o.kind) != 0)
                turnPhotoWithCover(&g, &L, kindTurn(o.kind), &cover);
            // The second sweep meets the same faces on the contrast plane.
            const GreyImage c = o.contrastPositives ? contrastPlaneOf(g) : GreyImage{};
            for (const LabelledFace& face : L.faces) {
                if (!kindTakesFace(o.kind, face))
                    continue;
                const WindowSquare sq = windowOfBox(face);
                if (sq.side < 20 || !windowOnPhoto(sq, g.width, g.height) ||
                    (!cover.px.empty() && !windowCovered(cover, sq)))
                    continue;
                std::array<uint8_t, 400> w{};
                for (int j = 0; j < o.naturalCopies; ++j) {
                    const WindowSquare q = jitterWindow(sq, rng, o.scanJitter, 0.06, 1.1, o.rollJitter);
                    if (q.side >= 20 && cropWindow(g, q, &w)) {
                        std::array<uint8_t, 400> lit = w;
                        lightWindow(&lit, lightRng, o.lightJitter);
                        out->push_back(lit);
                        if (!c.px.empty() && cropWindow(c, q, &w))
                            out->push_back(w);
                    }
                }
                glassesCopies(o, rng, g, face, [&](const GreyImage& worn) {
                    for (int j = 0; j < o.naturalCopies; ++j) {
                        const WindowSquare q = jitterWindow(sq, rng, o.scanJitter, 0.06, 1.1, o.rollJitter);
                        if (q.side >= 20 && cropWindow(worn, q, &w))
                            out->push_back(w);
                    }
                });
            }
        }
    }
    std::printf("natural set: %zu positive windows from %zu photos\n", out->size() - before, photos.size());
    std::fflush(stdout);
    return true;
}

struct NegativePool {
    std::vector<GreyImage> images;
    bool load(const std::string& dir)
    {
        for (const std::string& path : listImages(dir + "/negatives")) {
            GreyImage g;
            if (!loadGrey(path, &g)) {
                std::fprintf(stderr, "cannot read %s\n", path.c_str());
                return false;
            }
            images.push_back(resizeLongSide(g, 640));
        }
        return !images.empty();
    }
    // A random window: random photo, side 20 .. the photo's shorter side.
    bool sample(TrainRng& rng, std::array<uint8_t, 400>* w) const
    {
        const GreyImage& g = images[rng.next() % images.size()];
        const int32_t maxSide = std::min(g.width, g.height);
        if (maxSide < 20)
            return false;
        // Sides spread evenly on a log scale.
        const double t = (rng.next() % 10000) / 10000.0;
        const int32_t side = std::max(20, static_cast<int32_t>(20.0 * std::pow(maxSide / 20.0, t)));
        const int32_t x = rng.uniform(0, g.width - side), y = rng.uniform(0, g.height - side);
        return cropWindow(g, WindowSquare{x + side / 2.0, y + side / 2.0, static_cast<double>(side)}, w);
    }
};

// Hard negatives from the training photos: the windows the cascade
// `modelBytes` passes on them that are no face. Each photo is scanned at the
// working size (640 on the long side) as photographed and turned a quarter
// either way (the scan's other two plans meet it so), each also mirrored. A
// window is a negative when it overlaps every labelled face's window at
// IoU < 0.5 (the box reported for it would match no face) and its centre
// lies in no ignore region: parts of faces seen up close (an eye, a mouth,
// teeth taken for a small face), boxes far too small or off a face, and
// spots beside a face, which face-free photos cannot give. Up to `cap` of them, chosen
// evenly with a seeded hash (the same for any thread count); the pixels are
// the scan's own level window.
// With `allPhotos`, every photo of `dir` is scanned (a natural set made of
// training identities only), else those of the training split.
// With `turnedOnly`, only the quarter-turned views are scanned, and a window
// there is a negative wherever it lies, faces included: the scan runs the
// upright cascade over each photo turned both ways before it knows which way
// up the photo is, and the first box found there fixes the way for the rest
// of the scan. A face seen a quarter turned (or a larger box around it,
// which the upright negatives above leave out as a near miss) is no upright
// face. Only faces labelled as already lying on their side (roll
// over 45 degrees), which a quarter turn stands up, keep their windows out.
// With `looseOnly`, only the upright views are scanned, and of their
// negatives only those that hold a face but are far too large for it: at
// least 1.3 times the side of the face's window, about the same centre. The
// scan goes from large windows to small and stops looking inside a face it
// has found, so a cascade that passes such a window reports the face in a
// box that matches it no more. For a turned kind (`kindTurnDeg`, as
// rotatePhoto turns) the photo and its mirror are turned the kind's way
// first, where its faces are. `LooseTurned` takes such windows of the
// quarter-turned views as well (there every window about a face is a false
// one; faces lying on their side excepted, as above).
enum class MineViews { All, TurnedOnly, LooseOnly, LooseTurned };
bool collectPhotoNegatives(const std::string& dir, const std::vector<uint8_t>& modelBytes, int32_t cap, uint32_t seed,
                           int32_t threads, std::vector<std::array<uint8_t, 400>>* out, MineReport* report,
                           bool allPhotos = false, MineViews views = MineViews::All, double kindTurnDeg = 0)
{
    const bool turnedOnly = views == MineViews::TurnedOnly,
               looseOnly = views == MineViews::LooseOnly || views == MineViews::LooseTurned;
    const int32_t viewCount = views == MineViews::LooseOnly ? 2 : 6;
    std::vector<LabelledPhoto> photos;
    if (!loadDataLabels(dir, &photos))
        return false;
    std::vector<size_t> train = trainingPhotos(photos);
    if (allPhotos) {
        train.resize(photos.size());
        for (size_t i = 0; i < photos.size(); ++i)
            train[i] = i;
    }
    struct Found {
        uint32_t key;
        std::array<uint8_t, 400> px;
    };
    static const int32_t kQuarters[3] = {0, 1, 3};
    const size_t n = static_cast<size_t>(std::max(1, threads));
    std::vector<std::vector<Found>> found(n);
    std::vector<MineReport> reps(n);
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false}, trimmed{false};
    auto keepLowest = [cap](std::vector<Found>* list) {
        std::sort(list->begin(), list->end(), [](const Found& a, const Found& b) {
            return a.key != b.key ? a.key < b.key : std::memcmp(a.px.data(), b.px.data(), 400) < 0;
        });
        if (list->size() > static_cast<size_t>(cap))
            list->resize(static_cast<size_t>(cap));
    };
    auto scan = [&](size_t th) {
        for (size_t t; (t = next++) < train.size() && !failed;) {
            const LabelledPhoto& p = photos[train[t]];
            GreyImage grey, skin;
            if (!loadGreyAndSkin(dir + "/" + p.file, &grey, &skin)) {
                std::fprintf(stderr, "cannot read %s\n", p.file.c_str());
                failed = true;
                return;
            }
            const GreyImage g = resizeLongSide(grey, 640), m = resizeLongSide(skin, 640);
            const double f = static_cast<double>(g.width) / grey.width;
            if (looseOnly && kindTurnDeg != 0) {
                // A turned kind meets its faces on photos turned its way:
                // the photo and its mirror, turned by the kind's turn, with
                // the labels turned along.
                LabelledPhoto L = p;
                for (LabelledFace& face : L.faces) {
                    face.x *= f;
                    face.y *= f;
                    face.w *= f;
                    face.h *= f;
                }
                L.ignore.clear();
                L.width = g.width;
                L.height = g.height;
                for (int32_t v = 0; v < 2; ++v) {
                    GreyImage gv = g, mv = m, gt, mt;
                    LabelledPhoto Lv = L, Lt, unused;
                    if (v) {
                        mirrorPhoto(g, L, &gv, &Lv);
                        mirrorPhoto(m, L, &mv, &unused);
                    }
                    rotatePhoto(gv, Lv, kindTurnDeg, &gt, &Lt);
                    rotatePhoto(mv, Lv, kindTurnDeg, &mt, &unused);
                    const uint32_t view = static_cast<uint32_t>(6 * t + v);
                    const double first = 1.0 + 0.2 * ((mixKey(view ^ seed) % 1000u) / 1000.0);
                    std::vector<std::array<uint8_t, 400>> px;
                    MineReport r;
                    const std::vector<PassedSquare> sq = passedSquaresOf(modelBytes, gt, mt, first, &r, &px);
                    reps[th].windows += r.windows;
                    reps[th].passed += r.passed;
                    for (size_t i = 0; i < sq.size(); ++i) {
                        const double side = sq[i].side, cx = sq[i].x + side / 2, cy = sq[i].y + side / 2;
                        bool keep = true, loose = false;
                        for (const LabelledFace& face : Lt.faces) {
                            const WindowSquare w = windowOfBox(face);
                            keep = keep && squareIou(sq[i].x, sq[i].y, side, w.cx - w.side / 2, w.cy - w.side / 2,
                                                     w.side) < 0.5;
                            loose = loose || (side >= 1.3 * w.side && std::fabs(cx - w.cx) <= 0.25 * side &&
                                              std::fabs(cy - w.cy) <= 0.25 * side);
                        }
                        if (keep && loose)
                            found[th].push_back({mixKey(mixKey(view ^ seed * 0x9E3779B9u) + static_cast<uint32_t>(i)), px[i]});
                    }
                }
                if (found[th].size() > static_cast<size_t>(4 * cap + 1000)) {
                    trimmed = true;
                    keepLowest(&found[th]);
                }
                continue;
            }
            for (int32_t v = turnedOnly ? 2 : 0; v < viewCount; ++v) {
                const int32_t q = kQuarters[v / 2];
                const bool mirror = (v & 1) != 0;
                const GreyImage gv = turnVariant(g, q, mirror), mv = turnVariant(m, q, mirror);
                const uint32_t view = static_cast<uint32_t>(6 * t + v);
                const double first = 1.0 + 0.2 * ((mixKey(view ^ seed) % 1000u) / 1000.0);
                std::vector<std::array<uint8_t, 400>> px;
                MineReport r;
                const std::vector<PassedSquare> sq = passedSquaresOf(modelBytes, gv, mv, first, &r, &px);
                reps[th].windows += r.windows;
                reps[th].passed += r.passed;
                for (size_t i = 0; i < sq.size(); ++i) {
                    // The window's centre back on the photo (turnVariant's
                    // mapping); a square stays a square under quarter turns.
                    double cx = 0, cy = 0;
                    variantPointOnPhoto(sq[i].x + sq[i].side / 2, sq[i].y + sq[i].side / 2, q, mirror, g.width, g.height,
                                        &cx, &cy);
                    const double side = sq[i].side, x0 = cx - side / 2, y0 = cy - side / 2;
                    bool keep = true, loose = false;
                    for (const LabelledFace& face : p.faces) {
                        // A face seen a quarter turned is no face of this
                        // view, unless it was lying on its side.
                        const bool turnedFace = q != 0 && std::fabs(face.roll) <= 45.0;
                        if (turnedOnly && turnedFace)
                            continue;
                        const WindowSquare w = windowOfBox(face);
                        loose = loose || (side >= 1.3 * f * w.side && std::fabs(cx - f * w.cx) <= 0.25 * side &&
                                          std::fabs(cy - f * w.cy) <= 0.25 * side);
                        if (!turnedFace || !looseOnly)
                            keep = keep && squareIou(x0, y0, side, f * (w.cx - w.side / 2), f * (w.cy - w.side / 2),
                                                     f * w.side) < 0.5;
                    }
                    keep = keep && (!looseOnly || loose);
                    for (const IgnoreBox& b : p.ignore)
                        keep = keep && !(cx >= f * b.x && cx <= f * (b.x + b.w) && cy >= f * b.y && cy <= f * (b.y + b.h));
                    if (keep)
                        found[th].push_back({mixKey(mixKey(view ^ seed * 0x9E3779B9u) + static_cast<uint32_t>(i)), px[i]});
                }
                if (found[th].size() > static_cast<size_t>(4 * cap + 1000)) {
                    trimmed = true;
                    keepLowest(&found[th]);
                }
            }
        }
    };
    runOnThreads(static_cast<int32_t>(n), scan);
    if (failed)
        return false;
    std::vector<Found> all;
    MineReport rep;
    for (size_t t = 0; t < n; ++t) {
        all.insert(all.end(), found[t].begin(), found[t].end());
        rep.windows += reps[t].windows;
        rep.passed += reps[t].passed;
    }
    rep.scanned = rep.variants = static_cast<int32_t>((turnedOnly ? 4 : viewCount == 2 || (looseOnly && kindTurnDeg != 0) ? 2 : 6) * train.size());
    const size_t away = all.size();
    keepLowest(&all);
    out->clear();
    for (const Found& x : all)
        out->push_back(x.px);
    if (report)
        *report = rep;
    std::printf("%s negatives: the cascade passes %lld of %lld windows of %d training photo views; %zu%s %s, %zu kept\n",
                turnedOnly ? "turned-photo" : looseOnly ? "loose-box" : "photo", static_cast<long long>(rep.passed),
                static_cast<long long>(rep.windows), rep.scanned, away, trimmed ? " or more" : "",
                turnedOnly ? "usable" : looseOnly ? "too large for a face" : "away from the faces", out->size());
    std::fflush(stdout);
    return true;
}

// Loads the model through the program's loader in place of `kind` (every
// other cascade the built-in one) and compares the detector's classifier
// with the trainer's on the windows. Returns the number of disagreements,
// or -1 when the detector cannot be made.
long validateModel(const std::vector<uint8_t>& bytes, int kind, const PairModel& model,
                   const std::vector<std::array<uint8_t, 400>>& windows)
{
    DetModelSet set{};
    for (int k = 0; k < facemodel::kPairKinds; ++k)
        set.pair[k] = detBuiltinPairModel(k);
    for (int k = 0; k < facemodel::kBoostCascades; ++k)
        set.boost[k] = detBuiltinBoostModel(k);
    set.pair[kind] = DetModelImage{bytes.data(), static_cast<int64_t>(bytes.size())};
    // A kind with a mirror-image partner loads only with a partner of its
    // own shape.
    std::vector<uint8_t> mirrored;
    if (kind + 1 < facemodel::kPairKinds && facemodel::kPairPartner[kind + 1] == kind) {
        mirrored = exportPairMirror(mirrorPair(model));
        set.pair[kind + 1] = DetModelImage{mirrored.data(), static_cast<int64_t>(mirrored.size())};
    }
    FaceDetector* det = nullptr;
    if (faceDetectorCreateWithModels(nullptr, &det, 2, 32, 32, &set) != FACE_DET_OK)
        return -1;
    PairCascade* c = detStateOf(det)->pair[kind];
    WindowEncoder enc;
    long bad = 0;
    for (const auto& w : windows) {
        WindowPlanes wp;
        enc.encode(w.data(), 20, &wp);
        uint32_t mDet = 0, mOwn = 0;
        const int32_t rDet = detectorClassifyWindow(c, w.data(), 20, &mDet);
        const int32_t rOwn = pairClassify(wp, model, 0, c->stageCount, &mOwn);
        bad += rDet != rOwn || mDet != mOwn;
    }
    faceDetectorDestroy(nullptr, det);
    return bad;
}

// A pixel-pair model read back from its bytes with the program's loader.
bool modelFromBytes(const std::vector<uint8_t>& bytes, PairModel* out)
{
    PairCascade* c = fdPairCascadeBuild(nullptr, nullptr, bytes.data(), static_cast<int64_t>(bytes.size()), 5);
    if (!c)
        return false;
    PairModel m;
    for (int s = 0; s < c->stageCount; ++s) {
        const ::PairStage& cs = c->stages[s];
        facetrain::PairStage st;
        st.threshold = cs.threshold;
        int pi = 0, fi = 0;
        for (int g = 1; g <= 4; ++g)
            for (uint32_t i = 0; i < cs.count[g]; ++i, ++fi) {
                PairFeature f;
                for (int j = 0; j < g; ++j, ++pi)
                    f.pairs.push_back({cs.pairs[2 * pi], cs.pairs[2 * pi + 1]});
                f.p0 = cs.params[2 * fi];
                f.p1 = cs.params[2 * fi + 1];
                for (int b = 0; b < 48; ++b)
                    f.row[static_cast<size_t>(b)] = static_cast<int16_t>(detRowEntry(cs.rows + 96 * fi, b));
                st.features.push_back(f);
            }
        m.stages.push_back(st);
    }
    fdPairCascadeFree(&c);
    *out = std::move(m);
    return true;
}

// Whether a stage is a pass-through pad of exportable().
bool isPassStage(const facetrain::PairStage& s)
{
    if (s.threshold != -1 || s.features.size() != 1)
        return false;
    for (int16_t e : s.features[0].row)
        if (e != 0)
            return false;
    return true;
}

int runTrain(int argc, char** argv)
{
    const std::string dir = argv[2], work = argv[3];
    Options o;
    if (!parseOptions(argc, argv, 4, &o))
        return usage();
    std::vector<std::array<uint8_t, 400>> posPx;
    if (!collectPositives(dir, o, &posPx) || (!o.natural.empty() && !collectNaturalPositives(o, &posPx)))
        return 1;
    ScanMiner miner;
    if (!miner.load(dir, o.contrastPlanes)) {
        std::fprintf(stderr, "no face-free photos in %s/negatives\n", dir.c_str());
        return 1;
    }
    WindowEncoder enc;
    std::vector<WindowPlanes> pos(posPx.size());
    for (size_t i = 0; i < posPx.size(); ++i)
        enc.encode(posPx[i].data(), 20, &pos[i]);
    std::printf("kind %d: %zu positive windows, %d face-free photo variants\n", o.kind, pos.size(), miner.variantCount());
    // Long runs log to a file: show each step as it ends.
    std::fflush(stdout);
    TrainRng rng(o.seed);
    PairModel model;
    StageConfig cfg;
    cfg.pool = o.pool;
    cfg.maxFeatures = o.features;
    cfg.threads = o.threads;
    cfg.rowScale = o.rowScale;
    cfg.minHitRate = o.hitPermille / 1000.0;
    cfg.maxFalseRate = o.falsePermille / 1000.0;
    char name[32];
    std::snprintf(name, sizeof name, "/pair_%02d.bin", o.kind);
    if (o.resume) {
        std::vector<uint8_t> bytes;
        if (!readBytes(work + name, &bytes) || !modelFromBytes(bytes, &model)) {
            std::fprintf(stderr, "cannot resume from %s%s\n", work.c_str(), name);
            return 1;
        }
        while (!model.stages.empty() && isPassStage(model.stages.back()))
            model.stages.pop_back();
        std::printf("resuming after %zu stages\n", model.stages.size());
    }
    std::vector<std::array<uint8_t, 400>> negKept;
    // Training-photo negatives: collected once with the cascade as it is now,
    // then at every stage those the stages so far still pass. Meant for a
    // cascade that already rejects nearly every window (a resumed one): the
    // first scan tries every window of every photo view.
    std::vector<WindowPlanes> photoNeg;
    const std::vector<uint8_t> startBytes = exportPair(exportable(model, o.kind));
    // Negatives of one set of photos (the natural set: every photo of it),
    // appended to photoNeg; false when a photo cannot be read.
    auto gather = [&](const std::string& natural, int32_t cap, uint32_t seed, MineViews views) {
        std::vector<std::array<uint8_t, 400>> px;
        if (!collectPhotoNegatives(natural.empty() ? dir : natural, startBytes, cap, seed, o.threads, &px, nullptr,
                                   !natural.empty(), views, kindTurn(o.kind)))
            return false;
        for (const std::array<uint8_t, 400>& w : px) {
            photoNeg.emplace_back();
            enc.encode(w.data(), 20, &photoNeg.back());
        }
        return true;
    };
    // The same from the training photos and, with --natural, the natural
    // set, half of the cap each.
    const std::string& mineNatural = o.mineNatural.empty() ? o.natural : o.mineNatural;
    auto gatherBoth = [&](int32_t cap, uint32_t seed, MineViews views) {
        const int32_t half = mineNatural.empty() ? cap : cap / 2;
        return gather("", half, seed, views) && (mineNatural.empty() || gather(mineNatural, cap - half, seed + 1u, views));
    };
    if (o.photoNegatives > 0 && !gather("", o.photoNegatives, o.seed * 2246822519u + 7u, MineViews::All))
        return 1;
    // Natural-set negatives: the composites' backgrounds around and between
    // their faces (shoulders, hair, parts of faces) at the sizes the scan
    // meets small faces, and the colour photos' skin away from the face
    // (neck, chest, arms, hands); trained alongside the training-photo ones.
    if (!o.natural.empty() && o.naturalNegatives > 0 &&
        !gather(o.natural, o.naturalNegatives, o.seed * 3266489917u + 11u, MineViews::All))
        return 1;
    // Quarter-turned negatives.
    if (o.turnedNegatives > 0 && !gatherBoth(o.turnedNegatives, o.seed * 2654435761u + 13u, MineViews::TurnedOnly))
        return 1;
    // Loose-box negatives: windows about a face far too large for it.
    if (o.looseNegatives > 0 &&
        !gatherBoth(o.looseNegatives, o.seed * 2166136261u + 17u,
                    o.looseTurned ? MineViews::LooseTurned : MineViews::LooseOnly))
        return 1;
    double expected = 0;
    for (int s = static_cast<int>(model.stages.size()); s < o.stages; ++s) {
        const std::vector<uint8_t> current = exportPair(exportable(model, o.kind));
        MineReport mr;
        // Before the first scan (or after a resume) the passes are guessed:
        // about two thousand million windows, each stage passing 40%.
        const double guess = expected > 0 ? expected : 2e9 * std::pow(0.4, static_cast<double>(model.stages.size()));
        std::vector<WindowPlanes> neg =
            miner.mine(current, o.negatives, guess, o.seed * 1000003u + static_cast<uint32_t>(s), o.threads, &mr, &negKept);
        std::printf("stage %d: %zu negatives; the cascade so far passes %lld of %lld windows (%.3g) of %d/%d photo variants\n",
                    s, neg.size(), static_cast<long long>(mr.passed), static_cast<long long>(mr.windows),
                    mr.windows ? static_cast<double>(mr.passed) / static_cast<double>(mr.windows) : 0.0, mr.scanned,
                    mr.variants);
        // The scan's decision must be the trainer's on the same window.
        long disagree = 0;
        for (const WindowPlanes& w : neg) {
            uint32_t margin = 0;
            disagree += pairClassify(w, model, 0, static_cast<int32_t>(model.stages.size()), &margin) <= 0;
        }
        if (disagree) {
            std::fprintf(stderr, "stage %d: %ld scanned windows the trainer rejects\n", s, disagree);
            return 1;
        }
        if (!photoNeg.empty()) {
            std::vector<WindowPlanes> left;
            for (const WindowPlanes& w : photoNeg) {
                uint32_t margin = 0;
                if (pairClassify(w, model, 0, static_cast<int32_t>(model.stages.size()), &margin) > 0)
                    left.push_back(w);
            }
            photoNeg.swap(left);
            std::printf("stage %d: %zu training-photo negatives still pass\n", s, photoNeg.size());
            neg.insert(neg.end(), photoNeg.begin(), photoNeg.end());
        }
        std::fflush(stdout);
        if (neg.size() < 100) {
            std::printf("too few negatives pass; stopping\n");
            break;
        }
        StageReport rep;
        model.stages.push_back(trainPairStage(pos, neg, cfg, rng, &rep));
        // Passes expected from all variants in the next scan.
        expected = static_cast<double>(mr.passed) * mr.variants / std::max(1, mr.scanned) * std::max(rep.falseRate, 1e-4);
        std::printf("stage %d: %d features, hit rate %.4f, false rate %.4f\n", s, rep.features, rep.hitRate,
                    rep.falseRate);
        const std::vector<uint8_t> bytes = exportPair(exportable(model, o.kind));
        if (!writeBytes(work + name, bytes)) {
            std::fprintf(stderr, "cannot write %s%s\n", work.c_str(), name);
            return 1;
        }
        std::fflush(stdout);
    }
    // Validation: the exported model through the program's loader.
    const PairModel m = exportable(model, o.kind);
    const std::vector<uint8_t> bytes = exportPair(m);
    std::vector<std::array<uint8_t, 400>> check(posPx.begin(), posPx.begin() + static_cast<ptrdiff_t>(std::min<size_t>(posPx.size(), 2000)));
    check.insert(check.end(), negKept.begin(), negKept.begin() + static_cast<ptrdiff_t>(std::min<size_t>(negKept.size(), 2000)));
    const long bad = validateModel(bytes, o.kind, m, check);
    std::printf("validation: %zu windows, %ld disagreements with the detector\n", check.size(), bad);
    return bad == 0 ? 0 : 1;
}

// Writes a trained kind's cascade cut to its first `stages` stages (padded
// as the scan needs), to weigh recall against false faces without
// retraining.
int runTruncate(const std::string& in, int kind, int stages, const std::string& out)
{
    std::vector<uint8_t> bytes;
    PairModel m;
    if (kind < 0 || kind >= facemodel::kPairKinds || stages < 1 || !readBytes(in, &bytes) || !modelFromBytes(bytes, &m))
        return usage();
    while (!m.stages.empty() && isPassStage(m.stages.back()))
        m.stages.pop_back();
    if (static_cast<int>(m.stages.size()) > stages)
        m.stages.resize(static_cast<size_t>(stages));
    return writeBytes(out, exportPair(exportable(m, kind))) ? 0 : 1;
}

// Writes the mirror-image partner of a trained kind (kind 4 of kind 3) and
// checks through the program's loader that the partner scores every window's
// mirror image exactly as the trained kind scores the window.
int runMirror(const std::string& dir, const std::string& in, int kind, const std::string& out)
{
    std::vector<uint8_t> bytes;
    PairModel m;
    const int partner = kind + 1;
    if (kind < 0 || partner >= facemodel::kPairKinds || facemodel::kPairPartner[partner] != kind || !readBytes(in, &bytes) ||
        !modelFromBytes(bytes, &m))
        return usage();
    const std::vector<uint8_t> mirrored = exportPairMirror(mirrorPair(m));
    DetModelSet set{};
    for (int k = 0; k < facemodel::kPairKinds; ++k)
        set.pair[k] = detBuiltinPairModel(k);
    for (int k = 0; k < facemodel::kBoostCascades; ++k)
        set.boost[k] = detBuiltinBoostModel(k);
    set.pair[kind] = DetModelImage{bytes.data(), static_cast<int64_t>(bytes.size())};
    set.pair[partner] = DetModelImage{mirrored.data(), static_cast<int64_t>(mirrored.size())};
    FaceDetector* det = nullptr;
    if (faceDetectorCreateWithModels(nullptr, &det, 2, 32, 32, &set) != FACE_DET_OK) {
        std::fprintf(stderr, "the program's loader refuses the models\n");
        return 1;
    }
    Options o;
    o.kind = kind;
    o.faces = 1000;
    std::vector<std::array<uint8_t, 400>> windows;
    long bad = -1;
    if (collectPositives(dir, o, &windows)) {
        bad = 0;
        for (const auto& w : windows) {
            std::array<uint8_t, 400> f{};
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x)
                    f[static_cast<size_t>(y * 20 + x)] = w[static_cast<size_t>(y * 20 + 19 - x)];
            uint32_t m1 = 0, m2 = 0;
            const int32_t r1 = detectorClassifyWindow(detStateOf(det)->pair[kind], w.data(), 20, &m1);
            const int32_t r2 = detectorClassifyWindow(detStateOf(det)->pair[partner], f.data(), 20, &m2);
            bad += r1 != r2 || m1 != m2;
        }
    }
    faceDetectorDestroy(nullptr, det);
    std::printf("mirror: %zu windows, %ld disagreements between kind %d and its mirror\n", windows.size(), bad, kind);
    if (bad != 0 || !writeBytes(out, mirrored))
        return 1;
    return 0;
}

int runValidate(const std::string& dir, const std::string& modelPath, int kind)
{
    std::vector<uint8_t> bytes;
    if (kind < 0 || kind >= facemodel::kPairKinds || !readBytes(modelPath, &bytes))
        return usage();
    PairModel m;
    if (!modelFromBytes(bytes, &m)) {
        std::fprintf(stderr, "%s is not a pixel-pair model\n", modelPath.c_str());
        return 1;
    }
    Options o;
    o.kind = kind;
    o.faces = 1000;
    std::vector<std::array<uint8_t, 400>> windows;
    if (!collectPositives(dir, o, &windows))
        return 1;
    NegativePool negs;
    if (negs.load(dir)) {
        TrainRng rng(5);
        for (int i = 0; i < 2000; ++i) {
            std::array<uint8_t, 400> w{};
            if (negs.sample(rng, &w))
                windows.push_back(w);
        }
    }
    const long bad = validateModel(bytes, kind, m, windows);
    std::printf("validation: %zu windows, %ld disagreements with the detector\n", windows.size(), bad);
    return bad == 0 ? 0 : 1;
}

// A detector over the models of a folder (built-in ones where a file is
// missing). Keeps the model bytes alive as long as the detector.
struct FolderDetector {
    std::vector<std::vector<uint8_t>> bytes;
    FaceDetector* det = nullptr;
    bool open(const std::string& dir)
    {
        DetModelSet set{};
        bytes.resize(facemodel::kPairKinds + facemodel::kBoostCascades);
        char name[32];
        for (int k = 0; k < facemodel::kPairKinds + facemodel::kBoostCascades; ++k) {
            const bool pair = k < facemodel::kPairKinds;
            const int i = pair ? k : k - facemodel::kPairKinds;
            std::snprintf(name, sizeof name, pair ? "/pair_%02d.bin" : "/boost_%02d.bin", i);
            DetModelImage img = pair ? detBuiltinPairModel(i) : detBuiltinBoostModel(i);
            if (readBytes(dir + name, &bytes[static_cast<size_t>(k)]))
                img = DetModelImage{bytes[static_cast<size_t>(k)].data(), static_cast<int64_t>(bytes[static_cast<size_t>(k)].size())};
            (pair ? set.pair[i] : set.boost[i]) = img;
        }
        return faceDetectorCreateWithModels(nullptr, &det, 2, 32, 32, &set) == FACE_DET_OK;
    }
    ~FolderDetector()
    {
        if (det)
            faceDetectorDestroy(nullptr, det);
    }
    // Faces of a photo as three-plane 4:2:0 (the chroma gives the detector
    // its skin test), in photo pixels.
    std::vector<FaceBox> detect(const QImage& photo)
    {
        const QImage rgb = photo.convertToFormat(QImage::Format_RGB888);
        const int w = rgb.width() & ~1, h = rgb.height() & ~1;
        std::vector<FaceBox> out;
        if (w < 2 || h < 2)
            return out;
        std::vector<uint8_t> Y(static_cast<size_t>(w) * h), U(static_cast<size_t>(w / 2) * (h / 2)),
            V(static_cast<size_t>(w / 2) * (h / 2));
        for (int y = 0; y < h; ++y) {
            const uint8_t* p = rgb.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                uint8_t Yp, Up, Vp;
                rgbToYuv(p[3 * x], p[3 * x + 1], p[3 * x + 2], &Yp, &Up, &Vp);
                Y[static_cast<size_t>(y) * w + x] = Yp;
                if (!(x & 1) && !(y & 1)) {
                    const size_t c = static_cast<size_t>(y / 2) * (w / 2) + x / 2;
                    U[c] = Up;
                    V[c] = Vp;
                }
            }
        }
        OffscreenImage img{};
        img.format = 0x601;
        img.width = w;
        img.height = h;
        img.plane[0] = Y.data();
        img.plane[1] = U.data();
        img.plane[2] = V.data();
        img.pitch[0] = w;
        img.pitch[1] = img.pitch[2] = w / 2;
        FaceBox boxes[32];
        int32_t codes[32];
        FaceBoxList list{boxes, 0, codes};
        if (faceDetectorDetect(nullptr, det, &img, 1, &list, nullptr, nullptr, nullptr, nullptr) != FACE_DET_OK)
            return out;
        out.assign(boxes, boxes + list.count);
        return out;
    }
};

int runDetect(int argc, char** argv)
{
    FolderDetector fd;
    if (!fd.open(argv[2])) {
        std::fprintf(stderr, "the models of %s do not load\n", argv[2]);
        return 1;
    }
    std::string draw;
    std::vector<std::string> files;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--draw") && i + 1 < argc)
            draw = argv[++i];
        else
            files.push_back(argv[i]);
    }
    for (size_t f = 0; f < files.size(); ++f) {
        QImage photo(QString::fromStdString(files[f]));
        if (photo.isNull()) {
            std::fprintf(stderr, "cannot read %s\n", files[f].c_str());
            return 1;
        }
        const std::vector<FaceBox> boxes = fd.detect(photo);
        std::printf("%s: %zu faces", files[f].c_str(), boxes.size());
        for (const FaceBox& b : boxes)
            std::printf(" [%d %d %d %d]", b.left, b.top, b.right - b.left + 1, b.bottom - b.top + 1);
        std::printf("\n");
        if (!draw.empty()) {
            QImage canvas = photo.convertToFormat(QImage::Format_RGB32);
            QPainter painter(&canvas);
            painter.setPen(QPen(QColor(255, 40, 40), std::max(2, canvas.width() / 300)));
            for (const FaceBox& b : boxes)
                painter.drawRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
            painter.end();
            std::string out = draw;
            if (files.size() > 1) {
                const size_t dot = out.find_last_of('.');
                out = out.substr(0, dot) + "_" + std::to_string(f) + (dot == std::string::npos ? "" : out.substr(dot));
            }
            canvas.save(QString::fromStdString(out));
        }
    }
    return 0;
}

double iou(const FaceBox& b, const LabelledFace& f)
{
    const double bx0 = b.left, by0 = b.top, bx1 = b.right + 1, by1 = b.bottom + 1;
    const double ix = std::max(0.0, std::min(bx1, f.x + f.w) - std::max(bx0, f.x));
    const double iy = std::max(0.0, std::min(by1, f.y + f.h) - std::max(by0, f.y));
    const double inter = ix * iy;
    return inter / ((bx1 - bx0) * (by1 - by0) + f.w * f.h - inter);
}

int runEvaluate(int argc, char** argv)
{
    const std::string dir = argv[2];
    FolderDetector fd;
    if (!fd.open(argv[3])) {
        std::fprintf(stderr, "the models of %s do not load\n", argv[3]);
        return 1;
    }
    const int limit = argc > 4 ? std::atoi(argv[4]) : 1000000;
    std::vector<LabelledPhoto> photos;
    if (!loadDataLabels(dir, &photos))
        return 1;
    long faces = 0, found = 0, extra = 0, photosRun = 0;
    for (const LabelledPhoto& p : photos) {
        if (photosRun >= limit)
            break;
        if (!isValidationIdentity(photoIdentity(p.file)))
            continue;
        ++photosRun;
        const std::vector<FaceBox> boxes = fd.detect(QImage(QString::fromStdString(dir + "/" + p.file)));
        std::vector<bool> used(boxes.size(), false);
        for (const LabelledFace& f : p.faces) {
            ++faces;
            for (size_t i = 0; i < boxes.size(); ++i)
                if (!used[i] && iou(boxes[i], f) >= 0.5) {
                    used[i] = true;
                    ++found;
                    break;
                }
        }
        for (size_t i = 0; i < boxes.size(); ++i)
            extra += !used[i];
    }
    long negFaces = 0, negPhotos = 0;
    for (const std::string& path : listImages(dir + "/negatives")) {
        if (negPhotos >= limit)
            break;
        ++negPhotos;
        negFaces += static_cast<long>(fd.detect(QImage(QString::fromStdString(path))).size());
    }
    std::printf("validation: %ld photos, %ld faces, recall %.3f (IoU >= 0.5), %ld other boxes\n", photosRun, faces,
                faces ? static_cast<double>(found) / static_cast<double>(faces) : 0.0, extra);
    std::printf("face-free: %ld photos, %ld false faces\n", negPhotos, negFaces);
    return 0;
}

// Where the faces of a labelled set are lost. For every face of at least 24
// working pixels: whether the detector (as evaluate runs it) finds it, and on
// a full scan of the working-size photo (every level 1.2 apart from scale 1,
// every position, the detector's skin mask) how many windows of one kind,
// cut after 3, 8 and 14 stages and whole, cover it (their reported face
// square at IoU >= 0.5 with the label's). A face the detector misses though
// two or more whole-cascade windows cover it is lost after the cascade: to
// the scan's sampling (window step, skipped neighbours, parity levels),
// grouping or verification.
int runLosses(int argc, char** argv)
{
    const std::string dir = argv[2], modelDir = argv[3];
    // KIND -1: the detector alone, no scans.
    const int kind = argc > 4 ? std::atoi(argv[4]) : 0;
    const bool scans = kind >= 0;
    FolderDetector fd;
    if (kind < -1 || kind >= facemodel::kPairKinds || !fd.open(modelDir)) {
        std::fprintf(stderr, "the models of %s do not load\n", modelDir.c_str());
        return 1;
    }
    std::vector<uint8_t> whole;
    char name[32];
    std::snprintf(name, sizeof name, "/pair_%02d.bin", std::max(kind, 0));
    if (!readBytes(modelDir + name, &whole)) {
        const DetModelImage img = detBuiltinPairModel(std::max(kind, 0));
        whole.assign(img.bytes, img.bytes + img.size);
    }
    PairModel m;
    if (!modelFromBytes(whole, &m))
        return 1;
    const int cuts[3] = {3, 8, 14};
    std::vector<uint8_t> models[4];
    for (int c = 0; c < 3; ++c) {
        PairModel t = m;
        while (!t.stages.empty() && isPassStage(t.stages.back()))
            t.stages.pop_back();
        if (static_cast<int>(t.stages.size()) > cuts[c])
            t.stages.resize(static_cast<size_t>(cuts[c]));
        models[c] = exportPair(exportable(t, kind));
    }
    models[3] = whole;
    std::vector<LabelledPhoto> photos;
    if (!loadDataLabels(dir, &photos))
        return 1;
    // Per width class: faces, found; of the missed, those with 0, 1 and 2 or
    // more whole-cascade windows; sums of covering windows at each cut.
    const char* const classes[4] = {"24-30", "30-60", "60-200", "200+"};
    long faces[4] = {}, found[4] = {}, missed0[4] = {}, missed1[4] = {}, missed2[4] = {}, foundAt[4][4] = {};
    long missedAt[4][4] = {};
    // Share of skin-chroma pixels (the detector scans only windows centred on
    // them) in the middle of each face, summed over found and missed faces.
    double skinFound[4] = {}, skinMissed[4] = {};
    for (const LabelledPhoto& p : photos) {
        const std::string path = dir + "/" + p.file;
        const QImage photo(QString::fromStdString(path));
        GreyImage g, skin;
        if (photo.isNull() || !loadGreyAndSkin(path, &g, &skin)) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        const double scale = 640.0 / std::max(640, std::max(g.width, g.height));
        const GreyImage wg = resizeLongSide(g, 640), ws = resizeLongSide(skin, 640);
        const std::vector<FaceBox> boxes = fd.detect(photo);
        std::vector<PassedSquare> passed[4];
        for (int c = 0; c < 4 && scans; ++c)
            passed[c] = passedSquaresOf(models[c], wg, ws, 1.0, nullptr);
        for (const LabelledFace& f : p.faces) {
            const double w = f.w * scale;
            if (w < 24)
                continue;
            const int cls = w < 30 ? 0 : w < 60 ? 1 : w < 200 ? 2 : 3;
            ++faces[cls];
            bool hit = false;
            for (const FaceBox& b : boxes)
                hit = hit || iou(b, f) >= 0.5;
            found[cls] += hit;
            const double side = std::sqrt(f.w * f.h) * scale;
            const double fx = (f.x + f.w / 2) * scale - side / 2, fy = (f.y + f.h / 2) * scale - side / 2;
            long cover[4] = {};
            for (int c = 0; c < 4; ++c)
                for (const PassedSquare& q : passed[c]) {
                    // The face the detector reports for a window: 1.21 times
                    // its side about its centre.
                    const double qs = q.side / kBoxToWindow;
                    const double qx = q.x + q.side / 2 - qs / 2, qy = q.y + q.side / 2 - qs / 2;
                    cover[c] += squareIou(qx, qy, qs, fx, fy, side) >= 0.5;
                }
            for (int c = 0; c < 4; ++c)
                (hit ? foundAt : missedAt)[cls][c] += cover[c];
            long skinPx = 0, allPx = 0;
            for (int32_t y = static_cast<int32_t>((f.y + f.h / 4) * scale); y < static_cast<int32_t>((f.y + 3 * f.h / 4) * scale); ++y)
                for (int32_t x = static_cast<int32_t>((f.x + f.w / 4) * scale); x < static_cast<int32_t>((f.x + 3 * f.w / 4) * scale); ++x)
                    if (x >= 0 && y >= 0 && x < ws.width && y < ws.height) {
                        ++allPx;
                        skinPx += ws.at(x, y) >= 128;
                    }
            (hit ? skinFound : skinMissed)[cls] += allPx ? static_cast<double>(skinPx) / static_cast<double>(allPx) : 0.0;
            if (!hit) {
                (cover[3] == 0 ? missed0 : cover[3] == 1 ? missed1 : missed2)[cls] += 1;
                if (cls == 1 && scans)
                    std::printf("missed %s face [%.0f %.0f %.0f %.0f] (%.0f working px): windows %ld / %ld / %ld / %ld\n",
                                p.file.c_str(), f.x, f.y, f.w, f.h, w, cover[0], cover[1], cover[2], cover[3]);
            }
        }
    }
    std::printf("kind %d, %zu photos; windows covering a face on a full scan after 3 / 8 / 14 stages / whole\n", kind,
                photos.size());
    for (int c = 0; c < 4; ++c) {
        const long miss = faces[c] - found[c];
        std::printf("%-6s faces %4ld found %4ld (%.3f) | missed %4ld: no window %ld, one %ld, two or more %ld | "
                    "mean windows found / missed: %.1f %.1f %.1f %.1f / %.1f %.1f %.1f %.1f\n",
                    classes[c], faces[c], found[c], faces[c] ? double(found[c]) / double(faces[c]) : 0.0, miss,
                    missed0[c], missed1[c], missed2[c], found[c] ? double(foundAt[c][0]) / double(found[c]) : 0.0,
                    found[c] ? double(foundAt[c][1]) / double(found[c]) : 0.0,
                    found[c] ? double(foundAt[c][2]) / double(found[c]) : 0.0,
                    found[c] ? double(foundAt[c][3]) / double(found[c]) : 0.0, miss ? double(missedAt[c][0]) / double(miss) : 0.0,
                    miss ? double(missedAt[c][1]) / double(miss) : 0.0, miss ? double(missedAt[c][2]) / double(miss) : 0.0,
                    miss ? double(missedAt[c][3]) / double(miss) : 0.0);
        std::printf("       skin-chroma share in the middle of the face: found %.2f, missed %.2f\n",
                    found[c] ? skinFound[c] / double(found[c]) : 0.0, miss ? skinMissed[c] / double(miss) : 0.0);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && !std::strcmp(argv[1], "split"))
        return runSplit(argv[2]);
    if (argc >= 4 && !std::strcmp(argv[1], "sheet"))
        return runSheet(argc, argv);
    if (argc >= 4 && !std::strcmp(argv[1], "train"))
        return runTrain(argc, argv);
    if (argc >= 4 && !std::strcmp(argv[1], "detect"))
        return runDetect(argc, argv);
    if (argc >= 4 && !std::strcmp(argv[1], "evaluate"))
        return runEvaluate(argc, argv);
    if (argc >= 4 && !std::strcmp(argv[1], "losses"))
        return runLosses(argc, argv);
    if (argc == 5 && !std::strcmp(argv[1], "validate"))
        return runValidate(argv[2], argv[3], std::atoi(argv[4]));
    if (argc == 6 && !std::strcmp(argv[1], "truncate"))
        return runTruncate(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
    if (argc == 6 && !std::strcmp(argv[1], "mirror"))
        return runMirror(argv[2], argv[3], std::atoi(argv[4]), argv[5]);
    return usage();
}
