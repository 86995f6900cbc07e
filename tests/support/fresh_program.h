#pragma once
// Fixtures that put each layer, and everything below it, back to program-start state. Header
// only, so a suite links just the layers whose fixture it uses.
#include <gtest/gtest.h>

#include "dialogue/run_driver.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "textwin/screen.h"
#include "textwin/window.h"

namespace tambrix {

class FreshPc : public ::testing::Test {
protected:
    void SetUp() override { pc_reset(); }
    static HeadlessFrontend& fe() { return headless_frontend(); }
};

class FreshTextwin : public FreshPc {
protected:
    void SetUp() override {
        window_stack_reset();
        screen_reset();
        pc_reset();
    }
};

class FreshProgram : public FreshTextwin {
protected:
    void SetUp() override {
        run_state_reset();
        FreshTextwin::SetUp();
    }
};

}  // namespace tambrix
