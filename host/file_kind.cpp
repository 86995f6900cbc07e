/*
 * Sorts a path by its file mode and lets only regular files be read. The read function gets its
 * descriptor from the open function, which checks the kind on the open descriptor; the path lookup
 * serves names that would not open. An empty kind after a failure means errno holds the cause.
 */
#include "host/file_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tambrix {
namespace {

std::string kind_of(mode_t mode) {
    if (S_ISREG(mode)) return "";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a directory";
    return "not a regular file";
}

}  // namespace

std::string irregular_kind(const char* path) {
    struct stat st {};
    if (stat(path, &st) != 0) return "";
    return kind_of(st.st_mode);
}

int open_regular_file(const char* path, std::string& kind) {
    kind.clear();
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and is refused below.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // The lookup below may overwrite errno, so open's cause is kept across it.
        const int error = errno;
        kind = irregular_kind(path);  // a socket cannot even be opened
        errno = error;
        return -1;
    }
    // Asks the descriptor, not the path: the name may have come to stand for something else since
    // open.
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    kind = kind_of(st.st_mode);
    if (!kind.empty()) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool read_regular_file(const char* path, std::size_t most, std::string& bytes, std::string& kind) {
    const int fd = open_regular_file(path, kind);
    if (fd < 0) return false;
    char buffer[1 << 16];
    int error = 0;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0) break;
        // bytes is appended to, not cleared, and must not arrive longer than most, or the
        // subtraction wraps. With most 10 and 8 held, a read of 3 gives EFBIG and the 8 stay.
        if (static_cast<std::size_t>(n) > most - bytes.size()) {
            error = EFBIG;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    errno = error;
    return error == 0;
}

}  // namespace tambrix
