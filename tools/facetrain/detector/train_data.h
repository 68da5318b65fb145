// Training data of the face detector: labelled photos (boxes, 68- and
// 39-point landmarks, roll), the validation split by identity, rotation and
// mirroring of a photo with its labels, face-free photos, and the crop of a
// labelled box into the detector's 20 x 20 window.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace facetrain {

struct PointF {
    double x = 0, y = 0;
};

struct LabelledFace {
    double x = 0, y = 0, w = 0, h = 0;  // box, may run past the image
    double roll = 0, yaw = 0, pitch = 0;
    bool agree = false;
    std::vector<PointF> lm68, lm39;     // empty when the label has none
};

struct IgnoreBox {
    double x = 0, y = 0, w = 0, h = 0;
};

struct LabelledPhoto {
    std::string file;                   // relative to the data folder
    int32_t width = 0, height = 0;
    std::vector<LabelledFace> faces;
    std::vector<IgnoreBox> ignore;
};

// Reads labels.jsonl of a data folder. False (and a message in *error) when
// the file cannot be read or a line is not a label record.
bool readLabels(const std::string& path, std::vector<LabelledPhoto>* out, std::string* error);
// readLabels of DIR/labels.jsonl for a command-line tool: the message goes to
// standard error.
bool loadDataLabels(const std::string& dir, std::vector<LabelledPhoto>* photos);

// The identity a photo belongs to, from its file name: "lfw_NAME_0001.jpg"
// -> NAME; "wm_A_B_NAME_0001.jpg" -> NAME; any other "wm_" photo (numeric or
// augmented names, whose person is unknown) is its own identity.
std::string photoIdentity(const std::string& file);
// Whether an identity belongs to the validation split: FNV-1a (32-bit) of the
// identity's bytes, modulo 10, equals 0 (about a tenth of the identities).
bool isValidationIdentity(const std::string& identity);
// Indices of the photos of the training split (the others validate), in order.
std::vector<size_t> trainingPhotos(const std::vector<LabelledPhoto>& photos);

// An 8-bit grey image, rows packed.
struct GreyImage {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> px;
    uint8_t at(int32_t x, int32_t y) const { return px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

// Loads a photo as grey (luma of its colours); false when it cannot be read.
bool loadGrey(const std::string& path, GreyImage* out);
// Loads a photo as grey and a mask of the pixels whose chroma the detector
// takes for skin (255, else 0), with the colour conversion the trainer's
// detector runs use; false when it cannot be read.
bool loadGreyAndSkin(const std::string& path, GreyImage* grey, GreyImage* skin);
// BT.601 studio-range Y, U, V of an RGB pixel.
void rgbToYuv(int r, int g, int b, uint8_t* y, uint8_t* u, uint8_t* v);
// A photo reduced to at most `longSide` pixels on its long side by box
// averages (the detector's working size is 640); smaller photos unchanged.
GreyImage resizeLongSide(const GreyImage& g, int32_t longSide);
// A whole file's bytes, and a file written from bytes; false on failure.
bool readBytes(const std::string& path, std::vector<uint8_t>* out);
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// Writes a grey image as PNG.
bool saveGrey(const std::string& path, const GreyImage& img);

// A photo turned by `degrees` clockwise as displayed (y down) about its
// centre, onto a canvas that holds the whole turned photo (uncovered pixels
// mid-grey), with its boxes, points and roll turned to match. Boxes stay
// axis-aligned: the turned box's centre with the original width and height.
void rotatePhoto(const GreyImage& src, const LabelledPhoto& labels, double degrees, GreyImage* dst,
                 LabelledPhoto* dstLabels);
// The left-right mirror of a photo with its labels (roll and yaw change sign;
// point indices keep their numbering, so a mirrored left eye sits on the
// image's right).
void mirrorPhoto(const GreyImage& src, const LabelledPhoto& labels, GreyImage* dst, LabelledPhoto* dstLabels);

// The detector reports a face 1.1 x 1.1 times the side of its 20 x 20 window
// (each squared kind's candidate is enlarged by 1.1 when it becomes a hit and
// squared by 1.1 again for output), about the window's centre. A labelled
// box therefore trains the window of side sqrt(w h) / 1.21 centred on the
// box's centre.
constexpr double kBoxToWindow = 1.0 / (1.1 * 1.1);
struct WindowSquare {
    double cx = 0, cy = 0, side = 0;  // in photo pixels
    double turn = 0;                   // degrees the window is turned about its centre (counterclockwise)
};
WindowSquare windowOfBox(const LabelledFace& f);

// Whether a face's window lies on a width x height photo, at most 5% of its
// side outside: windows that run well past the photo (tight crops) would
// teach the pixels past its edge as part of a face.
bool windowOnPhoto(const WindowSquare& sq, int32_t width, int32_t height);

// A photo (with its labels) turned in place by rotatePhoto, and a white photo
// turned the same way into *cover, which shows the canvas pixels the photo
// covers (255) and the mid-grey ones around it.
void turnPhotoWithCover(GreyImage* g, LabelledPhoto* labels, double degrees, GreyImage* cover);
// Whether a window's corners, 5% of its side inside, lie on the photo part
// of a turned photo's canvas (`cover` as above).
bool windowCovered(const GreyImage& cover, const WindowSquare& sq);

// Which labelled faces a pixel-pair kind trains on, and how its photos are
// turned first (degrees clockwise as displayed, as rotatePhoto turns them);
// the tool's README says what each kind stands for. A kind takes the faces
// whose roll on the turned photo lies within 15 degrees of the turn and, for
// the half-turned kinds (1, 5, 7), whose yaw exceeds 10 degrees (nose towards
// the image's left), for the strongly turned kind 9 20 degrees. Mirror kinds
// (2, 4, 6, 8, 10) are written from their partner and need no faces of their
// own; since every photo is also trained mirrored, a face turned the other
// way trains its partner's kind through its mirror image.
double kindTurn(int kind);
bool kindTakesFace(int kind, const LabelledFace& f);

// The 20 x 20 window of a square in the photo, made as the scan makes its
// level images: the square's pixels area-resized by the detector's own
// resize (pixels outside the photo repeat its edge). False when the square
// is smaller than the window.
bool cropWindow(const GreyImage& img, const WindowSquare& sq, std::array<uint8_t, 400>* out);

// Dark-rimmed glasses drawn over a face's eyes: one rim about each eye's
// centre (the mean of its eight 39-point landmarks), turned with the line
// between the eyes, and a bridge between the rims. Sizes are fractions of
// the distance between the eye centres; `roundness` 2 draws ellipses,
// larger values squarer rims. The data holds few faces with glasses, and
// thick frames hide the dark eye band the upright kinds key on.
struct GlassesStyle {
    double halfWidth = 0.42, halfHeight = 0.30, thickness = 0.07;
    double roundness = 2;
    uint8_t level = 25;  // the frame's grey level
};
// False (photo unchanged) when the face has no 39-point landmarks.
bool drawGlasses(GreyImage* img, const LabelledFace& face, const GlassesStyle& style);

// A 32-bit integer hash: the keys of the trainers' seeded choices, which
// make the same choice for any thread count.
uint32_t mixKey(uint32_t h);
// IoU of two squares given by their top-left corners and sides.
double squareIou(double ax, double ay, double as, double bx, double by, double bs);

// Face-free photos: the .jpg/.png files of a folder, sorted by name.
std::vector<std::string> listImages(const std::string& folder);

// Runs work(t) for t = 0 .. threads - 1 (at least one), t = 0 on the calling
// thread, and returns when every call has finished.
template <class Work>
void runOnThreads(int32_t threads, Work work)
{
    const int32_t n = threads < 1 ? 1 : threads;
    std::vector<std::thread> pool;
    for (int32_t t = 1; t < n; ++t)
        pool.emplace_back(work, static_cast<size_t>(t));
    work(size_t(0));
    for (std::thread& th : pool)
        th.join();
}

}  // namespace facetrain
