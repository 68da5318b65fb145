// Landmark aligner time per face against dlib's 68-point shape predictor, on
// the same photos and face boxes in the same run.
//   landmarks_bench --data DIR --predictor FILE [--faces N]
// DIR holds labels.jsonl and images/; the boxes are the labelled ones.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <dlib/image_io.h>
#include <dlib/image_processing.h>

#include "face_align.h"

namespace {

struct Face {
    std::string file;
    double box[4];
};

// The labelled faces of labels.jsonl (file name and box of each face).
std::vector<Face> readLabels(const std::string& path) {
    std::vector<Face> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t f = line.find("\"file\":\"");
        if (f == std::string::npos) continue;
        size_t fe = line.find('"', f + 8);
        std::string file = line.substr(f + 8, fe - f - 8);
        size_t faces = line.find("\"faces\":[");
        size_t ignore = line.find("\"ignore\":");
        size_t pos = faces;
        while (pos != std::string::npos) {
            pos = line.find("\"box\":[", pos);
            if (pos == std::string::npos || (ignore != std::string::npos && pos > ignore)) break;
            Face face;
            face.file = file;
            if (std::sscanf(line.c_str() + pos + 7, "%lf,%lf,%lf,%lf", &face.box[0], &face.box[1], &face.box[2],
                            &face.box[3]) == 4)
                out.push_back(face);
            pos += 7;
        }
    }
    return out;
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::string data, predictorPath;
    size_t maxFaces = 400;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--data")) data = argv[i + 1];
        else if (!std::strcmp(argv[i], "--predictor")) predictorPath = argv[i + 1];
        else if (!std::strcmp(argv[i], "--faces")) maxFaces = static_cast<size_t>(std::atoi(argv[i + 1]));
    }
    if (data.empty() || predictorPath.empty()) {
        std::fprintf(stderr, "usage: landmarks_bench --data DIR --predictor FILE [--faces N]\n");
        return 2;
    }
    std::vector<Face> all = readLabels(data + "/labels.jsonl");
    if (all.empty()) {
        std::fprintf(stderr, "landmarks_bench: no faces in %s/labels.jsonl\n", data.c_str());
        return 1;
    }
    // An even spread over the set.
    std::vector<Face> faces;
    const size_t step = std::max<size_t>(1, all.size() / maxFaces);
    for (size_t i = 0; i < all.size() && faces.size() < maxFaces; i += step) faces.push_back(all[i]);

    dlib::shape_predictor sp;
    dlib::deserialize(predictorPath) >> sp;

    struct Loaded {
        dlib::array2d<unsigned char> grey;
        Face face;
    };
    std::vector<Loaded> images(faces.size());
    for (size_t i = 0; i < faces.size(); ++i) {
        dlib::load_image(images[i].grey, data + "/" + faces[i].file);
        images[i].face = faces[i];
    }

    LandmarkAligner* aligner = lmCreate(nullptr);
    if (!aligner) {
        std::fprintf(stderr, "landmarks_bench: the aligner could not be created\n");
        return 1;
    }
    std::vector<LandmarkPoint> points(39);
    double bestFresh = 1e30, bestBoth = 1e30, bestDlib = 1e30;
    long sink = 0;
    for (int round = 0; round < 3; ++round) {
        double fresh = 0, both = 0, peer = 0;
        for (Loaded& im : images) {
            LandmarkImage view{0x801, &im.grey[0][0], static_cast<int32_t>(im.grey.nc()),
                               static_cast<int32_t>(im.grey.nr()), static_cast<int32_t>(im.grey.width_step())};
            FaceBox box{static_cast<int32_t>(im.face.box[0]), static_cast<int32_t>(im.face.box[1]),
                        static_cast<int32_t>(im.face.box[2]), static_cast<int32_t>(im.face.box[3])};
            int32_t code = 1;
            FaceBoxList list{&box, 1, &code};
            double t0 = now();
            lmAlignFaces(nullptr, aligner, &view, &list, LM_MODE_FRESH, 1, points.data());
            double t1 = now();
            lmAlignFaces(nullptr, aligner, &view, &list, LM_MODE_SEEDED, 1, points.data());
            double t2 = now();
            sink += points[20].x;
            dlib::rectangle rect(static_cast<long>(im.face.box[0]), static_cast<long>(im.face.box[1]),
                                 static_cast<long>(im.face.box[0] + im.face.box[2]),
                                 static_cast<long>(im.face.box[1] + im.face.box[3]));
            double t3 = now();
            dlib::full_object_detection shape = sp(im.grey, rect);
            double t4 = now();
            sink += shape.part(30).x();
            fresh += t1 - t0;
            both += t2 - t0;
            peer += t4 - t3;
        }
        bestFresh = std::min(bestFresh, fresh);
        bestBoth = std::min(bestBoth, both);
        bestDlib = std::min(bestDlib, peer);
    }
    lmDestroy(nullptr, &aligner);
    const double n = static_cast<double>(images.size());
    std::printf("faces %zu (checksum %ld)\n", images.size(), sink);
    std::printf("aligner fresh          %.3f ms/face\n", 1e3 * bestFresh / n);
    std::printf("aligner fresh + mode 2 %.3f ms/face\n", 1e3 * bestBoth / n);
    std::printf("dlib 68-point          %.3f ms/face\n", 1e3 * bestDlib / n);
    std::printf("goal landmarks_fresh ratio=%.3f target<=1\n", bestFresh / bestDlib);
    std::printf("goal landmarks_fresh_and_refine ratio=%.3f target<=1\n", bestBoth / bestDlib);
    return 0;
}
