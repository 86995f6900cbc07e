#include "host/numbered_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

namespace tambrix {
namespace {

constexpr int last_number = 99999;

}  // namespace

NumberedFile create_numbered_file(const char* stem, const char* extension) {
    NumberedFile file;
    for (int number = 1; number <= last_number; ++number) {
        char name[256];
        std::snprintf(name, sizeof name, "%s-%03d%s", stem, number, extension);
        file.name = name;
        // O_EXCL: the name is taken only if nothing of that name exists, links included.
        file.fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file.fd >= 0) return file;
        if (errno != EEXIST) {
            file.error = errno;
            return file;
        }
    }
    file.error = EEXIST;
    return file;
}

}  // namespace tambrix
