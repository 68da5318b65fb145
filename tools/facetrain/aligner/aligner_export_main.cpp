// aligner_export: writes the landmark aligner's table file.
//   aligner_export --placeholder OUT   tables without training (see the README
//                                      in Engine/face/models/aligner)
//   aligner_export --check FILE        loads FILE through the engine's loader
#include <cstdio>
#include <cstring>
#include <vector>

#include "aligner_export.h"

// Command line front end of the table exporter, with one mode that writes untrained tables and one
// that checks a file. Both pass the bytes through the same validation: writing does so before the
// output is opened, so a rejected table leaves an existing file alone, and checking does so once
// the file has been read into memory. The exit code is 0 for success, 1 for a failed read, write
// or validation, and 2 for wrong arguments.
static bool readFile(const char* path, std::vector<uint8_t>* out) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    std::fclose(f);
    return true;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--placeholder") == 0) {
        std::vector<uint8_t> bytes = facetrain::placeholderAlignerTables();
        std::string err = facetrain::validateAlignerTables(bytes);
        if (!err.empty()) {
            std::fprintf(stderr, "aligner_export: %s\n", err.c_str());
            return 1;
        }
        std::FILE* f = std::fopen(argv[2], "wb");
        // fclose is part of the test because buffered data may fail to reach the disk only at that
        // point.
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "aligner_export: cannot write %s\n", argv[2]);
            return 1;
        }
        std::printf("wrote %zu bytes to %s\n", bytes.size(), argv[2]);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
        std::vector<uint8_t> bytes;
        if (!readFile(argv[2], &bytes)) {
            std::fprintf(stderr, "aligner_export: cannot read %s\n", argv[2]);
            return 1;
        }
        std::string err = facetrain::validateAlignerTables(bytes);
        std::printf("%s: %s\n", argv[2], err.empty() ? "valid" : err.c_str());
        return err.empty() ? 0 : 1;
    }
    std::fprintf(stderr, "usage: aligner_export --placeholder OUT | --check FILE\n");
    return 2;
}
