#pragma once
// The window front end as a module of its own, loaded only when a window is to open, so that
// the terminal program and `tambrix run` never load SDL and the libraries it brings.
#include <cstddef>

#include "frontends/window/window_frontend.h"

namespace tambrix {

// What the module gives the program. The two must come from the same build: the module works
// on the program's own PC.
struct WindowModule {
    const char* version;     // the project's version
    std::size_t state_size;  // sizeof(PcState) as the module was built
    std::size_t options_size;
    int (*start)(const WindowOptions& options);
};

// The module's one entry point, looked up by this name (tambrix_window_module, below).
inline constexpr const char* window_module_entry = "tambrix_window_module";
// Its file, beside the program's executable.
inline constexpr const char* window_module_file = "tambrix-window.so";

enum class WindowOpening {
    opened,
    no_window,  // SDL found no display to open a window on; the reason is on stderr
    no_module,  // the module is missing or broken; the reason is on stderr
};

// Loads the module and starts the window (window_start), all in the calling program.
WindowOpening window_module_start(const WindowOptions& options = {});

}  // namespace tambrix

extern "C" __attribute__((visibility("default"))) const tambrix::WindowModule*
tambrix_window_module();
