#pragma once
// A directory in which this process cannot create a file. A fresh directory made read-only
// serves, except for root, whom permissions do not stop: then /sys, which refuses everyone.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace tambrix {

class UnwritableDir {
public:
    UnwritableDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tambrix-ro-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        own_ = pattern;
        chmod(own_.c_str(), 0555);
        path_ = refuses(own_) ? own_ : refuses("/sys") ? std::filesystem::path("/sys") : "";
    }
    ~UnwritableDir() {
        if (own_.empty()) return;
        chmod(own_.c_str(), 0755);
        std::error_code ignored;
        std::filesystem::remove_all(own_, ignored);
    }
    UnwritableDir(const UnwritableDir&) = delete;
    UnwritableDir& operator=(const UnwritableDir&) = delete;

    const std::filesystem::path& path() const { return path_; }  // empty: none to be had

private:
    static bool refuses(const std::filesystem::path& dir) {
        const std::string probe = (dir / "tambrix-probe").string();
        const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) return errno == EACCES || errno == EROFS || errno == EPERM;
        close(fd);
        unlink(probe.c_str());
        return false;
    }
    std::filesystem::path own_;
    std::filesystem::path path_;
};

// The current directory for a while.
class InDirectory {
public:
    explicit InDirectory(const std::filesystem::path& dir)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InDirectory() { std::filesystem::current_path(previous_); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace tambrix
