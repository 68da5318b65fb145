// Builds the film data resource (colour look-up tables and grain-colour tables)
// from the film-stock Hald CLUTs and the designed grades, tonings and grain
// responses, and checks a finished file.
//
// File layout (no header): 43 colour tables of 3 planes x 17^3 nodes, then 23
// grain-colour tables of 4096 cells x 3 gains. In a colour table, node i along
// an input byte stands for the value 16 i (node 16 for 256), the entry of nodes
// (i0, i1, i2) is 289 i2 + 17 i1 + i0, and plane p holds output byte p. Byte 0 of
// a pixel is blue, byte 2 red.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace filmdata {

constexpr int kNodes = 17;
constexpr int kEntries = kNodes * kNodes * kNodes;   // 4913
constexpr int kLutBytes = 3 * kEntries;               // 14739
constexpr int kLutCount = 43;
constexpr int kGrainCells = 4096;
constexpr int kGrainBytes = 3 * kGrainCells;          // 12288
constexpr int kGrainCount = 23;
constexpr int kGrainOffset = kLutCount * kLutBytes;   // 633777
constexpr int kFileBytes = kGrainOffset + kGrainCount * kGrainBytes; // 916401

// Table numbers of the groups.
constexpr int kFirstPositive = 0, kPositiveCount = 12;
constexpr int kFirstNegative = 12, kNegativeCount = 5;
constexpr int kFirstMono = 17, kMonoCount = 9;
constexpr int kFirstCross = 26, kCrossCount = 2;
constexpr int kFirstContrast = 28;
constexpr int kFirstSaturation = 32;
constexpr int kSpecialMono = 36;
constexpr int kFirstToning = 37, kToningCount = 6;
// The cross-processed stock that also serves as the adjustments' built-in look.
constexpr int kBuiltInLookTable = 26;

// Input value a node stands for when sampling a source: node 16 is sampled at
// 255 and then extended past the byte range (see sampleTable).
double nodeInput(int node);

// A colour transform on R, G, B in 0..255 (real); writes R, G, B.
using ColourFn = std::function<void(const double in[3], double out[3])>;

// Samples `fn` onto a colour table. `mono` makes the three planes equal (the
// mean of the three outputs). Node 16 is extended so that, with the truncating
// trilinear lookup, an input of 255 reproduces the source's value at 255
// wherever a byte can hold the needed node value.
// Folds (cells of the node lattice turned inside out) are relaxed before the
// table is rounded; `stats`, when given, says how much that changed.
struct SampleStats {
    int foldedCells = 0;    // folded cells as sampled
    int foldedAfter = 0;    // left after the repair (0 unless it gave up)
    int repairPasses = 0;
    double maxRepair = 0;   // largest change of a node value
};
std::vector<uint8_t> sampleTable(const ColourFn& fn, bool mono, SampleStats* stats = nullptr);

// Trilinear lookup of one pixel (bytes b0, b1, b2) in a colour table, with the
// integer weights and truncation the film library uses.
void lutLookup(const uint8_t* table, const uint8_t in[3], uint8_t out[3]);

// A Hald CLUT image (level L: L^3 x L^3 pixels, a cube of L^2 per axis, red
// varying fastest) read into memory.
struct HaldClut {
    int size = 0;                 // nodes per axis (L^2)
    std::vector<uint8_t> rgb;     // size^3 R,G,B triples
    // Trilinear value at R, G, B in 0..255.
    void eval(const double in[3], double out[3]) const;
};
bool loadHaldClut(const std::string& path, HaldClut* out, std::string* error);

// What each of the 43 colour tables is, for the tool's report and contact sheet.
struct TableInfo {
    const char* name;      // short label
    const char* source;    // CLUT file name, or null for a designed table
    bool mono;             // three equal planes
};
const TableInfo& tableInfo(int table);

// Designed tables.
ColourFn contrastGrade(int grade);     // 1 High .. 4 Low
ColourFn saturationGrade(int grade);   // 1 High .. 4 Low
ColourFn specialLook(int special);     // 1 black and white, 2..7 tonings
// Strength of the contrast grade's S-curve and the curve itself on 0..1.
double contrastStrength(int grade);
double contrastCurve(double x, double strength);
// The tone curve the film library applies after the contrast grade when a film
// table is set (same formula, as a real function of 0..1).
double gradeToneCurve(int grade, double x);

// Grain-colour table for grain number g (1..23).
std::vector<uint8_t> grainTable(int grainNumber);

// The film-stock CLUTs, indexed by table number (empty for designed tables).
struct Sources {
    std::vector<HaldClut> cluts;
};
bool loadSources(const std::string& clutDir, Sources* out, std::string* error);

// Builds the whole file.
bool buildFilmData(const Sources& sources, std::vector<uint8_t>* out, std::string* error,
                   std::vector<SampleStats>* stats = nullptr);

// Automatic checks of a finished file; each failure adds a line to `problems`.
struct CheckReport {
    std::vector<std::string> problems;
    std::vector<std::string> notes;   // measured figures, for the tool's output
    bool ok() const { return problems.empty(); }
};
CheckReport checkFilmData(const std::vector<uint8_t>& data);
// Checks that every film-stock table reproduces its CLUT at the node inputs
// (0, 16, .., 240, 255 on each axis) to within the rounding.
CheckReport checkAgainstSources(const std::vector<uint8_t>& data, const Sources& sources);

} // namespace filmdata
