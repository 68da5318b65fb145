// The face-detector trainer's command line.
//   facetrain_detect split DATA_DIR
//       photos, faces and identities in the training and validation splits
//   facetrain_detect sheet DATA_DIR OUT.png [COUNT] [--rotate DEG] [--mirror] [--validation]
//       a contact sheet of the 20 x 20 windows the labelled boxes train
//       (shown 3 x enlarged), to check the box-to-window convention by eye
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "train_data.h"

using namespace facetrain;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: facetrain_detect split DATA_DIR\n"
                 "       facetrain_detect sheet DATA_DIR OUT.png [COUNT] [--rotate DEG] [--mirror] [--validation]\n");
    return 2;
}

bool load(const std::string& dir, std::vector<LabelledPhoto>* photos)
{
    std::string error;
    if (!readLabels(dir + "/labels.jsonl", photos, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

int runSplit(const std::string& dir)
{
    std::vector<LabelledPhoto> photos;
    if (!load(dir, &photos))
        return 1;
    std::set<std::string> ids[2];
    size_t nPhotos[2] = {0, 0}, nFaces[2] = {0, 0};
    for (const LabelledPhoto& p : photos) {
        const std::string id = photoIdentity(p.file);
        const int v = isValidationIdentity(id) ? 1 : 0;
        ids[v].insert(id);
        ++nPhotos[v];
        nFaces[v] += p.faces.size();
    }
    for (int v = 0; v < 2; ++v)
        std::printf("%s: %zu photos, %zu faces, %zu identities\n", v ? "validation" : "training", nPhotos[v], nFaces[v],
                    ids[v].size());
    return 0;
}

int runSheet(int argc, char** argv)
{
    const std::string dir = argv[2], out = argv[3];
    int count = 64;
    double rotate = 0;
    bool mirror = false, validation = false;
    for (int i = 4; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rotate") && i + 1 < argc)
            rotate = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--mirror"))
            mirror = true;
        else if (!std::strcmp(argv[i], "--validation"))
            validation = true;
        else if (argv[i][0] != '-')
            count = std::atoi(argv[i]);
        else
            return usage();
    }
    if (count < 1 || count > 4096)
        return usage();
    std::vector<LabelledPhoto> photos;
    if (!load(dir, &photos))
        return 1;
    constexpr int kZoom = 3, kCell = 20 * kZoom + 2;
    const int cols = 16, rows = (count + cols - 1) / cols;
    GreyImage sheet;
    sheet.width = cols * kCell;
    sheet.height = rows * kCell;
    sheet.px.assign(static_cast<size_t>(sheet.width) * static_cast<size_t>(sheet.height), 0);
    int n = 0;
    // Spread the sample over the whole list (LFW first, then the others).
    const size_t stride = photos.size() / static_cast<size_t>(count) + 1;
    for (size_t i = 0; i < photos.size() && n < count; i += stride) {
        const LabelledPhoto& p = photos[i];
        if (isValidationIdentity(photoIdentity(p.file)) != validation)
            continue;
        GreyImage img;
        if (!loadGrey(dir + "/" + p.file, &img)) {
            std::fprintf(stderr, "cannot read %s\n", p.file.c_str());
            return 1;
        }
        LabelledPhoto L = p;
        if (mirror)
            mirrorPhoto(img, p, &img, &L);
        if (rotate != 0) {
            GreyImage r;
            LabelledPhoto rl;
            rotatePhoto(img, L, rotate, &r, &rl);
            img = std::move(r);
            L = std::move(rl);
        }
        for (const LabelledFace& f : L.faces) {
            std::array<uint8_t, 400> w{};
            if (n >= count || !cropWindow(img, windowOfBox(f), &w))
                continue;
            const int ox = (n % cols) * kCell + 1, oy = (n / cols) * kCell + 1;
            for (int y = 0; y < 20 * kZoom; ++y)
                for (int x = 0; x < 20 * kZoom; ++x)
                    sheet.px[static_cast<size_t>(oy + y) * static_cast<size_t>(sheet.width) + static_cast<size_t>(ox + x)] =
                        w[static_cast<size_t>((y / kZoom) * 20 + x / kZoom)];
            ++n;
        }
    }
    if (!saveGrey(out, sheet)) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%d windows\n", n);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && !std::strcmp(argv[1], "split"))
        return runSplit(argv[2]);
    if (argc >= 4 && !std::strcmp(argv[1], "sheet"))
        return runSheet(argc, argv);
    return usage();
}
