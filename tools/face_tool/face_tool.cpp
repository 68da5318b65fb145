// face_tool: runs the program's face code on photo files.
//
//   face_tool detect [--draw OUT.png] IMAGE...
//
// prints one JSON line per photo:
//   {"file": PATH, "ms": detection time, "faces": [{"box": [x, y, w, h],
//    "angle": degrees, "code": orientation code}]}
// or {"file": PATH, "error": TEXT} for a photo that cannot be read. Photos are
// converted and detected exactly as the program does when it opens them.
// With --draw the photo is written with the boxes drawn (several photos:
// OUT-1.png, OUT-2.png, ...). Exit status 0, 1 when a photo failed, 2 for
// wrong usage.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "IQFaceEngine.h"
#include "IQImageConvert.h"
#include "face.h"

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

// A photo as the program's engines see it (packed 4:2:2 record).
struct Photo {
    QImage argb;
    OffscreenImage rec{};
    bool ok = false;
    ~Photo()
    {
        if (ok)
            releaseOffscreenImage(&rec);
    }
};

bool loadPhoto(const QString& path, Photo* p, std::string* error)
{
    QImage img(path);
    if (img.isNull()) {
        *error = QFileInfo::exists(path) ? "not a readable image" : "no such file";
        return false;
    }
    p->argb = img.convertToFormat(QImage::Format_ARGB32);
    const int ew = engineWidthFor(p->argb.width());
    std::memset(&p->rec, 0, sizeof p->rec);
    p->rec.format = FORMAT_YUY2;
    p->rec.width = ew;
    p->rec.height = p->argb.height();
    if (ew < 0 || !allocOffscreenImage(&p->rec)) {
        *error = "image too large";
        return false;
    }
    p->ok = true;
    if (!imageToOffscreen(p->argb, &p->rec)) {
        *error = "image too large";
        return false;
    }
    return true;
}

std::string drawName(const std::string& out, size_t index, size_t count)
{
    if (count < 2)
        return out;
    const size_t dot = out.rfind('.');
    const std::string n = "-" + std::to_string(index + 1);
    return dot == std::string::npos ? out + n : out.substr(0, dot) + n + out.substr(dot);
}

int detectCommand(int argc, char** argv)
{
    std::string draw;
    std::vector<std::string> files;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--draw") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "face_tool: --draw needs a file name\n");
                return 2;
            }
            draw = argv[++i];
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: face_tool detect [--draw OUT.png] IMAGE...\n");
        return 2;
    }
    IQFaceDetector detector;
    int status = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        Photo photo;
        std::string error;
        if (!loadPhoto(QString::fromLocal8Bit(file.c_str()), &photo, &error)) {
            std::printf("{\"file\": %s, \"error\": %s}\n", jsonString(file).c_str(), jsonString(error).c_str());
            status = 1;
            std::fflush(stdout);
            continue;
        }
        QElapsedTimer timer;
        timer.start();
        std::vector<int> codes;
        const IQFaceList faces = detector.detect(&photo.rec, &codes);
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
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
            const std::string name = drawName(draw, i, files.size());
            if (!out.save(QString::fromLocal8Bit(name.c_str()))) {
                std::fprintf(stderr, "face_tool: cannot write %s\n", name.c_str());
                status = 1;
            }
        }
        std::fflush(stdout);
    }
    return status;
}

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
};

const Command kCommands[] = {
    {"detect", detectCommand},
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
    return 2;
}
