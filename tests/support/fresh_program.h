#pragma once
// Program-start state for every test that runs program code. Each layer's records have a reset
// of their own; the fixtures below call them top layer first, ending with the emulated PC's
// power-on reset, so a suite's fixture covers its layer and everything beneath it. FreshProgram
// is the one that calls them all. Header only: a suite links just the layers it tests.
#include <gtest/gtest.h>

#include "tests/support/program_reset.h"

namespace tambrix {

// The statistics link nothing else, so their fixture stands alone.
class FreshStats : public ::testing::Test {
protected:
    void SetUp() override { reset_stats(); }
    void TearDown() override { reset_stats(); }
};

class FreshPc : public ::testing::Test {
protected:
    void SetUp() override { reset_machine(); }
    static HeadlessFrontend& fe() { return headless_frontend(); }
};

class FreshTextwin : public FreshPc {
protected:
    void SetUp() override {
        reset_textwin();
        FreshPc::SetUp();
    }
};

class FreshGraphics : public FreshTextwin {
protected:
    void SetUp() override {
        reset_graphics();
        FreshTextwin::SetUp();
    }
};

// The printer channel and the dumps, over graphics; the PC's reset brings the memory printer.
class FreshHardcopy : public FreshGraphics {
protected:
    void SetUp() override {
        reset_hardcopy();
        FreshGraphics::SetUp();
    }
};

// The plots read the series store, so their layer starts with it.
class FreshPlots : public FreshHardcopy {
protected:
    void SetUp() override {
        reset_plots();
        reset_stats();
        FreshHardcopy::SetUp();
    }
};

// Everything: the run's record, the plots, the series and the generator, the printer channel,
// graphics, windows, the PC.
class FreshProgram : public FreshPlots {
protected:
    void SetUp() override {
        reset_dialogue();
        FreshPlots::SetUp();
    }
};

}  // namespace tambrix
