#include "hardcopy/screen_picture.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "graphics/graphics_screen.h"
#include "hardcopy/printer_channel.h"
#include "host/numbered_file.h"
#include "host/print_log.h"
#include "pc/pc.h"
#include "pc/raster_image.h"

namespace tambrix {
namespace {

constexpr std::size_t message_bytes = 200;
constexpr const char* not_graphics = "the screen is not showing graphics";

[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
    auto* text = static_cast<char*>(png_get_error_ptr(png));
    std::snprintf(text, message_bytes, "%s", message);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// libpng leaves this frame by longjmp on an error, so nothing in it has a destructor.
bool encode_png(std::FILE* out, const PcState& screen, const png_color* palette, char* message) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, message, on_png_error, on_png_warning);
    if (png == nullptr) {
        std::snprintf(message, message_bytes, "no memory for the PNG writer");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(message, message_bytes, "no memory for the PNG writer");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    // 16 colours: two pixels to a byte, half the bytes for zlib to look at.
    png_set_IHDR(png, info, raster_width, raster_height, 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 16);
    // A plot's rows mostly repeat the row above: filtered by it they are long runs of zeros,
    // which run-length matching finds at a fraction of level 1's time, in fewer bytes.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_strategy(png, Z_RLE);
    // Run-length matching looks nothing up: a smaller hash table is less to clear and to slide
    // along, and blocks of 2048 symbols still hold the plot's runs.
    png_set_compression_mem_level(png, 5);
    png_write_info(png, info);
    uint8_t row[raster_nibble_row_bytes];
    for (int y = 0; y < raster_height; ++y) {
        raster_nibble_row(screen, y, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::string unwritten(const char* name, const std::string& why) {
    return std::string("cannot write ") + name + ": " + why;
}
std::string unwritten(const char* name, int error) { return unwritten(name, std::strerror(error)); }

}  // namespace

int16_t write_screen_picture(std::FILE* out, std::string* problem) {
    if (graphics_state.current_mode != video_mode_vga) {
        if (problem) *problem = not_graphics;
        return prt_mode_not_printable;
    }
    const Palette colours = raster_palette(pc.video.palette0);
    std::array<png_color, 16> palette{};
    for (int i = 0; i < 16; ++i) palette[i] = {colours[i].r, colours[i].g, colours[i].b};
    char message[message_bytes] = "";
    errno = 0;
    if (!encode_png(out, pc, palette.data(), message)) {
        // A failed write leaves its errno; libpng's own troubles only their message.
        const int error = errno;
        if (problem) *problem = error != 0 ? std::strerror(error) : message;
        return prt_failed;
    }
    if (std::fflush(out) != 0 || std::ferror(out)) {
        if (problem) *problem = std::strerror(errno);
        return prt_failed;
    }
    return prt_done;
}

namespace {

// The picture into an open descriptor, which is closed. `opened` false: no stream could be made
// of it (errno says why); else `why` holds the reason of a failed write.
int16_t write_picture_fd(int fd, bool& opened, std::string& why) {
    std::FILE* out = fdopen(fd, "wb");
    opened = out != nullptr;
    if (!opened) {
        const int error = errno;
        close(fd);
        errno = error;
        return prt_failed;
    }
    int16_t status = write_screen_picture(out, &why);
    if (std::fclose(out) != 0 && status == prt_done) {
        status = prt_failed;
        why = std::strerror(errno);
    }
    return status;
}

// Opening never waits: a pipe without a reader fails at once.
int16_t write_into_device(const char* path, std::string* problem) {
    const int fd = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (problem) *problem = unwritten(path, errno);
        return prt_failed;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    bool opened = false;
    std::string why;
    const int16_t status = write_picture_fd(fd, opened, why);
    if (!opened) {
        if (problem) *problem = unwritten(path, errno);
    } else if (status == prt_failed && problem) {
        *problem = unwritten(path, why);
    }
    return status;
}

}  // namespace

int16_t write_screen_picture(const char* path, std::string* problem) {
    if (graphics_state.current_mode != video_mode_vga) {
        if (problem) *problem = not_graphics;
        return prt_mode_not_printable;
    }
    // A device or a pipe is written into, never replaced by a file of the picture.
    struct stat st {};
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        return write_into_device(path, problem);
    }
    std::string temporary = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        if (problem) *problem = unwritten(path, errno);
        return prt_failed;
    }
    // mkstemp makes the file private; a picture gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    bool opened = false;
    std::string why;
    int16_t status = write_picture_fd(fd, opened, why);
    if (!opened) {
        const int error = errno;
        unlink(temporary.c_str());
        if (problem) *problem = unwritten(path, error);
        return prt_failed;
    }
    if (status == prt_done && std::rename(temporary.c_str(), path) != 0) {
        status = prt_failed;
        why = std::strerror(errno);
    }
    if (status != prt_done) {
        unlink(temporary.c_str());
        if (problem) {
            *problem = status == prt_failed ? unwritten(path, why) : why;
        }
    }
    return status;
}

int16_t save_screen_picture() {
    if (graphics_state.current_mode != video_mode_vga) return prt_mode_not_printable;
    const char* what = "screen picture (PNG)";
    NumberedFile file = create_numbered_file("tambrix-screen", ".png");
    if (file.fd < 0) {
        print_log_add({file.name, what, 0,
                       "failed: cannot create " + file.name + ": " + std::strerror(file.error)});
        return prt_failed;
    }
    std::string why;
    bool opened = false;
    const int16_t status = write_picture_fd(file.fd, opened, why);
    if (!opened) why = std::strerror(errno);
    struct stat written {};
    const uint64_t bytes =
        stat(file.name.c_str(), &written) == 0 ? static_cast<uint64_t>(written.st_size) : 0;
    if (status != prt_done) {
        // A picture cut off half-way is of no use: the file of our own making goes again.
        unlink(file.name.c_str());
        print_log_add({file.name, what, bytes, "failed: " + why + " (file removed)"});
        return status;
    }
    print_log_add({file.name, what, bytes, ""});
    return prt_done;
}

}  // namespace tambrix
