// Writes the program's icon as PNG files for the desktop, at build time:
//   tambrix_icon_gen DIR SIZE...   makes DIR/SIZExSIZE/tambrix.png for each size
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frontends/window/window_icon.h"

// Sizes are handled in turn and the first failure ends the run, leaving the icons already written.
// The exit code is 2 for bad arguments and 1 for a failed write.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tambrix_icon_gen DIR SIZE...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        // The size must divide the design's size or be a multiple of it. atoi gives 0 for text
        // that is no number; testing that first also keeps the remainder from dividing by zero.
        if (size <= 0 ||
            (tambrix::icon_design_size % size != 0 && size % tambrix::icon_design_size != 0)) {
            std::fprintf(stderr, "tambrix_icon_gen: no icon of size %s\n", argv[i]);
            return 2;
        }
        const std::vector<uint32_t> pixels = tambrix::tambrix_icon(size);
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path dir = std::filesystem::path(argv[1]) / name;
        std::filesystem::create_directories(dir);
        const std::string path = (dir / "tambrix.png").string();
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(size);
        image.height = static_cast<png_uint_32>(size);
        image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB words, little-endian
        // A row stride of 0 tells libpng that the rows follow each other without gaps.
        if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) {
            std::fprintf(stderr, "tambrix_icon_gen: %s: %s\n", path.c_str(), image.message);
            return 1;
        }
    }
    return 0;
}
