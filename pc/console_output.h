#pragma once
// Standard output as the program ends: the closing reminders, the p-value and the list of prints.
// Written through here it is also kept, so that a front end can show it where no terminal would
// (a window started from the desktop).
#include <string>

namespace tambrix {

// Writes the text on standard output at once (flushed) and keeps it.
void console_write(const std::string& text);
// All kept so far.
const std::string& console_written();
void console_reset();  // program start: nothing kept

}  // namespace tambrix
