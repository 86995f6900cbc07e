#pragma once
// A picture of the graphics screen: the 640 x 480 raster as a 4-bit palette PNG whose 16
// colours are those the screen shows (colour 0 as palette register 0 sets it).
#include <cstdint>
#include <cstdio>
#include <string>

namespace tambrix {

// Status as the dumps have it: 0, -2 when the screen is not in the graphics mode (nothing is
// written), -7 when the picture cannot be written; *problem then says why.
int16_t write_screen_picture(std::FILE* out, std::string* problem);
// To a path of the caller's choosing. The picture is written beside it and put in its place
// whole, so a failure leaves whatever was there before; a device or a pipe there is written
// into instead, and stays what it is.
int16_t write_screen_picture(const char* path, std::string* problem);
// The O and F7 keys: to the first free tambrix-screen-001.png, tambrix-screen-002.png, ... in
// the current directory (never over an existing file), recorded in the run's closing list.
int16_t save_screen_picture();

}  // namespace tambrix
