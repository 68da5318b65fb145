// Skin-mask benchmark: for each labelled colour portrait, the skin masker's
// mask of the face (the application's one-shot path, eyes and mouth corners
// as a 4-point landmark set) and OpenCV's GrabCut from the face box, both at
// the mask resolution, against the reference skin area of the labels.
//
//   skin_bench LABELS.jsonl IMAGE_ROOT [COUNT]
#include "skin.h"
#include "skin_reference.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include "bench_goal.h"

namespace {

// Pixel counts summed over all scored faces, so a face with a larger mask weighs more. Pixels that
// both sides call background are not counted and cannot raise a score. With tp 80, fp 10 and fn
// 30, IoU is 80/120 = 0.667, precision 0.889 and recall 0.727. The lower bound of 1 turns an empty
// count into 0 instead of a division by zero.
struct Score {
    double tp = 0, fp = 0, fn = 0;
    void add(bool mine, bool ref)
    {
        tp += mine && ref;
        fp += mine && !ref;
        fn += !mine && ref;
    }
    double iou() const { return tp / std::max(1.0, tp + fp + fn); }
    double precision() const { return tp / std::max(1.0, tp + fp); }
    double recall() const { return tp / std::max(1.0, tp + fn); }
};

double msSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LABELS.jsonl IMAGE_ROOT [COUNT]\n", argv[0]);
        return 2;
    }
    // COUNT limits the faces scored, not the label lines read, because skipped records don't
    // advance the counter.
    const int wanted = argc > 3 ? std::atoi(argv[3]) : 50;
    QFile labels(QString::fromUtf8(argv[1]));
    if (!labels.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    Score ours, theirs;
    double oursMs = 0, theirsMs = 0;
    int faces = 0;
    while (!labels.atEnd() && faces < wanted) {
        // Each line is parsed as its own JSON document. A line that doesn't parse gives an empty
        // object, whose empty file name fails the prefix test below.
        const QJsonObject rec = QJsonDocument::fromJson(labels.readLine()).object();
        const std::string file = rec.value("file").toString().toStdString();
        const QJsonArray list = rec.value("faces").toArray();
        if (file.rfind("images/wm_", 0) != 0 || list.size() != 1)
            continue;
        const QJsonObject f = list[0].toObject();
        const QJsonArray pts = f.value("lm68").toArray();
        const QJsonArray box = f.value("box").toArray();
        // box holds x, y, width and height, so this also drops faces less than 60 pixels wide.
        if (pts.size() != 68 || f.value("inside").toDouble() < 0.99 || box[2].toDouble() < 60)
            continue;
        cv::Mat bgr = cv::imread(std::string(argv[2]) + "/" + file, cv::IMREAD_COLOR);
        if (bgr.empty() || bgr.cols < 8 || bgr.rows < 8)
            continue;
        // The skin masker's input: a packed 4:2:2 image of even width.
        const int W = bgr.cols & ~1, H = bgr.rows;
        // Cropping starts at the origin, so the labelled coordinates still hold; at most the last
        // column goes, as when 1001 becomes 1000.
        bgr = bgr(cv::Rect(0, 0, W, H)).clone();
        EngineImage img{};
        if (imageCreate(nullptr, &img, LAYOUT_YUY2, W, H) != ENGINE_OK)
            return 1;
        bgrToYuy2(bgr.data, static_cast<uint32_t>(bgr.step), img.data, static_cast<uint32_t>(img.pitch[0]),
                  static_cast<uint32_t>(W), static_cast<uint32_t>(H));
        std::array<skinref::Pt, 68> lm;
        for (int i = 0; i < 68; ++i)
            lm[i] = {pts[i].toArray()[0].toDouble(), pts[i].toArray()[1].toDouble()};
        // Averages the points from a up to but not including b, then truncates to whole pixels.
        // The calls below each cover six points.
        auto mean = [&](int a, int b) {
            skinref::Pt c{0, 0};
            for (int i = a; i < b; ++i) {
                c.x += lm[i].x / (b - a);
                c.y += lm[i].y / (b - a);
            }
            return LandmarkPoint{int32_t(c.x), int32_t(c.y)};
        };
        LandmarkSet set{};
        set.count = 4;
        set.point[0] = mean(36, 42);
        set.point[1] = mean(42, 48);
        set.point[2] = {int32_t(lm[48].x), int32_t(lm[48].y)};
        set.point[3] = {int32_t(lm[54].x), int32_t(lm[54].y)};
        // Left, top, right and bottom, clipped to the image with the last two inclusive. For W =
        // 300, a box at x = 100 with width 200 ends at 299.
        const int32_t faceBox[4] = {std::max(0, int(box[0].toDouble())), std::max(0, int(box[1].toDouble())),
                                    std::min(W - 1, int(box[0].toDouble() + box[2].toDouble())),
                                    std::min(H - 1, int(box[1].toDouble() + box[3].toDouble()))};
        // Rounds to whole degrees and wraps negatives: -10.4 becomes -10, then 350.
        int32_t angle = int32_t(std::lround(f.value("roll").toDouble()));
        if (angle < 0)
            angle += 360;
        // The step doubles until the mask has at most 32768 pixels. A 1000 x 800 image gives
        // 200000 at 2, 50000 at 4 and 12500 at 8, so s is 8.
        int32_t s = 2;
        while (int64_t(W / s) * (H / s) > 32768)
            s *= 2;
        const int mw = W / s, mh = H / s;
        MaskPlane mask{};
        if (planeCreate(nullptr, &mask, mw, mh) != ENGINE_OK)
            return 1;
        // Only the mask call is timed. The conversion to YUY2 above is left out, as is the shrink
        // that GrabCut needs below.
        auto t0 = std::chrono::steady_clock::now();
        const EngineStatus st =
            skinMaskBuild(nullptr, nullptr, &img, faceBox, 1, &angle, &set, s, s, &mask, nullptr, SKIN_FLAG_MASKER);
        oursMs += msSince(t0);
        std::vector<uint8_t> ref;
        // The points are in full-size pixels, and the factor 1/s brings them to the mask's grid,
        // where all three masks are compared.
        skinref::referenceMask(lm, 1.0 / s, mw, mh, ref);
        cv::Mat small;
        cv::resize(bgr, small, cv::Size(mw, mh), 0, 0, cv::INTER_AREA);
        cv::Mat gc(mh, mw, CV_8UC1, cv::Scalar(cv::GC_BGD)), bgdModel, fgdModel;
        // The box is divided down to mask pixels with a side of at least 1, then clipped, because
        // the truncated mask size can leave an edge outside.
        cv::Rect rect(faceBox[0] / s, faceBox[1] / s, std::max(1, (faceBox[2] - faceBox[0]) / s),
                      std::max(1, (faceBox[3] - faceBox[1]) / s));
        rect &= cv::Rect(0, 0, mw, mh);
        t0 = std::chrono::steady_clock::now();
        // Rectangle initialisation marks everything outside rect as certain background, so GrabCut
        // can find skin only inside the face box.
        cv::grabCut(small, gc, rect, bgdModel, fgdModel, 5, cv::GC_INIT_WITH_RECT);
        theirsMs += msSince(t0);
        for (int y = 0; y < mh; ++y)
            for (int x = 0; x < mw; ++x) {
                const bool r = ref[size_t(y) * mw + x] != 0;
                // A mask value of 128 or more counts as skin. The status is tested first, so a
                // failed build never has its mask read and scores as no skin at all: its reference
                // pixels become misses instead of the face being dropped.
                ours.add(st == ENGINE_OK && mask.data[y * mask.stride + x] >= 128, r);
                const uint8_t g = gc.at<uint8_t>(y, x);
                // Certain and probable foreground both count as skin.
                theirs.add(g == cv::GC_FGD || g == cv::GC_PR_FGD, r);
            }
        if (st != ENGINE_OK)
            std::printf("%s: status %d\n", file.c_str(), st);
        planeFree(nullptr, &mask);
        imageFree(nullptr, &img);
        ++faces;
    }
    // Stops here also because the averages below divide by the number of faces.
    if (faces == 0) {
        std::fprintf(stderr, "no usable faces\n");
        return 1;
    }
    std::printf("faces %d\n", faces);
    std::printf("skin masker: IoU %.3f precision %.3f recall %.3f  %.2f ms/face\n", ours.iou(), ours.precision(),
                ours.recall(), oursMs / faces);
    std::printf("GrabCut:     IoU %.3f precision %.3f recall %.3f  %.2f ms/face\n", theirs.iou(), theirs.precision(),
                theirs.recall(), theirsMs / faces);
    benchGoal("skin_iou", ours.iou(), theirs.iou(), "target>=1");
    // Totals can be compared directly, since both methods ran on the same faces.
    benchGoal("skin_time", oursMs, theirsMs, "target<=0.1");
    return 0;
}
