/*
 * Saves the emulated screen as PNG files and reads them back with libpng, to compare size, palette
 * and colour indices with what gr_read_pixel reports. Other tests cover where the picture goes:
 * numbered names, a chosen path, a device or an open stream. They check the status together with
 * the reason text, the directory's contents or the print log, so a failed save must also leave the
 * right traces. The tests work with relative names inside a temporary directory.
 */
#include "hardcopy/screen_picture.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "host/print_log.h"
#include "pc/bios_video.h"
#include "pc/pc.h"
#include "tests/hardcopy/hardcopy_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/typical_plot.h"
#include "tests/support/unwritable_dir.h"

namespace tambrix {
namespace {

// A PNG as libpng reads it back: its header, palette and colour indices.
struct ReadPng {
    // Empty means the file was read without a libpng error; callers check it before they trust the
    // other fields.
    std::string error;
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    std::vector<png_color> palette;
    // One byte a pixel, row after row from the top; stays empty when the image is not a palette
    // image.
    std::vector<uint8_t> pixels;
};

ReadPng read_png(const std::string& path) {
    ReadPng r;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        r.error = "cannot open " + path;
        return r;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Declared before the setjmp, so that a jump back from libpng does not skip its destructor.
    std::vector<png_bytep> rows;
    // libpng reports an error by jumping back here with a nonzero value. Both branches then meet
    // at the cleanup below.
    if (setjmp(png_jmpbuf(png))) {
        r.error = "libpng could not read " + path;
    } else {
        png_init_io(png, in);
        png_read_info(png, info);
        int interlace = 0, compression = 0, filter = 0;
        png_get_IHDR(png, info, &r.width, &r.height, &r.bit_depth, &r.colour_type, &interlace,
                     &compression, &filter);
        png_colorp colours = nullptr;
        int count = 0;
        // The colours belong to the info struct, so they are copied before it is destroyed.
        if (png_get_PLTE(png, info, &colours, &count) != 0)
            r.palette.assign(colours, colours + count);
        if (r.bit_depth <= 8 && r.colour_type == PNG_COLOR_TYPE_PALETTE) {
            // Must come before the rows are read: at 4 bits a pixel a packed row takes width / 2
            // bytes, while the row pointers are set width bytes apart. The bit_depth kept in the
            // result is still the one in the file's header.
            png_set_packing(png);  // one byte a pixel, whatever the depth
            r.pixels.resize(static_cast<std::size_t>(r.width) * r.height);
            for (png_uint_32 y = 0; y < r.height; ++y) rows.push_back(&r.pixels[y * r.width]);
            png_read_image(png, rows.data());
            // Reads on to the end of the file, so damage after the pixel data is reported too.
            png_read_end(png, nullptr);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return r;
}

class ScreenPicture : public HardcopyTest {
protected:
    TempDir dir;
};

TEST_F(ScreenPicture, IsThePaletteImageOfTheScreenAsShown) {
    draw_typical_plot();
    // Only the colour shown for index 0 changes. The pixels keep index 0, and the PNG's palette
    // entry 0 must become 00 00 AA.
    bios_video_set_palette(0, 0x01);  // a blue background
    ASSERT_EQ(save_screen_picture(), 0);
    const ReadPng png = read_png("tambrix-screen-001.png");
    ASSERT_EQ(png.error, "");
    EXPECT_EQ(png.width, 640u);
    EXPECT_EQ(png.height, 480u);
    EXPECT_EQ(png.bit_depth, 4);  // 16 colours, two pixels to a byte
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png.palette.size(), 16u);
    struct Expected {
        int index;
        uint8_t r, g, b;
    };
    // Index 6 is brown, AA 55 00, and not the dark yellow AA AA 00 that its three colour bits
    // alone would suggest.
    for (const Expected& e : {Expected{0, 0x00, 0x00, 0xAA}, Expected{3, 0x00, 0xAA, 0xAA},
                              Expected{6, 0xAA, 0x55, 0x00}, Expected{12, 0xFF, 0x55, 0x55},
                              Expected{15, 0xFF, 0xFF, 0xFF}}) {
        const png_color c = png.palette[e.index];
        EXPECT_TRUE(c.red == e.r && c.green == e.g && c.blue == e.b) << "colour " << e.index;
    }
    int differing = 0, lit = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const int pixel = gr_read_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
            lit += pixel != 0;
            differing += png.pixels[static_cast<std::size_t>(y) * 640 + x] != pixel;
        }
    }
    EXPECT_EQ(differing, 0);
    // Keeps the comparison from passing on a blank screen, where zeros would match zeros.
    EXPECT_GT(lit, 5000);
    ASSERT_EQ(print_log().size(), 1u);
    EXPECT_EQ(print_log()[0].destination, "tambrix-screen-001.png");
    EXPECT_EQ(print_log()[0].what, "screen picture (PNG)");
    EXPECT_EQ(print_log()[0].bytes, std::filesystem::file_size("tambrix-screen-001.png"));
    EXPECT_EQ(print_log()[0].problem, "");
}

// Screens a plot never shows: no row like the one above it, rows all alike, and lone pixels at
// the corners; the picture holds each pixel as it is, whatever the encoder makes of the rows.
TEST_F(ScreenPicture, HoldsEveryPixelOfAnyScreen) {
    struct Case {
        const char* name;
        void (*fill)(PcState&);
    };
    const Case cases[] = {
        {"noise",
         [](PcState& s) {
             // The fixed seed gives the same noise on each run, so a failure can be repeated.
             std::mt19937 random(11);
             for (auto& plane : s.planes) {
                 for (uint8_t& byte : plane) byte = static_cast<uint8_t>(random());
             }
         }},
        {"columns of all sixteen colours",
         [](PcState& s) {
             for (int p = 0; p < raster_planes; ++p) {
                 for (int i = 0; i < raster_plane_bytes; ++i) {
                     const int column = i % raster_row_bytes;  // 8 pixels of colour column % 16
                     // Plane p holds bit p of the colour. Byte column 21 has colour 5, binary
                     // 0101, so planes 0 and 2 get 0xFF there and planes 1 and 3 get 0x00.
                     s.planes[p][i] = ((column % 16) >> p & 1) != 0 ? 0xFF : 0x00;
                 }
             }
         }},
        {"lone corners",
         [](PcState& s) {
             // The planes still hold the columns of the previous case, so they are cleared first.
             for (auto& plane : s.planes) plane.fill(0);
             // Bit 7 is the leftmost pixel of a byte and bit 0 the rightmost. Each corner uses a
             // different plane, so swapped planes or a mirrored or upside-down picture would show
             // up as wrong colours.
             s.planes[0][0] = 0x80;                                      // top left: colour 1
             s.planes[3][raster_row_bytes - 1] = 0x01;                   // top right: colour 8
             s.planes[1][raster_plane_bytes - 1] = 0x01;                 // bottom right: colour 2
             s.planes[2][raster_plane_bytes - raster_row_bytes] = 0x80;  // bottom left: 4
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fill(pc);
        const std::string name = std::string(c.name) + ".png";
        std::string why;
        ASSERT_EQ(write_screen_picture(name.c_str(), &why), 0) << why;
        const ReadPng png = read_png(name);
        ASSERT_EQ(png.error, "");
        // Stops the test before the loops index a buffer of another size.
        ASSERT_EQ(png.pixels.size(), 640u * 480u);
        int differing = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                differing += png.pixels[static_cast<std::size_t>(y) * 640 + x] !=
                             gr_read_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(ScreenPicture, NumberedNamesPassOverEverythingAlreadyThere) {
    TempDir::write("tambrix-screen-001.png", "mine");
    // A check that follows links would take this name for free, and writing to it would create
    // elsewhere.png.
    ASSERT_EQ(symlink("elsewhere.png", "tambrix-screen-002.png"), 0);  // dangling
    std::filesystem::create_directory("tambrix-screen-003.png");
    // Names 001 to 003 are taken by a file, a link and a directory, so the two saves get 004 and
    // 005.
    ASSERT_EQ(save_screen_picture(), 0);
    ASSERT_EQ(save_screen_picture(), 0);
    EXPECT_EQ(TempDir::read("tambrix-screen-001.png"), "mine");
    EXPECT_FALSE(TempDir::exists("elsewhere.png"));
    EXPECT_EQ(read_png("tambrix-screen-004.png").error, "");
    EXPECT_EQ(read_png("tambrix-screen-005.png").error, "");
    ASSERT_EQ(print_log().size(), 2u);
    EXPECT_EQ(print_log()[1].destination, "tambrix-screen-005.png");
}

TEST_F(ScreenPicture, TextModeWritesNothing) {
    gr_set_mode(3, 0, 0);
    EXPECT_EQ(save_screen_picture(), -2);
    std::string why;
    EXPECT_EQ(write_screen_picture("lof.png", &why), -2);
    EXPECT_EQ(why, "the screen is not showing graphics");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // Text mode is refused without a log entry, unlike a save that fails on its directory.
    EXPECT_TRUE(print_log().empty());
}

TEST_F(ScreenPicture, AChosenPathIsReplacedWholeOrNotAtAll) {
    TempDir::write("lof.png", "old");
    std::string why;
    ASSERT_EQ(write_screen_picture("lof.png", &why), 0) << why;
    EXPECT_EQ(read_png("lof.png").error, "");
    // A path that cannot be written leaves what is there, and no stray file beside it.
    std::filesystem::create_directory("sub");
    TempDir::write("sub/keep.png", "old");
    EXPECT_EQ(write_screen_picture("missing/lof.png", &why), -7);
    // Only the start of the reason is compared, since the system's own text may follow it.
    EXPECT_NE(why.find("cannot write missing/lof.png"), std::string::npos) << why;
    EXPECT_EQ(write_screen_picture("sub", &why), -7);  // a directory is not replaced
    EXPECT_EQ(TempDir::read("sub/keep.png"), "old");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order. A temporary file left behind would appear here
    // as a third name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"lof.png", "sub"}));
}

// A device is written into and never replaced, even where the process could replace it.
TEST_F(ScreenPicture, ADeviceIsWrittenIntoAndStaysADevice) {
    struct Case {
        const char* path;
        int16_t status;
        const char* why;
    };
    const Case cases[] = {
        {"/dev/full", -7, "cannot write /dev/full: No space left on device"},
        {"/dev/null", 0, ""},
    };
    draw_typical_plot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // GTEST_SKIP returns from the whole test, so a missing device also ends the cases after
        // it.
        if (access(c.path, W_OK) != 0) GTEST_SKIP() << "no " << c.path;
        std::string why;
        EXPECT_EQ(write_screen_picture(c.path, &why), c.status);
        EXPECT_EQ(why, c.why);
        // Writing a temporary file and renaming it over the path would leave a regular file here.
        EXPECT_TRUE(std::filesystem::is_character_file(c.path));
    }
}

TEST_F(ScreenPicture, AnUnwritableDirectoryFailsAndIsListed) {
    UnwritableDir locked;
    // The path is empty where no directory refuses the process, as when running as root.
    if (locked.path().empty()) GTEST_SKIP() << "no directory refuses this process";
    {
        InDirectory in(locked.path());
        EXPECT_EQ(save_screen_picture(), -7);
    }
    ASSERT_EQ(print_log().size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // system's reason open.
    EXPECT_EQ(print_log()[0].problem.rfind("failed: cannot create tambrix-screen-001.png: ", 0), 0u)
        << print_log()[0].problem;
}

TEST_F(ScreenPicture, AFullDiskFailsWithItsReason) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    // Opening /dev/full succeeds; the refusal comes only when buffered bytes are pushed out to it.
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    draw_typical_plot();
    std::string why;
    EXPECT_EQ(write_screen_picture(full, &why), -7);
    // This overload knows only a stream, so the reason names no path. The stream remains the
    // caller's to close.
    EXPECT_EQ(why, "No space left on device");
    std::fclose(full);
}

}  // namespace
}  // namespace tambrix
