/*
 * Drives windows, their buttons and the message log without drawing, by calling their methods and
 * reading their public fields. Hit tests place the mouse with CInput::set_mouse and then ask the
 * window, while editing tests focus a button and feed it key codes with the character each key
 * types. Mouse state and focus live outside the windows, so the Widgets fixture resets them round
 * its tests. The log tests count time in update() calls, so their results do not depend on a
 * clock.
 */
#include <SDL.h>

#include <memory>

#include "Interface/interface.hpp"
#include "testkit.hpp"

namespace {

// Mouse on and no focus before and after every test.
class Widgets : public ::testing::Test {
protected:
    // Windows are locals of the test bodies, so their destructors have run before TearDown clears
    // the focus, even when an ASSERT leaves a body early.
    void SetUp() override {
        CInput::enable_mouse();
        CActive::write(nullptr);
    }
    void TearDown() override {
        CInput::enable_mouse();
        CActive::write(nullptr);
    }
};

TEST_F(Widgets, ConstructionAndAddOperations) {
    CWindow win(100, 50, 300, 200, "Menu");
    EXPECT_EQ(win.hover_button, 0);
    EXPECT_EQ(win.window.texture, -1);
    EXPECT_EQ(win.normal.range, -1);
    EXPECT_EQ(win.hover.range, -1);
    win.add_button(10, 10, 80, 20, "Play", -1, 3);
    win.add_range(10, 40, 80, 20, "Level", 7, 0);
    ASSERT_EQ(win.button_num(), 2);
    const CButton* b = win.buttons[1];
    EXPECT_EQ(b->id, 1);
    EXPECT_EQ(b->type, CInput::RANGE);
    EXPECT_EQ(b->texture, 7);
    EXPECT_EQ(b->parent, &win);
    EXPECT_EQ(b->justify, 1);
    EXPECT_FALSE(b->active);
    EXPECT_FALSE(b->disabled);
    EXPECT_EQ(win.buttons[0]->pressable, 3);
    EXPECT_EQ(win.buttons[0]->type, CInput::NORMAL);

    // The first three values go to the normal look and the last three to the hover look: 3 lands
    // in normal.range_h and 4 in hover.range. Six different numbers make a swapped argument show.
    win.range_gfx(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(win.normal.range_h, 3);
    EXPECT_EQ(win.hover.range, 4);
    // Each colour has a different channel set, so a mix-up between text, outline and background
    // colours would fail the checks on g and b below.
    win.hover_gfx(9, s_color{1, 0, 0, 1}, "sans20", s_color{0, 1, 0, 1}, 20, true, s_color{0, 0, 1, 1}, true);
    EXPECT_EQ(win.hover.texture, 9);
    EXPECT_EQ(win.hover.font, "sans20");
    EXPECT_FLOAT_EQ(win.hover.f_colour.g, 1);
    EXPECT_FLOAT_EQ(win.hover.o_colour.b, 1);
    EXPECT_TRUE(win.hover.outline);
    EXPECT_TRUE(win.hover.shadow);
    EXPECT_EQ(win.hover.range, 4);  // the look setters keep the arrows
}

TEST_F(Widgets, HitTestEdgesAndMisses) {
    CWindow win(100, 50, 300, 200, "");
    win.add_button(10, 20, 80, 30, "a", -1, 0);  // screen 110..190 x 70..100
    struct Case {
        int mx, my;
        int click, move;
    };
    // Both edges count as inside: 100 + 10 = 110 and 110 + 80 = 190 hit, while 109 and 191 miss.
    // The move column is 0 even for misses, because MOVE falls back to hover_button, which was
    // just set to 0.
    const Case cases[] = {
        {110, 70, 0, 0},  {190, 100, 0, 0}, {150, 85, 0, 0},  {109, 85, -1, 0},
        {191, 85, -1, 0}, {150, 69, -1, 0}, {150, 101, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mx << "," << c.my);
        // A check can change hover_button, so it is put back before each one; otherwise the MOVE
        // result could depend on the CLICK before it.
        win.hover_button = 0;
        CInput::set_mouse(c.mx, c.my);
        EXPECT_EQ(win.check(CInput::CLICK), c.click);
        win.hover_button = 0;
        EXPECT_EQ(win.check(CInput::MOVE), c.move);
    }
}

TEST_F(Widgets, HitTestOrderDisabledAndMouseOff) {
    CWindow win(0, 0, 400, 400, "");
    win.add_button(0, 0, 100, 100, "low", -1, 0);
    win.add_button(50, 50, 100, 100, "high", -1, 0);
    win.add_button(200, 200, 50, 50, "far", -1, 0);

    CInput::set_mouse(75, 75);  // both overlap here: the lower index wins
    EXPECT_EQ(win.check(CInput::CLICK), 0);
    win.buttons[0]->disabled = true;
    // A disabled button is skipped rather than blocking the point, so the click reaches the one
    // beneath it in the order, and the hover follows.
    EXPECT_EQ(win.check(CInput::CLICK), 1);
    EXPECT_EQ(win.hover_button, 1);

    // Over empty space MOVE keeps the last hovered button, while CLICK reports -1 so that a stray
    // click presses nothing.
    CInput::set_mouse(300, 10);  // empty space
    EXPECT_EQ(win.check(CInput::MOVE), 1);
    EXPECT_EQ(win.hover_button, 1);
    EXPECT_EQ(win.check(CInput::CLICK), -1);

    // The mouse lies on button 2, but with the mouse off its position is ignored and both checks
    // return the current hover_button.
    CInput::set_mouse(220, 220);
    CInput::disable_mouse();
    win.hover_button = 1;
    EXPECT_EQ(win.check(CInput::CLICK), 1);
    EXPECT_EQ(win.check(CInput::MOVE), 1);
    CInput::enable_mouse();
    EXPECT_EQ(win.check(CInput::MOVE), 2);

    CWindow empty(0, 0, 10, 10, "");
    CInput::set_mouse(5, 5);
    // With no buttons MOVE still returns the initial hover_button, 0, so its result does not prove
    // that buttons[0] exists.
    EXPECT_EQ(empty.check(CInput::MOVE), 0);
    EXPECT_EQ(empty.check(CInput::CLICK), -1);
}

TEST_F(Widgets, CheckSide) {
    CWindow win(100, 100, 300, 300, "");
    win.add_range(20, 10, 100, 40, "r", -1, 0);  // screen x 120..220, y 110..150
    CButton* b = win.buttons[0];
    // The button spans 120 to 220, so its middle is 170. That column already belongs to the right
    // side (1), 169 to the left (0), and points outside give -1.
    const std::pair<std::pair<int, int>, int> cases[] = {
        {{170, 130}, 1}, {{169, 130}, 0}, {{120, 110}, 0}, {{220, 150}, 1},
        {{119, 130}, -1}, {{221, 130}, -1}, {{170, 109}, -1}, {{170, 151}, -1},
    };
    for (const auto& [pos, side] : cases) {
        CInput::set_mouse(pos.first, pos.second);
        EXPECT_EQ(b->check_side(), side) << pos.first << "," << pos.second;
    }
}

TEST_F(Widgets, EditingSequence) {
    CWindow win(0, 0, 200, 100, "");
    win.add_button(0, 0, 100, 20, "abc", -1, 0);
    CButton* f = win.buttons[0];
    f->enable_edit();
    EXPECT_EQ(CActive::read(), f);
    EXPECT_TRUE(f->active);
    // The cursor is a real '|' character stored in the title at index cursor_pos, so title.size()
    // is one more than the text while editing.
    EXPECT_EQ(f->title, "abc|");
    EXPECT_EQ(f->cursor_pos, 3u);

    f->handle_input(SDLK_LEFT, 0);
    EXPECT_EQ(f->title, "ab|c");
    f->handle_input(SDLK_BACKSPACE, 8);
    EXPECT_EQ(f->title, "a|c");
    f->handle_input(SDLK_DELETE, 127);
    EXPECT_EQ(f->title, "a|");
    f->handle_input(SDLK_RIGHT, 0);
    EXPECT_EQ(f->title, "a|");
    f->handle_input(SDLK_LEFT, 0);
    f->handle_input(SDLK_LEFT, 0);  // already at the left end
    EXPECT_EQ(f->title, "|a");
    EXPECT_EQ(f->cursor_pos, 0u);
    f->handle_input(SDLK_BACKSPACE, 8);
    EXPECT_EQ(f->title, "|a");
    f->handle_input(SDLK_x, 'x');
    EXPECT_EQ(f->title, "x|a");
    f->handle_input(SDLK_RETURN, 13);
    EXPECT_EQ(f->title, "xa");
    EXPECT_FALSE(f->active);
    EXPECT_EQ(CActive::read(), nullptr);
}

TEST_F(Widgets, FieldAcceptsPrintableAsciiUpTo39Characters) {
    CWindow win(0, 0, 200, 100, "");
    win.add_button(0, 0, 100, 20, "", -1, 0);
    CButton* f = win.buttons[0];
    f->enable_edit();
    // Control characters, DEL, Latin-1 and wider characters are refused.
    for (unsigned short c : {0, 7, 9, 10, 27, 31, 127, 128, 200, 0x263A, 0xFFFF}) f->handle_input(SDLK_UNKNOWN, c);
    EXPECT_EQ(f->title, "|");
    f->handle_input(SDLK_SPACE, ' ');
    f->handle_input(SDLK_UNKNOWN, '~');
    EXPECT_EQ(f->title, " ~|");
    // Two characters are already in, so 37 of these 50 fit and the other 13 are dropped.
    for (int i = 0; i < 50; ++i) f->handle_input(SDLK_a, 'a');
    EXPECT_EQ(f->title.size(), 40u);  // 39 characters and the cursor
    f->handle_input(SDLK_BACKSPACE, 8);
    f->handle_input(SDLK_b, 'b');
    EXPECT_EQ(f->title.size(), 40u);
    // Index 37 is the 38th character: the last 'a', then the 'b' that took the freed place, then
    // the cursor.
    EXPECT_EQ(f->title.substr(37), "ab|");
    f->handle_input(SDLK_b, 'b');
    EXPECT_EQ(f->title.substr(37), "ab|");
    f->handle_input(SDLK_ESCAPE, 27);
    EXPECT_EQ(f->title.size(), 39u);
    EXPECT_EQ(CActive::read(), nullptr);
}

TEST_F(Widgets, FocusMovesBetweenFields) {
    CWindow win(0, 0, 200, 100, "");
    win.add_button(0, 0, 100, 20, "one", -1, 0);
    win.add_button(0, 30, 100, 20, "two", -1, 0);
    CButton* a = win.buttons[0];
    CButton* b = win.buttons[1];
    a->enable_edit();
    // A second call must not insert another cursor, which would give "one||".
    a->enable_edit();  // already focused: nothing changes
    EXPECT_EQ(a->title, "one|");
    EXPECT_EQ(a->cursor_pos, 3u);

    // Taking the focus clears the old field's active flag but leaves its cursor in the title, so
    // that field still needs its own disable_edit.
    b->enable_edit();
    EXPECT_EQ(CActive::read(), b);
    EXPECT_FALSE(a->active);
    EXPECT_EQ(a->title, "one|");  // left as it was
    EXPECT_TRUE(b->active);

    a->disable_edit();  // a no longer holds the focus: b keeps it
    EXPECT_EQ(a->title, "one");
    EXPECT_EQ(CActive::read(), b);
    b->disable_edit();
    EXPECT_EQ(b->title, "two");
    EXPECT_FALSE(b->active);
    EXPECT_EQ(CActive::read(), nullptr);
    b->disable_edit();  // twice: the title keeps its last character
    EXPECT_EQ(b->title, "two");
}

TEST_F(Widgets, ATypedBarOutlivesTheEdit) {
    CWindow win(0, 0, 200, 100, "");
    win.add_button(0, 0, 100, 20, "", -1, 0);
    CButton* f = win.buttons[0];
    for (int end : {SDLK_ESCAPE, SDLK_RETURN}) {
        // The first pass leaves "a|" behind, so the title is emptied for the second end key.
        f->title.clear();
        f->enable_edit();
        EXPECT_TRUE(f->editing);
        f->handle_input(SDLK_a, 'a');
        f->handle_input(SDLK_BACKSLASH, '|');
        // Moving left swaps the cursor with the typed bar, so the text reads "a||" before and
        // after; only cursor_pos, going from 2 to 1, tells which bar is the cursor.
        f->handle_input(SDLK_LEFT, 0);  // the cursor goes before the typed bar
        ASSERT_EQ(f->title, "a||");
        ASSERT_EQ(f->cursor_pos, 1u);
        f->handle_input(end, static_cast<unsigned short>(end));
        EXPECT_EQ(f->title, "a|") << end;
        EXPECT_FALSE(f->editing);
        // The menus end every edit with disable_edit: the bar stays.
        f->disable_edit();
        EXPECT_EQ(f->title, "a|") << end;
        EXPECT_EQ(CActive::read(), nullptr);
    }
    // Ended by disable_edit itself, only the cursor goes.
    f->enable_edit();
    f->handle_input(SDLK_BACKSLASH, '|');
    f->handle_input(SDLK_LEFT, 0);
    // Here the edit starts from "a|": the cursor makes "a||", the typed bar "a|||", and removing
    // the cursor alone leaves two bars.
    ASSERT_EQ(f->title, "a|||");
    f->disable_edit();
    EXPECT_EQ(f->title, "a||");
    EXPECT_FALSE(f->editing);
}

TEST_F(Widgets, CursorStaysInsideARewrittenTitle) {
    CWindow win(0, 0, 200, 100, "");
    win.add_button(0, 0, 100, 20, "long name", -1, 0);
    CButton* f = win.buttons[0];
    f->enable_edit();
    // cursor_pos is still 9 from "long name" while the title now has 2 characters, so each key
    // must bring the position back into range before using it as an index.
    f->title = "ab";  // the menus rewrote it meanwhile
    f->handle_input(SDLK_DELETE, 127);
    f->handle_input(SDLK_RIGHT, 0);
    f->handle_input(SDLK_c, 'c');
    EXPECT_LE(f->cursor_pos, f->title.size());
    f->title.clear();
    f->handle_input(SDLK_BACKSPACE, 8);
    f->handle_input(SDLK_LEFT, 0);
    f->handle_input(SDLK_RETURN, 13);
    EXPECT_EQ(CActive::read(), nullptr);
}

// A key binding waiting for its key holds the focus without a cursor; when it
// still holds it on another screen, keys reach it through line editing.
TEST_F(Widgets, ReturnAndEscapeRemoveOnlyTheCursor) {
    CWindow win(0, 0, 200, 100, "");
    win.add_button(0, 0, 100, 20, "left", -1, 0);
    CButton* key = win.buttons[0];
    for (int k : {SDLK_RETURN, SDLK_ESCAPE}) {
        // Focus and active are set by hand, without enable_edit, so the title holds no cursor.
        // Removing a character regardless would turn "left" into "lef".
        CActive::write(key);
        key->active = true;
        key->handle_input(k, static_cast<unsigned short>(k));
        EXPECT_EQ(key->title, "left");
        EXPECT_FALSE(key->active);
        EXPECT_EQ(CActive::read(), nullptr);
    }
}

TEST_F(Widgets, DestroyingAWindowReleasesTheFocus) {
    auto win = std::make_unique<CWindow>(0, 0, 200, 100, "");
    win->add_button(0, 0, 100, 20, "name", -1, 0);
    win->buttons[0]->enable_edit();
    // The focus points at a button the window destroys; if it were kept, CActive::read() would
    // return a dangling pointer.
    win.reset();
    EXPECT_EQ(CActive::read(), nullptr);

    // Another window's field keeps its focus.
    CWindow other(0, 0, 10, 10, "");
    other.add_button(0, 0, 5, 5, "x", -1, 0);
    other.buttons[0]->enable_edit();
    auto gone = std::make_unique<CWindow>(0, 0, 200, 100, "");
    gone->add_button(0, 0, 1, 1, "", -1, 0);
    // This window does not hold the focus, so its destruction must not clear it for the field in
    // the other one.
    gone.reset();
    EXPECT_EQ(CActive::read(), other.buttons[0]);
}

TEST(MessageLog, KeepsTheNewestTenLines) {
    CLog log(10, 10, 500, 210, "", 3, 600, 20);
    EXPECT_EQ(log.fadeout, 0);
    EXPECT_EQ(log.hover_button, 0);
    for (int i = 1; i <= 11; ++i) log.add("line " + std::to_string(i));
    ASSERT_EQ(log.messages.size(), 10u);
    EXPECT_EQ(log.messages.front().msg, "line 11");
    EXPECT_EQ(log.messages.back().msg, "line 2");
    EXPECT_EQ(log.messages.front().timer, 600);
    EXPECT_EQ(log.fadeout, 600);
}

TEST(MessageLog, PerLineOpacity) {
    CLog log(10, 10, 500, 210, "", 10, 600, 20);
    EXPECT_FLOAT_EQ(log.background_fade(), 0.0f);
    log.add("old");
    EXPECT_FLOAT_EQ(log.background_fade(), 1.0f);
    EXPECT_FLOAT_EQ(log.line_fade(0), 1.0f);
    for (int i = 0; i < 150; ++i) log.update();
    log.add("new");
    for (int i = 0; i < 300; ++i) log.update();
    EXPECT_EQ(log.messages[0].timer, 300);
    EXPECT_EQ(log.messages[1].timer, 150);
    // The old line counts 600 - 150 - 300 = 150 and the new one 600 - 300 = 300. The new line
    // shows at 300 / 600 = 0.5; the old one's own 150 / 600 = 0.25 is multiplied by that 0.5,
    // giving 0.125.
    EXPECT_FLOAT_EQ(log.line_fade(0), 0.5f);
    EXPECT_FLOAT_EQ(log.line_fade(1), 0.125f);  // never more opaque than a newer line
    EXPECT_FLOAT_EQ(log.background_fade(), 1.0f);  // not counted down

    for (int i = 0; i < 1000; ++i) log.update();
    EXPECT_EQ(log.messages.size(), 2u);  // faded lines stay
    // The timers stop at 0 instead of going negative, and update() does not erase lines that have
    // run out.
    EXPECT_EQ(log.messages[0].timer, 0);
    EXPECT_FLOAT_EQ(log.line_fade(0), 0.0f);
}

TEST(MessageLog, ZeroFadeTimeShowsNothingButDoesNotDivideByZero) {
    CLog log(0, 0, 100, 100, "", 10, 0, 20);
    log.add("x");
    log.update();
    // With a fade time of 0, timer over fade time would be 0 / 0, a NaN that fails the comparisons
    // below; the timer must not drop to -1 either.
    EXPECT_EQ(log.messages[0].timer, 0);
    EXPECT_FLOAT_EQ(log.line_fade(0), 0.0f);
    EXPECT_FLOAT_EQ(log.background_fade(), 0.0f);
}

TEST(InterfaceElem, SetGfx) {
    CInterfaceElem e;
    EXPECT_EQ(e.texture, 0);
    // A new element starts with alpha 0, and set_gfx raises all four channels to 1, so the texture
    // is drawn untinted.
    EXPECT_FLOAT_EQ(e.colour[3], 0.0f);
    e.set_gfx(5, ADD);
    EXPECT_EQ(e.texture, 5);
    EXPECT_EQ(e.blend, ADD);
    for (float c : e.colour) EXPECT_FLOAT_EQ(c, 1.0f);
}

}  // namespace
