#pragma once
// The words a yes-or-no setting takes, in the environment and on the command line alike.
#include <optional>
#include <string_view>

namespace tambrix {

// 1/yes/on/true as true, 0/no/off/false as false; nothing for any other text.
std::optional<bool> parse_switch(std::string_view value);

}  // namespace tambrix
