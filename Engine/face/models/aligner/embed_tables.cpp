// Build-time helper: writes a binary file as a C string literal ("\xNN" pieces
// of 32 bytes a line) to be included as the initialiser of a char array.
// Usage: embed_tables INPUT OUTPUT
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: embed_tables INPUT OUTPUT\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (!in) {
        std::fprintf(stderr, "embed_tables: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> bytes;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(in);
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "embed_tables: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "// Generated at build time; do not edit.\n");
    if (bytes.empty()) std::fprintf(out, "\"\"\n");
    for (size_t i = 0; i < bytes.size(); i += 32) {
        std::fputc('"', out);
        for (size_t j = i; j < bytes.size() && j < i + 32; ++j) std::fprintf(out, "\\x%02x", bytes[j]);
        std::fputs("\"\n", out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
