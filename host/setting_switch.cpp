/*
 * Matches whole words exactly and case-sensitively against two fixed lists, so "on" gives true but
 * "On" gives nullopt.
 */
#include "host/setting_switch.h"

namespace tambrix {

std::optional<bool> parse_switch(std::string_view value) {
    for (std::string_view yes : {"1", "yes", "on", "true"}) {
        if (value == yes) return true;
    }
    for (std::string_view no : {"0", "no", "off", "false"}) {
        if (value == no) return false;
    }
    return std::nullopt;
}

}  // namespace tambrix
