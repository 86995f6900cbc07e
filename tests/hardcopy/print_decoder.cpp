/*
 * Plays the part of two printers, turning a byte stream into a set of dots and the printer state
 * left at the end. Both interpreters take bytes through Reader, act on one command per round and
 * stop at the first error, so the dots found up to there stay in the result. Positions are kept in
 * local variables and start at the top left.
 */
#include "tests/hardcopy/print_decoder.h"

#include <cstdio>

namespace tambrix {
namespace {

// A cursor that checks the end before every read. It keeps a reference, so the vector must outlive
// it.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool done() const { return at_ >= bytes_.size(); }
    // This counts the bytes taken, so an error message names the position just after the last byte
    // read: a bad first byte is reported at byte 1.
    std::size_t at() const { return at_; }
    bool take(uint8_t* b) {
        if (done()) return false;
        *b = bytes_[at_++];
        return true;
    }
    // A decimal number (PCL), then its command letter.
    bool number(int* n, uint8_t* letter) {
        *n = 0;
        int digits = 0;
        uint8_t b = 0;
        while (take(&b) && b >= '0' && b <= '9') {
            *n = *n * 10 + (b - '0');
            ++digits;
        }
        *letter = b;
        // A capital letter with no digits counts as 0, which lets ESC * r B through. If the stream
        // ends within the digits, the letter is the last digit, and no command matches that.
        return digits > 0 || (b >= 'A' && b <= 'Z');
    }

private:
    const std::vector<uint8_t>& bytes_;
    std::size_t at_ = 0;
};

std::string where(const char* what, std::size_t at) {
    char text[96];
    std::snprintf(text, sizeof text, "%s at byte %zu", what, at);
    return text;
}

}  // namespace

Paper print_dot_matrix(const std::vector<uint8_t>& bytes, int family) {
    Paper paper;
    // Kept apart from the spacing in force because family 1 needs both: after ESC A 8 a line feed
    // still moves 12, and only after ESC 2 does it move 8.
    int stored_spacing = 12;
    paper.line_spacing_72 = 12;
    int across = 0, down = 0;
    Reader in(bytes);
    uint8_t b = 0;
    while (paper.error.empty() && in.take(&b)) {
        switch (b) {
            case 0x0D: across = 0; break;
            case 0x0A: down += paper.line_spacing_72; break;
            case 0x0C:
                ++paper.form_feeds;
                down = 0;
                break;
            case 0x1B: {
                uint8_t command = 0;
                if (!in.take(&command)) {
                    paper.error = where("ESC at the end", in.at());
                    break;
                }
                if (command == 'A') {
                    uint8_t n = 0;
                    if (!in.take(&n)) paper.error = where("ESC A without n", in.at());
                    stored_spacing = n;
                    if (family == 0) paper.line_spacing_72 = n;
                } else if (command == '2') {
                    paper.line_spacing_72 = family == 0 ? 12 : stored_spacing;
                } else if (command == 'K') {
                    uint8_t lo = 0, hi = 0;
                    if (!in.take(&lo) || !in.take(&hi)) {
                        paper.error = where("ESC K without its count", in.at());
                        break;
                    }
                    const int columns = lo + 256 * hi;
                    for (int c = 0; c < columns; ++c, ++across) {
                        uint8_t pins = 0;
                        if (!in.take(&pins)) {
                            paper.error = where("bit image cut short", in.at());
                            break;
                        }
                        // The top bit is the highest pin. On the second line at spacing 8, down is
                        // 8, so 0x04 (pin 5) marks a dot at 13.
                        for (int pin = 0; pin < 8; ++pin) {
                            if (pins & (0x80 >> pin)) paper.dots.insert({across, down + pin});
                        }
                    }
                } else {
                    paper.error = where("unknown ESC command", in.at());
                }
                break;
            }
            default: paper.error = where("unexpected byte", in.at()); break;
        }
    }
    return paper;
}

Paper print_pcl(const std::vector<uint8_t>& bytes) {
    Paper paper;
    int row = 0;
    Reader in(bytes);
    uint8_t b = 0;
    auto fail = [&](const char* what) {
        // The first error is kept, since a branch runs on after failing: data outside raster
        // graphics may also be cut short.
        if (paper.error.empty()) paper.error = where(what, in.at());
    };
    while (paper.error.empty() && in.take(&b)) {
        if (b != 0x1B) {
            fail("a byte outside any command");
            break;
        }
        uint8_t group = 0, kind = 0, letter = 0;
        int n = 0;
        if (!in.take(&group)) {
            fail("ESC at the end");
            break;
        }
        // ESC E is complete in two bytes, so it is handled before a kind and a number are read;
        // otherwise it would swallow the next command.
        if (group == 'E') {
            ++paper.resets;
            paper.in_raster = false;
            row = 0;  // the page is ejected; a new one starts
            continue;
        }
        if (!in.take(&kind) || !in.number(&n, &letter)) {
            fail("a command cut short");
            break;
        }
        if (group == '*' && kind == 't' && letter == 'R') {
            paper.resolution_dpi = n;
        } else if (group == '*' && kind == 'r' && letter == 'A') {
            if (n != 0) fail("raster start other than at the left margin");
            paper.in_raster = true;
        } else if (group == '*' && kind == 'r' && letter == 'B') {
            paper.in_raster = false;
        } else if (group == '*' && kind == 'b' && letter == 'W') {
            if (!paper.in_raster) fail("raster data outside raster graphics");
            paper.row_lengths.push_back(n);
            for (int i = 0; i < n; ++i) {
                uint8_t data = 0;
                if (!in.take(&data)) {
                    fail("raster row cut short");
                    break;
                }
                for (int bit = 0; bit < 8; ++bit) {
                    if (data & (0x80 >> bit)) paper.dots.insert({8 * i + bit, row});
                }
            }
            // Empty rows move the position too, so after 20 top margin rows screen row 0 lands on
            // row 20.
            ++row;
        } else if (group == '&' && kind == 'l' && letter == 'X') {
            paper.copies = n;
        } else {
            fail("unknown command");
        }
    }
    return paper;
}

}  // namespace tambrix
