#pragma once
// Where a player clicks in the program's 1024 x 768 window: the centre of a
// control, as the window's origin plus the control's place and half its
// size (W/2 = 512, H/2 = 384), y counted from the bottom.

namespace menu_spots {

struct Spot {
    int x, y;
};

// The title's menu, item 0 (New game) to 4 (Quit).
constexpr Spot main_menu_item(int i) { return {702 + (i == 4 ? 50 : 100), 144 + 375 - 75 * i - 37}; }
// The new-game window.
constexpr Spot server_bots_more{642 + 30 + 75, 84 + 300 + 15};
constexpr Spot server_split{642 + 30 + 20, 84 + 150 + 20};
constexpr Spot server_frag_limit{642 + 150 + 40, 84 + 200 + 20};
constexpr Spot server_start{642 + 150 + 115, 84 + 35 + 40};
// The ship window's Done.
constexpr Spot ship_done{642 + 190 + 65, 84 + 50 + 25};
// The join window: the address field, Join and Back.
constexpr Spot join_address{642 + 30 + 150, 84 + 300 + 37};
constexpr Spot join_button{642 + 190 + 65, 84 + 50 + 25};
constexpr Spot join_back{642 + 40 + 65, 84 + 50 + 25};
// The options window's Controls tab, and the controls window's Cancel.
constexpr Spot options_controls_tab{0 + 700 + 115, 84 + 200 + 25};
constexpr Spot controls_cancel{0 + 690 + 65, 84 + 50 + 25};
// The info screen's Ok (a join that failed, a lost connection).
constexpr Spot info_ok{642 + 40 + 65, 84 + 50 + 25};
// The escape menu's "Main menu".
constexpr Spot esc_main_menu{702 + 150, 144 + 50 + 37};

}  // namespace menu_spots
