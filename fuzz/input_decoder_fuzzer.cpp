// The terminal's input decoder on any bytes, fed in any pieces with any pauses between them:
// never more keys than bytes, never more than a reply string's worth of bytes held, a timeout
// exactly when something waits (and out-of-bounds reads are the sanitizers' to catch).
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "frontends/terminal/input_decoder.h"
#include "fuzz/fuzz_target.h"

using namespace tambrix;
using namespace tambrix::fuzz;

namespace {

// The longest reply string the decoder keeps, and the few bytes of a sequence around it.
constexpr std::size_t held_bytes_limit = 4096 + 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    DecoderOptions options;
    options.esc_delay_ms = in.ConsumeIntegralInRange(0, 200);
    options.string_timeout_ms = in.ConsumeIntegralInRange(0, 1000);
    options.erase_byte = in.ConsumeBool() ? 0x7F : 0x08;
    InputDecoder decoder(options);
    std::size_t bytes = 0, keys = 0;
    while (in.remaining_bytes() > 0) {
        const std::size_t piece = in.ConsumeIntegralInRange<std::size_t>(0, 300);
        if (piece == 0) {
            keys += decoder.elapse(in.ConsumeIntegralInRange(-5, 1200)).size();
        } else {
            const std::string chunk = in.ConsumeBytesAsString(piece);
            bytes += chunk.size();
            keys += decoder.feed(chunk).size();
        }
        require(keys <= bytes, "never more keys than bytes");
        require(decoder.pending_bytes() <= held_bytes_limit, "the bytes held stay bounded");
        const int timeout = decoder.pending_timeout_ms();
        require(decoder.pending_bytes() == 0 || timeout >= 0, "bytes held resolve in time");
        require(timeout >= -1 && timeout <= 1000, "a timeout within the delays given");
    }
    // Silence long enough resolves whatever still waits.
    for (int i = 0; i < 3 && decoder.pending_timeout_ms() >= 0; ++i) {
        keys += decoder.elapse(2000).size();
    }
    require(keys <= bytes, "never more keys than bytes, after the silence");
    require(decoder.pending_timeout_ms() == -1 && decoder.pending_bytes() == 0,
            "a long silence leaves nothing waiting");
    return 0;
}
