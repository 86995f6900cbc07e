#pragma once
// A boxed list of short texts with a highlight bar: the cursor keys move the bar and page through
// a list longer than the panel, Enter chooses. The panel is drawn straight onto the screen over
// whatever is there, and everything beneath it comes back when it closes.
#include <cstdint>

namespace tambrix {

// Open pick lists (a field of textwin_state); the cursor is made visible again only when the
// outermost one closes.
extern int16_t& pick_depth;

// Shows items[0 .. count-1], `visible` rows at a time (1 <= visible <= count), in fg on bg, the
// bar in the colours swapped. border: 0 none, -1 single lines, -2 double lines, else that
// character; the title (may be empty) is centred on the top row, or the bottom one when
// title_below != 0. Keys: Up, Down (or space), PgUp, PgDn, Home, End; a letter that begins exactly
// one item's text moves the bar to it when no two items begin alike.
// Returns the index chosen with Enter; -1 for Escape, for no memory, or for a panel that does not
// fit the screen (nothing drawn); -2 for a rejected control key while all items begin differently.
int16_t pick_list(int16_t top, int16_t left, const char* const* items, int16_t count,
                  int16_t visible, int16_t fg, int16_t bg, int16_t border, const char* title,
                  int16_t title_below);

}  // namespace tambrix
