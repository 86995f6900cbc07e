#pragma once
// Terminal input bytes to BIOS key values. Knows the xterm, VTE, tmux, kitty, rxvt and Linux
// console encodings, in both cursor-key modes; swallows terminal replies and unknown sequences.
// Pure: time comes in through elapse(), so Esc versus Alt is testable without a terminal.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix {

struct DecoderOptions {
    int esc_delay_ms = 50;        // a lone ESC is the Esc key after this much silence
    int string_timeout_ms = 500;  // an unfinished DCS/OSC/APC reply is dropped after this much
    uint8_t erase_byte = 0x7F;    // the terminal's VERASE: 08h then means Backspace, not Ctrl-H
};

class InputDecoder {
public:
    explicit InputDecoder(DecoderOptions options = {}) : options_(options) {}

    // Decodes what it can; an unfinished sequence waits for more bytes or for time to pass.
    std::vector<uint16_t> feed(std::string_view bytes);
    // Time passed without input. Resolves a waiting sequence once its timeout is reached.
    std::vector<uint16_t> elapse(int ms);
    // Milliseconds until a waiting sequence resolves by itself; -1 when nothing waits.
    int pending_timeout_ms() const;
    // Bytes held for a sequence not yet complete; a reply string never holds more than a few KB.
    std::size_t pending_bytes() const { return pending_.size(); }
    // Ctrl-C arriving as a key report (kitty keyboard protocol) instead of as SIGINT.
    int take_interrupts();

private:
    void decode(bool flush, std::vector<uint16_t>& keys);
    void skip_string_rest();
    int timeout_ms() const;

    DecoderOptions options_;
    std::string pending_;
    bool skipping_string_ = false;  // inside a reply string too long to keep
    int idle_ms_ = 0;
    int interrupts_ = 0;
};

}  // namespace tambrix
