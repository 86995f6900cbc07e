/*
 * Makes a unique directory the process's working directory, so relative names given to the static
 * file helpers land in it, and on destruction returns to the previous one before deleting the
 * tree.
 */
#pragma once
// A fresh temporary directory that is the current directory while it lives.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tambrix {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tambrix-XXXXXX").string();
        // mkdtemp writes the final name over the X's, so it needs a writable buffer.
        path_ = mkdtemp(pattern.data());
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempDir() {
        std::filesystem::current_path(previous_);
        // With an error_code a failed removal does not throw from the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the directory while the other still used it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    static void write(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    static std::string read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static bool exists(const std::string& name) { return std::filesystem::exists(name); }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

}  // namespace tambrix
