// Colour photos made to look like the faces the program meets in natural
// photos, for the aligner trainer and the landmark benchmark: a labelled
// photo shrunk so its face has a chosen width, pasted onto a face-free photo,
// then blurred, given sensor noise and JPEG-compressed; the result as the
// program holds it (packed YUY2) and the program's own detector boxes on it.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine_core.h"
#include "face.h"
#include "face_align.h"
#include "train_data.h"

namespace facetrain {

// A colour photo as three 8-bit planes (R, G, B), each a GreyImage, so the
// grey helpers (mirror, turn) apply plane by plane.
struct ColourPhoto {
    GreyImage r, g, b;
    int32_t width() const { return r.width; }
    int32_t height() const { return r.height; }
};

// Loads a photo in colour (a grey file gives three equal planes); false when
// it cannot be read.
bool loadColour(const std::string& path, ColourPhoto* out);
// The photo mirrored or turned with its labels (as mirrorPhoto and
// rotatePhoto do for one plane; point indices keep their numbering).
void mirrorColour(const ColourPhoto& src, const LabelledPhoto& labels, ColourPhoto* dst, LabelledPhoto* dstLabels);
void rotateColour(const ColourPhoto& src, const LabelledPhoto& labels, double degrees, ColourPhoto* dst,
                  LabelledPhoto* dstLabels);

// How one natural-looking copy is made. faceWidth 0 keeps the photo's size
// and framing (no background); otherwise the photo is area-resized so that
// face `face`'s labelled box is faceWidth pixels wide. The photo gets a
// Gaussian blur of `blur` pixels (sigma) and noise of `noise` grey levels
// (sigma, per colour); a shrunk one is then pasted at (placeX, placeY)
// (fractions of the free room) onto a window canvasLong pixels long of
// background `background`; last the whole picture goes through JPEG at
// `jpegQuality` (0: none).
struct NaturalLook {
    int32_t face = 0;
    double faceWidth = 0;
    int32_t background = -1;
    double canvasLong = 0;
    double placeX = 0.5, placeY = 0.5;
    double blur = 0;
    double noise = 0;
    int32_t jpegQuality = 0;
    uint32_t noiseSeed = 1;
};

// A look drawn from `rng`: the face's width in the 640-pixel working image
// between minWorking and maxWorking pixels (log-uniform), canvases of 640 to
// 1280 pixels, blur up to 1.3 pixels, noise up to 5 levels, JPEG quality 35
// to 90 (one copy in five without JPEG).
NaturalLook drawNaturalLook(std::mt19937& rng, int32_t face, int32_t backgrounds, double minWorking,
                            double maxWorking);

// Face-free photos are prepared once (area-resized to kBackgroundLong pixels
// on the long side); a copy's canvas is a window of one of them.
constexpr int32_t kBackgroundLong = 1280;
void prepareBackground(ColourPhoto* bg);

// Makes the copy. `backgrounds` (prepared) may be empty when look.background < 0.
// Labels (boxes and points) are carried over.
void makeNaturalCopy(const ColourPhoto& src, const LabelledPhoto& labels, const NaturalLook& look,
                     const std::vector<ColourPhoto>& backgrounds, ColourPhoto* dst, LabelledPhoto* dstLabels);

// The photo as the program holds it: packed YUY2 (BT.601 studio range, the
// chroma of each pixel pair averaged), width rounded down to even.
struct Yuy2Photo {
    int32_t width = 0, height = 0, pitch = 0;
    std::vector<uint8_t> px;
    OffscreenImage record();
    LandmarkImage landmarkImage() const;
    // The luma plane alone (what a grey peer reads).
    GreyImage luma() const;
};
void toYuy2(const ColourPhoto& src, Yuy2Photo* out);

// The program's detector on a photo (created as the program creates it:
// upright then quarter turns, 640-pixel working size, 32 faces, the second
// sweep on). Boxes left, top, right, bottom inclusive; empty on failure.
std::vector<FaceBox> detectProgramFaces(FaceDetector* det, Yuy2Photo& photo);
FaceDetector* createProgramDetector();

// Intersection over union of two rectangles (left, top, width, height).
double rectIou(double ax, double ay, double aw, double ah, double bx, double by, double bw, double bh);
// The detection that best overlaps a labelled face box (IoU at least
// minIou), or -1.
int32_t matchDetection(const std::vector<FaceBox>& boxes, const LabelledFace& face, double minIou);
// The box the program hands the aligner for a detector box: left, top,
// right - left, bottom - top.
void alignerBoxOf(const FaceBox& b, int32_t out[4]);

}  // namespace facetrain
