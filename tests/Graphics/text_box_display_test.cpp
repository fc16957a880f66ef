// Texts laid into boxes, and where write_ttf tells its observer it drew them,
// on a real window with a real TrueType font.

#include <string>
#include <vector>

#include "Graphics/graphics.hpp"
#include "Graphics/text.hpp"
#include "Graphics/text_box.hpp"
#include "testkit.hpp"
#include "text_helpers.hpp"

namespace {

using testkit::Frame;
using testkit::LitBox;

const s_color white{1, 1, 1, 1};

// Each test draws through frame() and then reads from drawn what the observer reported. The font
// is loaded after the window is open, and a missing font fails in SetUp, which keeps the test body
// from running.
class DisplayTextBox : public testkit::DisplayWindowOf<400, 300> {
protected:
    void SetUp() override {
        testkit::DisplayWindowTest::SetUp();
        CDisplay::set_bg(s_color{0, 0, 0, 1});
        CDisplay::load_font(testkit::dejavu_sans, "sans20", 20);
        ASSERT_NE(CDisplay::fonts.at("sans20"), nullptr) << "needs fonts-dejavu-core";
        CDisplay::line_observer = [this](const CDisplay::s_drawn_line& d) { drawn.push_back(d); };
    }
    void TearDown() override {
        // The observer holds a pointer to this fixture, so it has to be removed before the fixture
        // is destroyed; a later write_ttf would otherwise append to a vector that is gone.
        CDisplay::line_observer = nullptr;
        testkit::DisplayWindowTest::TearDown();
    }
    Frame frame(const std::function<void()>& draw) {
        // Leaves only the lines of this one frame in drawn, so tests can index it from 0.
        drawn.clear();
        return testkit::render_capture({}, {}, draw);
    }
    std::vector<CDisplay::s_drawn_line> drawn;
};

TEST_F(DisplayTextBox, TheObserverReportsThePixelsTheGlyphsCover) {
    const Frame f = frame([] {
        CDisplay::write_ttf(200, 150, "Hg|", "sans20", 1, white, true, 1);  // the shadow is not reported
        CDisplay::write_ttf(60, 60, "Wide", "sans20", 0, white, false, 0.5f);
    });
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].text, "Hg|");
    EXPECT_FLOAT_EQ(drawn[0].anchor_x, 200);
    // right and top name the last lit pixel, so the edge of the ink lies one further on; left and
    // bottom are the edge themselves.
    const LitBox lit = testkit::lit_box(f, 100, 100, 300, 200, 120);
    EXPECT_NEAR(drawn[0].ink_left, lit.left, 1.0);
    EXPECT_NEAR(drawn[0].ink_right, lit.right + 1, 1.0);
    EXPECT_NEAR(drawn[0].ink_bottom, lit.bottom, 1.0);
    EXPECT_NEAR(drawn[0].ink_top, lit.top + 1, 1.0);
    // Half size: half as wide and as high as at full size, from the anchor.
    const float full_w = static_cast<float>(CDisplay::line_width("Wide", "sans20"));
    EXPECT_NEAR(drawn[1].right - drawn[1].left, full_w / 2, 1.0);
    EXPECT_FLOAT_EQ(drawn[1].left, 60);
    const LitBox small = testkit::lit_box(f, 0, 0, 150, 100, 120);
    EXPECT_NEAR(drawn[1].ink_right, small.right + 1, 1.0);
    EXPECT_NEAR(drawn[1].ink_top, small.top + 1, 1.0);
}

TEST_F(DisplayTextBox, LinesDrawnSmallerAreASmallerLineHeightApart) {
    frame([] { CDisplay::write_ttf(100, 200, "A\nB\nC", "sans20", 0, white, false, 0.5f); });
    ASSERT_EQ(drawn.size(), 3u);
    const float step = static_cast<float>(CDisplay::line_height("sans20")) / 2;
    EXPECT_NEAR(drawn[0].anchor_y - drawn[1].anchor_y, step, 0.01);
    EXPECT_NEAR(drawn[1].anchor_y - drawn[2].anchor_y, step, 0.01);
}

TEST_F(DisplayTextBox, TextsStayInsideTheirBoxes) {
    const std::string prose = "Fires a stream of converged and ionized particles that overheat";
    const int word_w = CDisplay::line_width("Centred", "sans20");
    struct Case {
        const char* what;
        std::string text;
        CDisplay::s_box box;
        CDisplay::s_fit fit;
        float scale;      // expected, 0: below 1
        int lines;        // expected number of lines
        const char* cut;  // "end": ends with "...", "start": starts with it, "": whole
    };
    CDisplay::s_fit centred;
    CDisplay::s_fit typing;
    typing.mode = 0;
    typing.keep_end = true;
    CDisplay::s_fit wrapped;
    wrapped.mode = 0;
    wrapped.wrap = true;
    wrapped.from_top = true;
    // Text is first made smaller and cut only when that is not enough. A box 0.8 times as wide as
    // the word gives a scale of 0.8, while the three cut cases stop at 0.6 and lose text at one
    // end, which for typed text is the start.
    const Case cases[] = {
        {"fits", "Centred", {50, 50, 200, 40}, centred, 1, 1, ""},
        {"a little too wide", "Centred", {50, 50, static_cast<float>(word_w) * 0.8f, 40}, centred, 0.8f, 1, ""},
        {"too tall", "Centred", {50, 50, 200, 12}, centred, 0, 1, ""},
        {"far too wide", "Castellan Ord of the Order", {50, 50, 60, 40}, centred, 0.6f, 1, "end"},
        {"typed", "my-long-host-name.example.org", {50, 50, 80, 40}, typing, 0.6f, 1, "start"},
        {"wrapped", prose, {50, 50, 150, 150}, wrapped, 1, 0, ""},
        {"too long to wrap", prose + " " + prose + " " + prose, {50, 50, 150, 60}, wrapped, 0.6f, 0, "end"},
    };
    for (const Case& c : cases) {
        float scale = 0;
        frame([&] { scale = CDisplay::write_boxed(c.box, c.text, "sans20", c.fit, white, false); });
        ASSERT_FALSE(drawn.empty()) << c.what;
        if (c.scale > 0)
            EXPECT_NEAR(scale, c.scale, 0.01) << c.what;
        else
            EXPECT_LT(scale, 1.0f) << c.what;
        if (c.lines > 0) {
            EXPECT_EQ(static_cast<int>(drawn.size()), c.lines) << c.what;
        } else {
            // The number of wrapped lines depends on the glyph widths, so only a minimum of three
            // is asked for.
            EXPECT_GT(drawn.size(), 2u) << c.what << ": broken into lines";
        }
        // The lines are joined so that the checks for "..." look at the start and end of the whole
        // text, not of each line.
        std::string all;
        for (const CDisplay::s_drawn_line& d : drawn) {
            all += d.text;
            EXPECT_GE(d.ink_left, c.box.x - 0.5f) << c.what << ": " << d.text;
            EXPECT_LE(d.ink_right, c.box.x + c.box.w + 0.5f) << c.what << ": " << d.text;
            EXPECT_GE(d.ink_bottom, c.box.y - 0.5f) << c.what << ": " << d.text;
            EXPECT_LE(d.ink_top, c.box.y + c.box.h + 0.5f) << c.what << ": " << d.text;
        }
        const std::string cut = c.cut;
        // Both ends are checked in every case, so a text expected whole fails if dots turn up on
        // either side.
        EXPECT_EQ(all.size() >= 3 && all.compare(all.size() - 3, 3, "...") == 0, cut == "end") << c.what << ": " << all;
        EXPECT_EQ(all.compare(0, 3, "...") == 0, cut == "start") << c.what << ": " << all;
        if (cut == "start") {
            EXPECT_EQ(all.substr(all.size() - 4), ".org") << "the typed end stays in view";
        }
    }
}

TEST_F(DisplayTextBox, AFittingLineStaysWhereItWasDrawnBefore) {
    // Centred on the box's middle as write_ttf centres it: nothing moves for
    // a title that fits.
    frame([] {
        // The middle of the box is 40 + 200 / 2 = 140 across and 100 + 50 / 2 = 125 up.
        CDisplay::write_boxed(CDisplay::s_box{40, 100, 200, 50}, "Save", "sans20", CDisplay::s_fit{}, white, false);
    });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FLOAT_EQ(drawn[0].anchor_x, 140);
    EXPECT_FLOAT_EQ(drawn[0].anchor_y, 125);
}

TEST_F(DisplayTextBox, AFontOpenedAgainUnderItsKeyIsMeasuredAgain) {
    const float w = static_cast<float>(CDisplay::line_width("Centred", "sans20"));
    CDisplay::s_fit fit;
    // The second fit needs about 0.5, so the limit has to lie below that, or the text would be cut
    // instead of scaled down to it.
    fit.min_scale = 0.3f;
    const CDisplay::s_fitted small = CDisplay::fit_text("Centred", "sans20", w, 100, fit);
    EXPECT_FLOAT_EQ(small.scale, 1.0f);
    // Key, text and box stay the same and only the font size doubles. A width remembered under the
    // key from before would give a scale of 1 again instead of about 0.5.
    CDisplay::clear_fonts();
    CDisplay::load_font(testkit::dejavu_sans, "sans20", 40);
    const CDisplay::s_fitted large = CDisplay::fit_text("Centred", "sans20", w, 100, fit);
    EXPECT_NEAR(large.scale, 0.5f, 0.03f);
}

}  // namespace
