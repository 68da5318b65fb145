// face_tool: runs the program's face code on photo files.
//
//   face_tool detect [--draw OUT.png] IMAGE...
//   face_tool landmarks [--draw OUT.png] IMAGE...
//   face_tool skin [--draw OUT.png] IMAGE...
//   face_tool portrait IMAGE OUT.png [--soften N] [--whiten N]
//
// prints one JSON line per photo:
//   {"file": PATH, "ms": detection time, "faces": [{"box": [x, y, w, h],
//    "angle": degrees, "code": orientation code}]}
// or {"file": PATH, "error": TEXT} for a photo that cannot be read. Photos are
// converted and detected exactly as the program does when it opens them.
// With --draw the photo is written with the boxes drawn (several photos:
// OUT-1.png, OUT-2.png, ...). Exit status 0, 1 when a photo failed, 2 for
// wrong usage.
//
// landmarks also runs the portrait landmark step on every face (aligner, then
// the 95-slot layout) and adds to each face "status" (0, or the step's code),
// "landmarks39": [[x, y], ...] and "landmarks95": [[x, y], ...] (empty when
// the step failed), and "landmarks_ms" to the photo; --draw adds the points.
//
// skin runs the portrait analysis on the faces found (aligner, layout, skin
// masker, as the program runs them) and adds to each face "mask": [w, h] of
// its skin mask (low resolution), "scale" (photo pixels per mask pixel),
// "skin": the number of mask pixels above 0 and "status" (0, or the mask
// step's code), and "skin_ms" to the photo; --draw overlays each face's mask
// in red.
// portrait retouches one photo as the Portrait tab does: detection, the
// portrait wrapper's analysis and process with every face at the given
// softening and whitening (0..100, default 0), and writes the result to
// OUT.png as the tab shows it (pixels the retouch left alone are the photo's
// own). Its JSON line is detect's with "process_ms", "analysis" and "process"
// (the wrapper's two statuses) added to the photo; exit status 1 also when
// the process failed, as it does on a photo without faces (the photo is then
// written unchanged).
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "IQFaceEngine.h"
#include "IQImageConvert.h"
#include "beauty_landmarks.h"
#include "beauty_utils.h"
#include "face.h"
#include "face_tool_photo.h"

#include <QtPlugin>

Q_IMPORT_PLUGIN(QRawPlugin)

namespace {

std::string jsonString(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// Reads "[--draw OUT.png] IMAGE..." of a subcommand; false (after saying why)
// when the words are off.
bool parseArguments(int argc, char** argv, const char* command, std::string* draw, std::vector<std::string>* files)
{
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--draw") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "face_tool: --draw needs a file name\n");
                return false;
            }
            *draw = argv[++i];
        } else if (std::strncmp(argv[i], "--", 2) == 0) {
            // A mistyped or foreign option is no photo to look for.
            std::fprintf(stderr, "face_tool: unknown option %s\n", argv[i]);
            std::fprintf(stderr, "usage: face_tool %s [--draw OUT.png] IMAGE...\n", command);
            return false;
        } else {
            files->push_back(argv[i]);
        }
    }
    if (files->empty()) {
        std::fprintf(stderr, "usage: face_tool %s [--draw OUT.png] IMAGE...\n", command);
        return false;
    }
    return true;
}

// Loads one photo as the program does and finds its faces, timing the
// detection; a photo that cannot be read is reported as its JSON line.
bool loadAndDetect(IQFaceDetector& detector, const std::string& file, Photo* photo, IQFaceList* faces,
                   std::vector<int>* codes, double* ms)
{
    std::string error;
    if (!loadPhoto(QString::fromLocal8Bit(file.c_str()), photo, &error)) {
        std::printf("{\"file\": %s, \"error\": %s}\n", jsonString(file).c_str(), jsonString(error).c_str());
        std::fflush(stdout);
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    *faces = detector.detect(&photo->rec, codes);
    *ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    return true;
}

int detectCommand(int argc, char** argv)
{
    std::string draw;
    std::vector<std::string> files;
    if (!parseArguments(argc, argv, "detect", &draw, &files))
        return 2;
    IQFaceDetector detector;
    int status = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        Photo photo;
        std::vector<int> codes;
        IQFaceList faces;
        double ms = 0;
        if (!loadAndDetect(detector, file, &photo, &faces, &codes, &ms)) {
            status = 1;
            continue;
        }
        std::string line = "{\"file\": " + jsonString(file) + ", \"ms\": ";
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.3f", ms);
        line += buf;
        line += ", \"faces\": [";
        for (size_t f = 0; f < faces.size(); ++f) {
            const IQFace& face = *faces[f];
            const int faceCode = codes[f];
            std::snprintf(buf, sizeof buf, "%s{\"box\": [%d, %d, %d, %d], ", f ? ", " : "", face.rect.x(),
                          face.rect.y(), face.rect.width(), face.rect.height());
            line += buf;
            std::snprintf(buf, sizeof buf, "\"angle\": %g, \"code\": %d}", static_cast<double>(face.angle), faceCode);
            line += buf;
        }
        line += "]}";
        std::printf("%s\n", line.c_str());
        if (!draw.empty()) {
            QImage out = photo.argb.convertToFormat(QImage::Format_RGB32);
            QPainter painter(&out);
            QPen pen(Qt::green);
            pen.setWidth(out.width() > 1200 ? 4 : 2);
            painter.setPen(pen);
            for (const auto& face : faces)
                painter.drawRect(face->rect);
            painter.end();
            const std::string name = drawFileName(draw, i, files.size());
            if (!out.save(QString::fromLocal8Bit(name.c_str()))) {
                std::fprintf(stderr, "face_tool: cannot write %s\n", name.c_str());
                status = 1;
            }
        }
        std::fflush(stdout);
    }
    return status;
}

// Coarse orientation (1 upright, 2 turned 90, 3 turned 270, 4 upside down)
// of a face from its roll angle, as the portrait analysis derives it.
int32_t orientationOfAngle(float angle)
{
    int a = static_cast<int>(angle) % 360;
    if (a < 0)
        a += 360;
    if (a >= 45 && a < 135)
        return 2;
    if (a >= 135 && a < 225)
        return 4;
    if (a >= 225 && a < 315)
        return 3;
    return 1;
}

// The 39 aligner points from their slots of a laid-out 95-slot set.
const int kSlotOf39[39] = {0,  3,  6,  9,  12, 15, 18, 39, 41, 42, 43, 45, 47, 48, 49, 51, 53, 54, 55, 57,
                           59, 60, 61, 67, 70, 75, 77, 78, 79, 81, 83, 84, 85, 88, 89, 90, 92, 93, 94};

std::string pointList(const LandmarkPoint* p, const int* order, int n)
{
    std::string out = "[";
    char buf[32];
    for (int i = 0; i < n; ++i) {
        const LandmarkPoint& q = p[order ? order[i] : i];
        std::snprintf(buf, sizeof buf, "%s[%d, %d]", i ? ", " : "", q.x, q.y);
        out += buf;
    }
    return out + "]";
}

int landmarksCommand(int argc, char** argv)
{
    std::string draw;
    std::vector<std::string> files;
    if (!parseArguments(argc, argv, "landmarks", &draw, &files))
        return 2;
    IQFaceDetector detector;
    int status = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        Photo photo;
        std::vector<int> codes;
        IQFaceList faces;
        double ms = 0;
        if (!loadAndDetect(detector, file, &photo, &faces, &codes, &ms)) {
            status = 1;
            continue;
        }
        QElapsedTimer timer;
        timer.start();
        std::vector<LandmarkSet> sets(faces.size());
        std::vector<int32_t> results(faces.size());
        for (size_t f = 0; f < faces.size(); ++f) {
            const IQFace& face = *faces[f];
            FaceBox box{face.rect.left(), face.rect.top(), face.rect.right(), face.rect.bottom()};
            int32_t orientation = orientationOfAngle(face.angle);
            std::memset(&sets[f], 0, sizeof sets[f]);
            sets[f].count = LANDMARK_SLOTS;
            LandmarkRef ref{sets[f].point, LANDMARK_SLOTS};
            LandmarkPoint saved[LANDMARK_SLOTS];
            LandmarkAligner* aligner = nullptr;
            const int32_t trackingImage[3] = {0, 0, 0};
            results[f] = beautyAlignLandmarks(nullptr, trackingImage, &photo.rec, &box, &orientation, 1, &aligner,
                                              saved, &ref, 0, 0, 0, -1, 0, 0);
            lmDestroy(nullptr, &aligner);
        }
        const double landmarkMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        std::string line = "{\"file\": " + jsonString(file) + ", \"ms\": ";
        char buf[96];
        std::snprintf(buf, sizeof buf, "%.3f, \"landmarks_ms\": %.3f", ms, landmarkMs);
        line += buf;
        line += ", \"faces\": [";
        for (size_t f = 0; f < faces.size(); ++f) {
            const IQFace& face = *faces[f];
            std::snprintf(buf, sizeof buf, "%s{\"box\": [%d, %d, %d, %d], ", f ? ", " : "", face.rect.x(),
                          face.rect.y(), face.rect.width(), face.rect.height());
            line += buf;
            std::snprintf(buf, sizeof buf, "\"angle\": %g, \"code\": %d, \"status\": %d, ",
                          static_cast<double>(face.angle), codes[f], results[f]);
            line += buf;
            const bool ok = results[f] == 0;
            line += "\"landmarks39\": " + (ok ? pointList(sets[f].point, kSlotOf39, 39) : std::string("[]"));
            line += ", \"landmarks95\": " + (ok ? pointList(sets[f].point, nullptr, LANDMARK_SLOTS) : std::string("[]"));
            line += "}";
        }
        line += "]}";
        std::printf("%s\n", line.c_str());
        if (!draw.empty()) {
            QImage out = photo.argb.convertToFormat(QImage::Format_RGB32);
            QPainter painter(&out);
            QPen pen(Qt::green);
            const int width = out.width() > 1200 ? 4 : 2;
            pen.setWidth(width);
            painter.setPen(pen);
            for (const auto& face : faces)
                painter.drawRect(face->rect);
            painter.setPen(Qt::NoPen);
            for (size_t f = 0; f < faces.size(); ++f) {
                if (results[f] != 0)
                    continue;
                for (int k = 0; k < LANDMARK_SLOTS; ++k) {
                    // Aligner points in red, the slots the layout completes in yellow.
                    bool aligned = false;
                    for (int s : kSlotOf39)
                        aligned = aligned || s == k;
                    painter.setBrush(aligned ? Qt::red : Qt::yellow);
                    painter.drawEllipse(QPoint(sets[f].point[k].x, sets[f].point[k].y), width, width);
                }
            }
            painter.end();
            const std::string name = drawFileName(draw, i, files.size());
            if (!out.save(QString::fromLocal8Bit(name.c_str()))) {
                std::fprintf(stderr, "face_tool: cannot write %s\n", name.c_str());
                status = 1;
            }
        }
        std::fflush(stdout);
    }
    return status;
}

int skinCommand(int argc, char** argv)
{
    std::string draw;
    std::vector<std::string> files;
    if (!parseArguments(argc, argv, "skin", &draw, &files))
        return 2;
    IQFaceDetector detector;
    int status = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        Photo photo;
        std::vector<int> codes;
        IQFaceList found;
        double ms = 0;
        if (!loadAndDetect(detector, file, &photo, &found, &codes, &ms)) {
            status = 1;
            continue;
        }
        std::vector<QRect> rects;
        std::vector<float> angles;
        for (const auto& f : found) {
            rects.push_back(f->rect);
            angles.push_back(f->angle);
        }
        QElapsedTimer timer;
        timer.start();
        std::vector<SkinMask> masks;
        std::string error;
        if (!skinMasks(photo, found, &masks, &error)) {
            std::printf("{\"file\": %s, \"error\": %s}\n", jsonString(file).c_str(), jsonString(error).c_str());
            std::fflush(stdout);
            status = 1;
            continue;
        }
        const size_t n = masks.size();
        const double skinMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

        std::string line = "{\"file\": " + jsonString(file) + ", \"ms\": ";
        char buf[160];
        std::snprintf(buf, sizeof buf, "%.3f, \"skin_ms\": %.3f", ms, skinMs);
        line += buf;
        line += ", \"faces\": [";
        for (size_t f = 0; f < n; ++f) {
            const QRect& r = rects[f];
            const SkinMask& m = masks[f];
            std::snprintf(buf, sizeof buf, "%s{\"box\": [%d, %d, %d, %d], \"angle\": %g, \"code\": %d, ",
                          f ? ", " : "", r.x(), r.y(), r.width(), r.height(), static_cast<double>(angles[f]),
                          codes[f]);
            line += buf;
            std::snprintf(buf, sizeof buf, "\"status\": %d, \"mask\": [%d, %d], \"scale\": %d, \"skin\": %lld}",
                          m.status, m.width, m.height, m.scale, static_cast<long long>(m.skin));
            line += buf;
        }
        line += "]}";
        std::printf("%s\n", line.c_str());
        if (!draw.empty()) {
            // Each mask pixel tints its photo pixels red by its value; the
            // engine's photo may be a little wider than the file (even width).
            QImage out = photo.argb.convertToFormat(QImage::Format_RGB32);
            for (const SkinMask& m : masks) {
                if (m.scale < 1)
                    continue;
                for (int y = 0; y < out.height(); ++y) {
                    const int my = y / m.scale;
                    if (my >= m.height)
                        break;
                    QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
                    for (int x = 0; x < out.width(); ++x) {
                        const int mx = x / m.scale;
                        if (mx >= m.width)
                            break;
                        const int a = m.mask[size_t(my) * size_t(m.width) + size_t(mx)] / 2;
                        if (a == 0)
                            continue;
                        const QRgb p = row[x];
                        row[x] = qRgb((qRed(p) * (255 - a) + 255 * a) / 255, qGreen(p) * (255 - a) / 255,
                                      qBlue(p) * (255 - a) / 255);
                    }
                }
            }
            QPainter painter(&out);
            QPen pen(Qt::green);
            pen.setWidth(out.width() > 1200 ? 4 : 2);
            painter.setPen(pen);
            for (size_t f = 0; f < n; ++f)
                painter.drawRect(rects[f]);
            painter.end();
            const std::string name = drawFileName(draw, i, files.size());
            if (!out.save(QString::fromLocal8Bit(name.c_str()))) {
                std::fprintf(stderr, "face_tool: cannot write %s\n", name.c_str());
                status = 1;
            }
        }
        std::fflush(stdout);
    }
    return status;
}

// Reads "IMAGE OUT.png [--soften N] [--whiten N]"; false (after saying why)
// when the words are off.
bool parsePortraitArguments(int argc, char** argv, std::string* in, std::string* out, int* soften, int* whiten)
{
    std::vector<std::string> files;
    for (int i = 0; i < argc; ++i) {
        const bool isSoften = std::strcmp(argv[i], "--soften") == 0;
        if (isSoften || std::strcmp(argv[i], "--whiten") == 0) {
            char* end = nullptr;
            const long v = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : -1;
            if (i + 1 >= argc || end == argv[i + 1] || *end != '\0' || v < 0 || v > 100) {
                std::fprintf(stderr, "face_tool: %s needs a level 0..100\n", argv[i]);
                return false;
            }
            *(isSoften ? soften : whiten) = static_cast<int>(v);
            ++i;
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.size() != 2) {
        std::fprintf(stderr, "usage: face_tool portrait IMAGE OUT.png [--soften N] [--whiten N]\n");
        return false;
    }
    *in = files[0];
    *out = files[1];
    return true;
}

int portraitCommand(int argc, char** argv)
{
    std::string file, outName;
    int soften = 0, whiten = 0;
    if (!parsePortraitArguments(argc, argv, &file, &outName, &soften, &whiten))
        return 2;
    IQFaceDetector detector;
    Photo photo;
    std::vector<int> codes;
    IQFaceList faces;
    double ms = 0;
    if (!loadAndDetect(detector, file, &photo, &faces, &codes, &ms))
        return 1;
    QElapsedTimer timer;
    timer.start();
    PortraitRetouch run;
    std::string error;
    if (!retouchPortrait(photo, faces, soften, whiten, &run, &error)) {
        std::printf("{\"file\": %s, \"error\": %s}\n", jsonString(file).c_str(), jsonString(error).c_str());
        return 1;
    }
    const double processMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    std::string line = "{\"file\": " + jsonString(file) + ", \"ms\": ";
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.3f, \"process_ms\": %.3f, \"analysis\": %d, \"process\": %d", ms, processMs,
                  run.analysis, run.process);
    line += buf;
    line += ", \"faces\": [";
    for (size_t f = 0; f < faces.size(); ++f) {
        const IQFace& face = *faces[f];
        std::snprintf(buf, sizeof buf, "%s{\"box\": [%d, %d, %d, %d], \"angle\": %g, \"code\": %d}", f ? ", " : "",
                      face.rect.x(), face.rect.y(), face.rect.width(), face.rect.height(),
                      static_cast<double>(face.angle), codes[f]);
        line += buf;
    }
    line += "]}";
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (!run.picture.save(QString::fromLocal8Bit(outName.c_str()))) {
        std::fprintf(stderr, "face_tool: cannot write %s\n", outName.c_str());
        return 1;
    }
    return run.process == 0 ? 0 : 1;
}

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
};

const Command kCommands[] = {
    {"detect", detectCommand},
    {"landmarks", landmarksCommand},
    {"skin", skinCommand},
    {"portrait", portraitCommand},
};

}  // namespace

int main(int argc, char** argv)
{
    // Image plugins need an application object.
    QCoreApplication app(argc, argv);
    if (argc >= 2)
        for (const Command& c : kCommands)
            if (std::strcmp(argv[1], c.name) == 0)
                return c.run(argc - 2, argv + 2);
    std::fprintf(stderr, "usage: face_tool detect [--draw OUT.png] IMAGE...\n");
    std::fprintf(stderr, "       face_tool landmarks [--draw OUT.png] IMAGE...\n");
    std::fprintf(stderr, "       face_tool skin [--draw OUT.png] IMAGE...\n");
    std::fprintf(stderr, "       face_tool portrait IMAGE OUT.png [--soften N] [--whiten N]\n");
    return 2;
}
