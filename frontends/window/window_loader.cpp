// The program's side: the module is looked for beside the executable, in the build tree and
// where it is installed alike.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "frontends/window/window_module.h"
#include "pc/pc.h"

namespace tambrix {
namespace {

// Turns a request for a window into a running one. The module's path is built from the
// executable's own location, the library is loaded, and its entry point returns a description that
// must match this build before start is called. A failure up to that point goes through refuse,
// which prints the reason and yields no_module.
std::string executable_directory() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    const std::string exe(path, static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    // /opt/bin/tambrix gives /opt/bin. An executable directly under / gives an empty string, and
    // the slash the caller adds still makes the right path.
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

WindowOpening refuse(const std::string& file, const std::string& why) {
    std::fprintf(stderr, "tambrix: the window cannot be loaded from %s: %s\n", file.c_str(),
                 why.c_str());
    return WindowOpening::no_module;
}

}  // namespace

WindowOpening window_module_start(const WindowOptions& options) {
    const std::string file = executable_directory() + "/" + window_module_file;
    // Loaded once and kept: the window's exit hook lives in it.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        return refuse(file, why ? why : "it does not load");
    }
    using Entry = const WindowModule* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, window_module_entry));
    const WindowModule* module = entry ? entry() : nullptr;
    if (module == nullptr) return refuse(file, "it is not a TAMBRIX window module");
    // The null test must come before strcmp. The sizes catch a module with the same version string
    // but structs of another size, which would misread the program's PcState.
    if (module->version == nullptr || std::strcmp(module->version, TAMBRIX_VERSION) != 0 ||
        module->state_size != sizeof(PcState) || module->options_size != sizeof(WindowOptions)) {
        return refuse(file, std::string("it belongs to another build of TAMBRIX (version ") +
                                (module->version ? module->version : "unknown") + ")");
    }
    // A nonzero result becomes no_window, with nothing printed here.
    return module->start(options) == 0 ? WindowOpening::opened : WindowOpening::no_window;
}

}  // namespace tambrix
