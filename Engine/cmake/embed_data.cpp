// Build-time helper of lustrel_embed_data: writes bytes [offset, offset + size)
// of a file (size -1: to the end) as text to include in a source file, either
// as a list of hex bytes inside an array initialiser (16 a line) or as a string
// literal ("\xNN" pieces of 32 bytes a line), which compiles fast for files of
// megabytes. The output is replaced only when its text changes.
// Usage: embed_data INPUT OUTPUT OFFSET SIZE bytes|string
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static bool readAll(const char* path, std::vector<unsigned char>* out)
{
    std::FILE* in = std::fopen(path, "rb");
    if (!in)
        return false;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
        out->insert(out->end(), buf, buf + n);
    const bool ok = !std::ferror(in);
    std::fclose(in);
    return ok;
}

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: embed_data INPUT OUTPUT OFFSET SIZE bytes|string\n");
        return 2;
    }
    const std::string form = argv[5];
    const long long offset = std::atoll(argv[3]);
    long long size = std::atoll(argv[4]);
    std::vector<unsigned char> bytes;
    if (!readAll(argv[1], &bytes)) {
        std::fprintf(stderr, "embed_data: cannot read %s\n", argv[1]);
        return 1;
    }
    const long long have = static_cast<long long>(bytes.size());
    if (size < 0)
        size = have - offset;
    if (offset < 0 || size < 0 || offset > have || have - offset < size) {
        std::fprintf(stderr, "embed_data: %s has %lld bytes, needs %lld from offset %lld\n", argv[1], have, size,
                     offset);
        return 1;
    }
    std::string text = "// Generated from " + std::string(argv[1]) + " at build time; do not edit.\n";
    char piece[8];
    if (form == "string") {
        if (size == 0)
            text += "\"\"\n";
        for (long long i = 0; i < size; i += 32) {
            text += '"';
            for (long long j = i; j < size && j < i + 32; ++j) {
                std::snprintf(piece, sizeof piece, "\\x%02x", bytes[offset + j]);
                text += piece;
            }
            text += "\"\n";
        }
    } else if (form == "bytes") {
        for (long long i = 0; i < size; ++i) {
            std::snprintf(piece, sizeof piece, "0x%02x,", bytes[offset + i]);
            text += piece;
            if (i % 16 == 15 || i + 1 == size)
                text += '\n';
        }
    } else {
        std::fprintf(stderr, "embed_data: unknown form %s\n", argv[5]);
        return 2;
    }
    std::vector<unsigned char> old;
    if (readAll(argv[2], &old) && std::string(old.begin(), old.end()) == text)
        return 0;
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "embed_data: cannot write %s\n", argv[2]);
        return 1;
    }
    const bool wrote = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && wrote ? 0 : 1;
}
