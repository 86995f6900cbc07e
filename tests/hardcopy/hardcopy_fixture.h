#pragma once
// Program-start state with the graphics screen up and blank, as a plot leaves it for a print.
#include "graphics/graphics_screen.h"
#include "graphics/raster.h"
#include "pc/key_table.h"
#include "tests/support/fresh_program.h"

namespace tambrix {

// Pixel reads (and so keyboard polls) of one dot-matrix pass and of one laser row.
constexpr int polls_per_pass = 480 * 8;
constexpr int polls_per_row = 640;

class HardcopyTest : public FreshHardcopy {
protected:
    void SetUp() override {
        FreshHardcopy::SetUp();
        gr_init_driver();
        gr_set_mode(18, 2, 0);
    }
    // Esc reaches the keyboard at the poll before pixel read number `polls` (0-based).
    static void esc_at_poll(int polls) {
        fe().quiet_polls(polls);
        fe().type_key(key_esc);
    }
};

}  // namespace tambrix
