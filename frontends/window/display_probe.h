#pragma once
// Whether an X display answers, asked without waiting long: Xlib's own connect to a display
// whose host has gone can wait minutes, and a window that cannot open must say so at once.
#include <string>

namespace tambrix {

// True when the X server that `display` (DISPLAY's form: [host]:number[.screen]) names accepts a
// connection within timeout_ms, or when the name is not one this can check (SDL then tries it
// itself). False with the reason in `why` otherwise.
bool x_display_answers(const std::string& display, int timeout_ms, std::string& why);

}  // namespace tambrix
