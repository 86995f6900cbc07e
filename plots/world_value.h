#pragma once
// How the plots turn a computed real into a world coordinate.
#include <cmath>
#include <cstdint>

namespace tambrix {

// Cut toward zero, as every plot coordinate is. A value no 16-bit coordinate can hold is held
// at the nearest one, so it still lies far off the frame and is clipped there; a NaN (no value
// at all) gives 0. Either would otherwise be undefined behaviour.
inline int16_t world_value(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 32767.0) return 32767;
    if (v <= -32768.0) return -32768;
    return static_cast<int16_t>(v);  // the conversion cuts toward zero
}

// A value's height on a scale whose top, `span` above the bottom, is drawn at `top`. An empty
// scale (zero span) has no heights: everything lies on the bottom line.
inline int16_t scaled_height(double value, double bottom, double span, double top) {
    if (span == 0.0) return 0;
    return world_value((value - bottom) / span * top);
}

}  // namespace tambrix
