// Private interface of the skin masker: colour models, shape fills, the
// face-region mask, graph cuts, mask clean-up and the mask builders. The
// entry points the retouch features call are in skin.h.
#pragma once

#include "engine_core.h"
#include "engine_raster.h"
#include "skin_graph.h"

// ---------------------------------------------------------------------------
// Colour models
// ---------------------------------------------------------------------------

// A 3-D colour histogram with its own bin count per axis; index
// (i1 * binsSecond + i2) * binsThird + i3.
struct ColorHist {
    int32_t binsFirst;
    int32_t binsSecond;
    int32_t binsThird;
    int32_t peak;      // trilinear: largest bin; nearest-bin: pixels counted
    uint32_t* counts;
};

// Skin and background cube histograms (bins per axis n, index i1 n^2 + i2 n + i3).
struct ColorCubeModel {
    int32_t bins;
    int32_t skinCount;
    int32_t backgroundCount;
    uint32_t* skinCounts;
    uint32_t* backgroundCounts;
};

[[nodiscard]] EngineStatus colorHistAlloc(memCtx ctx, ColorHist* h);
void colorHistFree(memCtx ctx, ColorHist* h);
// Trilinear binning of a packed colour c1 << 16 | c2 << 8 | c3 with weight w
// into counts laid out by `bins`; the largest bin it touched.
uint32_t colorHistAdd(uint32_t colour, uint32_t* counts, uint32_t weight, const ColorHist* bins);
[[nodiscard]] EngineStatus colorHistFromLabelsYuyv(const FormatImage* img, const RasterImage* labels, int32_t skinLabel,
                                                   int32_t backgroundLabel, ColorHist* skin, ColorHist* background);
[[nodiscard]] EngineStatus colorHistFromLabelsBgr(const FormatImage* img, const RasterImage* labels, int32_t skinLabel,
                                                  int32_t backgroundLabel, ColorHist* skin, ColorHist* background);
[[nodiscard]] EngineStatus colorHistFromPriorYuyv(const FormatImage* img, const RasterImage* prior, ColorHist* skin,
                                                  ColorHist* background);
[[nodiscard]] EngineStatus colorHistFromPriorBgr(const FormatImage* img, const RasterImage* prior, ColorHist* skin,
                                                 ColorHist* background);
[[nodiscard]] EngineStatus colorHistCountYuyv(const FormatImage* img, const RasterImage* labels, int32_t skinLabel,
                                              int32_t backgroundLabel, ColorHist* skin, ColorHist* background);
[[nodiscard]] EngineStatus colorHistCountBgr(const FormatImage* img, const RasterImage* labels, int32_t skinLabel,
                                             int32_t backgroundLabel, ColorHist* skin, ColorHist* background);
[[nodiscard]] EngineStatus colorHistBuild(const FormatImage* img, const RasterImage* labels, int32_t skinLabel,
                                          int32_t backgroundLabel, ColorHist* skin, ColorHist* background);
[[nodiscard]] EngineStatus colorCubeHistograms(memCtx ctx, const FormatImage* img, const RasterImage* labels,
                                               int32_t firstLabel, int32_t secondLabel, ColorCubeModel* model);
[[nodiscard]] EngineStatus colorCubeHistBgr(memCtx ctx, const FormatImage* img, const RasterImage* labels,
                                            int32_t firstLabel, int32_t secondLabel, ColorCubeModel* model);
[[nodiscard]] EngineStatus colorCubeHistYuyv(memCtx ctx, const FormatImage* img, const RasterImage* labels,
                                             int32_t firstLabel, int32_t secondLabel, ColorCubeModel* model);

// ---------------------------------------------------------------------------
// Shape fills into 8-bit one-channel rasters (points are i32 x, y pairs)
// ---------------------------------------------------------------------------

[[nodiscard]] EngineStatus fillDisc(RasterImage* r, const int32_t centre[2], int32_t radius, int32_t value);
[[nodiscard]] EngineStatus fillDiscFalloff(RasterImage* r, const int32_t centre[2], const int32_t point[2],
                                           int32_t radius, int32_t value);
[[nodiscard]] EngineStatus fillDiscFalloffPair(RasterImage* r, const int32_t centre[2], const int32_t a[2],
                                               const int32_t b[2], int32_t radius, int32_t value);
[[nodiscard]] EngineStatus fillEllipse(RasterImage* r, const int32_t pts[6], int32_t value);
[[nodiscard]] EngineStatus fillHalfDisc(RasterImage* r, const int32_t pts[6], int32_t value);
[[nodiscard]] EngineStatus fillHalfEllipse(RasterImage* r, const int32_t pts[6], int32_t value);
// Both write the box of the drawn area (left, top, right, bottom exclusive);
// an empty box (0, 0, 0, 0) when nothing is drawn.
[[nodiscard]] EngineStatus fillHalfDiscFalloff(RasterImage* r, const int32_t pts[6], int32_t value, int32_t box[4]);
[[nodiscard]] EngineStatus fillHalfEllipseFalloff(RasterImage* r, const int32_t pts[6], int32_t value, int32_t box[4]);
[[nodiscard]] EngineStatus landmarks95To16(const int32_t* src95, int32_t* dst16, int32_t width, int32_t height);
[[nodiscard]] EngineStatus fillPolygon(uint8_t* buf, int32_t stride, const int32_t box[4], const int32_t* pts,
                                       int32_t count, int32_t value);
[[nodiscard]] EngineStatus maskBoundaryCrosses(const MaskPlane* src, MaskPlane* dst, int32_t radius, int32_t value,
                                               int32_t mark);
[[nodiscard]] EngineStatus maskBoundaryCrossesInBox(const MaskPlane* src, MaskPlane* dst, const int32_t box[4],
                                                    int32_t radius, int32_t value, int32_t mark);

// ---------------------------------------------------------------------------
// Face-region mask
// ---------------------------------------------------------------------------

// One face as the mask builders take it (work-image pixels).
struct SkinFace {
    int32_t x0, y0, x1, y1;
    int32_t roll;           // degrees
    int32_t count;          // landmark count: 4, 16 or 95 usable
    const int32_t* points;  // count x, y pairs
};

// Means of channels 0..2, then their variances (pixels with mask 255). The
// colour-grow routines read the same layout as reference colour and limits.
struct ColorStats {
    int32_t v[6];
};

[[nodiscard]] EngineStatus maskColorStats(const FormatImage* img, const RasterImage* mask, ColorStats* out);
[[nodiscard]] EngineStatus maskColorStatsPacked(const FormatImage* img, const RasterImage* mask, ColorStats* out);
[[nodiscard]] EngineStatus maskColorStatsYuyv(const FormatImage* img, const RasterImage* mask, ColorStats* out);
[[nodiscard]] EngineStatus maskGrowByColor(const FormatImage* img, const int32_t rect[4], const ColorStats* gate,
                                           RasterImage* mask);
[[nodiscard]] EngineStatus maskGrowByColorYuyv(const FormatImage* img, const int32_t rect[4], const ColorStats* gate,
                                               RasterImage* mask);
[[nodiscard]] EngineStatus faceRegionMask(memCtx ctx, const FormatImage* img, const SkinFace* face, RasterImage* mask);
[[nodiscard]] EngineStatus faceRegionMaskModel(memCtx ctx, const FormatImage* img, const SkinFace* face,
                                               ColorCubeModel* model, RasterImage** maskOut);
// Smallest colour variance the colour tests use: a photo whose chroma is
// flat (black and white, sepia) still keeps its face region.
constexpr int32_t SKIN_VARIANCE_FLOOR = 4;

// ---------------------------------------------------------------------------
// Graph-cut segmentation (skin on the source side, capacities in 16.16)
// ---------------------------------------------------------------------------

// Every pixel of the work image, from a soft prior (255 sure skin); prior and
// out may be the same raster. extra (32-bit, may be null) adds 2v to the sink
// capacity of a YUYV pixel where v > 0.
[[nodiscard]] EngineStatus graphCutSkin(memCtx ctx, const FormatImage* img, const RasterImage* prior,
                                        const int32_t* band, RasterImage* out, const RasterImage* extra);
// The unknown pixels (128) of a trimap, with a colour-cube model.
[[nodiscard]] EngineStatus graphCutSkinModel(memCtx ctx, const FormatImage* img, const RasterImage* trimap,
                                             const ColorCubeModel* model, RasterImage* out);

// ---------------------------------------------------------------------------
// Skin-mask clean-up (8-bit 0/255 masks unless noted)
// ---------------------------------------------------------------------------

void rotateBoxToUpright(int32_t roll, int32_t width, int32_t height, int32_t box[4], int32_t point[2]);
[[nodiscard]] EngineStatus maskPruneRuns(RasterImage* mask, const int32_t band[3], int32_t minLength);
[[nodiscard]] EngineStatus maskPruneRunsByFace(const RasterImage* src, const int32_t faceBox[4], int32_t mode,
                                               const int32_t* landmarks, RasterImage* dst);
[[nodiscard]] EngineStatus maskSelectFaceRegions(memCtx ctx, RasterImage* mask, int32_t regionMode, int32_t runMode,
                                                 const SkinFace* face);
[[nodiscard]] EngineStatus maskFillHoles(memCtx ctx, RasterImage* mask32, int32_t value);
[[nodiscard]] EngineStatus rasterClose(memCtx ctx, RasterImage* mask, int32_t radius);
[[nodiscard]] EngineStatus rasterBoxMean(memCtx ctx, RasterImage* raster, int32_t radius);
[[nodiscard]] EngineStatus maskSmoothThreshold(memCtx ctx, RasterImage* mask, int32_t radius, int32_t iterations,
                                               int32_t low, int32_t high);

// ---------------------------------------------------------------------------
// Skin-mask builders (one face on its work image)
// ---------------------------------------------------------------------------

// On a 16-point set: a disc of radius 128 whose edge passes through the mouth,
// away from the eyes.
[[nodiscard]] EngineStatus discBelowMouth(const int32_t* points, int32_t centre[2], int32_t* radius);
// On a 16-point set: P0, P1, P2 of the face ellipse.
[[nodiscard]] EngineStatus faceEllipsePoints(const int32_t* points, int32_t out[6], float widthGain, float heightGain);
[[nodiscard]] EngineStatus buildSkinMask(memCtx ctx, const FormatImage* img, const SkinFace* face, RasterImage* mask,
                                         int32_t plainPrior);
// Turns a 0/255 mask into a trimap: 128 within four pixels of every boundary.
[[nodiscard]] EngineStatus maskUncertainBand(memCtx ctx, RasterImage* mask);
[[nodiscard]] EngineStatus buildSkinMaskCut(memCtx ctx, const FormatImage* img, const SkinFace* face,
                                            const RasterImage* prior, const ColorCubeModel* accumulated,
                                            RasterImage* mask);

// ---------------------------------------------------------------------------
// Face lists, mask headers, work regions and the session
// ---------------------------------------------------------------------------

struct FaceLandmarks {
    int32_t* points;   // count x, y pairs
    int32_t count;
};

struct FaceList {
    int32_t (*boxes)[4];         // left, top, right, bottom per face
    int32_t* angles;             // roll in degrees, or null
    FaceLandmarks* landmarks;    // per face, or null
    int32_t count;
};

// The leading fields of a MaskPlane.
struct MaskHeader {
    uint8_t* pixels;
    int32_t stride;
    int32_t width;
    int32_t height;
};

[[nodiscard]] EngineStatus maskAlloc(memCtx ctx, MaskHeader* h, int32_t width, int32_t height);
void freeAndNull(memCtx ctx, void** p);
[[nodiscard]] EngineStatus faceListCopy(memCtx ctx, const FaceList* src, FaceList* dst);
[[nodiscard]] EngineStatus faceListScaled(memCtx ctx, float sx, float sy, const FaceList* src, FaceList* dst);
void faceListFree(memCtx ctx, FaceList* list);
[[nodiscard]] EngineStatus faceListNormalize(FaceList* list, int32_t width, int32_t height);
void maskViewFromRaster(MaskHeader* out, const RasterImage* in);
[[nodiscard]] EngineStatus maskMaxInto(const MaskHeader* src, MaskHeader* dst);
[[nodiscard]] EngineStatus maskCopy(memCtx ctx, const MaskHeader* src, MaskHeader* dst);
void maskThreshold(MaskHeader* h, int32_t t);
int32_t rasterCountValue(const RasterImage* r, int32_t v);
[[nodiscard]] EngineStatus maskValueBox(const MaskHeader* h, int32_t v, int32_t box[4]);

int32_t faceSizeForAngle(const int32_t box[4], int32_t angle);
[[nodiscard]] EngineStatus faceRegionFromAngle(const int32_t box[4], int32_t angle, int32_t width, int32_t height,
                                               int32_t tolerance, int32_t region[4]);
[[nodiscard]] EngineStatus faceRegionScale(const int32_t region[4], int32_t faceSize, int32_t angle, float minScale,
                                           float* scale, int32_t weight);
[[nodiscard]] EngineStatus faceRegionConvert(memCtx ctx, const FormatImage* img, float scale, const int32_t region[4],
                                             FormatImage* work);
[[nodiscard]] EngineStatus faceBoxToWork(const int32_t in[4], int32_t out[4], int32_t width, int32_t height,
                                         int32_t offsetX, int32_t offsetY, float scale);
// Merges a work mask into the plane over the region box by maximum; a region
// without width pastes nothing.
[[nodiscard]] EngineStatus faceRegionPaste(const RasterImage* src, const int32_t box[4], MaskHeader* dst);

constexpr int32_t SKIN_SLOTS = 20;

struct SkinMaskerOutput {
    uint8_t* pixels;
};

struct SkinMasker {
    memCtx ctx;
    BandRunner runner;
    int32_t outputMode;
    int32_t started;
    SkinMaskerOutput* owned;
    int32_t modelFlag;
    int32_t* slotValid;
    uint32_t** slotSkin;
    uint32_t** slotBackground;
    int32_t* slotSkinTotal;
    int32_t* slotBackgroundTotal;
    int32_t* slotStability;
    int32_t** slotBox;
    MaskPlane** slotMask;
    MaskHeader* likelihood;
    MaskPlane* temporal;
    MaskPlane* previousUnion;
    int32_t regionWeight;
    LandmarkPoint slotLandmarks[SKIN_SLOTS][LANDMARK_SLOTS];
};

[[nodiscard]] EngineStatus skinMaskerRunOnce(SkinMasker* s, const FormatImage* img, const FaceList* faces,
                                             MaskHeader* out);
[[nodiscard]] EngineStatus skinMaskerRun(SkinMasker* s, const FormatImage* img, const FaceList* faces, MaskHeader* out);
[[nodiscard]] EngineStatus faceRegionProcess(memCtx ctx, SkinMasker* s, const FaceList* faces, const FormatImage* img,
                                             int32_t first, int32_t last, MaskHeader** planes);
[[nodiscard]] EngineStatus faceSlotClear(SkinMasker* s, int32_t slot);
void faceSlotsFree(SkinMasker* s);
// Band body of the persistent run's resampling (a BandJob record).
void faceRegionResample(void* job);
// Both planes (same size and stride) receive (3 min + max) >> 2 of their pixels.
void faceRegionBlendMin(uint8_t* first, MaskHeader* second);

// ---------------------------------------------------------------------------
// Face skin mask from the face outline, and the skin-likelihood table
// ---------------------------------------------------------------------------

constexpr int32_t SKIN_LUT_SIZE = 16 * 128 * 128;
// Entry [Y >> 4][Cb >> 1][Cr >> 1]: skin likelihood 0..255.
extern const uint8_t kSkinLut[SKIN_LUT_SIZE];
// Format code of a three-byte Y, Cb, Cr record that only skinLutClamp takes.
constexpr uint32_t SKIN_FORMAT_YCC_LUT = 19;

// Pulls plane values above the table's likelihood toward it by k / 256 inside the box.
[[nodiscard]] EngineStatus skinLutClamp(const FormatImage* img, const int32_t box[4], uint8_t k, MaskPlane* plane);
// Skin mask of one face from its outline (face->points: the jaw from one end
// over the chin to the other, then the brows back; at least 7 points) into a
// mask of the image's size.
[[nodiscard]] EngineStatus buildFaceSkinMask(memCtx ctx, const FormatImage* img, const SkinFace* face, MaskPlane* mask);
int32_t seedColorDistance(int32_t y, int32_t cb, int32_t cr, uint32_t reference);
int32_t growColorDistance(int32_t y1, int32_t cb1, int32_t cr1, int32_t y2, int32_t cb2, int32_t cr2);

// ---------------------------------------------------------------------------
// Further raster and mask routines (8-bit masks of 0/255, three-channel colour
// rasters, 32-bit work rasters)
// ---------------------------------------------------------------------------

struct MaskedCubeHist {
    int32_t bins;
    int32_t count;
    uint32_t* counts;
};

[[nodiscard]] EngineStatus rasterToGrey(const RasterImage* colour, RasterImage* grey);
[[nodiscard]] EngineStatus rasterInvert(const RasterImage* src, RasterImage* dst);
[[nodiscard]] EngineStatus rasterPadCopy(RasterImage* dst, const RasterImage* src, int32_t fill);
[[nodiscard]] EngineStatus rasterShift(memCtx ctx, RasterImage* raster, int32_t dx, int32_t dy);
void rotatePointsToUpright(int32_t roll, int32_t width, int32_t height, int32_t* points, int32_t count);
[[nodiscard]] EngineStatus rasterColorStats(const RasterImage* colour, const RasterImage* mask, int32_t value,
                                            ColorStats* out);
[[nodiscard]] EngineStatus rasterColorStatsAll(const RasterImage* colour, ColorStats* out);
[[nodiscard]] EngineStatus cubeHistMasked(memCtx ctx, const RasterImage* colour, const RasterImage* mask, int32_t value,
                                          MaskedCubeHist* hist);
[[nodiscard]] EngineStatus cubeHistogramAll(const RasterImage* colour, int32_t binWidth, uint32_t* counts);
[[nodiscard]] EngineStatus greyHistogram(memCtx ctx, const RasterImage* raster, uint32_t counts[256]);
[[nodiscard]] EngineStatus greyHistogramMasked(memCtx ctx, const RasterImage* raster, const RasterImage* mask,
                                               uint32_t counts[256]);
[[nodiscard]] EngineStatus maskBoundingBox(const RasterImage* mask, int32_t box[4]);
[[nodiscard]] EngineStatus maskCentroid(const RasterImage* mask, int32_t value, int32_t* x, int32_t* y);
[[nodiscard]] EngineStatus maskCentroidRmsRadius(const RasterImage* mask, int32_t centre[2], int32_t* radius,
                                                 int32_t value);
[[nodiscard]] EngineStatus rasterThreshold(const RasterImage* src, RasterImage* dst, int32_t t, int32_t mode);
// Four sweeps of the city-block distance over a 32-bit raster whose cells hold 0
// (on a boundary) or 1 << 30 (not yet reached); afterwards every cell reached
// holds its distance to the nearest 0.
void cityBlockRelax(RasterImage* dist);
[[nodiscard]] EngineStatus signedDistanceMap(const RasterImage* mask, RasterImage* dist, int32_t value);
[[nodiscard]] EngineStatus maskTrimapFromDistance(memCtx ctx, RasterImage* mask, int32_t r);
[[nodiscard]] EngineStatus maskPruneShortRuns(RasterImage* mask, int32_t limit);
[[nodiscard]] EngineStatus maskUncertainBandRadius(memCtx ctx, RasterImage* mask, int32_t r);
[[nodiscard]] EngineStatus rasterErodeCross(memCtx ctx, RasterImage* raster, int32_t r);
[[nodiscard]] EngineStatus rasterDilateCross(memCtx ctx, RasterImage* raster, int32_t r);
[[nodiscard]] EngineStatus rasterCloseCross(memCtx ctx, RasterImage* raster, int32_t r);
[[nodiscard]] EngineStatus faceShapeParabolaQ16(int32_t top, int32_t bottom, int32_t left, int32_t right,
                                                RasterImage* raster, int32_t boxOut[4]);
[[nodiscard]] EngineStatus faceShapeFromBox(const int32_t box[4], RasterImage* raster, int32_t boxOut[4]);
[[nodiscard]] EngineStatus twoMeansSegment(const RasterImage* colour, RasterImage* maskOut);

// Colour statistics and pruning on three-byte rasters.
[[nodiscard]] EngineStatus levelMeanColours(memCtx ctx, const RasterImage* colour, int32_t levels, int32_t* out);
[[nodiscard]] EngineStatus levelMeanColoursMasked(memCtx ctx, const RasterImage* colour, const RasterImage* mask,
                                                  int32_t levels, int32_t* out);
// Returns the threshold (-1 when none was chosen) or -2 when no pixel is masked.
int32_t otsuMaskThreshold(memCtx ctx, const RasterImage* grey, const RasterImage* mask, RasterImage* out,
                          int32_t* score);
[[nodiscard]] EngineStatus rasterSubtract(const RasterImage* a, const RasterImage* b, RasterImage* out);
[[nodiscard]] EngineStatus rasterAdd(const RasterImage* a, const RasterImage* b, RasterImage* out);
[[nodiscard]] EngineStatus rasterMin(const RasterImage* a, const RasterImage* b, RasterImage* out);
[[nodiscard]] EngineStatus maskDropShortRuns(RasterImage* mask, const int32_t* box, int32_t length);
[[nodiscard]] EngineStatus maskPruneRareColours(memCtx ctx, const RasterImage* colour, RasterImage* mask,
                                                int32_t level);
[[nodiscard]] EngineStatus maskAddFrequentColours(memCtx ctx, const RasterImage* colour, RasterImage* mask);
[[nodiscard]] EngineStatus maskLevelWeight(const RasterImage* colour, RasterImage* mask, int32_t level);
[[nodiscard]] EngineStatus maskBoxDeviation(const RasterImage* colour, RasterImage* mask, int32_t level);
[[nodiscard]] EngineStatus maskBoxDeviation3(const RasterImage* colour, RasterImage* mask);

struct CubeHistPair {
    uint32_t* first;    // 4096 counts
    uint32_t* second;   // 4096 counts
};

[[nodiscard]] EngineStatus cubeHistPairAlloc(memCtx ctx, CubeHistPair* pair);
void cubeHistPairFree(memCtx ctx, CubeHistPair* pair);
[[nodiscard]] EngineStatus rasterColorStatsBox(const RasterImage* colour, const RasterImage* labels, int32_t value,
                                               ColorStats* io, const int32_t box[4]);
[[nodiscard]] EngineStatus maskFillHolesWhere(memCtx ctx, RasterImage* mask32, int32_t value,
                                              const RasterImage* reference);
[[nodiscard]] EngineStatus maskCloseDisc3(memCtx ctx, RasterImage* raster, int32_t value);
[[nodiscard]] EngineStatus rasterRaiseDark(memCtx ctx, RasterImage* raster, int32_t r, int32_t iterations, int32_t t);
[[nodiscard]] EngineStatus rasterBoxMean3(memCtx ctx, RasterImage* raster, int32_t r);
[[nodiscard]] EngineStatus edgeWeights4(const RasterImage* colour, RasterImage* weights);
[[nodiscard]] EngineStatus maskCentroidEdgeRadius(const RasterImage* mask, int32_t centre[2], int32_t* radius,
                                                  int32_t value);
[[nodiscard]] EngineStatus rasterZoomAbout(memCtx ctx, RasterImage* raster, const int32_t centre[2], int32_t dx,
                                           int32_t dy, float scale);
[[nodiscard]] EngineStatus twoMeansSegmentMasked(const RasterImage* colour, const RasterImage* maskIn,
                                                 RasterImage* maskOut);
[[nodiscard]] EngineStatus threeMeansSegment(const RasterImage* colour, RasterImage* labels);
[[nodiscard]] EngineStatus kmeansColourLabels(memCtx ctx, const RasterImage* colour, int32_t k, RasterImage* labels);
[[nodiscard]] EngineStatus kmeansColourLabelsMasked(memCtx ctx, const RasterImage* colour, const RasterImage* mask,
                                                    int32_t k, RasterImage* labels);
[[nodiscard]] EngineStatus maskPruneRareColoursOutside(memCtx ctx, const RasterImage* colour, RasterImage* mask,
                                                       int32_t x0, int32_t x1, int32_t level);
[[nodiscard]] EngineStatus maskAddLikelyBelow(const RasterImage* colour, RasterImage* mask, float scale,
                                              const int32_t box[4]);

// Local mean absolute deviation from the centre pixel per channel over the
// (2r + 1)^2 window, into a 32-bit three-channel raster (interior pixels only);
// the masked form stores the undivided sums where the mask is 255.
[[nodiscard]] EngineStatus rasterLocalAbsDev3(memCtx ctx, const RasterImage* colour, RasterImage* dst, int32_t r);
[[nodiscard]] EngineStatus rasterLocalAbsDevMasked(memCtx ctx, const RasterImage* colour, const RasterImage* mask,
                                                   RasterImage* dst, int32_t r);
// Fades the mask's boundary in up to three steps (x0.4, x0.6, x0.8 toward the
// edge) using neighbours r pixels away.
[[nodiscard]] EngineStatus maskFadeBoundary(memCtx ctx, RasterImage* mask, int32_t r, int32_t levels);
// Pixels below t take the mean of the pixels at or above t in their disc of
// radius r, then the reverse.
[[nodiscard]] EngineStatus rasterFillFromOtherClass(memCtx ctx, RasterImage* raster, int32_t r, int32_t t);
// Bridges dark runs in the face's middle columns by a linear ramp.
[[nodiscard]] EngineStatus maskRampColumns(RasterImage* raster, const int32_t box[4]);
// Copy of the mask with the rows above a sudden widening cleared (walking up
// from the upper face) and short runs cleared near the top.
[[nodiscard]] EngineStatus maskTrimBelowGap(const RasterImage* mask, const int32_t box[4], RasterImage* out);
// Face shapes from the 16-point set and from the 95-point jaw contour, pruned
// by colour likelihood (level 1). The mask is cleared first.
[[nodiscard]] EngineStatus faceShapeFrom16(const RasterImage* colour, RasterImage* mask, const int32_t box[4],
                                           const int32_t* points16, int32_t boxOut[4]);
[[nodiscard]] EngineStatus faceShapeFromContour(memCtx ctx, const RasterImage* colour, RasterImage* mask,
                                                const int32_t* points, int32_t boxOut[4]);
// Adds pixels near the mask's mean colour below the region box and in a band
// above the face given by the layout (0: face box, 16 or 95 points).
[[nodiscard]] EngineStatus rasterGrowByStats(const RasterImage* colour, RasterImage* mask, const int32_t faceBox[4],
                                             const int32_t regionBox[4], int32_t layoutCount, const int32_t* points);
// mask = source eroded by a cross of radius 2, pruned by deviation (level 2)
// in Y,Cb,Cr; the mask is untouched on failure.
[[nodiscard]] EngineStatus maskRefineByDeviation(memCtx ctx, const RasterImage* colour, const RasterImage* source,
                                                 RasterImage* mask);
// Every factor-th pixel of every factor-th row of a three-byte image into a
// new format-16 image (dst is overwritten, not released).
[[nodiscard]] EngineStatus fmtImageDecimate24(memCtx ctx, int32_t factor, const FormatImage* src, FormatImage* dst);
// Plane 0 to a raster and back when width, height and stride agree.
[[nodiscard]] EngineStatus fmtPlaneToRaster(const FormatImage* src, RasterImage* raster);
[[nodiscard]] EngineStatus rasterToFmtPlane(const RasterImage* raster, FormatImage* dst);
// A copy of a with 0 where a and b are both 255; null on failure.
RasterImage* rasterMaskAndNot(memCtx ctx, const RasterImage* a, const RasterImage* b);
// Otsu threshold of the masked pixels of an inclusive box. A strong split
// (score 200 or more) is lowered by 8 and, when both classes are present (and,
// with flag 0, lie side by side), written into out's box; returns the
// threshold (-1 when none), ENGINE_ERR_NULL_ARG for a box off the raster or
// without masked pixels.
int32_t otsuBoxThreshold(memCtx ctx, const RasterImage* grey, const RasterImage* mask, const int32_t box[4],
                         int32_t flag, RasterImage* out, int32_t* score);
// Both drop runs shorter than 7 from the mask in place and label its regions;
// -1 when there is none. KeepLargestUpper: out = the mask before, without the
// high small regions and those off the box's middle columns; reports the
// column span of the largest kept region (0 and the width when none).
[[nodiscard]] EngineStatus maskKeepLargestUpperRegion(memCtx ctx, RasterImage* mask, const int32_t box[4],
                                                      RasterImage* out, int32_t* outLeft, int32_t* outRight);
// DropRegionsOutsideFace: removes regions off the face's centre, huge or too
// high, and those reaching x0 or x1 with more than 5% outside x0..x1; regions
// neither removed nor well inside the box are re-thresholded by
// otsuBoxThreshold in the mask; out = the mask without the removed regions.
[[nodiscard]] EngineStatus maskDropRegionsOutsideFace(memCtx ctx, RasterImage* mask, const RasterImage* grey,
                                                      const int32_t box[4], RasterImage* out, int32_t x0, int32_t x1);
// Adds to B the small regions of A (moved so the centroids meet) that B lacks
// and that lie within B's box; A is not changed.
[[nodiscard]] EngineStatus maskAddMissingRegions(memCtx ctx, const RasterImage* a, RasterImage* b);

// Skin likelihood of every pixel of the image (the table of kSkinLut by the
// YUYV pixels of the image resized to the output plane); an empty plane is
// allocated by the session at the image size reduced to at most 262144 pixels.
[[nodiscard]] EngineStatus skinLikelihoodPlane(SkinMasker* s, const FormatImage* img, MaskHeader* out);
// The same, kept in the session: the first plane is copied, later ones are
// blended with the kept one (faceRegionBlendMin).
[[nodiscard]] EngineStatus skinLikelihoodKeep(SkinMasker* s, const FormatImage* img, MaskHeader* out);
// Task record of faceRegionProcess for a worker.
struct SkinFaceTask {
    SkinMasker* session;
    const FaceList* faces;
    MaskHeader** planes;
    const FormatImage* image;
    int32_t first, last;
    EngineStatus status;
};
void skinMaskerFaceTask(void* task);

// Face shape from how dense the skin of a face-box mask is (mask: the face
// box area, w x h, skin = 255): the sides are the first columns, scanning each
// outer quarter from the edge inward, whose three-column strip is less than
// 80% non-skin (left held within w/8..w/3, right within 5w/6..7w/8; the
// quarter's inner end when none is); the top is the first row, scanning down,
// whose three-row strip over those columns is more than 90% skin (held within
// 3h/10..h/2); the span then shrinks to the columns holding centres of 3 x 3
// all-skin blocks in the rows from the top to h/2 + 2, is moved so its centre
// lies within 15w/32..17w/32 and widened to at least 3w/5 (kept centred); the
// bottom is 9h/10. faceShapeParabolaQ16 draws the shape into raster with
// every value offset by the box corner (box[0], box[1]).
[[nodiscard]] EngineStatus faceShapeFromMaskDensity(memCtx ctx, const RasterImage* mask, const int32_t box[4],
                                                    RasterImage* raster, int32_t boxOut[4]);
// A new mask: a copy of the reference in which, over the rows of the
// reference's non-zero box clipped to box (rows box[1]..box[3]), every pixel
// below 255 takes the source's value at its column plus d, d = the source's
// mean 255 column minus the box centre (box[0] + box[2]) / 2 (0 outside the
// source; d = 0 for a source without 255), which centres the source on the
// box; then the pixels 0 in both the reference and the new mask but 255 in
// the source eroded by the cross of radius 5 become 128. Null on failure
// (null or differently sized masks, memory).
RasterImage* maskTransferShifted(memCtx ctx, const int32_t box[4], const RasterImage* source,
                                 const RasterImage* reference);
