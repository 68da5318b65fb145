// facetrain_natural DATA_DIR OUT_DIR [options]: builds the natural-photo set
// (see natural_set.h) from the face data of one split.
//
//   --training          faces of the training identities (default: validation)
//   --no-photos         composites only, no colour photos at their own framing
//   --composites N      composite pictures (default 160)
//   --faces MIN MAX     faces tried per composite (default 4 12)
//   --widths MIN MAX    face box widths in a composite, pixels (default 24 120)
//   --seed S            the composites' seed (default 1)
//
// The same data, options and seed give the same set.
#include "natural_set.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    facetrain::NaturalOptions o;
    std::string data, out;
    bool ok = true;
    for (int i = 1; i < argc && ok; ++i) {
        const std::string a = argv[i];
        auto more = [&](int n) { return i + n < argc; };
        if (a == "--training")
            o.validation = false;
        else if (a == "--no-photos")
            o.photos = false;
        else if (a == "--composites" && more(1))
            o.composites = std::atoi(argv[++i]);
        else if (a == "--seed" && more(1))
            o.seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--faces" && more(2)) {
            o.minFaces = std::atoi(argv[++i]);
            o.maxFaces = std::atoi(argv[++i]);
        } else if (a == "--widths" && more(2)) {
            o.minWidth = std::atof(argv[++i]);
            o.maxWidth = std::atof(argv[++i]);
        } else if (a.rfind("--", 0) != 0 && data.empty())
            data = a;
        else if (a.rfind("--", 0) != 0 && out.empty())
            out = a;
        else
            ok = false;
    }
    ok = ok && !data.empty() && !out.empty() && o.composites >= 0 && o.minFaces >= 1 && o.maxFaces >= o.minFaces &&
         o.minWidth >= 8 && o.maxWidth >= o.minWidth;
    if (!ok) {
        std::fprintf(stderr,
                     "usage: facetrain_natural DATA_DIR OUT_DIR [--training] [--no-photos] [--composites N] "
                     "[--faces MIN MAX] [--widths MIN MAX] [--seed S]\n");
        return 2;
    }
    std::string error;
    if (!facetrain::buildNaturalSet(data, out, o, &error)) {
        std::fprintf(stderr, "facetrain_natural: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
