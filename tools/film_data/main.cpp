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

#include "film.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Replaces the contents of out with the file's bytes. A file that cannot be opened returns false
// and leaves out as it was, while an empty file gives an empty vector and true.
static bool readFile(const std::string& path, std::vector<uint8_t>* out)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    out->assign(bytes.begin(), bytes.end());
    return true;
}

// Overwrites the file in place: opening with Truncate drops the old contents before the first new
// byte is written. main therefore calls this only after every check has passed.
static bool writeFile(const std::string& path, const std::vector<uint8_t>& data)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 n = f.write(reinterpret_cast<const char*>(data.data()), static_cast<qint64>(data.size()));
    // A short write counts as failure. QFile buffers its output, so write can report the full
    // count before the bytes reach the system; the flush brings out an error such as a full disk
    // here, while it can still be returned.
    return n == static_cast<qint64>(data.size()) && f.flush();
}

// Turns a check result into the process exit code, 0 or 1, which the callers pass on. Problems go
// to stderr whatever verbose says; the measured notes go to stdout and only when verbose is set.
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
    // The CLUT goes through the same sampling as the film stocks. With mono false the three planes
    // stay separate, so a swapped channel shows up as a mismatch instead of being averaged away.
    const std::vector<uint8_t> t = filmdata::sampleTable(
        [&clut](const double in[3], double o[3]) { clut.eval(in, o); }, false);
    for (int e = 0; e < filmdata::kEntries; ++e) {
        // Undoes the entry formula 289 i2 + 17 i1 + i0. Entry 20, for example, is nodes (3, 1, 0),
        // so planes 0, 1 and 2 must hold 48, 16 and 0. Node 16 stands for 256, which a byte cannot
        // hold, hence the limit of 255 in the comparison.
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

// Renders a row of the contact sheet with the film library itself: the
// colour table as the film tab would select it, or a grain on its own.
static bool renderRow(int table, int grain, QImage* rgb)
{
    const int w = rgb->width(), h = rgb->height();
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16. The
    // result is read back with this same stride.
    const int stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> bgr(static_cast<size_t>(stride) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* s = rgb->constScanLine(y) + 3 * x;
            uint8_t* d = bgr.data() + static_cast<size_t>(y) * stride + 3 * x;
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    FilmImage img{};
    bool ok = filmInit(&img) == FILM_OK && filmSetSource(&img, bgr.data(), w, h, stride, 0) == FILM_OK;
    // File table numbers start at 0 and run through all groups, while the library's selectors
    // count from 1 within their own group. Tables 0 to 27 become LUT 1 to 28, 28 to 31 contrast 1
    // to 4, 32 to 35 saturation 1 to 4, and 36 to 42 special 1 to 7. Table 33, for example, is
    // saturation 2.
    if (ok && table >= 0 && table < filmdata::kFirstContrast)
        ok = filmSetFilmType(&img, 1) == FILM_OK && filmSelectLut(&img, table + 1) == FILM_OK;
    else if (ok && table >= filmdata::kFirstContrast && table < filmdata::kFirstSaturation)
        ok = filmSelectContrast(&img, table - filmdata::kFirstContrast + 1) == FILM_OK;
    else if (ok && table >= filmdata::kFirstSaturation && table < filmdata::kSpecialMono)
        ok = filmSelectSaturation(&img, table - filmdata::kFirstSaturation + 1) == FILM_OK;
    else if (ok && table >= filmdata::kSpecialMono)
        ok = filmSelectSpecial(&img, table - filmdata::kSpecialMono + 1) == FILM_OK;
    if (ok && grain > 0)
        ok = filmSelectGrainTable(&img, grain) == FILM_OK;
    ok = ok && filmRender(&img) == FILM_OK;
    if (ok)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* s = img.data + static_cast<size_t>(y) * stride + 3 * x;
                uint8_t* d = rgb->scanLine(y) + 3 * x;
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
    filmRelease(&img);
    return ok;
}

// Returns an exit code, and 0 without doing anything when no sheet was asked for. An unreadable
// photo only gives a message, but a row that fails to render makes the result 1.
static int writeSheet(const std::vector<uint8_t>& data, const std::string& sheet, const std::string& photoPath)
{
    if (sheet.empty())
        return 0;
    QImage photo;
    if (!photoPath.empty() && !photo.load(QString::fromStdString(photoPath)))
        std::fprintf(stderr, "cannot read the photo %s; the sheet goes without it\n", photoPath.c_str());
    std::string error;
    // renderRow passes only table numbers to the library, so the data must be loaded before
    // drawing starts and freed only after the last row.
    if (filmLoadData(data.data(), static_cast<int>(data.size())) != FILM_OK) {
        std::fprintf(stderr, "the film library does not take the data\n");
        return 1;
    }
    bool rendered = true;
    // renderRow stands first in the && so that it still runs after an earlier failure; one bad row
    // keeps the flag false without stopping the rest.
    const auto render = [&rendered](int table, int grain, QImage* rgb) { rendered = renderRow(table, grain, rgb) && rendered; };
    const bool drawn = filmdata::drawContactSheet(data, photo, render, QString::fromStdString(sheet), &error);
    filmFreeData();
    if (!drawn || !rendered) {
        std::fprintf(stderr, "%s\n", drawn ? "a row of the contact sheet failed to render" : error.c_str());
        return 1;
    }
    std::printf("contact sheet: %s\n", sheet.c_str());
    return 0;
}

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    std::string sheet, photoPath;
    // Options may stand anywhere on the command line; what remains in args is the mode followed by
    // its paths.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--sheet" || a == "--photo") && i + 1 < argc)
            (a == "--sheet" ? sheet : photoPath) = argv[++i];
        else
            args.push_back(a);
    }
    // Two arguments are enough for check; build and verify test for their third one below.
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
    // Qt picks its platform plugin while this object is constructed, so the variable has to be set
    // before this line.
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
        // Both calls report through the same error string, and the build runs only on sources that
        // loaded completely.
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
        // The first check looks at the finished bytes alone, the second compares them with the
        // CLUTs. Merging them gives one report and one exit code.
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
            // The comparison comes before the report, so a differing file ends the run with 1 and
            // no check results are printed.
            if (existing != data) {
                std::fprintf(stderr, "%s differs from what the tool builds; rebuild and commit it\n",
                             outPath.c_str());
                return 1;
            }
            std::printf("%s matches the build\n", outPath.c_str());
            const int rc = report(rep, false);
            return rc != 0 ? rc : writeSheet(data, sheet, photoPath);
        }
        // Reporting before writing means that a failed check leaves an existing output file
        // untouched.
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
