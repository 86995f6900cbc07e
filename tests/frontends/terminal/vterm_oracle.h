/*
 * Plays the terminal in memory: bytes given to write() run through libvterm's parser into its
 * screen, and the readers fetch cells, text and cursor position from there. Cursor visibility and
 * shape come the other way, through a callback that libvterm makes while it parses. It holds this
 * object's address for that, so the object can be neither copied nor moved.
 */
#pragma once
// libvterm as the terminal under test: takes the front end's bytes and tells, per cell, the
// character, the indexed (or RGB) colours and blink; plus the cursor.
#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tambrix {

class VtermOracle {
public:
    explicit VtermOracle(int rows = 25, int cols = 80) : rows_(rows), cols_(cols) {
        vt_ = vterm_new(rows, cols);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        // Callbacks are set before the reset, so that properties the reset reports arrive too.
        // libvterm keeps the pointer to the table, which is why callbacks_ is a member and not a
        // local.
        callbacks_.settermprop = &VtermOracle::on_termprop;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);
    }
    // Frees the screen as well, which belongs to vt_.
    ~VtermOracle() { vterm_free(vt_); }
    VtermOracle(const VtermOracle&) = delete;
    VtermOracle& operator=(const VtermOracle&) = delete;

    void write(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    VTermScreenCell cell(int row, int col) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
        return c;
    }
    // The character in a cell; a never-written cell reads as a space.
    char32_t codepoint(int row, int col) const {
        const uint32_t ch = cell(row, col).chars[0];
        return ch == 0 ? U' ' : static_cast<char32_t>(ch);
    }
    std::string row_text(int row) const {
        std::string s;
        for (int c = 0; c < cols_; ++c) {
            const char32_t ch = codepoint(row, c);
            // One char per cell, so an index in the string is a column; anything beyond ASCII
            // becomes '?'.
            s += ch < 0x80 ? static_cast<char>(ch) : '?';
        }
        return s;
    }
    VTermPos cursor() const {
        VTermPos p{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
        return p;
    }
    bool cursor_visible = true;
    int cursor_shape = VTERM_PROP_CURSORSHAPE_BLOCK;
    int rows() const { return rows_; }
    int cols() const { return cols_; }

private:
    // A C callback has no this: user is the pointer given at registration. Returning 1 reports the
    // property as handled.
    static int on_termprop(VTermProp prop, VTermValue* val, void* user) {
        auto* self = static_cast<VtermOracle*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = val->boolean;
        if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape = val->number;
        return 1;
    }

    int rows_;
    int cols_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
};

}  // namespace tambrix
