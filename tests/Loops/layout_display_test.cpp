// Every screen a player meets, drawn by the whole interface pass with the
// game's own fonts, pictures and windows at the smallest window, the least
// high one the options offer, the default one and a large one; the overlays
// of a running match at every size the options offer as well. The texts are
// measured as they are drawn: each stays inside its control (clear of its
// edges and of a selector's arrows), inside its tooltip or key picture and
// inside the window; none crosses the lines of the menu frame or the map
// drawn on the level preview, none is covered by a picture, and no two
// overlap. Each frame is saved to the test-output folder to be looked at.

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Entities/player.hpp"
#include "Entities/ships.hpp"
#include "Entities/weapon.hpp"
#include "Graphics/graphics.hpp"
#include "Graphics/text.hpp"
#include "Interface/menus.hpp"
#include "Loops/interface_pass.hpp"
#include "Loops/logic.hpp"
#include "Loops/match_layout.hpp"
#include "Loops/startup.hpp"
#include "Loops/world_render.hpp"
#include "game_screen.hpp"
#include "global.hpp"
#include "testkit.hpp"

namespace {

namespace fs = std::filesystem;
using testkit::Frame;

using Size = testkit::WindowSize;

struct Rect {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool empty() const { return right <= left || top <= bottom; }
    bool inside(const Rect& o, float slack = 0.5f) const {
        return left >= o.left - slack && right <= o.right + slack && bottom >= o.bottom - slack &&
               top <= o.top + slack;
    }
    bool overlaps(const Rect& o, float slack = 0.5f) const {
        return std::min(right, o.right) - std::max(left, o.left) > slack &&
               std::min(top, o.top) - std::max(bottom, o.bottom) > slack;
    }
};

std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "(" << r.left << ", " << r.bottom << ")-(" << r.right << ", " << r.top << ")";
}

// A line of text as drawn, with the box it was laid into, if any.
struct Line {
    std::string text;
    s_color colour;
    Rect ink;
    float anchor_x = 0, anchor_y = 0;
    const void* owner = nullptr;
    Rect box;
    Rect whole;  // the whole rendered line, blank edges included
};

// The pixels of a picture file that are opaque and bright (its lines and
// drawing, not its dark shading), as rectangles in the picture's own pixels
// from its top-left corner: one per row and run.
std::vector<Rect> bright_runs(const fs::path& file, int min_light) {
    std::vector<Rect> runs;
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) return runs;
    SDL_PixelFormat fmt{};
    fmt.BitsPerPixel = 32;
    fmt.BytesPerPixel = 4;
    fmt.Rmask = 0x000000ffu;
    fmt.Gmask = 0x0000ff00u;
    fmt.Bmask = 0x00ff0000u;
    fmt.Amask = 0xff000000u;
    fmt.Gshift = 8;
    fmt.Bshift = 16;
    fmt.Ashift = 24;
    SDL_Surface* s = SDL_ConvertSurface(loaded, &fmt, SDL_SWSURFACE);
    SDL_FreeSurface(loaded);
    if (!s) return runs;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const Uint8*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch;
        int start = -1;
        for (int x = 0; x <= s->w; ++x) {
            bool lit = false;
            if (x < s->w) {
                const Uint8* p = row + 4 * x;
                lit = p[3] > 128 && std::max({p[0], p[1], p[2]}) >= min_light;
            }
            if (lit && start < 0) start = x;
            if (!lit && start >= 0) {
                runs.push_back(Rect{float(start), float(y), float(x), float(y + 1)});
                start = -1;
            }
        }
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return runs;
}

// Bounds of a set of rectangles.
Rect bounds(const std::vector<Rect>& rs) {
    Rect b{1e9f, 1e9f, -1e9f, -1e9f};
    for (const Rect& r : rs) {
        b.left = std::min(b.left, r.left);
        b.bottom = std::min(b.bottom, r.bottom);
        b.right = std::max(b.right, r.right);
        b.top = std::max(b.top, r.top);
    }
    return b;
}

// Picture runs placed as a quad centred at (cx, cy), w x h, in window pixels
// (the picture's rows run downwards, the window's upwards).
std::vector<Rect> placed(const std::vector<Rect>& runs, Size pic, float cx, float cy, float w, float h) {
    std::vector<Rect> out;
    const float sx = w / float(pic.w), sy = h / float(pic.h);
    const float left = cx - w / 2, top = cy + h / 2;
    for (const Rect& r : runs)
        out.push_back(Rect{left + r.left * sx, top - r.top * sy, left + r.right * sx, top - r.bottom * sy});
    return out;
}

class DisplayLayout : public testkit::GameScreenTest {
protected:
    void SetUp() override {
        testkit::GameScreenTest::SetUp();
        if (HasFatalFailure()) return;
        make_weapons();
        global::options.restore();
        // Player 2 on keys with long names, and one of player 1's: their
        // fields, the loadout's hints and the tutorial's keys must hold them.
        global::options.secondary1 = SDLK_RCTRL;
        global::options.up2 = SDLK_RSHIFT;
        global::options.down2 = SDLK_KP_ENTER;
        global::options.left2 = SDLK_LCTRL;
        global::options.right2 = SDLK_RIGHTBRACKET;
        global::options.primary2 = SDLK_BACKSPACE;
        global::options.secondary2 = SDLK_KP_MULTIPLY;
        global::options.chat_switch = SDLK_PAGEDOWN;
        global::options.pass_to_players();
        menus::init_windows();
        ASSERT_NE(global::main_menu, nullptr);
        global::options.to_menu(global::options_menu);
        global::levels.clear();
        CInput::getdir("levels/", global::levels, ".lev");
        std::sort(global::levels.begin(), global::levels.end());
        ASSERT_FALSE(global::levels.empty());
        global::bot_num = 12;
        global::bot_level = 3;
        global::load_progress = 0;
        global::show_hud = true;
        global::show_score = false;
        global::splitscreen = false;

        CDisplay::line_observer = [this](const CDisplay::s_drawn_line& d) {
            Line l;
            l.text = d.text;
            l.colour = d.colour;
            l.ink = Rect{d.ink_left, d.ink_bottom, d.ink_right, d.ink_top};
            l.anchor_x = d.anchor_x;
            l.anchor_y = d.anchor_y;
            l.whole = Rect{d.left, d.bottom, d.right, d.top};
            if (open_box) {
                l.owner = open_box->owner;
                l.box = Rect{open_box->left, open_box->bottom, open_box->right, open_box->top};
            }
            if (!l.ink.empty()) lines.push_back(l);
        };
        CDisplay::box_observer = [this](const CDisplay::s_drawn_box& b) {
            if (b.owner) {
                open_box = b;
                boxes.push_back(Rect{b.left, b.bottom, b.right, b.top});
                box_owners.push_back(b.owner);
            } else {
                open_box.reset();
            }
        };
        frame_lines();
    }

    void TearDown() override {
        CDisplay::line_observer = nullptr;
        CDisplay::box_observer = nullptr;
        global::players_sorted.clear();
        global::local_players[0] = global::local_players[1] = nullptr;
        players.clear();  // the players go with the world's figures
        global::level.time_seconds = 0;
        global::show_score = false;
        global::splitscreen = false;
        global::options.restore();
        testkit::GameScreenTest::TearDown();
    }

    // Window pixels per menu-layout pixel: the menus are laid out for a
    // window 1024 x 768 and drawn smaller in a smaller one.
    float menu_scale() const { return menus::scale(); }
    float menu_w() const { return float(width) / menu_scale(); }
    float menu_h() const { return float(height) / menu_scale(); }

    // The bright lines of the menu frame (the backdrop's top and bottom
    // pictures), in window pixels.
    void frame_lines() {
        const auto bottom = bright_runs("gfx/gui/bottombackground.png", 120);
        const auto top = bright_runs("gfx/gui/topbackground.png", 120);
        ASSERT_FALSE(bottom.empty());
        ASSERT_FALSE(top.empty());
        const float s = menu_scale();
        const float mid = float(int(menu_w()) / 2);
        for (const Rect& r : placed(bottom, {1024, 300}, mid * s, 150 * s, 1024 * s, 300 * s)) frame.push_back(r);
        for (const Rect& r : placed(top, {1024, 300}, mid * s, (float(int(menu_h())) - 150) * s, 1024 * s, 300 * s))
            frame.push_back(r);
    }

    // The map drawn on the chosen level's preview, in window pixels.
    std::vector<Rect> preview_map(const std::string& level) const {
        const auto runs = bright_runs(fs::path("levels") / (level + ".png"), 90);
        if (runs.empty()) return {};
        const float s = menu_scale();
        const Rect pic = bounds(runs);
        Size size{int(pic.right), int(pic.top)};
        SDL_Surface* probe = IMG_Load((fs::path("levels") / (level + ".png")).c_str());
        if (probe) {
            size = {probe->w, probe->h};
            SDL_FreeSurface(probe);
        }
        return placed({pic}, size, float(int(menu_w()) / 2 - 212) * s, float(int(menu_h()) / 2) * s, 600 * s,
                      600 * s);
    }

    CPlayer* add_player(const std::string& name, int score) {
        auto* p = new CPlayer(name, int(players.size()) % global::ship_models);
        p->network_id = int(players.size());
        p->score = score;
        global::players[p->network_id].ping = 35 + 7 * p->network_id;
        players.push_back(p);
        global::players_sorted.push_back(p);
        return p;
    }

    // n players with names as long as the game lets them be, the first the
    // local one.
    void match_of(int n) {
        static const char* names[] = {"Castellan_Ord_7", "WWWWWWWWWWWWWWW", "Mira Solenne", "Ace",
                                      "xX_Sniper_Xx",   "Quartermaster",   "Bot Insane 12", "Osprey"};
        for (int i = 0; i < n; ++i) {
            std::string name = names[i % 8];
            if (i >= 8) name = name.substr(0, 12) + "_" + std::to_string(i);
            add_player(name.substr(0, 15), 1000 - 37 * i);
        }
        global::local_players[0] = players.front();
        global::local_players[1] = players.size() > 1 ? players[1] : nullptr;
        global::level.time_seconds = 3599;
        global::frag_limit = 1000;
    }

    // Draws the interface pass twice (the first sets the titles and places
    // the screens write, which `placed` may then read), measures the second
    // frame's texts and saves it.
    void shot(const std::string& name, bool save = true, const std::function<void()>& placed = {}) {
        lines.clear();
        testkit::render_capture({}, hud, gui_render);
        if (placed) placed();
        lines.clear();
        boxes.clear();
        box_owners.clear();
        open_box.reset();
        const Frame f = testkit::render_capture({}, hud, gui_render);
        const std::string file = "layout_" + name + "_" + std::to_string(width) + "x" + std::to_string(height);
        if (save) {
            EXPECT_TRUE(f.save_png(testkit::output_path(file + ".png")));
        }
        check(name, f);
        last_frame = f;
    }

    // A control's own rectangle less what its title must stay clear of.
    Rect content_of(const Line& l) const {
        Rect r = l.box;
        const auto found = controls.find(l.owner);
        if (found == controls.end()) {
            // A tooltip or a key picture of the tutorial: inside its frame.
            const float in = 4;
            return Rect{r.left + in, r.bottom + in, r.right - in, r.top - in};
        }
        const CButton* b = found->second;
        const float k = (r.right - r.left) / b->w;  // window pixels per control pixel
        // A button showing a framed picture (all but the blank "empty" one)
        // keeps its title off the frame and the cut corners; any other
        // control keeps a small margin at its sides.
        const int picture = b->texture != -1 ? b->texture : b->parent->normal.texture;
        const bool framed = picture != -1 && picture != int(CDisplay::textures.at("empty"));
        float side = framed ? (b->w >= 100 ? 10.0f : 3.0f) : 6.0f;
        const float rim = framed ? 4.0f : 0.0f;
        if (b->type == CInput::RANGE && b->parent->normal.range != -1) side = float(b->parent->normal.range_w);
        return Rect{r.left + side * k, r.bottom + rim * k, r.right - side * k, r.top - rim * k};
    }

    // Whether the top and the bottom of a line show its colour (a fading
    // line's over the dark ground), which a picture drawn over it hides.
    // Lines too small to have pixels of their full colour are taken as seen.
    static bool seen(const Frame& f, const Line& l) {
        const int left = int(std::floor(l.ink.left)), right = int(std::ceil(l.ink.right)) - 1;
        const int bottom = int(std::floor(l.ink.bottom)), top = int(std::ceil(l.ink.top)) - 1;
        if (top - bottom < 16) return true;
        const int band = std::max(1, (top - bottom + 1) / 4);
        const float a = std::clamp(l.colour.a, 0.0f, 1.0f);
        const auto shows = [&](int y0, int y1) {
            for (int y = y0; y <= y1; ++y)
                for (int x = left; x <= right; ++x)
                    if (testkit::near(f.at(x, y), int(l.colour.r * a * 255), int(l.colour.g * a * 255),
                                      int(l.colour.b * a * 255), 60))
                        return true;
            return false;
        };
        return shows(top - band + 1, top) && shows(bottom, bottom + band - 1);
    }

    void check(const std::string& screen, const Frame& f) {
        controls.clear();
        for (CWindow* w : all_windows())
            if (w)
                for (CButton* b : w->buttons) controls[b] = b;
        const Rect window{0, 0, float(width), float(height)};
        std::vector<std::string> faults;
        const auto fault = [&](const std::string& what) {
            if (faults.size() < 12) faults.push_back(what);
        };
        for (const Rect& b : boxes)
            if (!b.inside(window)) fault("a box of texts " + to_string(b) + " leaves the window");
        // A text drawn twice at the same place (the countdown of two views) is one text.
        for (std::size_t i = 0; i < lines.size(); ++i)
            for (std::size_t j = lines.size() - 1; j > i; --j)
                if (lines[j].text == lines[i].text && lines[j].ink.inside(lines[i].ink, 0) &&
                    lines[i].ink.inside(lines[j].ink, 0))
                    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(j));
        for (const Line& l : lines) {
            std::ostringstream at;
            at << "\"" << l.text << "\" " << l.ink;
            if (!l.ink.inside(window)) fault(at.str() + " leaves the window");
            else if (!seen(f, l)) fault(at.str() + " is covered");
            if (l.owner && !l.ink.inside(content_of(l))) fault(at.str() + " leaves its box " + to_string(content_of(l)));
            const bool on_panel = std::any_of(panel_texts.begin(), panel_texts.end(), [&](const auto& a) {
                return std::fabs(a.first - l.anchor_x) < 0.5f && std::fabs(a.second - l.anchor_y) < 0.5f;
            });
            for (const Rect& o : obstacles)
                if (!on_panel && l.ink.overlaps(o, 0.0f)) {
                    std::ostringstream by;
                    by << o;
                    fault(at.str() + " crosses a line of the picture at " + by.str());
                    break;
                }
            if (boxes_are_obstacles && !l.owner)
                for (const Rect& b : boxes)
                    if (l.ink.overlaps(b, 0.0f)) {
                        fault(at.str() + " crosses the box " + to_string(b));
                        break;
                    }
            const bool both_views = l.ink.inside(shared) || l.text.find(" is the winner!") != std::string::npos;
            if (divider && !both_views && l.ink.overlaps(*divider, 0.0f)) fault(at.str() + " crosses the divider");
        }
        for (std::size_t i = 0; i < lines.size(); ++i)
            for (std::size_t j = i + 1; j < lines.size(); ++j)
                if (lines[i].ink.overlaps(lines[j].ink)) {
                    std::ostringstream at;
                    at << "\"" << lines[i].text << "\" " << lines[i].ink << " overlaps \"" << lines[j].text << "\" "
                       << lines[j].ink;
                    fault(at.str());
                }
        std::string all;
        for (const std::string& each : faults) all += "\n  " + each;
        EXPECT_TRUE(faults.empty()) << screen << " at " << width << "x" << height << ":" << all;
        EXPECT_FALSE(lines.empty()) << screen;
    }

    static std::string to_string(const Rect& r) {
        std::ostringstream os;
        os << r;
        return os.str();
    }

    static std::vector<CWindow*> all_windows() {
        return {global::main_menu,     global::esc_menu,       global::options_menu,
                global::controls_menu, global::join_menu,      global::score_table,
                global::server_menu,   global::info_screen,    global::character_menu,
                global::local_pdata[0].weapons_menu, global::local_pdata[1].weapons_menu};
    }

    // A menu screen over the backdrop: its texts must keep off the frame.
    void menu(int game, int menu_state, const std::string& name, bool save = true) {
        global::game_state = game;
        global::menu_state = menu_state;
        const bool backdrop = game == global::OFF || menu_state == global::ESC_MENU ||
                              menu_state == global::OPTIONS || menu_state == global::CONTROLS;
        obstacles = backdrop ? frame : std::vector<Rect>{};
        shot(name, save);
        obstacles.clear();
    }

    std::vector<CPlayer*> players;
    std::vector<Line> lines;
    std::vector<Rect> boxes;
    std::vector<const void*> box_owners;  // the owner of each of `boxes`
    std::optional<CDisplay::s_drawn_box> open_box;
    // The heads-up display's pass of each view, drawn before the interface
    // pass where a state shows what it draws; none by default.
    std::function<void(int)> hud;
    Frame last_frame;
    std::map<const void*, const CButton*> controls;
    std::vector<Rect> frame;
    std::vector<Rect> obstacles;
    // Anchors of texts that belong on the obstacles (a panel's own figures).
    std::vector<std::pair<float, float>> panel_texts;
    // In split screen the line between the views, which only the texts
    // drawn once for both views (the scoreboard's, inside `shared`, and the
    // winner line) may cross.
    std::optional<Rect> divider;
    Rect shared;
    // No text outside a box (a control, a tooltip) reaches into one.
    bool boxes_are_obstacles = false;
};

TEST_P(DisplayLayout, MenuScreensKeepTheirTextsInPlace) {
    for (CWindow* w : global::windows)
        if (w) w->hover_button = -1;
    global::main_menu->hover_button = 2;  // "Select ship" in the larger hover font
    menu(global::OFF, global::MAINMENU, "title");
    global::esc_menu->hover_button = 2;
    menu(global::GAME, global::ESC_MENU, "escape");

    // Every ship: the names on the selector, the pilots' texts.
    global::character_menu->hover_button = 0;
    for (int m = 0; m < global::ship_models; ++m) {
        global::options.model = m;
        menu(global::OFF, global::CHARACTER_SELECT, "ship" + std::to_string(m), m == 2 || m == 5);
    }
    // Every level: the map title and player range beside its preview.
    for (std::size_t i = 0; i < global::levels.size(); ++i) {
        global::selected_level = static_cast<unsigned>(i);
        global::level.get_info(global::levels[i]);
        global::game_state = global::OFF;
        global::menu_state = global::SERVER_MENU;
        obstacles = preview_map(global::levels[i]);
        ASSERT_FALSE(obstacles.empty()) << global::levels[i];
        for (const Rect& r : frame) obstacles.push_back(r);
        shot("newgame_" + global::levels[i]);
        obstacles.clear();
    }
    // An address being typed that is longer than its field.
    CButton* address = global::join_menu->buttons[0];
    address->title = "my-long-host-name.example.org";
    address->enable_edit();
    menu(global::OFF, global::JOIN_MENU, "join");
    address->disable_edit();

    menu(global::OFF, global::OPTIONS, "options");
    menu(global::GAME, global::OPTIONS, "options_in_match");
    menu(global::OFF, global::CONTROLS, "controls");
    global::info_state = global::CONNECTING;
    menu(global::OFF, global::INFO, "info_connecting");
    global::info_state = global::KICKED;
    menu(global::OFF, global::INFO, "info_kicked", false);
    global::info_state = global::FAILED;
    menu(global::OFF, global::INFO, "info_failed", false);
    menu(global::GAME, global::TUTORIAL, "tutorial");
}

TEST_P(DisplayLayout, LoadoutWindowsKeepTheirTextsInPlace) {
    global::options.tutorial = true;
    match_of(4);
    global::game_state = global::GAME;
    global::menu_state = global::OFF;
    CWindow* menus[2] = {global::local_pdata[0].weapons_menu, global::local_pdata[1].weapons_menu};
    // Each help text of a primary and of a secondary weapon in a tooltip,
    // alone and in either half of a split window.
    for (int split = 0; split < 2; ++split) {
        global::splitscreen = split == 1;
        for (int k = 0; k < 6; ++k) {
            for (int v = 0; v < 2; ++v) {
                CPlayer* p = global::local_players[v];
                p->destroyed = true;
                p->primary = global::weapons_pri[(k + v) % 4];
                p->secondary = global::weapons_sec[(k + 3 * v) % 6];
                menus[v]->hover_button = (k + v) % 2;
            }
            shot(std::string(split ? "loadout_split" : "loadout") + std::to_string(k), k < 2);
        }
    }
}

TEST_P(DisplayLayout, ScoreboardAndWinnerKeepTheirTextsApart) {
    match_of(16);
    global::players_sorted.front()->destroyed = false;
    global::game_state = global::GAME;
    global::menu_state = global::OFF;
    global::show_score = true;
    shot("scoreboard16");
    global::show_score = false;
    global::game_state = global::WINNER;
    global::level.winner = players[1];  // the widest name
    shot("winner16");
    while (global::players_sorted.size() > 1) global::players_sorted.pop_back();
    global::level.winner = global::players_sorted.front();
    shot("winner1");
}

// The overlays of a match as a player meets them together, alone and in
// split screen: the countdown over the loadout windows and their help
// texts, play with the weapon panels, a full message log and the
// scoreboard, the winner screen with a full log. Besides the checks above,
// no text crosses a weapon panel, its bars or its icons (the panel's own
// ammunition count aside), the edge of a loadout window it does not belong
// to, or a control or help text it is not drawn in; in split screen no text
// of one view crosses the divider. A text drawn once per view at the same
// place counts as one text.
class DisplayMatchLayout : public DisplayLayout {
protected:
    void SetUp() override {
        DisplayLayout::SetUp();
        if (HasFatalFailure()) return;
        style_message_log();
        global::message_log.messages.clear();
        panel_runs = bright_runs("gfx/hudright.png", 0);
        ASSERT_FALSE(panel_runs.empty());
    }
    void TearDown() override {
        global::message_log.messages.clear();
        global::message_log.activated = false;
        DisplayLayout::TearDown();
    }

    // Ten lines, as after a frag, a chat line and "/help" typed.
    static void full_log() {
        CLog& log = global::message_log;
        log.messages.clear();
        log.add("#(100,255,100)WWWWWWWWWWWWWWW #(255,255,255)fragged Castellan_Ord_7");
        log.add("#(000,255,255)[Mira Solenne] one more round on the next map?");
        log.add("'/restart' restarts the match");
        log.add("'/map <name>' changes the map");
        log.add("'/frags <number>' changes the score goal");
        log.add("'/kick <name>' kicks a player");
        log.add("'/addbot' adds a new bot");
        log.add("'/AI <0-3>' sets the bot AI level");
        log.add("'/die' commits suicide");
        log.add("'/help' displays this message");
    }

    // Whether view i's loadout window was drawn in the frame whose lines
    // are in `lines`: its "configure" heading is there.
    bool loadout_drawn(int i) const {
        const CWindow* m = global::local_pdata[i].weapons_menu;
        return std::any_of(lines.begin(), lines.end(), [m](const Line& l) {
            return l.text == "configure" && std::fabs(l.anchor_x - (m->x + 270)) < 1 &&
                   std::fabs(l.anchor_y - (m->y + 315)) < 1;
        });
    }

    // The views whose ship waits in its loadout window while the match
    // panels show.
    std::vector<int> waiting_views() const {
        std::vector<int> out;
        if (global::game_state != global::GAME || !global::show_hud) return out;
        for (int i = 0; i < (global::splitscreen ? 2 : 1); ++i)
            if (global::local_players[i] != nullptr && global::local_players[i]->destroyed) out.push_back(i);
        return out;
    }

    // The weapon panels of the views whose ship is alive, the edges of the
    // drawn loadout windows of the others (which only their own texts lie
    // inside), and the divider.
    void match_obstacles() {
        obstacles.clear();
        const bool panels = global::game_state == global::GAME && global::show_hud;
        for (int i = 0; i < (global::splitscreen ? 2 : 1) && panels; ++i) {
            const CPlayer* p = global::local_players[i];
            if (p == nullptr) continue;
            if (p->destroyed) {
                if (!loadout_drawn(i)) continue;
                const CWindow* m = global::local_pdata[i].weapons_menu;
                const float l = m->x, b = m->y, r = m->x + m->w, t = m->y + m->h;
                for (const Rect& e : {Rect{l - 1, b, l + 1, t}, Rect{r - 1, b, r + 1, t}, Rect{l, b - 1, r, b + 1},
                                      Rect{l, t - 1, r, t + 1}})
                    obstacles.push_back(e);
                continue;
            }
            const float X = panel_x(i);
            for (const Rect& r : placed(panel_runs, {293, 139}, float(int(X - 146)), 69, 293, 139))
                obstacles.push_back(r);
            obstacles.push_back(Rect{X - 110 - 56.5f, 90 - 12, X - 110 + 56.5f, 90 + 12});  // heat bar
            obstacles.push_back(Rect{X - 150 - 112.5f, 39 - 6.5f, X - 150 + 112.5f, 39 + 6.5f});  // speed bar
            obstacles.push_back(Rect{X - 56, 114, X - 4, 166});  // the secondary weapon's icon
            obstacles.push_back(Rect{X - 36, 74, X - 4, 106});   // the primary weapon's
            panel_texts.push_back({X - 60, 125});
        }
        divider.reset();
        if (global::splitscreen) {
            const float mid = float(width / 2);
            divider = Rect{mid - 1.5f, 0, mid + 1.5f, float(height)};
        }
        shared = Rect{};
        if (board_shown()) {
            const s_board_layout b = scoreboard_layout();
            const float mid = b.x + b.w / 2;
            shared = Rect{mid - b.w * b.scale / 2, b.y, mid + b.w * b.scale / 2, b.y + b.h * b.scale};
        }
    }

    float panel_x(int i) const { return global::splitscreen && i == 0 ? float(width) * 0.5f : float(width); }

    static bool board_shown() {
        return (global::show_score || global::game_state == global::WINNER) && global::menu_state == global::OFF;
    }


    // A line without its colour codes.
    static std::string plain(const std::string& line) {
        std::string out;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line.compare(i, 2, "#(") == 0 && i + 14 <= line.size() && line[i + 13] == ')') {
                i += 13;
                continue;
            }
            out += line[i];
        }
        return out;
    }

    // Whether a line drawn is (a piece of) a line of the log.
    static bool in_log(const Line& l) {
        const auto& kept = global::message_log.messages;
        return l.owner == nullptr && !l.text.empty() && std::any_of(kept.begin(), kept.end(), [&l](const CMessage& m) {
                   return plain(m.msg).find(l.text) != std::string::npos;
               });
    }

    // How far apart two rectangles stand: the room between them across or
    // up, whichever is larger; negative where they overlap.
    static float apart(const Rect& a, const Rect& b) {
        const float across = std::max(a.left - b.right, b.left - a.right);
        const float up = std::max(a.bottom - b.top, b.bottom - a.top);
        return std::max(across, up);
    }

    // The line across the board's bottom band, over "Score goal", as the
    // board draws its band's picture: the highest rows of the picture lit
    // across most of its width, placed as the board places the picture
    // (centred on its own whole pixel 43 above the board's bottom edge,
    // 402 x 86) and scaled with the board from the middle of its bottom edge.
    static Rect footer_line(const s_board_layout& b) {
        static const std::vector<Rect> runs = bright_runs("gfx/scoreboardbottom.png", 60);
        std::map<int, float> lit;
        for (const Rect& r : runs) lit[int(r.bottom)] += r.right - r.left;
        int first = -1, last = -1;
        for (const auto& [row, w] : lit) {
            if (w < 0.6f * 402) continue;
            if (first >= 0 && row != last + 1) break;
            if (first < 0) first = row;
            last = row;
        }
        if (first < 0) return Rect{};
        const float centre = std::trunc(b.y + 43) - b.y, px = 86.0f / 87.0f;
        const float top = centre + 43 - float(first) * px, bottom = centre + 43 - float(last + 1) * px;
        const float mid = b.x + b.w / 2;
        return Rect{mid - 201 * b.scale, b.y + bottom * b.scale, mid + 201 * b.scale, b.y + top * b.scale};
    }

    // What a match frame holds besides texts apart:
    // - the board drawn at half its size or more, its clock lines at 0.6 of
    //   theirs or more; every row of it above the line over its "Score
    //   goal", which stands under that line;
    // - an open loadout window is drawn, with nothing over it or its help
    //   box but its own texts; only the held board may keep one from being
    //   drawn, one it would meet, and then nothing of that window shows;
    // - the board and its clock lines 8 px or more from the open loadout
    //   windows and help boxes, the weapon panels, the rankings and the
    //   texts of the log, the countdown and the personal messages;
    // - every pixel drawn 8 or more pixels from the window's edges, but
    //   for the weapon panels, which fill their corner, and the divider.
    void match_checks(const std::string& screen) {
        std::vector<std::string> faults;
        const auto fault = [&](const std::string& what) {
            if (faults.size() < 12) faults.push_back(what);
        };
        // What the board draws: its frame (its window and the pictures of
        // its top and bottom band, a pixel wider) and its clock lines.
        std::vector<Rect> board;
        if (board_shown()) {
            const s_board_layout b = scoreboard_layout();
            if (b.scale < 0.5f) fault("the board is drawn at " + std::to_string(b.scale));
            const float mid = b.x + b.w / 2;
            const float half = (b.w / 2 + 1) * b.scale;
            board.push_back(Rect{mid - half, b.y, mid + half, b.y + b.h * b.scale});
            for (const Line& l : lines) {
                const bool goal = l.text.rfind("Score goal: ", 0) == 0;
                const bool clock = l.text.rfind("TIME: ", 0) == 0 || l.text.rfind("FPS: ", 0) == 0 ||
                                   l.text.rfind("PING: ", 0) == 0;
                if (!goal && !clock) continue;
                const float scale = (l.whole.right - l.whole.left) / float(CDisplay::line_width(l.text, "sans20"));
                if (goal && scale < 0.5f - 0.01f)
                    fault("\"" + l.text + "\" drawn at " + std::to_string(scale) + " of its size");
                if (clock && scale < 0.6f - 0.01f)
                    fault("\"" + l.text + "\" drawn at " + std::to_string(scale) + " of its size");
                if (clock) board.push_back(l.ink);
            }
            // Its rows above its footer line, "Score goal" under it.
            const Rect footer = footer_line(b);
            if (footer.empty()) fault("no footer line found in the board's bottom band");
            int rows = 0;
            for (const Line& l : lines) {
                if (l.owner != nullptr || !l.ink.inside(board.front())) continue;
                if (l.text.rfind("Score goal: ", 0) == 0) {
                    if (l.ink.top > footer.bottom + 0.5f)
                        fault("\"" + l.text + "\" " + to_string(l.ink) + " is not under the footer line " +
                              to_string(footer));
                    continue;
                }
                ++rows;
                if (l.ink.bottom < footer.top + 0.5f)
                    fault("the board's row text \"" + l.text + "\" " + to_string(l.ink) +
                          " is not above its footer line " + to_string(footer));
            }
            if (rows < 3 * int(global::players_sorted.size()))
                fault(std::to_string(rows) + " texts in the board's rows, not 3 for each of " +
                      std::to_string(global::players_sorted.size()) + " players");
        }
        const auto board_meets = [&board](const Rect& r) {
            return std::any_of(board.begin(), board.end(), [&r](const Rect& b) { return b.overlaps(r, 0.0f); });
        };
        const auto on_board = [&board](const Line& l) {
            return std::any_of(board.begin(), board.end(), [&l](const Rect& b) { return l.ink.inside(b); });
        };
        for (int i : waiting_views()) {
            const CWindow* m = global::local_pdata[i].weapons_menu;
            Rect open{m->x, m->y, m->x + m->w, m->y + m->h};
            if (m->buttons.size() > 2) {
                const CButton& spawn = *m->buttons[2];
                const float cx = spawn.x + 145 + float(int(m->x)), cy = spawn.y + float(int(m->y)) + 20;
                open.left = std::min(open.left, cx - 146.5f);
                open.right = std::max(open.right, cx + 146.5f);
                open.bottom = std::min(open.bottom, cy - 20);
            }
            const std::string which = "view " + std::to_string(i) + "'s loadout window " + to_string(open);
            const auto own = [m](const void* owner) {
                for (const CButton* b : m->buttons)
                    if (owner == b) return true;
                return false;
            };
            if (!loadout_drawn(i)) {
                // The board comes within 8 px of it or of the help box it
                // would show.
                const match_layout::s_box help = match_layout::help_box(i);
                std::vector<Rect> near{open};
                if (help.w > 0) near.push_back(Rect{help.x, help.y, help.x + help.w, help.y + help.h});
                const bool crowded = std::any_of(near.begin(), near.end(), [&](const Rect& part) {
                    return std::any_of(board.begin(), board.end(),
                                       [&](const Rect& b) { return apart(b, part) < 8 - 0.5f; });
                });
                if (!crowded) fault(which + " is not drawn, and the board does not come within 8 px of it");
                for (const Line& l : lines)
                    if (own(l.owner)) fault(which + " is hidden, but its \"" + l.text + "\" shows");
                continue;
            }
            // Its help box, if one shows: a box of help text in its view.
            std::vector<Rect> parts{open};
            for (const Rect& box : help_boxes(i)) parts.push_back(box);
            for (const Rect& part : parts) {
                if (board_meets(part))
                    fault("the board " + to_string(board.front()) + " lies over " + which + " or its help box " +
                          to_string(part));
                for (const Rect& b : board)
                    if (apart(b, part) < 8 - 0.5f && !b.overlaps(part, 0.0f))
                        fault("the board's " + to_string(b) + " stands " + std::to_string(apart(b, part)) +
                              " px from " + which + " or its help box " + to_string(part));
                for (const Line& l : lines) {
                    const bool heading = l.text == "configure" || l.text == "loadout";
                    const auto ends = [&l](const std::string& e) {
                        return l.text.size() >= e.size() && l.text.compare(l.text.size() - e.size(), e.size(), e) == 0;
                    };
                    const bool hint = ends("selects") || ends("confirms") || ends("cycles camera");
                    const bool owned = own(l.owner) || (l.owner != nullptr && !controls.count(l.owner));
                    if (owned || ((heading || hint) && l.ink.inside(open))) continue;
                    if (on_board(l)) continue;  // the board's, checked above
                    if (l.ink.overlaps(part, 0.0f))
                        fault("\"" + l.text + "\" " + to_string(l.ink) + " lies in " + which + " or its help box " +
                              to_string(part));
                }
            }
        }
        // The board keeps that room from the other overlays too.
        if (!board.empty()) {
            std::vector<std::pair<std::string, Rect>> others;
            const bool panels = global::game_state == global::GAME && global::show_hud;
            for (int i = 0; i < (global::splitscreen ? 2 : 1) && panels; ++i) {
                const CPlayer* p = global::local_players[i];
                if (p == nullptr) continue;
                const float X = panel_x(i);
                if (!p->destroyed) others.push_back({"a weapon panel", Rect{X - 293, 0, X, 166}});
                // A ranking drawn: its leader's line.
                const bool ranked = std::any_of(lines.begin(), lines.end(), [&](const Line& l) {
                    return l.text.rfind("1st ", 0) == 0 && l.ink.left >= X - 201 && l.ink.right <= X;
                });
                if (ranked)
                    others.push_back({"a ranking", Rect{X - 220, float(height) - 70, X - 20, float(height) - 10}});
            }
            // A line of the log or a personal message is drawn in pieces
            // between its colour codes.
            const auto piece_of = [](const std::string& piece, const std::string& line) {
                return !piece.empty() && plain(line).find(piece) != std::string::npos;
            };
            for (const Line& l : lines) {
                bool overlay = l.text.rfind("The match will start in: ", 0) == 0;
                for (const CMessage& m : global::message_log.messages) overlay = overlay || piece_of(l.text, m.msg);
                for (int i = 0; i < 2; ++i) {
                    const CPlayer* p = global::local_players[i];
                    overlay = overlay || (p != nullptr && p->message_timer > 0 && piece_of(l.text, p->message));
                }
                if (overlay && !on_board(l)) others.push_back({"\"" + l.text + "\"", l.ink});
            }
            for (const auto& [what, o] : others)
                for (const Rect& b : board)
                    if (apart(b, o) < 8 - 0.5f)
                        fault("the board's " + to_string(b) + " stands " + std::to_string(apart(b, o)) + " px from " +
                              what + " " + to_string(o));
        }
        // The edges.
        std::vector<Rect> corners;
        for (int i = 0; i < (global::splitscreen ? 2 : 1); ++i) {
            const CPlayer* p = global::local_players[i];
            if (global::game_state == global::GAME && global::show_hud && p != nullptr && !p->destroyed)
                corners.push_back(Rect{panel_x(i) - 294, -1, panel_x(i) + 1, 167});
        }
        constexpr int margin = 8;
        int near_edge = 0;
        std::string first;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                if (x >= margin && x < width - margin && y >= margin && y < height - margin) continue;
                if (global::splitscreen && std::abs(x - width / 2) <= 2) continue;
                const Rect px{float(x), float(y), float(x + 1), float(y + 1)};
                if (std::any_of(corners.begin(), corners.end(), [&px](const Rect& c) { return px.inside(c, 0); }))
                    continue;
                const testkit::Pixel c = last_frame.at(x, y);
                if (std::max({c.r, c.g, c.b}) <= 12) continue;
                if (near_edge++ == 0) first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        if (near_edge > 0)
            fault(std::to_string(near_edge) + " pixels drawn within 8 px of the window's edge, the first at " + first);
        std::string all;
        for (const std::string& each : faults) all += "\n  " + each;
        EXPECT_TRUE(faults.empty()) << screen << " at " << width << "x" << height << ":" << all;
    }

    void match_shot(const std::string& name) {
        panel_texts.clear();
        // The views as the logic step lays them out (the game makes both at
        // start-up; the window of the test has one).
        while (CDisplay::views.size() < 2) CDisplay::add_view(0, 0, 0, 0);
        lay_out_views();
        boxes_are_obstacles = true;
        const std::string full = (global::splitscreen ? "split_" : "") + name;
        shot(full, true, [this] { match_obstacles(); });
        match_checks(full);
        boxes_are_obstacles = false;
        obstacles.clear();
        divider.reset();
    }

    // Both local ships (the one alone) wait in their loadout windows, the
    // cursor on the primary weapon, whose help the tutorials show.
    static void waiting(int views) {
        global::options.tutorial = true;
        for (int v = 0; v < 2; ++v) {
            global::local_players[v]->destroyed = v < views;
            global::local_players[v]->waiting_for_spawn = false;
            global::local_pdata[v].weapons_menu->hover_button = 0;
        }
    }

    // The boxes of weapon help drawn in view i.
    std::vector<Rect> help_boxes(int i) const {
        const auto in = [](const void* owner, const auto& texts) {
            return std::any_of(std::begin(texts), std::end(texts),
                               [owner](const std::string& t) { return owner == &t; });
        };
        std::vector<Rect> out;
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            const bool help =
                in(box_owners[k], global::descriptions_pri) || in(box_owners[k], global::descriptions_sec);
            const float cx = (boxes[k].left + boxes[k].right) / 2;
            if (help && (!global::splitscreen || (cx < float(width / 2)) == (i == 0))) out.push_back(boxes[k]);
        }
        return out;
    }

    std::vector<Rect> panel_runs;
};

TEST_P(DisplayMatchLayout, OverlaysThatMeetKeepTheirTextsApart) {
    match_of(16);
    global::game_state = global::GAME;
    global::menu_state = global::OFF;
    for (int split = 0; split < 2; ++split) {
        global::splitscreen = split == 1;
        // The start: both ships wait in their loadout windows, their cursors
        // on the primary weapon, whose help the tutorials show.
        global::level.time_seconds = 1;
        global::message_log.messages.clear();
        global::message_log.add("Loaded map: arena");
        global::message_log.add("Type '/help' for list of commands.");
        global::options.tutorial = true;
        for (int v = 0; v < 2; ++v) {
            global::local_players[v]->destroyed = true;
            global::local_pdata[v].weapons_menu->hover_button = 0;
            global::local_pdata[v].weapons_menu->buttons[2]->title = "Spawn in: 3";
        }
        match_shot("countdown");
        global::options.tutorial = false;

        // Play with the board held open: 16 players once the log has faded,
        // then 16 and 15 players with a full log.
        global::level.time_seconds = 3599;
        global::message_log.messages.clear();
        for (int v = 0; v < 2; ++v) global::local_players[v]->destroyed = false;
        global::show_score = true;
        match_shot("play16_quiet");
        full_log();
        match_shot("play16");
        CPlayer* last = global::players_sorted.back();
        global::players_sorted.pop_back();
        match_shot("play15");
        global::players_sorted.push_back(last);
        global::show_score = false;

        global::game_state = global::WINNER;
        global::level.winner = players[1];
        match_shot("winner16");
        global::game_state = global::GAME;
        global::level.winner = nullptr;
    }
}

// The board held while loadout windows are open, with 16 players: after a
// death (one ship waiting, and in split screen both) and in the countdown.
// It stands clear of every window it leaves drawn, and a window it hides
// comes back as it was once the key is let go.
TEST_P(DisplayMatchLayout, TheHeldBoardLeavesOpenLoadoutWindowsClear) {
    match_of(16);
    global::game_state = global::GAME;
    global::menu_state = global::OFF;
    struct State {
        const char* name;
        int seconds;
        int views;  // ships waiting
    };
    for (int split = 0; split < 2; ++split) {
        global::splitscreen = split == 1;
        for (const State& s : {State{"dead1", 3599, 1}, State{"dead2", 3599, 2}, State{"countdown", 2, 2}}) {
            if (!global::splitscreen && s.views == 2 && s.seconds > 4) continue;
            global::level.time_seconds = s.seconds;
            global::message_log.messages.clear();
            if (s.seconds > 4) {
                global::message_log.add("#(100,255,100)Bot 8 #(255,255,255)fragged Castellan_Ord_7");
            } else {
                global::message_log.add("Loaded map: arena");
                global::message_log.add("Type '/help' for list of commands.");
            }
            waiting(s.views);
            for (int v = 0; v < 2; ++v)
                global::local_pdata[v].weapons_menu->buttons[2]->title = s.seconds > 4 ? "Spawn!" : "Spawn in: 3";
            global::show_score = false;
            match_shot(std::string("board_") + s.name + "_before");
            const Frame before = last_frame;
            global::show_score = true;
            match_shot(std::string("board_") + s.name);
            global::show_score = false;
            match_shot(std::string("board_") + s.name + "_after");
            EXPECT_TRUE(before.rgba == last_frame.rgba)
                << s.name << (split ? " split" : "") << ": the frame is not as it was before the board was held";
        }
    }
    for (int v = 0; v < 2; ++v) global::local_players[v]->destroyed = false;
}

// The weapon help of the tutorials: held back during the countdown only
// where the view has no room for both (in split screen at 600 lines), shown
// from the moment the countdown ends, as long as the cursor is on a weapon.
TEST_P(DisplayMatchLayout, TheHelpBoxShowsOnceTheCountdownEnds) {
    match_of(16);
    global::game_state = global::GAME;
    global::menu_state = global::OFF;
    for (int split = 0; split < 2; ++split) {
        global::splitscreen = split == 1;
        const bool no_room = global::splitscreen && height <= 600;
        global::message_log.messages.clear();
        global::message_log.add("Loaded map: arena");
        global::message_log.add("Type '/help' for list of commands.");
        waiting(2);
        for (int seconds : {4, 5, 6}) {
            global::level.time_seconds = seconds;
            for (int v = 0; v < 2; ++v)
                global::local_pdata[v].weapons_menu->buttons[2]->title = seconds > 4 ? "Spawn!" : "Spawn in: 1";
            for (int k : {0, 1}) {
                for (int v = 0; v < 2; ++v) global::local_pdata[v].weapons_menu->hover_button = k;
                match_shot("help" + std::to_string(k) + "_at" + std::to_string(seconds));
                for (int v = 0; v < (global::splitscreen ? 2 : 1); ++v)
                    EXPECT_EQ(help_boxes(v).size(), seconds > 4 || !no_room ? 1u : 0u)
                        << "view " << v << " at " << seconds << " s, cursor on weapon " << k;
            }
        }
    }
    for (int v = 0; v < 2; ++v) global::local_players[v]->destroyed = false;
}

// Right after a frag: the ship burns, its loadout window opens with the
// help of the weapon under the cursor, and the personal message tells who
// fragged it. The message keeps off the window and the help box, inside
// its view.
TEST_P(DisplayMatchLayout, TheDeathMessageStandsClearOfTheLoadoutWindows) {
    match_of(16);
    global::game_state = global::GAME;
    global::menu_state = global::OFF;
    hud = hud_render;
    global::level.time_seconds = 3599;
    for (int split = 0; split < 2; ++split) {
        global::splitscreen = split == 1;
        for (const char* killer : {"Bot 8", "Castellan_Ord_7"}) {
            global::message_log.messages.clear();
            global::message_log.add(std::string("#(100,255,100)") + killer + " #(255,255,255)fragged Ace");
            waiting(2);
            for (int v = 0; v < 2; ++v) {
                global::local_pdata[v].weapons_menu->buttons[2]->title = "Spawn!";
                global::local_players[v]->receive_msg(std::string("You've been fragged by ") + killer + "!");
            }
            match_shot(std::string("death_") + (killer[0] == 'B' ? "short" : "long"));
            for (int v = 0; v < (global::splitscreen ? 2 : 1); ++v) {
                const std::string& said = global::local_players[v]->message;
                const float left = global::splitscreen && v == 1 ? float(width / 2) : 0;
                const float right = global::splitscreen && v == 0 ? float(width / 2) : float(width);
                const auto drawn = std::find_if(lines.begin(), lines.end(), [&](const Line& l) {
                    return l.text == said && l.ink.left >= left - 0.5f && l.ink.right <= right + 0.5f;
                });
                ASSERT_NE(drawn, lines.end()) << "view " << v << ": \"" << said << "\" not drawn whole in its view";
                // Readable: no smaller than 0.6 of its size.
                const float scale =
                    (drawn->whole.right - drawn->whole.left) / float(CDisplay::line_width(said, "sans20"));
                EXPECT_GE(scale, 0.6f - 0.01f) << "view " << v << ": \"" << said << "\" drawn at " << scale;
                // Where its own place, the middle of the view 50 pixels
                // under its centre, keeps 8 px from the window and its help
                // box, it stays there.
                const float own_x = left + float(int(right - left) / 2), own_y = float(height / 2 - 50);
                const float half_w = (drawn->ink.right - drawn->ink.left) / (2 * scale);
                const Rect own{own_x - half_w, own_y - 12, own_x + half_w, own_y + 12};
                const CWindow* m = global::local_pdata[v].weapons_menu;
                bool meets = apart(own, Rect{m->x, m->y, m->x + m->w, m->y + m->h}) < 8;
                for (const Rect& help : help_boxes(v)) meets = meets || apart(own, help) < 8;
                if (!meets) {
                    EXPECT_NEAR((drawn->ink.left + drawn->ink.right) / 2, own_x, 3.0f)
                        << "view " << v << " moved \"" << said << "\"";
                    EXPECT_NEAR(drawn->anchor_y, own_y, 1.0f) << "view " << v << " moved \"" << said << "\"";
                }
            }
        }
    }
    hud = nullptr;
    for (int v = 0; v < 2; ++v) {
        global::local_players[v]->destroyed = false;
        global::local_players[v]->message_timer = 0;
    }
}

// A full log (ten lines, after "/help") beside the open loadout windows
// and the help of the weapon under the cursor, after the countdown and
// while it runs. The help box shows once the countdown is over, and the log
// keeps its newest lines, as many as the room under the windows, their
// help boxes and the countdown holds, clear of them.
TEST_P(DisplayMatchLayout, AFullLogMakesRoomForTheHelpBox) {
    match_of(16);
    global::game_state = global::GAME;
    global::menu_state = global::OFF;
    for (int split = 0; split < 2; ++split) {
        global::splitscreen = split == 1;
        for (int seconds : {3599, 2}) {
            global::level.time_seconds = seconds;
            waiting(global::splitscreen ? 2 : 1);
            for (int v = 0; v < 2; ++v)
                global::local_pdata[v].weapons_menu->buttons[2]->title = seconds > 4 ? "Spawn!" : "Spawn in: 3";
            for (int k : {0, 1}) {
                full_log();
                for (int v = 0; v < 2; ++v) global::local_pdata[v].weapons_menu->hover_button = k;
                const std::string name = std::string("full_log") + (seconds > 4 ? "" : "_countdown") +
                                         (k == 0 ? "" : "_secondary");
                match_shot(name);
                for (int v = 0; v < (global::splitscreen ? 2 : 1); ++v) {
                    if (seconds > 4) {
                        EXPECT_EQ(help_boxes(v).size(), 1u) << name << ": view " << v << "'s help box";
                    }
                    const CWindow* m = global::local_pdata[v].weapons_menu;
                    const Rect window{m->x, m->y, m->x + m->w, m->y + m->h};
                    for (const Line& l : lines) {
                        if (!in_log(l)) continue;
                        for (const Rect& help : help_boxes(v)) {
                            EXPECT_GE(apart(l.ink, help), 8 - 0.5f)
                                << name << ": the log's \"" << l.text << "\" " << l.ink << " and view " << v
                                << "'s help box " << help;
                        }
                        EXPECT_GE(apart(l.ink, window), 8 - 0.5f) << name << ": the log's \"" << l.text << "\" "
                                                                    << l.ink << " and view " << v << "'s window "
                                                                    << window;
                    }
                }
                // The newest lines show: the last three "/help" gave.
                for (const char* newest : {"'/help' displays this message", "'/die' commits suicide",
                                           "'/AI <0-3>' sets the bot AI level"})
                    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const Line& l) { return l.text == newest; }))
                        << name << ": \"" << newest << "\" is not shown";
            }
        }
        // A chat line typed: the whole log shows with its input field, and
        // no help box comes within 8 px of its lines.
        global::level.time_seconds = 3599;
        global::local_pdata[0].weapons_menu->hover_button = 0;
        global::local_pdata[1].weapons_menu->hover_button = 0;
        full_log();
        global::message_log.activated = true;
        global::menu_state = global::CHAT;
        lines.clear();
        boxes.clear();
        box_owners.clear();
        const Frame f = testkit::render_capture({}, hud, gui_render);
        EXPECT_TRUE(f.save_png(testkit::output_path(std::string("layout_") + (split ? "split_" : "") +
                                                    "full_log_chat_" + std::to_string(width) + "x" +
                                                    std::to_string(height) + ".png")));
        for (int v = 0; v < (global::splitscreen ? 2 : 1); ++v)
            for (const Rect& help : help_boxes(v))
                for (const Line& l : lines) {
                    if (!in_log(l)) continue;
                    EXPECT_GE(apart(l.ink, help), 8 - 0.5f) << (split ? "split " : "") << "chat: the log's \""
                                                            << l.text << "\" " << l.ink << " and view " << v
                                                            << "'s help box " << help;
                }
        global::message_log.activated = false;
        global::menu_state = global::OFF;
    }
}

// The board held a moment after a frag, while the personal message fades:
// the message stays clear of the board or waits while the board is held.
TEST_P(DisplayMatchLayout, TheHeldBoardLeavesTheFadingMessageClear) {
    match_of(16);
    global::game_state = global::GAME;
    global::menu_state = global::OFF;
    global::level.time_seconds = 3599;
    hud = hud_render;
    for (int split = 0; split < 2; ++split) {
        global::splitscreen = split == 1;
        for (int views : {0, 1}) {
            global::message_log.messages.clear();
            global::message_log.add("#(100,255,100)Castellan_Ord_7 #(255,255,255)fragged Ace");
            waiting(views);
            for (int v = 0; v < 2; ++v) {
                global::local_pdata[v].weapons_menu->buttons[2]->title = "Spawn!";
                global::local_players[v]->receive_msg(v == 0 ? "You fragged Ace!" : "You've been fragged by Bot 8!");
                global::local_players[v]->message_timer = 60;
            }
            global::show_score = true;
            const std::string name = std::string("board_message") + (views ? "_dead" : "");
            match_shot(name);
            global::show_score = false;
            // No message under the board: one drawn keeps 8 px off its frame
            // and clock lines (match_checks), and none is covered.
        }
    }
}

// The board with few players and with 16, held in play and beside the open
// loadout windows, their help boxes and a full log, where it stands at its
// smallest: every row above the footer line (match_checks).
TEST_P(DisplayMatchLayout, TheBoardsRowsStandAboveItsFooter) {
    match_of(16);
    global::game_state = global::GAME;
    global::menu_state = global::OFF;
    global::level.time_seconds = 3599;
    std::list<CPlayer*> all = global::players_sorted;
    for (int split = 0; split < 2; ++split) {
        global::splitscreen = split == 1;
        for (int n : {3, 16}) {
            global::players_sorted = all;
            while (int(global::players_sorted.size()) > n) global::players_sorted.pop_back();
            global::show_score = true;
            global::message_log.messages.clear();
            waiting(0);
            match_shot("board" + std::to_string(n));
            waiting(global::splitscreen ? 2 : 1);
            full_log();
            match_shot("board" + std::to_string(n) + "_small");
            global::show_score = false;
        }
    }
    global::players_sorted = all;
}

INSTANTIATE_TEST_SUITE_P(Sizes, DisplayMatchLayout,
                         ::testing::Values(Size{800, 600}, Size{1024, 600}, Size{1024, 768}, Size{1280, 720},
                                           Size{1280, 800}, Size{1366, 768}, Size{1920, 1080}),
                         testkit::size_name);

INSTANTIATE_TEST_SUITE_P(Sizes, DisplayLayout,
                         ::testing::Values(Size{800, 600}, Size{1024, 600}, Size{1024, 768}, Size{1920, 1080}),
                         testkit::size_name);

}  // namespace
