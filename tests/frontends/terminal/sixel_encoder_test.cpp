#include "frontends/terminal/sixel_encoder.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/graphics_screen.h"
#include "tests/frontends/terminal/sixel_oracle.h"
#include "tests/support/machine_reset.h"
#include "tests/support/temp_dir.h"
#include "tests/support/typical_plot.h"

namespace tambrix {
namespace {

const std::string ega_registers =
    "#0;2;0;0;0#1;2;0;0;67#2;2;0;67;0#3;2;0;67;67#4;2;67;0;0#5;2;67;0;67#6;2;67;33;0#7;2;67;67;67"
    "#8;2;33;33;33#9;2;33;33;100#10;2;33;100;33#11;2;33;100;100#12;2;100;33;33#13;2;100;33;100"
    "#14;2;100;100;33#15;2;100;100;100";

IndexedImage image_of(int width, int height, std::vector<uint8_t> pixels) {
    return {width, height, std::move(pixels)};
}

std::string encode(const IndexedImage& image, uint8_t palette0 = 0) {
    std::string out;
    sixel_encode(image, raster_palette(palette0), out);
    return out;
}

TEST(SixelEncoder, PercentLevels) {
    for (const auto& [level, percent] :
         {std::pair{0x00, 0}, {0x55, 33}, {0xAA, 67}, {0xFF, 100}, {0x80, 50}}) {
        EXPECT_EQ(sixel_percent(static_cast<uint8_t>(level)), percent) << level;
    }
}

// Two bands, the second one row high: the commonest colour fills the band, then a pass per
// other colour present, "$" between passes, "-" between bands, each pass ending at its
// colour's last column.
TEST(SixelEncoder, BandsAndPassesOfASmallImage) {
    // clang-format off
    const IndexedImage image = image_of(3, 7, {
        0, 1, 1,
        0, 0, 0,
        0, 0, 0,
        0, 0, 0,
        0, 0, 0,
        0, 0, 0,
        2, 0, 0,
    });
    // clang-format on
    EXPECT_EQ(encode(image),
              "\x1bP0;1;0q\"1;1;3;7" + ega_registers + "#0~~~$#1?@@-#0@@@$#2@\x1b\\");
}

TEST(SixelEncoder, RunsOfFourOrMoreAreCounted) {
    struct Case {
        int width;
        std::string body;
    };
    for (const Case& c : {Case{3, "#5@@@"}, Case{4, "#5!4@"}, Case{640, "#5!640@"}}) {
        const IndexedImage image = image_of(c.width, 1, std::vector<uint8_t>(c.width, 5));
        const std::string out = encode(image);
        EXPECT_EQ(out.substr(out.size() - c.body.size() - 2), c.body + "\x1b\\") << c.width;
    }
}

TEST(SixelEncoder, RegisterZeroIsPaletteRegisterZero) {
    const std::string out = encode(image_of(1, 1, {0}), 0x39);  // rgbRGB 111001: light blue
    EXPECT_NE(out.find("#0;2;33;33;100#1;"), std::string::npos);
}

class TypicalPlot : public ::testing::Test {
protected:
    void SetUp() override {
        reset_machine();
        graphics_state_reset();
        draw_typical_plot();
    }
};

// The byte budget that keeps a frame quick over a slow link (a ssh session, say).
TEST_F(TypicalPlot, SixelFitsInFortyKilobytes) {
    const std::string out = encode(raster_image(pc));
    std::cout << "typical plot: " << out.size() << " bytes of sixel\n";
    EXPECT_LE(out.size(), 40u * 1024);
    EXPECT_GT(out.size(), 2000u);  // the curves are in it
}

// The independent decoder gives back every pixel, within the percent registers' rounding.
TEST_F(TypicalPlot, SixelDecodesBackToTheRaster) {
    if (*sixel2png_path() == 0)
        GTEST_SKIP() << "sixel2png not installed (Debian package libsixel-bin)";
    struct Case {
        const char* name;
        uint8_t palette0;
        PixelSize size;
    };
    const IndexedImage raster = raster_image(pc);
    TempDir dir;
    for (const Case& c :
         {Case{"as drawn", 0, {640, 480}}, Case{"blue background", 0x01, {640, 480}},
          Case{"downscaled", 0, {512, 384}}, Case{"upscaled", 0x3F, {1280, 960}},
          Case{"odd size", 0x24, {203, 151}},
          Case{"upscaled by no whole number, bands cut short", 0, {1404, 1053}}}) {
        SCOPED_TRACE(c.name);
        const IndexedImage image = scale_image(raster, c.size.width, c.size.height);
        const auto decoded = decode_sixel(encode(image, c.palette0), dir.path().string());
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(pixels_off_by_more_than_one(*decoded, image, raster_palette(c.palette0)), 0);
    }
}

}  // namespace
}  // namespace tambrix
