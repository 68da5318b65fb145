// The natural-photo set: faces as a photographer meets them, made from the
// labelled face data of one split. It holds the colour photos of the split at
// their own framing and composites that put faces, with what the photo shows
// of their head and shoulders, shrunk to group-photo sizes onto face-free
// photos (several faces per picture, slight blur, sensor noise, JPEG). The
// labels (boxes, 68- and 39-point landmarks, pose, ignore regions) are carried
// over into a labels.jsonl of the data folder's format, so every tool that
// reads the face data reads this set too.
#pragma once

#include "train_data.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace facetrain {

struct NaturalOptions {
    bool validation = true;       // faces of the validation identities, else of the training ones
    bool photos = true;           // also the split's colour photos at their own framing
    int32_t composites = 160;     // composite pictures
    int32_t longSide = 640;       // a composite's long side
    int32_t minFaces = 4, maxFaces = 12;       // faces tried per composite
    double minWidth = 24, maxWidth = 120;      // face box width in a composite, pixels
    uint32_t seed = 1;
};

// A small seeded generator (the same numbers on every platform and library).
class NaturalRandom {
public:
    explicit NaturalRandom(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E5ull) {}
    uint64_t next();
    double uniform(double lo, double hi);   // [lo, hi)
    int32_t below(int32_t n);               // 0 .. n - 1 (n >= 1)
    double normal();                        // mean 0, deviation 1

private:
    uint64_t s_;
};

// A face cut from its photo for pasting: the region around the labelled box
// that holds the head and shoulders, clipped to the photo.
struct FaceCut {
    int32_t x = 0, y = 0, w = 0, h = 0;
};
FaceCut faceCutOf(const LabelledFace& f, int32_t photoWidth, int32_t photoHeight);

// Pastes the cut of `face` from `src` (labels `srcLabels`) into `dst` so that
// its box is `width` pixels wide with the cut's top-left corner at (dx, dy);
// the cut is scaled by the same factor on both axes (up to rounding of its
// size) and blended in with a soft edge. The face's labels, mapped into
// `dst`, are added to `dstLabels`; other labelled faces and ignore regions of
// the source that the cut reaches become ignore regions. `gain` scales the
// pasted pixels' brightness. False (nothing changed) when the cut is empty
// or `dst` is neither 8-bit RGB nor 8-bit grey.
bool pasteFace(const QImage& src, const LabelledPhoto& srcLabels, size_t face, double width, int32_t dx,
               int32_t dy, double gain, QImage* dst, LabelledPhoto* dstLabels);

// The size a cut takes when pasted so that its face's box is `width` wide.
void pastedSize(const LabelledFace& f, const FaceCut& cut, double width, int32_t* w, int32_t* h);

// One labels.jsonl line for a photo of the set.
std::string labelLine(const LabelledPhoto& p, const std::string& source, const std::string& origin);

// Builds the set into `outDir` (images/ and labels.jsonl) from the data
// folder `dataDir`. Prints a summary line; false with a message when the
// data cannot be read or the set cannot be written.
bool buildNaturalSet(const std::string& dataDir, const std::string& outDir, const NaturalOptions& o,
                     std::string* error);

}  // namespace facetrain
