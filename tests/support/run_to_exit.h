#pragma once
// Whole runs of the program inside a test or fuzz process: the run's exit, and a key wait the
// script cannot answer, end it by throwing, and the exit code comes back here. Free of GoogleTest.
#include <cstdio>

#include "dialogue/run_driver.h"

namespace tambrix {

struct RunEnded {
    int code;
};
[[noreturn]] inline void end_by_throwing(int code) { throw RunEnded{code}; }

// What body returns, or the code a RunEnded carries.
template <typename Body>
int exit_code_of(Body body) {
    try {
        return body();
    } catch (const RunEnded& e) {
        return e.code;
    }
}

// The program from its start; what the process's exit would write out is written out.
inline int run_to_exit() {
    const int code = exit_code_of(run_tambrix);
    std::fflush(nullptr);
    return code;
}

}  // namespace tambrix
