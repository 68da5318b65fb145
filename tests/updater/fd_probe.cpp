// Started as an "installer" by the tests: writes the numbers of the
// descriptors it was started with, one a line, to the file named by
// LUSTREL_FD_PROBE_OUT.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main()
{
    const char* out = std::getenv("LUSTREL_FD_PROBE_OUT");
    DIR* dir = opendir("/proc/self/fd");
    if (!out || !dir)
        return 1;
    const int own = dirfd(dir);
    std::string list;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.' || std::atoi(e->d_name) == own)
            continue;
        list += e->d_name;
        list += '\n';
    }
    closedir(dir);
    // Written whole under another name, so the test never reads half a list.
    const std::string part = std::string(out) + ".tmp";
    FILE* f = std::fopen(part.c_str(), "w");
    if (!f)
        return 1;
    std::fputs(list.c_str(), f);
    std::fclose(f);
    return std::rename(part.c_str(), out) == 0 ? 0 : 1;
}
