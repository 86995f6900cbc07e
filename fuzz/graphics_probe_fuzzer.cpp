// The graphics probe's reply parser on any bytes, cut into any reads: the replies and the typed
// bytes it gives back are the same however the bytes were cut, the typed bytes are no more than
// were read, and the numbers it keeps are the positive ones of a reply.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontends/terminal/graphics_probe.h"
#include "fuzz/fuzz_target.h"

using namespace tambrix;
using namespace tambrix::fuzz;

namespace {

bool same_replies(const GraphicsReplies& a, const GraphicsReplies& b) {
    return a.da1 == b.da1 && a.da1_params == b.da1_params && a.kitty_ok == b.kitty_ok &&
           a.version == b.version && a.sixel_max_width == b.sixel_max_width &&
           a.sixel_max_height == b.sixel_max_height && a.cell_width == b.cell_width &&
           a.cell_height == b.cell_height;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // The cuts come from the input's end, the bytes from its front.
    std::vector<std::size_t> cuts;
    const std::size_t reads = in.ConsumeIntegralInRange<std::size_t>(1, 16);
    for (std::size_t i = 0; i < reads; ++i)
        cuts.push_back(in.ConsumeIntegralInRange<std::size_t>(0, 64));
    const std::string bytes = in.ConsumeRemainingBytesAsString();

    // As the probe reads: piece by piece until DA1 has come; what is left is read as keys.
    ReplyScanner pieces;
    std::size_t at = 0;
    bool done = false;
    for (std::size_t i = 0; i <= cuts.size() && at < bytes.size() && !done; ++i) {
        const std::size_t n = i < cuts.size() ? cuts[i] : bytes.size() - at;
        done = pieces.feed(std::string_view(bytes).substr(at, n));
        at += std::min(n, bytes.size() - at);
    }
    pieces.finish();
    const std::string typed = pieces.take_input() + bytes.substr(at);

    ReplyScanner whole;
    const bool whole_done = whole.feed(bytes);
    whole.finish();
    require(whole_done == whole.replies().da1, "feed says whether DA1 came");
    require(same_replies(pieces.replies(), whole.replies()),
            "the replies do not depend on the cuts");
    require(typed == whole.take_input(), "the typed bytes do not depend on the cuts");
    require(typed.size() <= bytes.size(), "no more typed bytes than were read");

    const GraphicsReplies& r = whole.replies();
    require((r.sixel_max_width > 0) == (r.sixel_max_height > 0) && r.sixel_max_width >= 0,
            "the sixel geometry is both positive or neither");
    require((r.cell_width > 0) == (r.cell_height > 0) && r.cell_width >= 0,
            "the cell size is both positive or neither");
    return 0;
}
