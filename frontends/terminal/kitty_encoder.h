#pragma once
// An indexed image in kitty's graphics protocol: zlib-compressed 24-bit RGB, base64 in chunks,
// shown at the cursor under one fixed image id (sending it again replaces the picture).
#include <string>

#include "frontends/terminal/cell_graphics.h"
#include "frontends/terminal/raster_scaler.h"

namespace tambrix {

constexpr int kitty_image_id = 1868;
constexpr std::size_t kitty_chunk_bytes = 4096;  // base64 bytes per escape sequence, at most

// Appends the image as one or more APC sequences: a=T, f=24, o=z, q=2 (no replies), C=1 (the
// cursor stays where it was). With cells, c= and r= have kitty scale it to that block of cells.
void kitty_encode(const IndexedImage& image, const Palette& palette, CellArea cells,
                  std::string& out);
// Appends the payload in APC sequences of at most kitty_chunk_bytes, the first carrying `keys`;
// each but the last says m=1 (more follows).
void kitty_chunks(const std::string& keys, const std::string& payload, std::string& out);
// Deletes the image and its data.
std::string kitty_delete();

// Standard base64 with padding.
void base64_append(const uint8_t* data, std::size_t length, std::string& out);

}  // namespace tambrix
