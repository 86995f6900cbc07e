#pragma once
// The host's records at program start: nothing printed, the memory printer fresh and attached.
namespace tambrix {

void host_reset();

}  // namespace tambrix
