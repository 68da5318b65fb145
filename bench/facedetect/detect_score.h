// How the face-detection benchmark scores boxes against labels: every box
// and every label as the square of side sqrt(w h) about its centre; a label
// found by one box at IoU >= 0.5, paired greedily by falling IoU; every other
// box false unless its centre lies in an ignore region. Also the mapping of
// boxes found on a quarter-turned photo back to the photo, and the merge of
// several runs' boxes. Plain code, no peers, so it can be tested alone.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace facebench {

struct Square {
    double cx = 0, cy = 0, side = 0;
};

inline Square squareOf(double x, double y, double w, double h)
{
    return Square{x + w / 2, y + h / 2, std::sqrt(std::max(0.0, w * h))};
}

inline double iou(const Square& a, const Square& b)
{
    const double ix = std::max(0.0, std::min(a.cx + a.side / 2, b.cx + b.side / 2) -
                                        std::max(a.cx - a.side / 2, b.cx - b.side / 2));
    const double iy = std::max(0.0, std::min(a.cy + a.side / 2, b.cy + b.side / 2) -
                                        std::max(a.cy - a.side / 2, b.cy - b.side / 2));
    const double inter = ix * iy, uni = a.side * a.side + b.side * b.side - inter;
    return uni > 0 ? inter / uni : 0;
}

// A region of a photo (x, y, w, h) where boxes are not counted as false.
struct Region {
    double x = 0, y = 0, w = 0, h = 0;
};

struct Truth {
    std::vector<Square> faces;
    std::vector<Region> ignore;
};

// One set's score for one detector.
struct Score {
    long photos = 0, faces = 0, found = 0, falsePos = 0;
    // Box side / label side of each label's best box at IoU >= 0.3: shows how
    // a detector's box convention sits against the labels'.
    std::vector<double> sideRatio;
    double recall() const { return faces ? static_cast<double>(found) / static_cast<double>(faces) : 0.0; }
};

// Whether a box's centre lies in one of the regions to ignore.
inline bool inIgnoredRegion(const Square& b, const std::vector<Region>& ignore)
{
    for (const Region& g : ignore)
        if (b.cx >= g.x && b.cx < g.x + g.w && b.cy >= g.y && b.cy < g.y + g.h)
            return true;
    return false;
}

// Pairs labels with boxes at IoU >= 0.5, best overlaps first, each label and
// each box at most once; returns how many labels were found.
inline long matchBoxes(const std::vector<Square>& faces, const std::vector<Square>& boxes,
                       std::vector<bool>* labelUsed, std::vector<bool>* boxUsed)
{
    struct Pair {
        double iou;
        size_t label, box;
    };
    std::vector<Pair> pairs;
    for (size_t i = 0; i < faces.size(); ++i)
        for (size_t j = 0; j < boxes.size(); ++j) {
            const double v = iou(faces[i], boxes[j]);
            if (v >= 0.5)
                pairs.push_back(Pair{v, i, j});
        }
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.iou > b.iou; });
    labelUsed->assign(faces.size(), false);
    boxUsed->assign(boxes.size(), false);
    long found = 0;
    for (const Pair& p : pairs)
        if (!(*labelUsed)[p.label] && !(*boxUsed)[p.box]) {
            (*labelUsed)[p.label] = (*boxUsed)[p.box] = true;
            ++found;
        }
    return found;
}

inline void scorePhoto(const Truth& t, const std::vector<Square>& boxes, Score* s)
{
    for (const Square& f : t.faces) {
        double best = 0.3;
        const Square* bestBox = nullptr;
        for (const Square& b : boxes)
            if (iou(f, b) >= best) {
                best = iou(f, b);
                bestBox = &b;
            }
        if (bestBox && f.side > 0)
            s->sideRatio.push_back(bestBox->side / f.side);
    }
    std::vector<bool> labelUsed, boxUsed;
    const long found = matchBoxes(t.faces, boxes, &labelUsed, &boxUsed);
    long falsePos = 0;
    for (size_t j = 0; j < boxes.size(); ++j) {
        if (!boxUsed[j])
            falsePos += !inIgnoredRegion(boxes[j], t.ignore);
    }
    s->photos += 1;
    s->faces += static_cast<long>(t.faces.size());
    s->found += found;
    s->falsePos += falsePos;
}

// Face sizes as the detector meets them: a label's width in the working
// image (the photo reduced to at most 640 pixels on its long side), in the
// classes 24-30, 30-60, 60-200 and 200 pixels and wider. Faces narrower than
// 24 working pixels are beyond the scan: they count neither as found nor as
// missed, and a box on one is not false. A close-up is a face whose square
// is at least 0.6 of the photo's short side (counted in its width class too).
enum SizeClass { kSize24, kSize30, kSize60, kSize200, kSizeClasses };
constexpr double kWorkingSide = 640;
constexpr double kSmallestFace = 24;

// Working pixels per photo pixel of a W x H photo.
inline double workingScale(double W, double H)
{
    const double longSide = std::max(W, H);
    return longSide > kWorkingSide ? kWorkingSide / longSide : 1.0;
}

inline int sizeClassOf(double workingWidth)
{
    return workingWidth < 30 ? kSize24 : workingWidth < 60 ? kSize30 : workingWidth < 200 ? kSize60 : kSize200;
}

struct SizedTruth {
    double width = 0, height = 0;       // the photo, in its own pixels
    std::vector<Square> faces;
    std::vector<double> faceWidth;      // each label's box width, photo pixels
    std::vector<Region> ignore;
};

struct SizedScore {
    long photos = 0;
    long faces[kSizeClasses] = {}, found[kSizeClasses] = {};
    // False boxes by their own square's side in the working image (narrower
    // than 24 counted with 24-30).
    long falsePos[kSizeClasses] = {};
    long closeUps = 0, closeUpsFound = 0;
    long faces24() const { return faces[0] + faces[1] + faces[2] + faces[3]; }
    long found24() const { return found[0] + found[1] + found[2] + found[3]; }
    long falseAll() const { return falsePos[0] + falsePos[1] + falsePos[2] + falsePos[3]; }
    static double ratio(long a, long b) { return b ? static_cast<double>(a) / static_cast<double>(b) : 0.0; }
};

inline void scorePhotoBySize(const SizedTruth& t, const std::vector<Square>& boxes, SizedScore* s)
{
    std::vector<bool> labelUsed, boxUsed;
    matchBoxes(t.faces, boxes, &labelUsed, &boxUsed);
    const double scale = workingScale(t.width, t.height);
    const double shortSide = std::min(t.width, t.height);
    for (size_t i = 0; i < t.faces.size(); ++i) {
        const double w = (i < t.faceWidth.size() ? t.faceWidth[i] : t.faces[i].side) * scale;
        if (w < kSmallestFace)
            continue;
        const int c = sizeClassOf(w);
        s->faces[c] += 1;
        s->found[c] += labelUsed[i] ? 1 : 0;
        if (t.faces[i].side >= 0.6 * shortSide) {
            s->closeUps += 1;
            s->closeUpsFound += labelUsed[i] ? 1 : 0;
        }
    }
    for (size_t j = 0; j < boxes.size(); ++j) {
        if (!boxUsed[j] && !inIgnoredRegion(boxes[j], t.ignore))
            s->falsePos[sizeClassOf(boxes[j].side * scale)] += 1;
    }
    s->photos += 1;
}

// A box found on the photo (W x H) turned clockwise by `quarters` x 90
// degrees (the turned photo is H x W for odd quarters), in the photo's pixels.
inline Square unturn(Square s, int quarters, double W, double H)
{
    const double x = s.cx, y = s.cy;
    switch (((quarters % 4) + 4) % 4) {
    case 1:  // turned: x' = H - y, y' = x
        s.cx = y;
        s.cy = H - x;
        break;
    case 2:  // x' = W - x, y' = H - y
        s.cx = W - x;
        s.cy = H - y;
        break;
    case 3:  // x' = y, y' = W - x
        s.cx = W - y;
        s.cy = x;
        break;
    default:
        break;
    }
    return s;
}

// Adds the boxes of `more` to `kept`, each dropped when it overlaps a box
// already kept at IoU >= `threshold`.
inline void mergeByIou(std::vector<Square>* kept, const std::vector<Square>& more, double threshold)
{
    for (const Square& s : more) {
        bool dup = false;
        for (const Square& k : *kept)
            dup = dup || iou(k, s) >= threshold;
        if (!dup)
            kept->push_back(s);
    }
}

}  // namespace facebench
