#pragma once
// The raster as a picture: one character per pixel, its colour as a hex digit, '.' for colour 0.
#include <string>

namespace tambrix {

// Rows joined by '\n' (no trailing newline); pixels off the screen show as ' '.
std::string raster_art(int x, int y, int w, int h);
// The colour of one pixel, read straight from the planes; -1 off the screen.
int raster_colour(int x, int y);

}  // namespace tambrix
