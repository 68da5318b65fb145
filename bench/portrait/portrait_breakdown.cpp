// Developer breakdown of the portrait benchmark: which retouch feature changes
// which pixels. Runs the benchmark's photos (same list, same 12 MP scaling and
// analysis) once per feature with every other feature switched off, and
// prints per feature the share of pixels changed by more than 2 levels outside
// the face box (split into pixels under the skin mask and the rest), inside the
// labelled eyes and inside the labelled lips, plus the skin detail ratio. With
// --dump DIR it also writes, for the first six photos, a reduced view of the
// photo with the skin mask, the analysed landmarks, the labelled eyes and lips,
// the face box and the changed pixels of the full run, the raw mask, and the
// luma and chroma changes of softening alone and whitening alone.
//
//   portrait_breakdown LIST [--dump DIR] [--photos N] [--features N] [--repeat N]
//
// --features N runs only the first N entries of the feature table; --repeat N
// only times the full run N times per photo, on one thread and on band threads,
// checks that both give the same bytes and prints a hash of the result (for a
// profiler, and to compare builds).
#include "beauty.h"
#include "beauty_engine.h"
#include "beauty_face.h"
#include "portrait_photos.h"
#include "retouch_smooth.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace portrait;

namespace {

// One row of the feature table. value0 and value1 go to value[0] and value[1] of the named
// section, and with section -1 both are ignored.
struct Feature {
    const char* name;
    int section;   // -1: the benchmark's full settings
    int value0, value1;
};

// Every section off, except `only` (or the benchmark's settings for -1).
void settingsFor(BeautySettings* s, const Feature& f, int soften, int whiten)
{
    // Clears the whole struct first, because the loop below writes just the flag and the first two
    // values of a section.
    std::memset(s, 0, sizeof *s);
    auto set = [&](int section, uint8_t flag, int a, int b) {
        beautySetFaceFlag(s->section[section].flag, flag, 0);
        s->section[section].value[0] = a;
        s->section[section].value[1] = b;
    };
    // Must run before the chosen section is switched on, since it visits that section too and
    // would switch it off again.
    for (int k = 0; k < BEAUTY_SECTION_COUNT; ++k)
        set(k, FEATURE_OFF, 0, 0);
    if (f.section >= 0) {
        set(f.section, FEATURE_ON, f.value0, f.value1);
        // soften and whiten play no part for a single feature; its strengths come from the table
        // row.
        return;
    }
    portraitSettings(s, 0, soften, whiten);
}

// 255 where a pixel's luma or its pair's chroma moved by more than 2 levels.
cv::Mat changedMap(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w, int h, int pitch)
{
    // The map holds 255 or 0, so it can be combined bit by bit with the area masks and counted
    // with countNonZero.
    cv::Mat m(h, w, CV_8U, cv::Scalar(0));
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) {
            // YUY2 packs two pixels into four bytes: luma, U, luma, V. For x = 5 the luma is at
            // byte 10 and the pair starts at byte 8, so U is at 9 and V at 11. Pixel 4 shares
            // those two, and a chroma change therefore marks both pixels.
            const size_t o = size_t(r) * pitch + 2 * size_t(x), c = size_t(r) * pitch + 4 * size_t(x / 2);
            // The bytes are widened to int before the subtraction, so a drop gives a negative
            // number and abs works. A difference of 2 still counts as unchanged, 3 as changed.
            const bool moved = std::abs(a[o] - b[o]) > 2 || std::abs(a[c + 1] - b[c + 1]) > 2 ||
                               std::abs(a[c + 3] - b[c + 3]) > 2;
            m.at<uint8_t>(r, x) = moved ? 255 : 0;
        }
    return m;
}

// Sums for one feature over the photos. The pixel counts are 64-bit because at 12 MP some 180
// photos would overflow 32 bits. before and after add up detail variances, so the final ratio
// gives photos with more skin detail more weight.
struct Tally {
    int64_t outside = 0, outsideChanged = 0, eyes = 0, eyesChanged = 0, lips = 0, lipsChanged = 0;
    int64_t outsideSkin = 0, outsideSkinChanged = 0;  // outside the box, under the skin mask
    double before = 0, after = 0;
};

} // namespace

// Builds the labelled areas of a photo, analyses it once, then processes the unchanged input once
// per feature and adds the counts to that feature's tally. Returns 2 without a list and 1 when no
// engine can be created; a photo that cannot be loaded or analysed is skipped and does not change
// the exit code.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: portrait_breakdown LIST [--dump DIR] [--photos N]\n");
        return 2;
    }
    std::string dumpDir;
    // 1 << 30 stands for no limit.
    int maxPhotos = 1 << 30, dumpCount = 6, repeat = 0, featureLimit = 1 << 30;
    // Options are read as name and value pairs. A last name without a value is not looked at, and
    // an unknown pair is passed over.
    for (int i = 2; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--dump"))
            dumpDir = argv[i + 1];
        else if (!std::strcmp(argv[i], "--features"))
            featureLimit = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--repeat"))
            repeat = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--photos"))
            maxPhotos = std::atoi(argv[i + 1]);
    }
    const std::vector<Photo> photos = readPhotos(argv[1]);
    // The order matters: entry 0 must be the full run, which --repeat and the red overlay use, and
    // entries 1 and 2 are the ones whose change images are dumped by index. New features belong at
    // the end.
    const Feature features[] = {
        {"all", -1, 0, 0},
        {"smooth50", BEAUTY_SECTION_SMOOTH, 50, 0},
        {"whiten50", BEAUTY_SECTION_WHITEN, 50, 0},
        {"eyesmooth0", BEAUTY_SECTION_EYE_SMOOTH, 0, 0},
        {"mouth0", BEAUTY_SECTION_MOUTH_WHITEN, 0, 0},
        {"region0_45", BEAUTY_SECTION_REGION, 0, 45},
        {"tint0", BEAUTY_SECTION_TINT, 0xFFFFFF, 0},
        {"warp5_0", BEAUTY_SECTION_WARP5, 0, 0},
        {"warp3_0", BEAUTY_SECTION_WARP3, 0, 0},
    };
    const int featureCount = std::min(int(sizeof features / sizeof features[0]), featureLimit);
    std::vector<Tally> tallies(static_cast<size_t>(featureCount));
    int used = 0;
    for (const Photo& p : photos) {
        // used counts finished photos, so a skipped one does not use up the limit: with --photos 2
        // and an unreadable first photo, the second and third are run.
        if (used >= maxPhotos)
            break;
        Scaled sc;
        if (!loadScaled(p, &sc))
            continue;
        const int W = sc.W, H = sc.H, pitch = sc.pitch;
        const int left = sc.left, top = sc.top, right = sc.right, bottom = sc.bottom;
        const cv::Mat& bgr = sc.bgr;
        const std::vector<cv::Point2d>& pts = sc.pts;
        std::vector<uint8_t>& before = sc.yuv;

        // The safety margin grows with the face: a box with right - left = 900 gives 30 pixels.
        // Very small boxes keep at least 3.
        const int guard = std::max(3, (right - left) / 30);
        cv::Mat face(H, W, CV_8U, cv::Scalar(0)), eyes(H, W, CV_8U, cv::Scalar(0)), lips(H, W, CV_8U, cv::Scalar(0));
        // The points run along the jaw from 0 to 16 and then back over the brows from 26 down to
        // 17, so the outline closes without crossing itself.
        cv::fillPoly(face, std::vector<std::vector<cv::Point>>{polygon(
                               pts, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 26, 25, 24, 23, 22, 21,
                                     20, 19, 18, 17})},
                     cv::Scalar(255));
        cv::fillPoly(eyes, std::vector<std::vector<cv::Point>>{polygon(pts, {36, 37, 38, 39, 40, 41}),
                                                               polygon(pts, {42, 43, 44, 45, 46, 47})},
                     cv::Scalar(255));
        cv::fillPoly(lips,
                     std::vector<std::vector<cv::Point>>{polygon(pts, {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59})},
                     cv::Scalar(255));
        // A new matrix, so that widening it below leaves eyes and lips at their exact labelled
        // shape for the counts.
        cv::Mat parts = eyes | lips;
        cv::polylines(parts, std::vector<std::vector<cv::Point>>{polygon(pts, {17, 18, 19, 20, 21}),
                                                                 polygon(pts, {22, 23, 24, 25, 26})},
                      false, cv::Scalar(255), guard);
        // A kernel of 4 * guard + 1 reaches 2 * guard pixels to either side. With guard 30 the
        // eyes, brows and lips grow by 60 pixels and the face outline shrinks by 30, which keeps
        // their strong edges out of the skin variance.
        cv::dilate(parts, parts, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(4 * guard + 1, 4 * guard + 1)));
        cv::erode(face, face, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * guard + 1, 2 * guard + 1)));
        const cv::Mat skin = face & ~parts;
        cv::Mat outside(H, W, CV_8U, cv::Scalar(255));
        // right and bottom belong to the box, hence the + 1: from 100 to 199 is 100 columns.
        outside(cv::Rect(left, top, right - left + 1, bottom - top + 1)).setTo(0);
        const cv::Mat y0 = lumaOf(before, W, H, pitch);

        // The engine lives for one photo. Each way out of the iteration after a successful create
        // has to destroy it, including the two continue branches below.
        BeautyEngine* engine = nullptr;
        if (beautyCreate(nullptr, nullptr, &engine) != ENGINE_OK) {
            std::fprintf(stderr, "cannot create the portrait engine\n");
            return 1;
        }
        OffscreenImage in{};
        in.format = FORMAT_YUY2;
        in.width = W;
        in.height = H;
        // The engine reads the photo's own buffer here, so sc must stay alive and unchanged until
        // the last run on this photo.
        in.plane[0] = before.data();
        in.pitch[0] = pitch;
        BeautyFaceList list{};
        list.count = 1;
        list.box[0] = {left, top, right, bottom};
        // Done once per photo, ahead of the feature runs, so that the rows of the table start from
        // the same analysis and differ by their settings.
        if (beautyAnalyzeFaces(engine, &in, &list, nullptr, nullptr, nullptr, 0x100000) != ENGINE_OK) {
            std::fprintf(stderr, "%s: the face analysis failed\n", p.path.c_str());
            (void)beautyDestroy(engine);
            continue;
        }
        std::printf("%s %dx%d box %d %d %d %d\n", p.path.c_str(), W, H, left, top, right, bottom);
        if (repeat > 0) {
            // Profiling: the full run only, `repeat` times.
            std::vector<uint8_t> after(before.size(), 0);
            // Takes over format, size and pitch from the input. The plane must then be replaced,
            // or the result would be written over the photo.
            OffscreenImage out = in;
            out.plane[0] = after.data();
            BeautySettings s;
            settingsFor(&s, features[0], 50, 50);
            std::vector<uint8_t> single;
            // One thread goes first because its result is the reference that the band threads'
            // bytes are compared with.
            for (int32_t threads : {1, 0}) {
                smoothSetBandThreads(threads);
                for (int r = 0; r < repeat; ++r) {
                    const auto t0 = std::chrono::steady_clock::now();
                    // std::clock is specified as the processor time of the whole process, so with
                    // several threads at work it can exceed the elapsed time.
                    const std::clock_t c0 = std::clock();
                    if (beautyProcess(engine, &in, &s, nullptr, nullptr, &out, nullptr, nullptr) != ENGINE_OK)
                        std::printf("  process failed\n");
                    std::printf("  process (%s) %.3f s, cpu %.3f s\n", threads == 1 ? "one thread" : "band threads",
                                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                                double(std::clock() - c0) / CLOCKS_PER_SEC);
                }
                if (threads == 1) {
                    // A copy is needed because the band-thread runs write into the same buffer.
                    single = after;
                    uint64_t hash = 1469598103934665603ull;  // FNV-1a of the result
                    for (uint8_t v : after)
                        hash = (hash ^ v) * 1099511628211ull;
                    std::printf("  result hash %016llx\n", (unsigned long long)hash);
                }
                else
                    std::printf("  band threads give the same bytes: %s\n", single == after ? "yes" : "NO");
            }
            // The setting is not tied to an engine, so it is put back before the next photo.
            smoothSetBandThreads(0);
            (void)beautyDestroy(engine);
            ++used;
            continue;
        }
        cv::Mat allChanged;
        for (int k = 0; k < featureCount; ++k) {
            // A fresh buffer per feature, so no pixels of the previous feature's result can be
            // mistaken for this one's.
            std::vector<uint8_t> after(before.size(), 0);
            OffscreenImage out = in;
            out.plane[0] = after.data();
            BeautySettings s;
            settingsFor(&s, features[k], 50, 50);
            if (beautyProcess(engine, &in, &s, nullptr, nullptr, &out, nullptr, nullptr) != ENGINE_OK)
                std::printf("  %s: process failed\n", features[k].name);
            const cv::Mat ch = changedMap(before, after, W, H, pitch);
            Tally& t = tallies[size_t(k)];
            {
                // Outside the box and under the skin mask (mask pixel > 0).
                const BeautyFace* c = engine->faces[0];
                // Without a usable mask nothing is added to the skin counts, and the final table
                // lists this photo's outside pixels as elsewhere.
                if (c && c->skinMask.data && c->maskScale > 0) {
                    // Wraps the engine's memory without copying it, so m is valid only while the
                    // engine keeps that mask.
                    cv::Mat m(c->skinMask.height, c->skinMask.width, CV_8U, c->skinMask.data,
                              size_t(c->skinMask.stride));
                    cv::Mat up, full(H, W, CV_8U, cv::Scalar(0));
                    // The mask is reduced to 0 or 255 before it is enlarged, and nearest-neighbour
                    // scaling keeps it so; interpolation would spread its edge over pixels the
                    // mask does not cover.
                    cv::resize(m > 0, up, cv::Size(m.cols * c->maskScale, m.rows * c->maskScale), 0, 0,
                               cv::INTER_NEAREST);
                    // The enlarged mask need not match the photo exactly. At scale 8, 501 columns
                    // give 4008 and are cut to 4000, while 499 give 3992 and leave the last 8
                    // columns at 0.
                    const cv::Rect r(0, 0, std::min(W, up.cols), std::min(H, up.rows));
                    up(r).copyTo(full(r));
                    const cv::Mat os = outside & full;
                    t.outsideSkin += cv::countNonZero(os);
                    t.outsideSkinChanged += cv::countNonZero(ch & os);
                }
            }
            const int64_t o = cv::countNonZero(outside), oc = cv::countNonZero(ch & outside);
            const int64_t e = cv::countNonZero(eyes), ec = cv::countNonZero(ch & eyes);
            const int64_t l = cv::countNonZero(lips), lc = cv::countNonZero(ch & lips);
            // Both variances are taken over the same skin pixels, so a ratio below 1 means that
            // the feature removed detail.
            const double vb = detailVariance(y0, skin), va = detailVariance(lumaOf(after, W, H, pitch), skin);
            t.outside += o;
            t.outsideChanged += oc;
            t.eyes += e;
            t.eyesChanged += ec;
            t.lips += l;
            t.lipsChanged += lc;
            t.before += vb;
            t.after += va;
            std::printf("  %-11s outside %.4f eyes %.4f lips %.4f detail %.3f\n", features[k].name,
                        o ? double(oc) / o : 0.0, e ? double(ec) / e : 0.0, l ? double(lc) / l : 0.0,
                        vb > 0 ? va / vb : 1.0);
            // Shares the pixels of ch instead of copying them, which is fine because the next
            // feature builds a new map.
            if (k == 0)
                allChanged = ch;
            if (!dumpDir.empty() && used < dumpCount && (k == 1 || k == 2)) {
                // Luma change (left) and chroma change (right), in levels x 16.
                cv::Mat dy(H, W, CV_8U), dc(H, W, CV_8U);
                for (int r = 0; r < H; ++r)
                    for (int x = 0; x < W; ++x) {
                        const size_t o = size_t(r) * pitch + 2 * size_t(x), c = size_t(r) * pitch + 4 * size_t(x / 2);
                        // A change of 3 levels shows as 48, and from 16 levels on the value stays
                        // at 255.
                        dy.at<uint8_t>(r, x) = uint8_t(std::min(255, 16 * std::abs(before[o] - after[o])));
                        // Chroma shows the larger of the U and V changes, the same for both pixels
                        // of a pair.
                        dc.at<uint8_t>(r, x) = uint8_t(std::min(
                            255, 16 * std::max(std::abs(before[c + 1] - after[c + 1]), std::abs(before[c + 3] - after[c + 3]))));
                    }
                cv::Mat both, small;
                cv::hconcat(dy, dc, both);
                // Drawn in the coordinates of the left half, so just the luma view gets the box.
                // The line is 6 pixels thick to survive the reduction by 6 as about one pixel.
                cv::rectangle(both, cv::Rect(left, top, right - left + 1, bottom - top + 1), cv::Scalar(128), 6);
                // Area averaging keeps scattered changes visible as a faint tone: a single
                // full-strength pixel in a 6 x 6 block still gives about 7.
                cv::resize(both, small, cv::Size(both.cols / 6, both.rows / 6), 0, 0, cv::INTER_AREA);
                char name[512];
                std::snprintf(name, sizeof name, "%s/photo%02d_%s.png", dumpDir.c_str(), used, features[k].name);
                // imwrite does not create directories, so DIR has to exist beforehand.
                cv::imwrite(name, small);
            }
        }
        if (!dumpDir.empty() && used < dumpCount) {
            // Reduced view: photo dimmed, skin mask in green, changed pixels in
            // red, labelled eyes/lips in blue outline, analysed landmarks as
            // yellow dots, face box in white.
            const BeautyFace* c = engine->faces[0];
            cv::Mat view;
            // Despite its name the matrix is in OpenCV's blue, green, red order, which is why
            // channel 1 is the green one and Scalar(255, 0, 0) draws blue.
            cv::Mat rgb = bgr * 0.6;
            if (c && c->skinMask.data && c->maskScale > 0) {
                cv::Mat m(c->skinMask.height, c->skinMask.width, CV_8U, c->skinMask.data, size_t(c->skinMask.stride));
                cv::Mat up;
                // Scaled with its original values this time, so the strength of the green shows
                // the strength of the mask.
                cv::resize(m, up, cv::Size(m.cols * c->maskScale, m.rows * c->maskScale), 0, 0, cv::INTER_NEAREST);
                cv::Mat full(H, W, CV_8U, cv::Scalar(0));
                up(cv::Rect(0, 0, std::min(W, up.cols), std::min(H, up.rows)))
                    .copyTo(full(cv::Rect(0, 0, std::min(W, up.cols), std::min(H, up.rows))));
                std::vector<cv::Mat> ch3;
                cv::split(rgb, ch3);
                // The maximum keeps the photo visible where it is brighter than the mask. Full
                // mask strength gives a green of about 178, but weak values can vanish in the
                // photo, which the raw mask image below makes up for.
                ch3[1] = cv::max(ch3[1], full * 0.7);
                cv::merge(ch3, rgb);
                std::printf("  mask %dx%d scale %d roi %d %d %d %d\n", m.cols, m.rows, c->maskScale, c->skinMask.left,
                            c->skinMask.top, c->skinMask.right, c->skinMask.bottom);
                // Raw mask: any non-zero value visible (x4, at least 40).
                cv::Mat raw(m.rows, m.cols, CV_8U);
                for (int r = 0; r < m.rows; ++r)
                    for (int x = 0; x < m.cols; ++x) {
                        const int v = m.at<uint8_t>(r, x);
                        // Values 1 to 10 become 40, 11 becomes 44, and 64 and above become 255, so
                        // even a mask value of 1 stands out from 0.
                        raw.at<uint8_t>(r, x) = uint8_t(v ? std::min(255, std::max(40, 4 * v)) : 0);
                    }
                cv::Mat rawBig;
                cv::resize(raw, rawBig, cv::Size(m.cols * 6, m.rows * 6), 0, 0, cv::INTER_NEAREST);
                char rawName[512];
                std::snprintf(rawName, sizeof rawName, "%s/photo%02d_mask.png", dumpDir.c_str(), used);
                cv::imwrite(rawName, rawBig);
            }
            cv::Mat changes = bgr * 0.6;
            // allChanged serves as the stencil: red goes where the full run's map is not zero.
            changes.setTo(cv::Scalar(0, 0, 255), allChanged);
            cv::rectangle(changes, cv::Rect(left, top, right - left + 1, bottom - top + 1), cv::Scalar(255, 255, 255), 6);
            cv::rectangle(rgb, cv::Rect(left, top, right - left + 1, bottom - top + 1), cv::Scalar(255, 255, 255), 6);
            std::vector<std::vector<cv::Point>> cont;
            // Traces the exact labelled shapes, not the widened parts used for the skin area.
            cv::findContours(eyes | lips, cont, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
            cv::drawContours(rgb, cont, -1, cv::Scalar(255, 0, 0), 4);
            const LandmarkSet& set = engine->sets[0];
            // Both limits are needed: count says how many points are filled, LANDMARK_SLOTS caps
            // the index whatever count holds.
            for (int i = 0; i < set.count && i < LANDMARK_SLOTS; ++i)
                cv::circle(rgb, cv::Point(set.point[i].x, set.point[i].y), 8, cv::Scalar(0, 255, 255), -1);
            cv::drawContours(changes, cont, -1, cv::Scalar(255, 0, 0), 4);
            // Mask and landmarks end up on the left, the changed pixels on the right.
            cv::hconcat(rgb, changes, rgb);
            cv::resize(rgb, view, cv::Size(rgb.cols / 6, rgb.rows / 6), 0, 0, cv::INTER_AREA);
            char name[512];
            std::snprintf(name, sizeof name, "%s/photo%02d.png", dumpDir.c_str(), used);
            cv::imwrite(name, view);
        }
        (void)beautyDestroy(engine);
        std::fflush(stdout);
        // Raised last, because the dump file names above use it as the photo's number, starting at
        // 00.
        ++used;
    }
    std::printf("\n%d photos, per feature (share changed > 2 levels; detail after/before):\n", used);
    for (int k = 0; k < featureCount; ++k) {
        const Tally& t = tallies[size_t(k)];
        // With 1000 pixels outside, 50 of them changed, and 200 under the mask, 30 of them
        // changed, this prints 0.0500, 0.1500 and, for the rest, 20 of 800 as 0.0250. An empty
        // area prints 0 instead of dividing by zero.
        std::printf("%-11s outside: %.4f of %lld px changed (under the mask %.4f of %lld px, elsewhere %.4f of %lld px)\n",
                    features[k].name, t.outside ? double(t.outsideChanged) / t.outside : 0.0, (long long)t.outside,
                    t.outsideSkin ? double(t.outsideSkinChanged) / t.outsideSkin : 0.0, (long long)t.outsideSkin,
                    t.outside > t.outsideSkin
                        ? double(t.outsideChanged - t.outsideSkinChanged) / double(t.outside - t.outsideSkin)
                        : 0.0,
                    (long long)(t.outside - t.outsideSkin));
        std::printf("%-11s eyes %lld px, lips %lld px\n", features[k].name, (long long)t.eyes, (long long)t.lips);
        // Untouched pools the three areas by pixel count instead of averaging their shares. With
        // 50 of 1000 changed outside, 6 of 60 in the eyes and 4 of 40 in the lips it is 1 - 60 /
        // 1100, or 0.9455, so the large outside area dominates.
        std::printf("%-11s outside %.4f eyes %.4f lips %.4f  untouched %.4f  detail %.3f\n", features[k].name,
                    t.outside ? double(t.outsideChanged) / t.outside : 0.0,
                    t.eyes ? double(t.eyesChanged) / t.eyes : 0.0, t.lips ? double(t.lipsChanged) / t.lips : 0.0,
                    1.0 - double(t.outsideChanged + t.eyesChanged + t.lipsChanged) / double(t.outside + t.eyes + t.lips),
                    t.before > 0 ? t.after / t.before : 1.0);
    }
    return 0;
}
