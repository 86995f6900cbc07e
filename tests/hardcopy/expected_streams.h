#pragma once
// The dumps' streams as the printers' manuals spell them, piece by piece.
#include <string>

#include "tests/hardcopy/print_stream.h"

namespace tambrix {

inline const Bytes line_spacing_8 = bytes({0x1B, 0x41, 0x08});           // ESC A 8
inline const Bytes ibm_restore = bytes({0x1B, 0x41, 0x0C, 0x1B, 0x32});  // ESC A 12, ESC 2
inline const Bytes bit_image_480 = bytes({0x1B, 0x4B, 0xE0, 0x01});      // ESC K, 480 columns

// One print line of 480 columns: CR (ESC 2 on IBM printers) LF CR after the image.
inline Bytes dot_matrix_line(int family, const Bytes& columns) {
    const Bytes end =
        family == 1 ? bytes({0x0D, 0x1B, 0x32, 0x0A, 0x0D}) : bytes({0x0D, 0x0A, 0x0D});
    return bit_image_480 + columns + end;
}
inline Bytes blank_dot_matrix_line(int family) { return dot_matrix_line(family, zeros(480)); }
inline Bytes dot_matrix_end(int family) { return family == 1 ? ibm_restore : Bytes{}; }
inline Bytes blank_dot_matrix(int family) {
    return line_spacing_8 + repeat(blank_dot_matrix_line(family), 80) + dot_matrix_end(family);
}

inline const Bytes pcl_resolution_100 = text_bytes("\x1b*t100R");
inline const Bytes pcl_end_raster = text_bytes("\x1b*rB");
inline const Bytes pcl_reset = text_bytes(
    "\x1b"
    "E");
inline Bytes pcl_copies(int n) { return text_bytes("\x1b&l" + std::to_string(n) + "X"); }
// ESC * r 0 A, ESC * b n W, the n bytes, ESC * r B.
inline Bytes pcl_row(const Bytes& data) {
    return text_bytes("\x1b*r0A\x1b*b" + std::to_string(data.size()) + "W") + data + pcl_end_raster;
}
inline Bytes pcl_top_margin() { return repeat(pcl_row(zeros(1)), 20); }
inline Bytes blank_pcl_rows(int rows) { return repeat(pcl_row({}), rows); }
inline Bytes blank_pcl() {
    return pcl_resolution_100 + pcl_top_margin() + blank_pcl_rows(480) + pcl_copies(1) +
           pcl_end_raster;
}

}  // namespace tambrix
