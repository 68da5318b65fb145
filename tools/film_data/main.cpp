// film_data_tool: builds, checks and verifies the film data resource.
//
//   film_data_tool build  <clut-dir> <film.data> [--sheet out.png] [--photo in.jpg]
//   film_data_tool check  <film.data>            [--sheet out.png] [--photo in.jpg]
//   film_data_tool verify <clut-dir> <film.data> [--sheet out.png] [--photo in.jpg]
//
// build writes the file only when every check passes; verify rebuilds in memory
// and compares with an existing file byte for byte. --sheet draws the contact
// sheet of the resulting tables.
#include "contact_sheet.h"
#include "film_data_builder.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static bool readFile(const std::string& path, std::vector<uint8_t>* out)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    out->assign(bytes.begin(), bytes.end());
    return true;
}

static bool writeFile(const std::string& path, const std::vector<uint8_t>& data)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 n = f.write(reinterpret_cast<const char*>(data.data()), static_cast<qint64>(data.size()));
    return n == static_cast<qint64>(data.size()) && f.flush();
}

static int report(const filmdata::CheckReport& rep, bool verbose)
{
    if (verbose)
        for (const std::string& n : rep.notes)
            std::printf("  %s\n", n.c_str());
    for (const std::string& p : rep.problems)
        std::fprintf(stderr, "check failed: %s\n", p.c_str());
    if (rep.ok())
        std::printf("all checks passed\n");
    return rep.ok() ? 0 : 1;
}

// The identity CLUT must come out as the identity table of the format; this
// guards the reading, the node placement and the B,G,R reordering.
static bool identitySelfTest(const std::string& clutDir)
{
    filmdata::HaldClut clut;
    std::string error;
    if (!filmdata::loadHaldClut(clutDir + "/identity-12.png", &clut, &error))
        return true; // optional input
    const std::vector<uint8_t> t = filmdata::sampleTable(
        [&clut](const double in[3], double o[3]) { clut.eval(in, o); }, false);
    for (int e = 0; e < filmdata::kEntries; ++e) {
        const int node[3] = {e % 17, (e / 17) % 17, e / 289};
        for (int p = 0; p < 3; ++p)
            if (t[p * filmdata::kEntries + e] != std::min(16 * node[p], 255)) {
                std::fprintf(stderr, "identity CLUT does not give the identity table at entry %d\n", e);
                return false;
            }
    }
    std::printf("identity CLUT gives the identity table\n");
    return true;
}

static void renderRow(const std::vector<uint8_t>& data, int table, int grain, QImage* rgb)
{
    if (table < 0)
        return;
    const uint8_t* lut = data.data() + static_cast<size_t>(table) * filmdata::kLutBytes;
    for (int y = 0; y < rgb->height(); ++y) {
        uint8_t* px = rgb->scanLine(y);
        for (int x = 0; x < rgb->width(); ++x, px += 3) {
            const uint8_t in[3] = {px[2], px[1], px[0]};
            uint8_t out[3];
            filmdata::lutLookup(lut, in, out);
            px[0] = out[2];
            px[1] = out[1];
            px[2] = out[0];
        }
    }
}

static int writeSheet(const std::vector<uint8_t>& data, const std::string& sheet, const std::string& photoPath)
{
    if (sheet.empty())
        return 0;
    QImage photo;
    if (!photoPath.empty() && !photo.load(QString::fromStdString(photoPath)))
        std::fprintf(stderr, "cannot read the photo %s; the sheet goes without it\n", photoPath.c_str());
    std::string error;
    const auto render = [&data](int table, int grain, QImage* rgb) { renderRow(data, table, grain, rgb); };
    if (!filmdata::drawContactSheet(data, photo, render, QString::fromStdString(sheet), &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("contact sheet: %s\n", sheet.c_str());
    return 0;
}

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    std::string sheet, photoPath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--sheet" || a == "--photo") && i + 1 < argc)
            (a == "--sheet" ? sheet : photoPath) = argv[++i];
        else
            args.push_back(a);
    }
    if (args.size() < 2) {
        std::fprintf(stderr,
                     "usage: %s build <clut-dir> <film.data> [--sheet out.png] [--photo in.jpg]\n"
                     "       %s check <film.data> [--sheet out.png] [--photo in.jpg]\n"
                     "       %s verify <clut-dir> <film.data> [--sheet out.png] [--photo in.jpg]\n",
                     argv[0], argv[0], argv[0]);
        return 2;
    }
    // The tool draws text into images and needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string mode = args[0];

    if (mode == "check") {
        std::vector<uint8_t> data;
        if (!readFile(args[1], &data)) {
            std::fprintf(stderr, "cannot read %s\n", args[1].c_str());
            return 1;
        }
        const int rc = report(filmdata::checkFilmData(data), true);
        return rc != 0 ? rc : writeSheet(data, sheet, photoPath);
    }
    if ((mode == "build" || mode == "verify") && args.size() >= 3) {
        const std::string clutDir = args[1];
        const std::string outPath = args[2];
        if (!identitySelfTest(clutDir))
            return 1;
        std::vector<uint8_t> data;
        std::string error;
        std::vector<filmdata::SampleStats> stats;
        filmdata::Sources sources;
        if (!filmdata::loadSources(clutDir, &sources, &error)
            || !filmdata::buildFilmData(sources, &data, &error, &stats)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        if (mode == "build")
            for (int t = 0; t < filmdata::kLutCount; ++t)
                if (stats[t].foldedCells > 0)
                    std::printf("  table %d (%s): %d folded cells relaxed in %d passes, largest change %.1f\n", t,
                                filmdata::tableInfo(t).name, stats[t].foldedCells, stats[t].repairPasses,
                                stats[t].maxRepair);
        filmdata::CheckReport rep = filmdata::checkFilmData(data);
        const filmdata::CheckReport src = filmdata::checkAgainstSources(data, sources);
        rep.notes.insert(rep.notes.end(), src.notes.begin(), src.notes.end());
        rep.problems.insert(rep.problems.end(), src.problems.begin(), src.problems.end());
        if (mode == "verify") {
            std::vector<uint8_t> existing;
            if (!readFile(outPath, &existing)) {
                std::fprintf(stderr, "cannot read %s\n", outPath.c_str());
                return 1;
            }
            if (existing != data) {
                std::fprintf(stderr, "%s differs from what the tool builds; rebuild and commit it\n",
                             outPath.c_str());
                return 1;
            }
            std::printf("%s matches the build\n", outPath.c_str());
            const int rc = report(rep, false);
            return rc != 0 ? rc : writeSheet(data, sheet, photoPath);
        }
        if (report(rep, true) != 0)
            return 1;
        if (!writeFile(outPath, data)) {
            std::fprintf(stderr, "cannot write %s\n", outPath.c_str());
            return 1;
        }
        std::printf("wrote %s (%zu bytes)\n", outPath.c_str(), data.size());
        return writeSheet(data, sheet, photoPath);
    }
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
