#pragma once
// What marks the program's windows on its 1024 x 768 screen, for the
// played-through tests to wait on: the title, the join window, the escape
// menu of a match. y is counted from the bottom.

#include "program_driver.hpp"

namespace screen_marks {

// Pixels of a rectangle (x, y its bottom-left corner) that `match`.
template <typename Match>
int count_in(const driver::Shot& s, int x, int y, int w, int h, Match match) {
    int n = 0;
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx) n += match(s.at(xx, yy)) ? 1 : 0;
    return n;
}

// The chosen cyan of the interface, and the grey-green of its plain text.
inline bool cyan_px(const unsigned char* p) { return p[0] < 60 && p[1] > 200 && p[2] > 190; }
inline bool text_px(const unsigned char* p) { return p[0] >= 110 && p[0] <= 160 && p[1] > 170 && p[2] > 150; }

// The orange bars of the ship window's figures.
inline bool ship_bars(const driver::Shot& s) {
    const auto orange = [](const unsigned char* p) { return p[0] > 200 && p[1] > 90 && p[1] < 190 && p[2] < 90; };
    return count_in(s, 760, 258, 170, 10, orange) > 170 * 10 / 2;
}
// The red first half of the join window's title.
inline bool join_title(const driver::Shot& s) {
    const auto red = [](const unsigned char* p) { return p[0] > 180 && p[1] < 100 && p[2] < 100; };
    return count_in(s, 765, 595, 93, 47, red) > 300;
}
// The title shows the cyan first half of its word (where the ship
// selection's title is cyan too).
inline bool title_logo(const driver::Shot& s) { return count_in(s, 782, 599, 88, 40, cyan_px) > 400 && !ship_bars(s); }
// The escape menu of a match: its "Main menu" line, where the title shows
// its own menu.
inline bool escape_menu(const driver::Shot& s) {
    return count_in(s, 712, 215, 190, 36, text_px) > 400 && !title_logo(s);
}

}  // namespace screen_marks
