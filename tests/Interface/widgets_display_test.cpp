// Windows, buttons, the message log and interface elements drawn on a real window.

#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>
#include <string>

#include "Graphics/graphics.hpp"
#include "Graphics/text.hpp"
#include "Interface/interface.hpp"
#include "testkit.hpp"
#include "text_helpers.hpp"

namespace {

using testkit::Frame;
using testkit::lit_box;
using testkit::near;

const s_color none{0, 0, 0, 0};
const s_color white{1, 1, 1, 1};
const s_color red{1, 0, 0, 1};
const s_color blue{0, 0, 1, 1};

class DisplayWidgets : public testkit::DisplayWindowOf<640, 480> {
protected:
    void SetUp() override {
        testkit::DisplayWindowTest::SetUp();
        CDisplay::set_bg(s_color{0, 0, 0, 1});  // another test may have left its own
        CDisplay::load_font(testkit::dejavu_sans, "sans16", 16);
        CDisplay::load_font(testkit::dejavu_sans, "sans20", 20);
        ASSERT_NE(CDisplay::fonts.at("sans16"), nullptr) << "needs fonts-dejavu-core";
        CInput::enable_mouse();
        CActive::write(nullptr);
    }
    void TearDown() override {
        CActive::write(nullptr);
        CInput::enable_mouse();
        testkit::DisplayWindowTest::TearDown();
    }
    static Frame frame(const std::function<void()>& draw) { return testkit::render_capture({}, {}, draw); }
};

// A window with a transparent background and flat looks: blue buttons, red active ones.
void flat_looks(CWindow& win) {
    win.set_gfx(-1, none, "sans16", white, 16, false, none, false);
    win.normal_gfx(-1, blue, "sans16", white, 16, false, none, false);
    win.hover_gfx(-1, blue, "sans16", red, 16, false, none, false);
    win.active_gfx(-1, red, "sans16", white, 16, false, none, false);
}

TEST_F(DisplayWidgets, PressedButtonIsDrawnRaised) {
    CWindow win(0, 0, 300, 300, "");
    flat_looks(win);
    win.add_button(50, 50, 100, 40, "", -1, 3);
    win.hover_button = -1;
    Frame f = frame([&] { win.draw(); });
    EXPECT_TRUE(near(f.at(100, 50), 0, 0, 255)) << testkit::to_string(f.at(100, 50));
    EXPECT_TRUE(near(f.at(100, 89), 0, 0, 255));
    EXPECT_TRUE(near(f.at(100, 91), 0, 0, 0));

    win.buttons[0]->active = true;
    f = frame([&] { win.draw(); });
    EXPECT_TRUE(near(f.at(100, 51), 0, 0, 0)) << testkit::to_string(f.at(100, 51));
    EXPECT_TRUE(near(f.at(100, 53), 255, 0, 0));
    EXPECT_TRUE(near(f.at(100, 92), 255, 0, 0));
    EXPECT_TRUE(near(f.at(100, 94), 0, 0, 0));
}

TEST_F(DisplayWidgets, DisabledButtonsAreNotDrawn) {
    CWindow win(0, 0, 300, 300, "");
    flat_looks(win);
    win.add_button(50, 50, 100, 40, "", -1, 0);
    win.buttons[0]->disabled = true;
    const Frame f = frame([&] { win.draw(); });
    EXPECT_TRUE(lit_box(f, 0).empty());
}

TEST_F(DisplayWidgets, RangeWithoutArrowTexturesShowsTextArrows) {
    CWindow win(0, 0, 640, 480, "");
    flat_looks(win);
    win.normal_gfx(-1, none, "sans16", white, 16, false, none, false);
    win.hover_gfx(-1, none, "sans16", red, 16, false, none, false);
    win.active_gfx(-1, none, "sans16", white, 16, false, none, false);
    win.add_range(100, 100, 300, 40, "", -1, 0);
    win.hover_button = -1;
    Frame f = frame([&] { win.draw(); });
    EXPECT_EQ(CDisplay::strings.count(make_text(" <", "sans16", 0)), 1u);
    EXPECT_EQ(CDisplay::strings.count(make_text("> ", "sans16", 2)), 1u);
    const int wl = CDisplay::strings.at(make_text(" <", "sans16", 0)).w;
    const int wr = CDisplay::strings.at(make_text("> ", "sans16", 2)).w;
    const testkit::LitBox left = lit_box(f, 100, 100, 100 + wl, 140);
    const testkit::LitBox right = lit_box(f, 400 - wr, 100, 400, 140);
    EXPECT_GT(left.count, 5);
    EXPECT_GT(right.count, 5);
    EXPECT_EQ(lit_box(f).count, left.count + right.count);  // nothing between them

    win.hover_button = 0;  // hovered: the arrows take the hover look's font colour
    f = frame([&] { win.draw(); });
    const testkit::Pixel brightest = [&] {
        testkit::Pixel best;
        for (int x = 100; x <= 100 + wl; ++x)
            for (int y = 100; y <= 140; ++y)
                if (f.at(x, y).r > best.r) best = f.at(x, y);
        return best;
    }();
    EXPECT_GT(brightest.r, 200);
    EXPECT_LT(brightest.g, 30);

    win.buttons[0]->active = true;  // active: no arrows at all
    win.buttons[0]->title = "";
    f = frame([&] { win.draw(); });
    EXPECT_TRUE(lit_box(f).empty());
}

// A plain 4 x 4 texture of one colour; its id.
int plain_texture(const std::string& name, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px;
    for (int i = 0; i < 16; ++i) px.insert(px.end(), {r, g, b, 255});
    const std::string path = testkit::output_path("widget-texture-" + name + ".png");
    EXPECT_TRUE(testkit::write_png(path, 4, 4, px));
    EXPECT_EQ(CDisplay::load_texture(path, name, false), 0);
    const int id = CDisplay::set_texture(name);
    CDisplay::reset_texture();
    return id;
}

TEST_F(DisplayWidgets, OwnTextureIsDrawnInWhite) {
    CWindow win(0, 0, 300, 300, "");
    flat_looks(win);
    win.add_button(50, 50, 100, 40, "", plain_texture("grey", 128, 128, 128), 0);
    win.hover_button = -1;
    const Frame f = frame([&] { win.draw(); });
    EXPECT_TRUE(near(f.at(100, 70), 128, 128, 128)) << testkit::to_string(f.at(100, 70));  // not tinted blue
}

TEST_F(DisplayWidgets, ArrowTexturesFollowTheMouse) {
    CWindow win(0, 0, 640, 480, "");
    flat_looks(win);
    win.normal_gfx(-1, none, "sans16", white, 16, false, none, false);
    win.hover_gfx(-1, none, "sans16", white, 16, false, none, false);
    win.range_gfx(plain_texture("red", 255, 0, 0), 20, 20, plain_texture("green", 0, 255, 0), 20, 20);
    win.add_range(100, 100, 300, 40, "", -1, 0);  // arrows centred at (110, 120) and (390, 120)
    struct Case {
        int hover, mx;
        bool mouse;
        bool left_green, right_green;
    };
    const Case cases[] = {
        {-1, 150, true, false, false},  // not hovered: the normal arrows
        {0, 150, true, true, false},    // over the left half
        {0, 250, true, false, true},    // over the middle and right half
        {0, 600, true, false, false},   // hovered by the keyboard, mouse elsewhere
        {0, 600, false, true, true},    // mouse not in use
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hover << " " << c.mx << " " << c.mouse);
        win.hover_button = c.hover;
        CInput::set_mouse(c.mx, 120);
        c.mouse ? CInput::enable_mouse() : CInput::disable_mouse();
        const Frame f = frame([&] { win.draw(); });
        EXPECT_TRUE(c.left_green ? near(f.at(110, 120), 0, 255, 0) : near(f.at(110, 120), 255, 0, 0))
            << testkit::to_string(f.at(110, 120));
        EXPECT_TRUE(c.right_green ? near(f.at(390, 120), 0, 255, 0) : near(f.at(390, 120), 255, 0, 0))
            << testkit::to_string(f.at(390, 120));
        EXPECT_TRUE(near(f.at(250, 120), 0, 0, 0));
    }
    CInput::enable_mouse();
}

// The log's lines: newest at y = 13 + 10 (the log sits at y 10), older ones 20 higher each.
TEST_F(DisplayWidgets, LogLineOpacityAndActivation) {
    CLog log(10, 10, 500, 210, "", 10, 600, 20);
    log.set_gfx(-1, none, "sans16", white, 16, false, none, false);
    log.active_gfx(-1, none, "sans16", white, 16, false, none, false);
    log.normal_gfx(-1, none, "sans16", white, 16, false, none, false);
    log.add("HHHH old");
    for (int i = 0; i < 150; ++i) log.update();
    log.add("HHHH new");
    for (int i = 0; i < 300; ++i) log.update();

    auto line_peak = [](const Frame& f, int centre) { return testkit::max_channel(f, 20, centre - 5, 120, centre + 5); };
    Frame f = frame([&] { log.draw(); });
    EXPECT_NEAR(line_peak(f, 23), 128, 12);   // 300 / 600
    EXPECT_NEAR(line_peak(f, 43), 32, 10);    // 1/2 * 150/600
    EXPECT_TRUE(lit_box(f, 0, 60, f.w - 1, f.h - 1, 5).empty());

    // Activated with its field at y -35: every line at full strength, 35 pixels higher.
    log.add_button(0, -35, 500, 26, "", -1, 0);
    log.buttons[0]->justify = 0;
    log.activated = true;
    log.buttons[0]->enable_edit();
    f = frame([&] { log.draw(); });
    EXPECT_GT(line_peak(f, 58), 240);
    EXPECT_GT(line_peak(f, 78), 240);
    EXPECT_LT(testkit::max_channel(f, 30, 18, 120, 28), 10);  // right of the field's cursor
    EXPECT_GT(lit_box(f, 10, 10, 510, 36, 5).count, 0);  // the field with its cursor

    // No input field and no fade time: nothing to fail on.
    CLog bare(10, 10, 300, 100, "", 10, 0, 20);
    bare.set_gfx(-1, white, "sans16", white, 16, true, white, true);
    bare.add("line");
    f = frame([&] { bare.draw(); });
    EXPECT_TRUE(lit_box(f, 5).empty());  // lines and background last no time
    bare.activated = true;
    f = frame([&] { bare.draw(); });
    EXPECT_FALSE(lit_box(f, 5).empty());
}

// SDL names keys once its video is up.
TEST_F(DisplayWidgets, KeyNames) {
    EXPECT_EQ(CInput::key2string(SDLK_a), "a");
    EXPECT_EQ(CInput::key2string(SDLK_LEFT), "left");
    EXPECT_EQ(CInput::key2string(SDLK_SPACE), "space");
    EXPECT_EQ(CInput::key2string(SDLK_RETURN), "return");
}

TEST_F(DisplayWidgets, InterfaceElementLeavesItsBlendInForce) {
    CInterfaceElem e;
    e.x = 10;
    e.y = 10;
    e.w = 50;
    e.h = 50;
    e.set_gfx(-1, ADD);
    GLint src = 0, dst = 0;
    frame([&] {
        e.display();
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
    });
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE);
}

// The picture to look at: a menu window with buttons, a check box, a range
// selector and a text field being edited above a message log with coloured lines.
TEST_F(DisplayWidgets, MenuAndLogScreenshot) {
    CDisplay::set_bg(s_color{0.05f, 0.05f, 0.1f, 1});
    CWindow win(120, 230, 400, 240, "Options");
    win.set_gfx(-1, s_color{0.1f, 0.15f, 0.3f, 0.9f}, "sans20", white, 20, true, s_color{0.5f, 0.6f, 1, 1}, false);
    win.normal_gfx(-1, s_color{0.2f, 0.25f, 0.45f, 1}, "sans16", white, 16, true, s_color{0.4f, 0.5f, 0.8f, 1}, false);
    win.hover_gfx(-1, s_color{0.3f, 0.4f, 0.7f, 1}, "sans16", s_color{1, 0.9f, 0.3f, 1}, 16, true, white, false);
    win.active_gfx(-1, s_color{0.2f, 0.55f, 0.3f, 1}, "sans16", white, 16, true, white, false);
    win.add_button(20, 170, 170, 30, "Start", -1, 3);
    win.add_button(210, 170, 170, 30, "Back", -1, 3);
    win.add_range(20, 120, 360, 30, "Level: arena", -1, 0);
    win.add_button(20, 70, 30, 30, "x", -1, 0);
    win.add_button(60, 70, 320, 30, "", -1, 0);
    win.add_button(20, 20, 360, 30, "Player", -1, 2);
    win.buttons[3]->active = true;  // a ticked check box
    win.buttons[4]->justify = 0;
    win.buttons[4]->title = "Split screen";
    win.buttons[5]->justify = 0;
    win.buttons[5]->enable_edit();
    for (char c : std::string("One")) win.buttons[5]->handle_input(SDLK_UNKNOWN, static_cast<unsigned short>(c));
    win.buttons[5]->handle_input(SDLK_LEFT, 0);
    win.hover_button = 0;

    CLog log(10, 10, 500, 210, "", 10, 600, 20);
    log.set_gfx(-1, s_color{0, 0, 0, 0.35f}, "sans16", white, 16, false, none, true);
    log.add("#(100,255,100)Ann #(255,255,255)fragged #(255,100,100)Bob");
    log.add("Level loaded: #(255,121,031)arena");
    log.add("#(122,139,163)Bob: #(255,255,255)good game, 100% #1");
    for (int i = 0; i < 120; ++i) log.update();
    log.add("#(255,100,100)Bob #(255,255,255)fragged #(100,255,100)Ann");

    const Frame f = frame([&] {
        log.draw();
        win.draw();
    });
    const std::string path = testkit::output_path("widgets.png");
    ASSERT_TRUE(f.save_png(path));
    std::printf("screenshot: %s\n", path.c_str());

    // The edited field shows "Player" and the cursor inside "One".
    EXPECT_EQ(win.buttons[5]->title, "PlayerOn|e");
    EXPECT_EQ(CDisplay::strings.count(make_text("PlayerOn|e", "sans16", 0)), 1u);
    // Active field: raised by 2 in the active look's green.
    const testkit::Pixel field = f.at(120 + 300, 230 + 20 + 2 + 3);
    EXPECT_GT(field.g, field.r) << testkit::to_string(field);
    // The newest log line: Bob in red, then white, then Ann in green.
    const int bob = CDisplay::strings.at(make_text("Bob ", "sans16", 0)).w;
    const int fragged = CDisplay::strings.at(make_text("fragged ", "sans16", 0)).w;
    int reds = 0, greens = 0;
    for (int y = 15; y < 32; ++y) {
        for (int x = 20; x < 20 + bob; ++x) reds += f.at(x, y).r > 200 && f.at(x, y).g < 140;
        for (int x = 20 + bob + fragged; x < 20 + bob + fragged + 30; ++x)
            greens += f.at(x, y).g > 200 && f.at(x, y).r < 140;
    }
    EXPECT_GT(reds, 10);
    EXPECT_GT(greens, 10);
}

}  // namespace
