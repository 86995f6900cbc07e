#pragma once
// What every plot begins with: a cleared graphics screen, its title on text row 0, the world
// window over the viewport below the title, and the red frame around the world.
#include <cstdint>

namespace tambrix {

// Sets the plot working values (plot_xmin ... plot_ymax) and draws the frame from the corner
// (xmin, ymin) up, across, down and back, in world coordinates with clipping on.
void begin_plot(const char* title, int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax);

}  // namespace tambrix
