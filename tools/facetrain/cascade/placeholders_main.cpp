// Writes placeholder detector models into a folder: valid images in the
// detector's formats that accept no window, so the program builds and runs
// until trained models replace them. Usage: facetrain_placeholders OUT_DIR
#include <cstdio>
#include <string>
#include <vector>

#include "cascade_export.h"
#include "face_model_limits.h"

// Output is buffered, so a full disk may show only when the file is closed; success needs both a
// complete write and a clean close. The close comes first in the condition so that it also happens
// after a short write.
static bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: facetrain_placeholders OUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    for (int k = 0; k < facemodel::kPairKinds; ++k) {
        // Kinds with a spare stage get one more than the minimum.
        const int stages = facemodel::kPairMinStages + (facemodel::pairKindHasSpareStage(k) ? 1 : 0);
        facetrain::PairModel m = facetrain::placeholderPair(stages);
        const int partner = facemodel::kPairPartner[k];
        char name[64];
        std::snprintf(name, sizeof name, "/pair_%02d.bin", k);
        // Once a write fails, `ok` short-circuits the remaining ones. A kind without partner gets
        // a full image; one with a partner gets the mirrored model in the short form, whose
        // parameters and rows are not in the file.
        ok = ok && writeFile(dir + name, partner < 0 ? facetrain::exportPair(m)
                                                     : facetrain::exportPairMirror(facetrain::mirrorPair(m)));
    }
    for (int a = 0; a < facemodel::kBoostCascades; ++a) {
        facetrain::BoostModel m = facetrain::placeholderBoost(1);
        const int partner = facemodel::kBoostPartner[a];
        char name[64];
        std::snprintf(name, sizeof name, "/boost_%02d.bin", a);
        ok = ok && writeFile(dir + name, partner < 0 ? facetrain::exportBoost(m)
                                                     : facetrain::exportBoostMirror(facetrain::mirrorBoost(m)));
    }
    // The orientation tables have no mirror form and are written once, last.
    ok = ok && writeFile(dir + "/orientation.bin", facetrain::exportOrientation(facetrain::placeholderOrientation()));
    if (!ok) {
        std::fprintf(stderr, "could not write the models to %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
