#include "dialogue/plot_frame.h"

#include <cstdio>
#include <cstdlib>

#include "dialogue/run_driver.h"
#include "platform/frontend.h"
#include "platform/interrupt.h"

namespace tambrix {

void install_interrupt_handler() {
    if (pc_set_interrupt_handler(on_interrupt) != 0) {
        std::perror("Couldn't set SIGINT...Abort!\n\n");
        run_exit(1);
        std::exit(1);
    }
}

void on_interrupt() {
    // Until the graphics screens exist, an interrupt ends the run as ESC at its prompt does:
    // text mode, exit code 1.
    RegisterBlock in{}, out{};
    in.ah = 0x00;
    in.al = 0x03;
    sys_interrupt(0x10, &in, &out);
    run_exit(1);
    std::exit(1);
}

}  // namespace tambrix
