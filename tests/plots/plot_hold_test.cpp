#include "plots/plot_hold.h"

#include <gtest/gtest.h>

#include "frontends/headless/headless.h"
#include "plots/data_plot.h"
#include "plots/plot_pause.h"
#include "tests/plots/plot_fixture.h"

namespace tambrix {
namespace {

class PlotHoldTest : public PlotTest {
protected:
    void SetUp() override {
        PlotTest::SetUp();
        SeriesStore& st = series_store;
        st.count = 3;
        st.obs = {1, 3, 2};
        st.fitted = {2, 2, 2};
        st.smallest = 1;
        st.largest = 3;
        st.mean = 2;
        st.interactive = 0;  // a plot of a simulation without pauses
    }
};

// A plot drawn without pausing stays for the hold, shown at once, and the run then goes on with
// the plot left up; a key pressed during the hold ends it and is taken by the plot's pause.
TEST_F(PlotHoldTest, APlotWithoutPausingIsHeldUnlessAKeyEndsTheHold) {
    struct Case {
        int hold_ms;
        int quiet_polls;  // polls before the key; -1: no key
        uint64_t held_ms;
        int16_t scan;
    };
    const Case cases[] = {
        {100, -1, 100, 0},    // held the whole time, no pause
        {100, 30, 30, 0x01},  // Esc after about 30 ms: the pause takes it
        {0, -1, 0, 0},        // no hold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hold_ms);
        SetUp();
        plot_hold_ms = c.hold_ms;
        if (c.quiet_polls >= 0) {
            fe().quiet_polls(c.quiet_polls);
            fe().type_key(0x011B);
            fe().quiet_polls(1);
        }
        const int presents = fe().presents;
        const uint64_t start = fake_clock().ms;
        plot_data_and_ewma();
        const uint64_t held = fake_clock().ms - start;
        EXPECT_NEAR(static_cast<double>(held), static_cast<double>(c.held_ms), 2.0);
        EXPECT_EQ(last_scan, c.scan);
        EXPECT_EQ(pc.video.mode, 18);  // not interactive: the plot stays up
        if (c.hold_ms > 0) {
            EXPECT_GT(fe().presents, presents);  // shown at once
        }
    }
}

}  // namespace
}  // namespace tambrix
