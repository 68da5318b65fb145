/*
 * Runs a trained cascade over negative photos and returns the windows it passes, as encoded
 * samples or as squares. ScanMiner::load keeps each photo at working sizes with its skin mask; a
 * variant is one of those images in one of eight turns and mirrorings. scanVariants hands variants
 * to threads, each with its own LevelScanner, which walks the scales and reports passed windows to
 * a visitor. mine and passedSquares give windows a key from seed, variant and scan position and
 * keep the lowest keys, so the choice does not hang on the thread count. load must come before
 * either.
 */
#include "scan_miner.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "det_internal.h"
#include "det_state.h"

namespace facetrain {

namespace {

// The scan of one photo variant: level images made like the detector's
// (area resize from the photo's 32-bit integral, 16-bit level integral,
// block means of the four levels), every window's inverse deviation, the
// cascade's classifier.
class LevelScanner {
public:
    // Owns the cascade until the destructor frees it. scan() sets each level up in it, so threads
    // cannot share a scanner. A failed build leaves it null, so ok() must be checked before
    // scan().
    explicit LevelScanner(const std::vector<uint8_t>& bytes)
    {
        cascade_ = fdPairCascadeBuild(nullptr, nullptr, bytes.data(), static_cast<int64_t>(bytes.size()),
                                      facemodel::kScaleCount);
    }
    ~LevelScanner() { fdPairCascadeFree(&cascade_); }
    bool ok() const { return cascade_ != nullptr; }

    // Calls take(levelImage, levelW, levelH, x, y) for every window passed.
    template <class Take>
    void scan(const GreyImage& img, const GreyImage& skin, double firstScale, int64_t* tried, int64_t* passed, Take take)
    {
        // skin must have the size of img, as it is read at coordinates clamped to W and H. A
        // window goes through three gates in turn: the mask, a nonzero inverse deviation and the
        // classifier.
        const int32_t W = img.width, H = img.height;
        // The photo's integral as the detector builds it: the resize reads up
        // to two columns and rows past the photo (its sampling ends round
        // up), and on a small level of a tall photo, whose width was rounded
        // down, its rows run further past; the detector reads all of them as
        // its last integral row and column repeated, i.e. black past the
        // photo, and so does the scan.
        DetImageHeader src{DET_IMAGE_HEADER, W, H, DET_DEPTH_U8, 1, W, const_cast<uint8_t*>(img.px.data())};
        std::vector<int32_t> isum(static_cast<size_t>(W + 2) * static_cast<size_t>(H + 2));
        DetImageHeader hsrc{DET_IMAGE_HEADER, W + 2, H + 2, DET_DEPTH_S32, 1, 4 * (W + 2),
                            reinterpret_cast<uint8_t*>(isum.data())};
        fdIntegralWithEdge(&src, W, H, &hsrc);
        for (double s = firstScale;; s *= 1.2) {
            const int32_t lw = static_cast<int32_t>(W / s), lh = static_cast<int32_t>(H / s);
            // Levels only shrink from here, so none after this one can hold a window.
            if (lw < facemodel::kWindow || lh < facemodel::kWindow)
                break;
            // Too wide for the tables' fixed row of DET_ROW entries; a later, smaller level may
            // fit, so the loop goes on instead of ending.
            if (lw > DET_ROW - 16)
                continue;
            const int32_t rows = lh + 12;
            level_.assign(static_cast<size_t>(lw) * static_cast<size_t>(lh), 0);
            DetImageHeader dl{DET_IMAGE_HEADER, lw, lh, DET_DEPTH_U8, 1, lw, level_.data()};
            table_.assign(static_cast<size_t>(2 * (std::max(lw, lh) + 1) + 2), 0);
            fdResizeBilinear(table_.data(), &src, &dl, isum.data(), W + 2, W, H, lw, lh);
            // Four planes of lh + 8 rows each, plane 0 being a copy of the level. The zero fill
            // gives the extra rows, and the places where no whole block fits, a defined value.
            planes_.assign(static_cast<size_t>(4) * lw * (lh + 8), 0);
            const size_t planeSize = static_cast<size_t>(lw) * static_cast<size_t>(lh + 8);
            for (int32_t y = 0; y < lh; ++y)
                std::memcpy(planes_.data() + static_cast<size_t>(y) * lw, level_.data() + static_cast<size_t>(y) * lw,
                            static_cast<size_t>(lw));
            sum_.assign(static_cast<size_t>(rows) * DET_ROW, 0);
            sq_.assign(static_cast<size_t>(rows) * DET_ROW, 0);
            // The strides are in bytes, 2 and 4 per entry, and the size is packed with the width
            // in the low half and the height in the high half. 16-bit sums are enough for the
            // block means: the largest block, 8 by 8, adds up to at most 64 * 255 = 16320.
            fdIntegralU16(level_.data(), lw, sum_.data(), 2 * DET_ROW, sq_.data(), 4 * DET_ROW,
                          static_cast<int64_t>(lw) | static_cast<int64_t>(lh) << 32);
            DetImageHeader hp[4];
            DetImageHeader* p[4];
            for (int32_t l = 0; l < 4; ++l) {
                hp[l] = DetImageHeader{DET_IMAGE_HEADER, lw, lh + 8, DET_DEPTH_U8, 1, lw, planes_.data() + l * planeSize};
                p[l] = &hp[l];
            }
            for (int32_t k = 1; k <= 3; ++k) {
                const int32_t n = 1 << k;
                DetImageHeader d{DET_IMAGE_HEADER, lw, lh, DET_DEPTH_U8, 1, lw, planes_.data() + k * planeSize};
                fdBlockMeanIntegral(&d, sum_.data(), DET_ROW, lw - n + 1, lh - n + 1, k, 0, 0);
            }
            DetImageHeader hs{DET_IMAGE_HEADER, DET_ROW, rows, DET_DEPTH_S16, 1, 2 * DET_ROW,
                              reinterpret_cast<uint8_t*>(sum_.data())};
            DetImageHeader hq{DET_IMAGE_HEADER, DET_ROW, rows, DET_DEPTH_S32, 1, 4 * DET_ROW,
                              reinterpret_cast<uint8_t*>(sq_.data())};
            fdCascadeSetScaleAlt(cascade_, &hs, &hq, &hs, p, p);
            fdWindowSetCornersAlt(cascade_, 1.0);
            const int32_t nx = lw - facemodel::kWindow + 1, ny = lh - facemodel::kWindow + 1;
            // Two words per window: the packed position, filled in the loop below, and the inverse
            // deviation, filled by fdWindowInvStd. y = 3, x = 5 packs to 3 * 1024 + 5 = 3077.
            entries_.resize(static_cast<size_t>(2) * nx);
            for (int32_t y = 0; y < ny; ++y) {
                for (int32_t x = 0; x < nx; ++x)
                    entries_[2 * static_cast<size_t>(x)] = (static_cast<uint32_t>(y) << 10) | static_cast<uint32_t>(x);
                fdWindowInvStd(cascade_, cascade_->scaleCount - 1, entries_.data(), nx);
                // The mask is tested at the window's centre, scaled back to the photo: with a
                // kWindow of 20, y = 5 and s = 1.5 give row 22.
                const int32_t sy = std::min(H - 1, static_cast<int32_t>((y + facemodel::kWindow / 2) * s));
                for (int32_t x = 0; x < nx; ++x) {
                    const uint32_t* e = entries_.data() + 2 * static_cast<size_t>(x);
                    const int32_t sx = std::min(W - 1, static_cast<int32_t>((x + facemodel::kWindow / 2) * s));
                    if (skin.at(sx, sy) < 128)
                        continue;
                    ++*tried;
                    if (e[1] == 0)
                        continue;
                    uint32_t margin = 0;
                    if (fdPixelPairClassify(cascade_, e, 1, &margin, 0) > 0) {
                        ++*passed;
                        // level_ is overwritten at the next scale, so take must copy the pixels it
                        // wants to keep.
                        take(level_.data(), lw, x, y, s);
                    }
                }
            }
        }
    }

private:
    PairCascade* cascade_ = nullptr;
    std::vector<uint8_t> level_, planes_;
    std::vector<int32_t> table_;
    std::vector<uint16_t> sum_;
    std::vector<uint32_t> sq_;
    std::vector<uint32_t> entries_;
};

}  // namespace

// A model that cannot be built gives an empty list and leaves report untouched. The image is
// scanned as it stands, as variant 0. pixels is added to, not cleared, so its entries line up with
// the result only if it came in empty.
std::vector<PassedSquare> passedSquaresOf(const std::vector<uint8_t>& modelBytes, const GreyImage& img,
                                          const GreyImage& skin, double firstScale, MineReport* report,
                                          std::vector<std::array<uint8_t, 400>>* pixels)
{
    std::vector<PassedSquare> out;
    LevelScanner scanner(modelBytes);
    if (!scanner.ok())
        return out;
    MineReport rep;
    scanner.scan(img, skin, firstScale, &rep.windows, &rep.passed,
                 [&](const uint8_t* level, int32_t lw, int32_t x, int32_t y, double s) {
                     out.push_back(PassedSquare{0, x * s, y * s, facemodel::kWindow * s});
                     if (!pixels)
                         return;
                     std::array<uint8_t, 400> px;
                     for (int32_t r = 0; r < facemodel::kWindow; ++r)
                         std::memcpy(px.data() + r * facemodel::kWindow, level + static_cast<size_t>(y + r) * lw + x,
                                     facemodel::kWindow);
                     pixels->push_back(px);
                 });
    rep.scanned = rep.variants = 1;
    if (report)
        *report = rep;
    return out;
}

// Walks the output and looks up the source pixel for each place. The mirror flips the turned
// image, not the source. From a 4 by 3 image, quarter 1 gives 3 by 4, and output (0, 0) reads
// source (0, 2): the bottom left goes to the top left, a clockwise turn. With mirror it reads (0,
// 0).
GreyImage turnVariant(const GreyImage& src, int32_t quarter, bool mirror)
{
    GreyImage g;
    const bool swap = quarter & 1;
    g.width = swap ? src.height : src.width;
    g.height = swap ? src.width : src.height;
    g.px.resize(src.px.size());
    for (int32_t y = 0; y < g.height; ++y)
        for (int32_t x = 0; x < g.width; ++x) {
            const int32_t mx = mirror ? g.width - 1 - x : x;
            int32_t sx, sy;
            switch (quarter & 3) {
            case 0: sx = mx; sy = y; break;
            case 1: sx = y; sy = src.height - 1 - mx; break;
            case 2: sx = src.width - 1 - mx; sy = src.height - 1 - y; break;
            default: sx = src.width - 1 - y; sy = mx; break;
            }
            g.px[static_cast<size_t>(y) * g.width + x] = src.at(sx, sy);
        }
    return g;
}

// Takes a point of turnVariant's output back to the W by H source, so both switches must change
// together. Points are continuous, hence H - mx where turnVariant has H - 1 - mx: with W = 4, H =
// 3 and quarter 1, the pixel centre (0.5, 0.5) goes to (0.5, 2.5), the centre of pixel (0, 2).
void variantPointOnPhoto(double x, double y, int32_t quarter, bool mirror, int32_t W, int32_t H, double* px, double* py)
{
    const int32_t vw = (quarter & 1) ? H : W;
    const double mx = mirror ? vw - x : x;
    switch (quarter & 3) {
    case 0: *px = mx; *py = y; break;
    case 1: *px = y; *py = H - mx; break;
    case 2: *px = W - mx; *py = H - y; break;
    default: *px = W - y; *py = mx; break;
    }
}

GreyImage contrastPlaneOf(const GreyImage& g)
{
    GreyImage out;
    out.width = g.width;
    out.height = g.height;
    out.px.resize(g.px.size());
    std::vector<uint8_t> planes(3 * g.px.size());
    std::vector<int32_t> rows(2 * static_cast<size_t>(g.width) + kDetFilterPad);
    detContrastPlane(g.px.data(), g.width, g.width, g.height, out.px.data(), g.width, planes.data(), rows.data());
    return out;
}

// images_ and skin_ grow in step, so one index names an image and its mask. The first unreadable
// photo ends the load with false, the earlier ones still being held.
bool ScanMiner::load(const std::string& dir, bool contrastPlanes)
{
    for (const std::string& path : listImages(dir + "/negatives")) {
        GreyImage g, m;
        if (!loadGreyAndSkin(path, &g, &m)) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return false;
        }
        for (int32_t side : {640, 960}) {
            images_.push_back(resizeLongSide(g, side));
            skin_.push_back(resizeLongSide(m, side));
        }
        if (contrastPlanes) {
            // The second sweep scans this plane of the working-size photo
            // with the same window mask.
            images_.push_back(contrastPlaneOf(images_[images_.size() - 2]));
            // images_ has already grown by the plane but skin_ has not, so size() - 2 still finds
            // the mask of the 640 image: for the first photo, index 0 of 0 and 1.
            skin_.push_back(skin_[skin_.size() - 2]);
        }
    }
    return !images_.empty();
}

// Appends f to a thread's list; past `limit` entries the list keeps only its
// `keep` lowest keys, which bounds the memory of a stage that passes nearly
// every window without changing the final choice of the lowest keys.
template <class Found>
static void pushKeepingLowestKeys(std::vector<Found>* out, const Found& f, size_t limit, size_t keep)
{
    // Trimming only past limit, not at every append, keeps this cheap: keep 400 and limit 1800
    // trim once per 1401 appends. keep must not be below the number finally wanted, or a thread
    // could drop a window that belongs in the final choice.
    out->push_back(f);
    if (out->size() > limit) {
        std::nth_element(out->begin(), out->begin() + static_cast<std::ptrdiff_t>(keep), out->end(),
                         [](const Found& a, const Found& b) { return a.key < b.key; });
        out->resize(keep);
    }
}

// The lists of every thread, in thread order.
template <class Found>
static std::vector<Found> gatherLists(const std::vector<std::vector<Found>>& found)
{
    std::vector<Found> all;
    for (const std::vector<Found>& f : found)
        all.insert(all.end(), f.begin(), f.end());
    return all;
}

// The variants in a seeded order of all of them (the same for any thread count).
static std::vector<std::pair<uint32_t, int32_t>> seededVariantOrder(int32_t total, uint32_t seed)
{
    std::vector<std::pair<uint32_t, int32_t>> order;
    for (int32_t v = 0; v < total; ++v)
        order.push_back({mixKey(static_cast<uint32_t>(v) * 0x85ebca6bu ^ seed), v});
    std::sort(order.begin(), order.end());
    return order;
}

// Scans the first `scanned` variants of `order` with the model on `threads`
// threads; each variant's passed windows go to visit(thread, variant, level,
// levelWidth, x, y, scale). Fills the report with the windows tried and
// passed; false when the model cannot be loaded.
template <class Visit>
bool ScanMiner::scanVariants(const std::vector<uint8_t>& modelBytes, const std::vector<std::pair<uint32_t, int32_t>>& order,
                             int32_t scanned, size_t threads, uint32_t seed, MineReport* report, Visit visit) const
{
    std::vector<MineReport> reps(threads);
    std::atomic<int32_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&](size_t t) {
        LevelScanner scanner(modelBytes);
        if (!scanner.ok()) {
            failed = true;
            return;
        }
        // Threads take the next index as they become free, so the split between them varies but
        // the set of variants does not. scanned must not exceed order.size().
        for (int32_t i; (i = next++) < scanned;) {
            const int32_t v = order[static_cast<size_t>(i)].second;
            // v = 13 is image 1, quarter 2, mirrored: 13 / 8 = 1, 13 % 8 = 5, 5 >> 1 = 2, and the
            // low bit is 1. The mask gets the same turn, or it would not match the image.
            const GreyImage g = variant(v);
            const GreyImage m = turnVariant(skin_[static_cast<size_t>(v / 8)], (v % 8) >> 1, v & 1);
            // A start from 1.0 to 1.1998, set by variant and seed. As levels are 1.2 apart, these
            // starts spread the window sizes over the gap between two levels.
            const double first = 1.0 + 0.2 * ((mixKey(static_cast<uint32_t>(v) * 2654435761u + seed) % 1000u) / 1000.0);
            scanner.scan(g, m, first, &reps[t].windows, &reps[t].passed,
                         [&](const uint8_t* level, int32_t lw, int32_t x, int32_t y, double s) {
                             visit(t, v, level, lw, x, y, s);
                         });
        }
    };
    runOnThreads(static_cast<int32_t>(threads), work);
    MineReport rep;
    rep.scanned = scanned;
    rep.variants = variantCount();
    for (const MineReport& r : reps) {
        rep.windows += r.windows;
        rep.passed += r.passed;
    }
    if (report)
        *report = rep;
    // One failed build fails the whole scan, although other threads may have called visit by then.
    return !failed;
}

std::vector<WindowPlanes> ScanMiner::mine(const std::vector<uint8_t>& modelBytes, int32_t want, double expectedPasses,
                                          uint32_t seed, int32_t threads, MineReport* report,
                                          std::vector<std::array<uint8_t, 400>>* pixels) const
{
    struct Found {
        uint32_t key;
        std::array<uint8_t, 400> px;
    };
    // Keep rate: twice the share needed, so the even choice at the end has
    // enough to choose from.
    const int32_t total = variantCount();
    int32_t scanned = total;
    // Aims at 50 times the wanted windows, from at least 256 variants if there are that many. With
    // total = 8000, want = 1000 and a million expected passes, scanned is 400, a share of 0.05;
    // 50000 passes are then expected, and rate becomes 2000 / 50000 = 0.04.
    if (expectedPasses > 0)
        scanned = static_cast<int32_t>(std::min<double>(total, std::max(256.0, total * 50.0 * want / expectedPasses)));
    scanned = std::min(scanned, total);
    // The variants scanned: a seeded order of all of them, cut.
    const std::vector<std::pair<uint32_t, int32_t>> order = seededVariantOrder(total, seed);
    const double share = static_cast<double>(scanned) / total;
    const double rate = expectedPasses > 0 ? std::min(1.0, 2.0 * want / (expectedPasses * share)) : 1.0;
    const uint32_t cut = rate >= 1.0 ? 0xffffffffu : static_cast<uint32_t>(rate * 4294967295.0);
    const size_t threadCount = static_cast<size_t>(std::max(1, threads));
    std::vector<std::vector<Found>> found(threadCount);
    // Windows of a variant are numbered in scan order, for the seeded key.
    std::vector<std::pair<int32_t, uint32_t>> serial(threadCount, {-1, 0u});
    const bool ok = scanVariants(modelBytes, order, scanned, threadCount, seed, report,
                                 [&](size_t t, int32_t v, const uint8_t* level, int32_t lw, int32_t x, int32_t y,
                                     double) {
                                     // A variant is scanned whole by one thread, so its numbering
                                     // restarts at 0 whenever the variant changes.
                                     if (serial[t].first != v)
                                         serial[t] = {v, 0u};
                                     const uint32_t key =
                                         mixKey(mixKey(static_cast<uint32_t>(v) ^ seed * 0x9E3779B9u) + serial[t].second++);
                                     // The serial number has already moved on when a window is
                                     // dropped here, so the keys of later windows do not depend on
                                     // cut.
                                     if (key > cut)
                                         return;
                                     Found f;
                                     f.key = key;
                                     for (int32_t r = 0; r < facemodel::kWindow; ++r)
                                         std::memcpy(f.px.data() + r * facemodel::kWindow,
                                                     level + static_cast<size_t>(y + r) * lw + x, facemodel::kWindow);
                                     pushKeepingLowestKeys(&found[t], f, static_cast<size_t>(8 * want + 1000),
                                                           static_cast<size_t>(4 * want));
                                 });
    if (!ok)
        return {};
    std::vector<Found> all = gatherLists(found);
    // Sorting by key and then by pixels gives one order however the threads shared the variants;
    // windows equal in both are interchangeable.
    std::sort(all.begin(), all.end(), [](const Found& a, const Found& b) {
        return a.key != b.key ? a.key < b.key : std::memcmp(a.px.data(), b.px.data(), 400) < 0;
    });
    if (all.size() > static_cast<size_t>(want))
        all.resize(static_cast<size_t>(want));
    std::vector<WindowPlanes> out(all.size());
    WindowEncoder enc;
    for (size_t i = 0; i < all.size(); ++i)
        enc.encode(all[i].px.data(), facemodel::kWindow, &out[i]);
    if (pixels) {
        // Cleared, unlike in passedSquaresOf, and filled in the order of out, so pixels[i] is the
        // window encoded in out[i].
        pixels->clear();
        for (const Found& f : all)
            pixels->push_back(f.px);
    }
    return out;
}

GreyImage ScanMiner::variant(int32_t v) const
{
    return turnVariant(images_[static_cast<size_t>(v / 8)], (v % 8) >> 1, v & 1);
}

// Returns at most cap squares, in coordinates of the turned variant, which variantPointOnPhoto can
// map back to the unturned image. Unlike mine it applies no keep rate: the limit of 4 * cap + 1000
// entries per thread alone bounds the memory.
std::vector<PassedSquare> ScanMiner::passedSquares(const std::vector<uint8_t>& modelBytes, int32_t maxVariants,
                                                   int32_t cap, uint32_t seed, int32_t threads, MineReport* report) const
{
    struct Found {
        uint32_t key;
        PassedSquare sq;
    };
    const int32_t total = variantCount();
    const int32_t scanned = std::max(0, std::min(total, maxVariants));
    const std::vector<std::pair<uint32_t, int32_t>> order = seededVariantOrder(total, seed);
    const size_t threadCount = static_cast<size_t>(std::max(1, threads));
    std::vector<std::vector<Found>> found(threadCount);
    std::vector<std::pair<int32_t, uint32_t>> serial(threadCount, {-1, 0u});
    const bool ok = scanVariants(modelBytes, order, scanned, threadCount, seed, report,
                                 [&](size_t t, int32_t v, const uint8_t*, int32_t, int32_t x, int32_t y, double s) {
                                     if (serial[t].first != v)
                                         serial[t] = {v, 0u};
                                     Found f;
                                     f.key = mixKey(mixKey(static_cast<uint32_t>(v) ^ seed * 0x9E3779B9u) + serial[t].second++);
                                     f.sq = PassedSquare{v, x * s, y * s, facemodel::kWindow * s};
                                     pushKeepingLowestKeys(&found[t], f, static_cast<size_t>(4 * cap + 1000),
                                                           static_cast<size_t>(2 * cap));
                                 });
    if (!ok)
        return {};
    std::vector<Found> all = gatherLists(found);
    std::sort(all.begin(), all.end(), [](const Found& a, const Found& b) {
        if (a.key != b.key)
            return a.key < b.key;
        // The tie-breaks reach down to the position, so even equal keys sort the same way for any
        // thread count.
        if (a.sq.variant != b.sq.variant)
            return a.sq.variant < b.sq.variant;
        return a.sq.side != b.sq.side ? a.sq.side < b.sq.side : (a.sq.y != b.sq.y ? a.sq.y < b.sq.y : a.sq.x < b.sq.x);
    });
    if (all.size() > static_cast<size_t>(cap))
        all.resize(static_cast<size_t>(cap));
    std::vector<PassedSquare> out;
    for (const Found& f : all)
        out.push_back(f.sq);
    // Done after the cut, so grouping by variant does not affect which squares are kept; being
    // stable, it leaves key order within a variant.
    std::stable_sort(out.begin(), out.end(), [](const PassedSquare& a, const PassedSquare& b) { return a.variant < b.variant; });
    return out;
}

}  // namespace facetrain
