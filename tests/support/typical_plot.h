#pragma once
// A typical plot screen, drawn through the graphics library into the emulated PC's raster: a
// title, a frame, two curves of 500 points (data and their smoothed fit), two dashed lines.
namespace tambrix {

// Pre: pc_reset and graphics_state_reset have run (or the program is in text mode).
void draw_typical_plot();

}  // namespace tambrix
