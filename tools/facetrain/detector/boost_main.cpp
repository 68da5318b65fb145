// The trainer of the boosted verification cascades.
//   facetrain_boost train DATA_DIR WORK_DIR --pair PAIR.bin [--cascade C] [--kind K] [--stages N]
//                   [--faces N] [--per-face N] [--negatives N] [--per-canvas N] [--candidates N]
//                   [--variants N] [--photo-candidates N] [--pool N] [--features N] [--seed N] [--threads N]
//                   [--resume]
//       trains boosted cascade C (default 6) for the candidates of pixel-pair
//       kind K (default 0): positives are the canvas windows about labelled
//       faces, negatives the canvas windows of the candidates the pixel-pair
//       model PAIR.bin finds on the face-free photos (and, with
//       --photo-candidates, on the training photos away from their faces),
//       bootstrapped stage by stage; writes WORK_DIR/boost_CC.bin after every
//       stage
//   facetrain_boost mirror IN.bin OUT.bin
//       writes the left-right mirror image of a trained cascade (for the
//       mirror partner that shares its tables)
//   facetrain_boost tighten IN.bin DELTA OUT.bin
//       writes the cascade with every stage's threshold raised by DELTA
//       (score units): fewer windows pass, faces and face-free alike
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "boost_trainer.h"
#include "det_internal.h"
#include "det_state.h"
#include "scan_miner.h"
#include "train_data.h"

using namespace facetrain;

namespace {

using Canvas = std::array<uint8_t, kCanvasPixels>;

// Returns the exit code for a wrong command line, so callers can write `return usage()`. Failures
// while working give 1 instead.
int usage()
{
    std::fprintf(stderr,
                 "usage: facetrain_boost train DATA_DIR WORK_DIR --pair PAIR.bin [--cascade C] [--kind K] [--stages N]\n"
                 "                       [--faces N] [--per-face N] [--negatives N] [--per-canvas N] [--candidates N]\n"
                 "                       [--variants N] [--photo-candidates N] [--pool N] [--features N] [--seed N]\n"
                 "                       [--threads N] [--resume]\n"
                 "       facetrain_boost mirror IN.bin OUT.bin\n"
                 "       facetrain_boost tighten IN.bin DELTA OUT.bin\n");
    return 2;
}

// Canvases cut from a photo with the detector's own cut: the candidate's
// surroundings reduced so that its width spans the kind's canvas width.
class CanvasCutter {
public:
    // Keeps a reference to the photo, which must outlive the cutter. The integral image is built
    // once here and reused by each cut.
    explicit CanvasCutter(const GreyImage& g) : img_(g)
    {
        // An integral image has one more row and column than the photo; its pitch below is
        // therefore 4 * (width + 1) bytes.
        sum_.assign(static_cast<size_t>(g.width + 1) * static_cast<size_t>(g.height + 1), 0);
        // The headers only describe memory owned by the photo and by `sum_`. Their data pointer is
        // not const, hence the const_cast.
        DetImageHeader src{DET_IMAGE_HEADER, g.width, g.height, DET_DEPTH_U8, 1, g.width, const_cast<uint8_t*>(g.px.data())};
        DetImageHeader hs{DET_IMAGE_HEADER, g.width + 1, g.height + 1, DET_DEPTH_S32, 1, 4 * (g.width + 1),
                          reinterpret_cast<uint8_t*>(sum_.data())};
        fdIntegralFromHeadersAlt(&src, &hs, nullptr);
    }
    // Candidate (x, y, width) in photo pixels; *x0 and *factor give canvas
    // pixel u's photo column x0 + u * factor.
    void cut(int32_t cx0, int32_t cy0, int32_t width, int32_t canvasWidth, Canvas* out, double* x0, double* y0,
             double* factorOut) const
    {
        // Photo pixels per canvas pixel. Small candidates are not enlarged: with a canvas width of
        // 40, a candidate 100 wide gives 2.5, while one 30 wide is held at 1 and fills only part
        // of that width.
        double factor = static_cast<double>(width) / canvasWidth;
        if (factor < 1.0)
            factor = 1.0;
        // Candidates are square, so half the width also gives the vertical centre.
        const int32_t cx = cx0 + width / 2, cy = cy0 + width / 2;
        std::unique_ptr<DetState> st(new DetState{});
        DetImageHeader cv{DET_IMAGE_HEADER, kCanvasSide, kCanvasSide, DET_DEPTH_U8, 1, kCanvasSide, out->data()};
        DetImageHeader plane{DET_IMAGE_HEADER, img_.width, img_.height, DET_DEPTH_U8, 1, img_.width,
                             const_cast<uint8_t*>(img_.px.data())};
        DetImageHeader integral{DET_IMAGE_HEADER, img_.width + 1, img_.height + 1, DET_DEPTH_S32, 1, 4 * (img_.width + 1),
                                reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(sum_.data()))};
        // The state borrows the headers on this stack frame, so it must not outlive the call.
        st->canvas = &cv;
        st->W = img_.width;
        st->H = img_.height;
        detResizeWindow(st.get(), &plane, &integral, factor, cx, cy);
        // The returned mapping treats a factor this close to 1 as exactly 1. The canvas is centred
        // on the candidate, so its left edge lies half a canvas, scaled, left of the centre; for a
        // candidate near the photo's border that can be negative.
        if (std::fabs(factor - 1.0) < 1e-5)
            factor = 1.0;
        *x0 = cx - kCanvasSide / 2.0 * factor;
        *y0 = cy - kCanvasSide / 2.0 * factor;
        *factorOut = factor;
    }

private:
    // Borrowed, not copied: the photo and its integral image must keep describing the same pixels
    // for as long as the cutter is used.
    const GreyImage& img_;
    std::vector<uint32_t> sum_;
};

struct Options {
    int kind = 0, cascade = 6, stages = 10, faces = 4000, perFace = 3, negatives = 10000, perCanvas = 4;
    int candidates = 20000, variants = 100000, photoCandidates = 0, pool = 300, features = 60, threads = 3;
    // Rates are kept as whole numbers per thousand and divided by 1000 when runTrain fills the
    // stage settings: 995 means 0.995.
    int hitPermille = 995, falsePermille = 400, rowScale = 1024;
    uint32_t seed = 1;
    bool resume = false;
    std::string pair;
};

// Starts at argument `first` and leaves the default for each option not given. An unknown name or
// a missing value makes it return false.
bool parseOptions(int argc, char** argv, int first, Options* o)
{
    for (int i = first; i < argc; ++i) {
        const std::string k = argv[i];
        if (k == "--resume") {
            o->resume = true;
            continue;
        }
        // Apart from --resume, each option takes the next argument as its value.
        if (i + 1 >= argc)
            return false;
        const std::string val = argv[++i];
        if (k == "--pair") {
            o->pair = val;
            continue;
        }
        const long v = std::strtol(val.c_str(), nullptr, 10);
        if (k == "--kind") o->kind = static_cast<int>(v);
        else if (k == "--cascade") o->cascade = static_cast<int>(v);
        else if (k == "--stages") o->stages = static_cast<int>(v);
        else if (k == "--faces") o->faces = static_cast<int>(v);
        else if (k == "--per-face") o->perFace = static_cast<int>(v);
        else if (k == "--negatives") o->negatives = static_cast<int>(v);
        else if (k == "--per-canvas") o->perCanvas = static_cast<int>(v);
        else if (k == "--candidates") o->candidates = static_cast<int>(v);
        else if (k == "--variants") o->variants = static_cast<int>(v);
        else if (k == "--photo-candidates") o->photoCandidates = static_cast<int>(v);
        else if (k == "--pool") o->pool = static_cast<int>(v);
        else if (k == "--features") o->features = static_cast<int>(v);
        else if (k == "--seed") o->seed = static_cast<uint32_t>(v);
        else if (k == "--threads") o->threads = static_cast<int>(v);
        else if (k == "--hit-permille") o->hitPermille = static_cast<int>(v);
        else if (k == "--false-permille") o->falsePermille = static_cast<int>(v);
        else if (k == "--row-scale") o->rowScale = static_cast<int>(v);
        else return false;
    }
    // The kind and cascade ranges guard the table lookups made with them. A cascade with a partner
    // is refused, since its image is derived with the mirror command and not trained.
    return !o->pair.empty() && o->kind >= 0 && o->kind < facemodel::kPairKinds && o->cascade >= 0 &&
           o->cascade < facemodel::kBoostCascades && facemodel::kBoostPartner[o->cascade] < 0 && o->stages >= 1 &&
           o->faces >= 10 && o->perFace >= 1 && o->negatives >= 10 && o->perCanvas >= 1 && o->candidates >= 10 &&
           o->variants >= 1 && o->photoCandidates >= 0 && o->pool >= 1 && o->features >= 1 && o->threads >= 1 && o->threads <= 64 &&
           o->hitPermille > 500 && o->hitPermille <= 1000 && o->falsePermille > 0 && o->falsePermille < 1000 &&
           o->rowScale >= 16 && o->rowScale <= 16384;
}

// A training photo as the kind's scan meets it: mirrored or not, turned like
// the kind's faces, at the detector's working size; its labels (boxes and
// ignore regions) follow.
void kindView(const GreyImage& img, const LabelledPhoto& p, int kind, bool mirror, GreyImage* out, LabelledPhoto* labels)
{
    // Starts from copies, because for an unturned kind without mirroring neither step below
    // replaces them.
    GreyImage g = img;
    LabelledPhoto L = p;
    if (mirror)
        mirrorPhoto(img, p, &g, &L);
    // The turn comes after the mirror. Swapped, the mirror would reverse the angle and the faces
    // would lean the other way.
    if (kindTurn(kind) != 0) {
        LabelledPhoto turned;
        GreyImage tg;
        rotatePhoto(g, L, kindTurn(kind), &tg, &turned);
        g = std::move(tg);
        L = std::move(turned);
    }
    *out = resizeLongSide(g, 640);
    // One factor, taken from the width, serves both axes. If a photo 1280 wide comes out 640 wide
    // it is 0.5, and a face at x 200, width 100, moves to x 100, width 50.
    const double sx = static_cast<double>(out->width) / g.width;
    for (LabelledFace& f : L.faces) {
        f.x *= sx;
        f.y *= sx;
        f.w *= sx;
        f.h *= sx;
    }
    for (IgnoreBox& b : L.ignore)
        b = IgnoreBox{b.x * sx, b.y * sx, b.w * sx, b.h * sx};
    *labels = std::move(L);
}

// Positive canvases: each labelled face (and its mirror) as a jittered
// candidate of the pixel-pair scan, cut like the detector cuts it; its
// windows that cover the face's own window well.
bool collectPositives(const std::string& dir, const Options& o, std::vector<Canvas>* canvases,
                      std::vector<BoostSample>* samples, std::vector<CanvasIntegral>* integrals)
{
    std::vector<LabelledPhoto> photos;
    std::string error;
    if (!readLabels(dir + "/labels.jsonl", &photos, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    const int32_t canvasWidth = facemodel::kVerifyFirst[o.kind].canvas;
    // One generator, used in file order on a single thread: the same labels, photos and options
    // give the same positives, which --resume relies on to continue with the same set.
    TrainRng rng(o.seed * 7919u + 3u);
    // Steps of 0.001 from -1 to 1, both ends included: 0 gives -1, 1000 gives 0 and 2000 gives 1.
    auto unit = [&rng]() { return (rng.next() % 2001) / 1000.0 - 1; };
    // `faces` limits canvases, and one face can give two of them, plain and mirrored. The limit is
    // tested between photos, so the last photo may carry the count past it.
    for (size_t i = 0; i < photos.size() && static_cast<int>(canvases->size()) < o.faces; ++i) {
        const LabelledPhoto& p = photos[i];
        // Photos of validation identities are left out so that they stay unseen in training.
        if (isValidationIdentity(photoIdentity(p.file)))
            continue;
        // A cheap test on the labels before the photo is loaded. Nearly upright faces count too,
        // since the turn in kindView can make them fit the kind; the real test is repeated on the
        // turned labels below.
        bool any = false;
        for (const LabelledFace& f : p.faces)
            any = any || kindTakesFace(o.kind, f) || std::fabs(f.roll) < 15;
        if (!any)
            continue;
        GreyImage img;
        if (!loadGrey(dir + "/" + p.file, &img)) {
            std::fprintf(stderr, "cannot read %s\n", p.file.c_str());
            return false;
        }
        for (int m = 0; m < 2; ++m) {
            GreyImage w;
            LabelledPhoto L;
            kindView(img, p, o.kind, m != 0, &w, &L);
            // Built once for each view, so the faces of one photo share the integral image.
            const CanvasCutter cutter(w);
            for (const LabelledFace& f : L.faces) {
                if (!kindTakesFace(o.kind, f))
                    continue;
                // Measured in the resized view: a face whose window is smaller than the detector's
                // window there, or does not lie on the photo, gives no positives.
                const WindowSquare sq = windowOfBox(f);
                if (sq.side < facemodel::kWindow || !windowOnPhoto(sq, w.width, w.height))
                    continue;
                // The candidate the scan would report: shifted by up to 8%
                // of the side and scaled by up to 10%.
                const double side = sq.side * std::pow(1.1, unit());
                // The shift follows the labelled side, not the scaled one: for a side of 100 the
                // centre moves by at most 8 pixels each way. The scale is 1.1 to a power between
                // -1 and 1, so it runs from about 0.91 to 1.1.
                const double ccx = sq.cx + 0.08 * sq.side * unit(), ccy = sq.cy + 0.08 * sq.side * unit();
                const int32_t cw = static_cast<int32_t>(side);
                Canvas cv;
                double x0, y0, factor;
                cutter.cut(static_cast<int32_t>(ccx - side / 2), static_cast<int32_t>(ccy - side / 2), cw, canvasWidth, &cv,
                           &x0, &y0, &factor);
                // The face's window on the canvas.
                const double fx = (sq.cx - sq.side / 2 - x0) / factor, fy = (sq.cy - sq.side / 2 - y0) / factor;
                // The inverse of the mapping cut() returns: subtract the origin, divide by the
                // factor. With x0 = 10 and factor 2, a window from photo column 50 with side 80
                // starts at canvas column 20 with side 40.
                const double fs = sq.side / factor;
                CanvasIntegral ci;
                canvasIntegral(cv.data(), &ci);
                // Collects the windows of each scale and position that cover the face, so that the
                // choice below is made among them all.
                std::vector<BoostSample> good;
                for (int32_t k = 0; k < facemodel::kScaleCount; ++k) {
                    const int32_t n = boostWindowSide(k);
                    for (int32_t y = 1; y <= boostLastPosition(n); ++y)
                        for (int32_t x = 1; x <= boostLastPosition(n); ++x) {
                            // For equal sizes an overlap of 0.7 allows little drift: a 20-pixel
                            // window moved 3 columns has 17 / 23 = 0.74 and stays, moved 4 it has
                            // 16 / 24 = 0.67 and is dropped.
                            if (squareIou(x, y, n, fx, fy, fs) < 0.7)
                                continue;
                            BoostSample s;
                            // The index this canvas will get when it is pushed below. If the face
                            // is skipped instead, the samples go with it and the next canvas takes
                            // the number.
                            s.canvas = static_cast<int32_t>(canvases->size());
                            s.x = static_cast<uint8_t>(x);
                            s.y = static_cast<uint8_t>(y);
                            s.k = static_cast<uint8_t>(k);
                            // The value is stored with the sample, so the squares integral is no
                            // longer needed once the windows are gathered. Windows with a zero
                            // value are not used, as in mineNegatives.
                            s.inv = boostWindowInv(ci, x, y, k);
                            if (s.inv)
                                good.push_back(s);
                        }
                }
                if (good.empty())
                    continue;
                // Drawn without replacement, so no window is taken twice; with fewer than
                // `perFace` good windows, all of them are taken.
                for (int j = 0; j < o.perFace && !good.empty(); ++j) {
                    const size_t pick = rng.next() % good.size();
                    samples->push_back(good[pick]);
                    good.erase(good.begin() + static_cast<ptrdiff_t>(pick));
                }
                // Later steps use the plain integrals and the stored `inv`. clear() alone would
                // keep the memory, so shrink_to_fit asks for its release; this adds up over
                // thousands of canvases.
                ci.sq.clear();
                ci.sq.shrink_to_fit();
                // Canvas and integrals are pushed together, so one sample index serves both lists:
                // training reads the integrals, checkWithDetector the canvas.
                canvases->push_back(cv);
                integrals->push_back(std::move(ci));
            }
        }
    }
    return true;
}

// Negative canvases: the candidates the pixel-pair model finds on the
// face-free photos, cut like the detector cuts them.
std::vector<Canvas> collectNegativeCanvases(const ScanMiner& miner, const std::vector<uint8_t>& pairBytes,
                                            const Options& o)
{
    MineReport mr;
    const std::vector<PassedSquare> squares =
        miner.passedSquares(pairBytes, o.variants, o.candidates, o.seed * 2654435761u + 17u, o.threads, &mr);
    std::printf("face-free candidates: the pixel-pair model passes %lld of %lld windows of %d/%d photo variants; %zu kept\n",
                static_cast<long long>(mr.passed), static_cast<long long>(mr.windows), mr.scanned, mr.variants,
                squares.size());
    const int32_t canvasWidth = facemodel::kVerifyFirst[o.kind].canvas;
    // Sized before the threads start, so each thread writes its own elements without a lock and
    // the order is that of `squares`, whichever thread finishes first.
    std::vector<Canvas> out(squares.size());
    std::atomic<size_t> next{0};
    // Squares come sorted by variant: each thread takes runs of one variant.
    std::vector<size_t> starts;
    // For variants 4, 4, 7 the starts are 0 and 2, and the end mark 3 is added below, giving the
    // runs 0..1 and 2..2. Without squares there is just the end mark and no run.
    for (size_t i = 0; i < squares.size(); ++i)
        if (i == 0 || squares[i].variant != squares[i - 1].variant)
            starts.push_back(i);
    starts.push_back(squares.size());
    auto work = [&]() {
        // The shared counter hands out each run once. The last entry of `starts` is an end mark,
        // not a run, hence the + 1.
        for (size_t r; (r = next++) + 1 < starts.size();) {
            // The variant's picture and its integral image are made once for a run and serve its
            // candidates.
            const GreyImage g = miner.variant(squares[starts[r]].variant);
            const CanvasCutter cutter(g);
            for (size_t i = starts[r]; i < starts[r + 1]; ++i) {
                const PassedSquare& q = squares[i];
                double x0, y0, f;
                cutter.cut(static_cast<int32_t>(q.x), static_cast<int32_t>(q.y), static_cast<int32_t>(q.side), canvasWidth,
                           &out[i], &x0, &y0, &f);
            }
        }
    };
    runOnThreads(o.threads, [&](size_t) { work(); });
    return out;
}

// Windows of a candidate canvas cut from a labelled photo that are no
// negatives: those covering a labelled face's window (IoU >= 0.3; `face`,
// a square) and those centred in an ignore region (where the labels'
// teachers disagreed). In canvas pixels.
struct KeepOut {
    // In canvas pixels, and possibly partly off the canvas. A face entry is a square, so its
    // overlap test reads `w` and not `h`.
    double x = 0, y = 0, w = 0, h = 0;
    bool face = false;
};

// True as soon as one entry matches; an empty list keeps nothing out.
bool keptOut(const std::vector<KeepOut>& keep, int32_t x, int32_t y, int32_t n)
{
    // The centre test includes the region's edges: a 20-pixel window at (10, 10) has its centre at
    // (20, 20) and is kept out by a region from (15, 15) to (20, 20).
    const double cx = x + n / 2.0, cy = y + n / 2.0;
    for (const KeepOut& k : keep)
        if (k.face ? squareIou(x, y, n, k.x, k.y, k.w) >= 0.3
                   : cx >= k.x && cx <= k.x + k.w && cy >= k.y && cy <= k.y + k.h)
            return true;
    return false;
}

// Negative canvases from the training photos: the candidates the pixel-pair
// model finds on them (as photographed and mirrored, turned like the kind's
// faces) that match no labelled face (IoU < 0.5 with every face's window),
// up to `photoCandidates` chosen evenly with a seeded hash, cut like the
// detector cuts them. Faces seen up close give the candidates on their parts
// and beside them that face-free photos cannot give. Each canvas comes with
// its keep-out windows (labelled faces and ignore regions).
bool collectPhotoCandidates(const std::string& dir, const std::vector<uint8_t>& pairBytes, const Options& o,
                            std::vector<Canvas>* canvases, std::vector<std::vector<KeepOut>>* keepOut)
{
    std::vector<LabelledPhoto> photos;
    std::string error;
    if (!readLabels(dir + "/labels.jsonl", &photos, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    // Indexes into `photos`. The thread counter and the view numbers below count positions in this
    // list, not in `photos`.
    const std::vector<size_t> train = trainingPhotos(photos);
    struct Found {
        // A seeded hash that decides which candidates stay when there are too many.
        uint32_t key;
        int32_t view;  // 2 x photo + mirrored
        PassedSquare sq;
    };
    // Used by the scan and again by the cutting pass, which rebuilds a picture instead of keeping
    // each one in memory. Both passes must get the same pixels, or the found squares would no
    // longer fit.
    auto views = [&](size_t t, bool mirror, GreyImage* g, GreyImage* skinOut, LabelledPhoto* L) {
        GreyImage grey, skin;
        if (!loadGreyAndSkin(dir + "/" + photos[train[t]].file, &grey, &skin))
            return false;
        kindView(grey, photos[train[t]], o.kind, mirror, g, L);
        LabelledPhoto unused;
        // The skin plane gets the same mirror, turn and resize as the grey one so that the two
        // line up. Its labels would only repeat those already in `L`.
        kindView(skin, photos[train[t]], o.kind, mirror, skinOut, &unused);
        return true;
    };
    const uint32_t seed = o.seed * 40503u + 29u;
    // One list and one report for each thread, so nothing needs a lock while scanning.
    std::vector<std::vector<Found>> found(static_cast<size_t>(o.threads));
    std::vector<MineReport> reps(found.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    auto scan = [&](size_t th) {
        // After a read failure the other threads finish the photo they are on and then stop.
        for (size_t t; (t = next++) < train.size() && !failed;) {
            for (int m = 0; m < 2; ++m) {
                GreyImage g, skin;
                LabelledPhoto L;
                if (!views(t, m != 0, &g, &skin, &L)) {
                    std::fprintf(stderr, "cannot read %s\n", photos[train[t]].file.c_str());
                    failed = true;
                    return;
                }
                // Position 5 in `train` gives view 10 as photographed and view 11 mirrored;
                // halving and the lowest bit bring both parts back later.
                const int32_t view = static_cast<int32_t>(2 * t) + m;
                // Each view starts its scan at its own scale between 1.0 and just under 1.2, so
                // sizes vary between photos: a hash remainder of 500 gives 1.1. It depends on view
                // and seed, never on the thread.
                const double first = 1.0 + 0.2 * ((mixKey(static_cast<uint32_t>(view) ^ seed) % 1000u) / 1000.0);
                MineReport r;
                uint32_t serial = 0;
                for (const PassedSquare& q : passedSquaresOf(pairBytes, g, skin, first, &r)) {
                    // Half overlap with one labelled face is enough to drop the candidate. Those
                    // with less stay, and their keep-out windows later bar the single windows that
                    // still cover the face.
                    bool onFace = false;
                    for (const LabelledFace& f : L.faces) {
                        const WindowSquare w = windowOfBox(f);
                        onFace = onFace || squareIou(q.x, q.y, q.side, w.cx - w.side / 2, w.cy - w.side / 2, w.side) >= 0.5;
                    }
                    // The serial number advances with each stored candidate, so candidates of one
                    // view get different inputs to the hash, in the order the scan returns them.
                    if (!onFace)
                        found[th].push_back({mixKey(mixKey(static_cast<uint32_t>(view) ^ seed) + serial++), view, q});
                }
                reps[th].windows += r.windows;
                reps[th].passed += r.passed;
            }
        }
    };
    runOnThreads(static_cast<int32_t>(found.size()), scan);
    if (failed)
        return false;
    // Which thread found what depends on timing, so the joined list has no fixed order until it is
    // sorted.
    std::vector<Found> all;
    MineReport rep;
    for (size_t t = 0; t < found.size(); ++t) {
        all.insert(all.end(), found[t].begin(), found[t].end());
        rep.windows += reps[t].windows;
        rep.passed += reps[t].passed;
    }
    const size_t total = all.size();
    // Equal hash keys are settled by view, size and position, so the cut below keeps the same
    // candidates for any number of threads.
    std::sort(all.begin(), all.end(), [](const Found& a, const Found& b) {
        if (a.key != b.key)
            return a.key < b.key;
        if (a.view != b.view)
            return a.view < b.view;
        return a.sq.side != b.sq.side ? a.sq.side < b.sq.side : (a.sq.y != b.sq.y ? a.sq.y < b.sq.y : a.sq.x < b.sq.x);
    });
    // Keeping the lowest hash keys is a seeded draw over the candidates of all photos, with no
    // preference for early ones.
    if (all.size() > static_cast<size_t>(o.photoCandidates))
        all.resize(static_cast<size_t>(o.photoCandidates));
    // Back in view order, so that each picture is rebuilt once for the candidates it still has.
    std::stable_sort(all.begin(), all.end(), [](const Found& a, const Found& b) { return a.view < b.view; });
    const int32_t canvasWidth = facemodel::kVerifyFirst[o.kind].canvas;
    // No step here: the inner loop moves `i` past the run of one view.
    for (size_t i = 0; i < all.size();) {
        const int32_t view = all[i].view;
        GreyImage g, skin;
        LabelledPhoto L;
        if (!views(static_cast<size_t>(view / 2), (view & 1) != 0, &g, &skin, &L))
            return false;
        const CanvasCutter cutter(g);
        for (; i < all.size() && all[i].view == view; ++i) {
            const PassedSquare& q = all[i].sq;
            Canvas cv;
            double x0, y0, f;
            cutter.cut(static_cast<int32_t>(q.x), static_cast<int32_t>(q.y), static_cast<int32_t>(q.side), canvasWidth, &cv,
                       &x0, &y0, &f);
            std::vector<KeepOut> keep;
            for (const LabelledFace& face : L.faces) {
                const WindowSquare w = windowOfBox(face);
                // The face's window, not its labelled box, in canvas pixels by the inverse of
                // cut()'s mapping, as for the positives.
                keep.push_back({(w.cx - w.side / 2 - x0) / f, (w.cy - w.side / 2 - y0) / f, w.side / f, w.side / f, true});
            }
            for (const IgnoreBox& b : L.ignore)
                keep.push_back({(b.x - x0) / f, (b.y - y0) / f, b.w / f, b.h / f, false});
            // Pushed as a pair. The caller has already given each face-free canvas an empty
            // keep-out list, so index i means the same canvas in both lists.
            canvases->push_back(cv);
            keepOut->push_back(std::move(keep));
        }
    }
    std::printf("photo candidates: the pixel-pair model passes %lld of %lld windows of %zu training photos (and mirrors); "
                "%zu match no face, %zu kept\n",
                static_cast<long long>(rep.passed), static_cast<long long>(rep.windows), train.size(), total, all.size());
    return true;
}

// Negative windows the model so far passes: canvases in a seeded order, at
// most perCanvas windows of each (a seeded choice among those passed),
// until `want` are found. Batches run in parallel; the result does not
// depend on the thread count.
void mineNegatives(const std::vector<Canvas>& canvases, const std::vector<std::vector<KeepOut>>& keepOut,
                   const BoostModel& model, const BoostBank& bank, const Options& o, uint32_t seed, std::vector<CanvasIntegral>* integrals, std::vector<BoostSample>* out,
                   int64_t* tried, int64_t* passed)
{
    // The hash mixes in the stage's seed, so each stage visits the canvases in a new order; equal
    // hashes fall back on the index.
    std::vector<std::pair<uint32_t, size_t>> order;
    for (size_t i = 0; i < canvases.size(); ++i)
        order.push_back({mixKey(static_cast<uint32_t>(i) * 0x9E3779B9u ^ seed), i});
    std::sort(order.begin(), order.end());
    struct Result {
        CanvasIntegral ci;
        std::vector<BoostSample> kept;
        int64_t tried = 0, passed = 0;
    };
    // With 3 threads a batch is 192 canvases. Its size affects how far the scan runs beyond the
    // wanted number, not which windows are taken, since results are merged in visiting order.
    const size_t batch = 64 * static_cast<size_t>(o.threads);
    for (size_t b0 = 0; b0 < order.size() && static_cast<int>(out->size()) < o.negatives; b0 += batch) {
        const size_t b1 = std::min(order.size(), b0 + batch);
        // One slot for each canvas of the batch, at its place in the visiting order, so threads
        // never share a slot.
        std::vector<Result> res(b1 - b0);
        std::atomic<size_t> next{b0};
        auto work = [&]() {
            for (size_t i; (i = next++) < b1;) {
                Result& r = res[i - b0];
                const size_t c = order[i].second;
                canvasIntegral(canvases[c].data(), &r.ci);
                std::vector<std::pair<uint32_t, BoostSample>> ok;
                for (int32_t k = 0; k < facemodel::kScaleCount; ++k) {
                    const int32_t n = boostWindowSide(k);
                    for (int32_t y = 1; y <= boostLastPosition(n); ++y)
                        for (int32_t x = 1; x <= boostLastPosition(n); ++x) {
                            // Skipped before counting, so windows kept out do not lower the pass
                            // rate that is printed.
                            if (!keepOut[c].empty() && keptOut(keepOut[c], x, y, n))
                                continue;
                            BoostSample s;
                            s.x = static_cast<uint8_t>(x);
                            s.y = static_cast<uint8_t>(y);
                            s.k = static_cast<uint8_t>(k);
                            s.inv = boostWindowInv(r.ci, x, y, k);
                            ++r.tried;
                            uint32_t margin = 0;
                            // Before the first stage exists, each window with a nonzero `inv`
                            // passes. Later the window must get through all stages so far, which
                            // leaves the harder negatives for the next one.
                            if (!s.inv || (!model.stages.empty() && boostClassify(bank, model, r.ci, s, &margin) <= 0))
                                continue;
                            ++r.passed;
                            // k * 4096 + y * 64 + x numbers the windows of a canvas without
                            // clashes while x and y stay below 64: scale 2, y 3, x 5 gives 8389.
                            // Hashing it with the canvas and the seed makes the choice repeatable.
                            ok.push_back({mixKey(seed ^ mixKey(static_cast<uint32_t>(c) * 977u + static_cast<uint32_t>(k * 4096 + y * 64 + x))), s});
                        }
                }
                // In hash order the first `perCanvas` windows are a seeded draw, where scan order
                // would favour the first scale and the top rows.
                std::sort(ok.begin(), ok.end(), [](const std::pair<uint32_t, BoostSample>& a,
                                                   const std::pair<uint32_t, BoostSample>& b) { return a.first < b.first; });
                for (size_t j = 0; j < ok.size() && static_cast<int>(j) < o.perCanvas; ++j)
                    r.kept.push_back(ok[j].second);
            }
        };
        runOnThreads(o.threads, [&](size_t) { work(); });
        // Merged on one thread in visiting order. The two counts cover the whole batch, including
        // canvases whose windows are no longer wanted.
        for (Result& r : res) {
            *tried += r.tried;
            *passed += r.passed;
            // Tested before a canvas is added, so the total can pass the target by up to perCanvas
            // - 1: at 9999 of 10000 a canvas with 4 windows makes 10003.
            if (r.kept.empty() || static_cast<int>(out->size()) >= o.negatives)
                continue;
            // For negatives the sample's canvas number is an index into `integrals`, behind the
            // positives, and not into `canvases`. Canvases that gave no window are not stored
            // there.
            const int32_t id = static_cast<int32_t>(integrals->size());
            for (BoostSample s : r.kept) {
                s.canvas = id;
                out->push_back(s);
            }
            r.ci.sq.clear();
            r.ci.sq.shrink_to_fit();
            integrals->push_back(std::move(r.ci));
        }
    }
}

// The exported model through the program's loader and classifier against
// the trainer's decisions on sample windows; the count that differ.
long checkWithDetector(const BoostModel& model, const std::vector<Canvas>& canvases,
                       const std::vector<BoostSample>& samples, size_t limit)
{
    // Goes through the exported bytes, so the check covers the writer as well as the trainer's
    // arithmetic.
    const std::vector<uint8_t> bytes = exportBoost(model);
    BoostCascade* c = fdCascadeBuild(nullptr, nullptr, bytes.data(), static_cast<int64_t>(bytes.size()),
                                     facemodel::kScaleCount);
    // -1 for a model that does not load or prepare; the caller treats each nonzero result as a
    // failure.
    if (!c)
        return -1;
    BoostBank bank;
    if (!bank.prepare(model)) {
        fdCascadeFree(&c);
        return -1;
    }
    long bad = 0;
    CanvasIntegral ci;
    // No canvas yet. The integrals are computed again only when the canvas changes, which is cheap
    // for samples that are grouped by canvas, as the positives are.
    int32_t have = -1;
    // 9000 samples with a limit of 3000 give a step of 3. The division rounds down, so 8000
    // samples give a step of 2 and 4000 checks; the limit is approximate.
    const size_t step = std::max<size_t>(1, samples.size() / std::max<size_t>(1, limit));
    for (size_t i = 0; i < samples.size(); i += step) {
        const BoostSample& s = samples[i];
        if (s.canvas != have) {
            canvasIntegral(canvases[static_cast<size_t>(s.canvas)].data(), &ci);
            have = s.canvas;
            // A new canvas: the cascade must read the new integrals.
            c->sum.data = nullptr;
        }
        uint32_t m1 = 0, m2 = 0;
        const int32_t a = boostClassify(bank, model, ci, s, &m1);
        const int32_t b = detectorBoostClassify(c, ci, s, &m2);
        // The results must be equal, and for a window that passes the margins must agree too; for
        // a rejected one the margin is not compared. Each window adds at most 1.
        bad += a != b || (a > 0 && m1 != m2);
    }
    fdCascadeFree(&c);
    return bad;
}

int runTrain(int argc, char** argv)
{
    const std::string dir = argv[2], work = argv[3];
    Options o;
    if (!parseOptions(argc, argv, 4, &o))
        return usage();
    // Read before the photos, so a wrong path fails at once and not after the long collection.
    std::vector<uint8_t> pairBytes;
    if (!readBytes(o.pair, &pairBytes)) {
        std::fprintf(stderr, "cannot read %s\n", o.pair.c_str());
        return 1;
    }
    std::vector<Canvas> posCanvases;
    std::vector<BoostSample> posAll;
    std::vector<CanvasIntegral> integrals;
    if (!collectPositives(dir, o, &posCanvases, &posAll, &integrals))
        return 1;
    ScanMiner miner;
    if (!miner.load(dir)) {
        std::fprintf(stderr, "no face-free photos in %s/negatives\n", dir.c_str());
        return 1;
    }
    std::vector<Canvas> negCanvases = collectNegativeCanvases(miner, pairBytes, o);
    // One empty list for each face-free canvas: nothing on them is kept out.
    // collectPhotoCandidates appends to both vectors, so this must come before it.
    std::vector<std::vector<KeepOut>> keepOut(negCanvases.size());
    if (o.photoCandidates > 0 && !collectPhotoCandidates(dir, pairBytes, o, &negCanvases, &keepOut))
        return 1;
    std::printf("cascade %d for kind %d: %zu positive windows on %zu face canvases, %zu candidate canvases\n", o.cascade,
                o.kind, posAll.size(), posCanvases.size(), negCanvases.size());
    std::fflush(stdout);
    BoostModel model;
    char name[32];
    std::snprintf(name, sizeof name, "/boost_%02d.bin", o.cascade);
    // Takes up the finished stages from the work folder. The positives and candidates were
    // collected again above, so the other options should be the same as in the first run.
    if (o.resume) {
        std::vector<uint8_t> bytes;
        if (!readBytes(work + name, &bytes) || !boostFromBytes(bytes, &model)) {
            std::fprintf(stderr, "cannot resume from %s%s\n", work.c_str(), name);
            return 1;
        }
        std::printf("resuming after %zu stages\n", model.stages.size());
    }
    StageConfig cfg;
    cfg.pool = o.pool;
    cfg.maxFeatures = o.features;
    cfg.threads = o.threads;
    cfg.rowScale = o.rowScale;
    cfg.minHitRate = o.hitPermille / 1000.0;
    cfg.maxFalseRate = o.falsePermille / 1000.0;
    // The number of finished stages is part of the seed, so a resumed run does not repeat the
    // draws of the first one: seed 1 with 4 stages gives 405.
    TrainRng rng(o.seed + 101u * static_cast<uint32_t>(model.stages.size()));
    // The integrals of the positives fill the front of the vector up to here; mined negatives go
    // behind them.
    const size_t posIntegrals = integrals.size();
    // Counts from the stages already present, so --stages is the total. A resumed model that has
    // that many trains nothing more.
    for (int s = static_cast<int>(model.stages.size()); s < o.stages; ++s) {
        BoostBank bank;
        // The bank is prepared from the model as it stands, so a new one is needed after each
        // added stage.
        if (!model.stages.empty() && !bank.prepare(model)) {
            std::fprintf(stderr, "the model does not prepare\n");
            return 1;
        }
        // Positives the stages so far still pass.
        std::vector<BoostSample> pos;
        // Starts from the full set at each stage, so a resumed run finds the same survivors as one
        // that was never stopped.
        for (const BoostSample& p : posAll) {
            uint32_t margin = 0;
            if (model.stages.empty() || boostClassify(bank, model, integrals[static_cast<size_t>(p.canvas)], p, &margin) > 0)
                pos.push_back(p);
        }
        // Drops the negatives of the stage before. Sample numbers of the positives stay valid, and
        // mineNegatives numbers its own from this size on.
        integrals.resize(posIntegrals);
        std::vector<BoostSample> neg;
        int64_t tried = 0, passed = 0;
        mineNegatives(negCanvases, keepOut, model, bank, o, o.seed * 1000003u + static_cast<uint32_t>(s), &integrals, &neg, &tried,
                      &passed);
        std::printf("stage %d: %zu of %zu positives pass; %zu negatives (the stages so far pass %lld of %lld windows tried, %.3g)\n",
                    s, pos.size(), posAll.size(), neg.size(), static_cast<long long>(passed), static_cast<long long>(tried),
                    tried ? static_cast<double>(passed) / static_cast<double>(tried) : 0.0);
        std::fflush(stdout);
        // Checked before training, so the file in the work folder keeps the stages finished so far
        // and this one is not added.
        if (neg.size() < 100) {
            std::printf("too few negatives pass; stopping\n");
            break;
        }
        StageReport rep;
        model.stages.push_back(trainBoostStage(integrals, pos, neg, cfg, rng, &rep));
        std::printf("stage %d: %d features, hit rate %.4f, false rate %.4f\n", s, rep.features, rep.hitRate, rep.falseRate);
        // The whole model is written again after each stage, so a run that is stopped later can
        // continue with --resume.
        if (!writeBytes(work + name, exportBoost(model))) {
            std::fprintf(stderr, "cannot write %s%s\n", work.c_str(), name);
            return 1;
        }
        // Run after each stage, so a difference between trainer and detector ends the run before
        // more stages are built on it.
        const long bad = checkWithDetector(model, posCanvases, posAll, 3000);
        if (bad != 0) {
            std::fprintf(stderr, "stage %d: the detector decides %ld windows differently\n", s, bad);
            return 1;
        }
        std::fflush(stdout);
    }
    std::printf("wrote %s%s (%zu stages)\n", work.c_str(), name, model.stages.size());
    return 0;
}

int runMirror(const std::string& in, const std::string& out)
{
    std::vector<uint8_t> bytes;
    BoostModel m;
    if (!readBytes(in, &bytes) || !boostFromBytes(bytes, &m)) {
        std::fprintf(stderr, "cannot read a boosted model from %s\n", in.c_str());
        return 1;
    }
    // The short form holds rows for groups 1 and 5 alone; the others come from the partner at load
    // time, so the result belongs to the cascade in IN.bin and must be made again when that one
    // changes.
    if (!writeBytes(out, exportBoostMirror(mirrorTrained(m)))) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

// Every stage's threshold raised by `delta`. The verification passes a
// candidate when two neighbouring windows of its canvas pass, so a face,
// which gives many good windows, keeps passing a stricter cascade longer
// than a face-free candidate that gives few; checked through the program's
// loader.
int runTighten(const std::string& in, const std::string& deltaText, const std::string& out)
{
    std::vector<uint8_t> bytes;
    BoostModel m;
    char* end = nullptr;
    const long delta = std::strtol(deltaText.c_str(), &end, 10);
    // `end` must have reached the end of the text, so "12a" is refused. A negative DELTA is
    // accepted and lowers the thresholds, which lets more windows pass.
    if (!end || *end || delta < -30000 || delta > 30000) {
        std::fprintf(stderr, "DELTA must be a whole number of score units\n");
        return 2;
    }
    if (!readBytes(in, &bytes) || !boostFromBytes(bytes, &m)) {
        std::fprintf(stderr, "cannot read a boosted model from %s\n", in.c_str());
        return 1;
    }
    // Added as unsigned, where overflow is defined to wrap. Negative values still come out right:
    // a threshold of 100 with DELTA -150 becomes -50.
    for (BoostStage& s : m.stages)
        s.threshold = static_cast<int32_t>(static_cast<uint32_t>(s.threshold) + static_cast<uint32_t>(delta));
    const std::vector<uint8_t> image = exportBoost(m);
    // The image is loaded once before it is written, so one the loader refuses does not replace an
    // existing OUT.bin.
    BoostCascade* c = fdCascadeBuild(nullptr, nullptr, image.data(), static_cast<int64_t>(image.size()),
                                     facemodel::kScaleCount);
    if (!c) {
        std::fprintf(stderr, "the tightened model does not load\n");
        return 1;
    }
    fdCascadeFree(&c);
    if (!writeBytes(out, image)) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// "train" needs its two folders and may have options after them, so it asks for at least four
// arguments; the other two commands take an exact number. That makes the argv reads in each branch
// valid.
int main(int argc, char** argv)
{
    if (argc >= 4 && !std::strcmp(argv[1], "train"))
        return runTrain(argc, argv);
    if (argc == 4 && !std::strcmp(argv[1], "mirror"))
        return runMirror(argv[2], argv[3]);
    if (argc == 5 && !std::strcmp(argv[1], "tighten"))
        return runTighten(argv[2], argv[3], argv[4]);
    return usage();
}
