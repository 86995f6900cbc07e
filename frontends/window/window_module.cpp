// The module's side: what the program finds in it by name.
#include "frontends/window/window_module.h"

#include "pc/pc.h"

namespace tambrix {
namespace {

const WindowModule module{TAMBRIX_VERSION, sizeof(PcState), sizeof(WindowOptions), window_start};

}  // namespace
}  // namespace tambrix

const tambrix::WindowModule* tambrix_window_module() { return &tambrix::module; }
