// Text drawing on a real window with a real TrueType font.

#include <GL/gl.h>

#include <cstdio>
#include <string>

#include "Graphics/graphics.hpp"
#include "Graphics/text.hpp"
#include "testkit.hpp"
#include "text_helpers.hpp"

namespace {

using testkit::Frame;
using testkit::lit_box;
using testkit::LitBox;

const s_color white{1, 1, 1, 1};
// Read at start-up, before a test body lowers the budget, so SetUp and TearDown have a value to
// put back.
const std::size_t texel_limit = CDisplay::strings_texel_limit;

// The limits, fonts and cached lines are static members of CDisplay, so they outlive a test
// object. Each test therefore starts from one font, "sans20", and from both limits at their usual
// values, and a test that lowers a limit need not restore it itself.
class DisplayText : public testkit::DisplayWindowTest {
protected:
    void SetUp() override {
        testkit::DisplayWindowTest::SetUp();
        CDisplay::set_bg(s_color{0, 0, 0, 1});  // another test may have left its own
        CDisplay::load_font(testkit::dejavu_sans, "sans20", 20);
        // A font that fails to load still gets a map entry, holding null, so at() finds the key
        // and the comparison reports the failure. A fatal failure here also keeps the test body
        // from running.
        ASSERT_NE(CDisplay::fonts.at("sans20"), nullptr) << "needs fonts-dejavu-core";
        CDisplay::strings_limit = 2048;
        CDisplay::strings_texel_limit = texel_limit;
    }
    void TearDown() override {
        CDisplay::strings_limit = 2048;
        CDisplay::strings_texel_limit = texel_limit;
        testkit::DisplayWindowTest::TearDown();  // closes the fonts and empties the cache
    }
    // at() throws when the line is not cached, so each lookup also checks that the text was stored
    // under exactly this font and mode. The reference points into the cache: copy the sizes out
    // before anything can drop the entry.
    static const s_text_render& entry(const std::string& line, int mode, const std::string& font = "sans20") {
        return CDisplay::strings.at(make_text(line, font, mode));
    }
    // Draws one frame with `draw` in the interface pass.
    static Frame frame(const std::function<void()>& draw) { return testkit::render_capture({}, {}, draw); }
};

TEST_F(DisplayText, TwoCentredLinesAndTheirReturnValue) {
    int ret = 0;
    const Frame f = frame([&] { ret = CDisplay::write_ttf(160, 120, "AB\nCD", "sans20", 1, white, false, 1); });
    const s_text_render& ab = entry("AB", 1);
    const s_text_render& cd = entry("CD", 1);
    // The result is the width of the last line, not of the widest one or of the whole block.
    EXPECT_EQ(ret, cd.w);
    EXPECT_EQ(CDisplay::strings.size(), 2u);
    EXPECT_EQ(ab.add_x, ab.w / 2);
    EXPECT_EQ(ab.add_y, ab.h - ab.h / 2);

    // AB on its quad around (160, 120); CD one rendering height lower.
    const int ab_bottom = 120 - ab.add_y, ab_top = ab_bottom + ab.h - 1;
    const LitBox top = lit_box(f, 0, ab_bottom, f.w - 1, ab_top);
    ASSERT_FALSE(top.empty());
    EXPECT_GE(top.left, 160 - ab.add_x);
    EXPECT_LE(top.right, 160 - ab.add_x + ab.w - 1);
    // The glyphs' side bearings and the halving of an odd width shift the lit pixels a little off
    // the centre of the quad, hence the tolerance.
    EXPECT_NEAR((top.left + top.right) / 2.0, 160, 2.5);

    const int cd_bottom = 120 - ab.h - cd.add_y, cd_top = cd_bottom + cd.h - 1;
    ASSERT_LT(cd_top, ab_bottom);
    const LitBox low = lit_box(f, 0, cd_bottom, f.w - 1, cd_top);
    ASSERT_FALSE(low.empty());
    EXPECT_NEAR((low.left + low.right) / 2.0, 160, 2.5);
    const LitBox all = lit_box(f);
    EXPECT_EQ(all.count, top.count + low.count);  // nothing outside the two quads
}

TEST_F(DisplayText, EmptyTextsTrailingAndEmptyLines) {
    Frame f = frame([&] {
        // Wholly empty text is no error: it returns 0 and leaves no cache entry, with or without a
        // shadow.
        EXPECT_EQ(CDisplay::write_ttf(100, 100, "", "sans20", 0, white, false, 1), 0);
        EXPECT_EQ(CDisplay::write_ttf(100, 100, "", "sans20", 0, white, true, 1), 0);
    });
    EXPECT_TRUE(lit_box(f).empty());
    EXPECT_TRUE(CDisplay::strings.empty());

    int ret = 0;
    // A newline at the very end starts no further line, so the result is still the width of AB.
    frame([&] { ret = CDisplay::write_ttf(100, 100, "AB\n", "sans20", 0, white, false, 1); });
    EXPECT_EQ(ret, entry("AB", 0).w);

    testing::internal::CaptureStdout();
    // An empty line between two others ends the call: what came before it stays on screen, the
    // rest is dropped and the result is -1.
    f = frame([&] { ret = CDisplay::write_ttf(100, 200, "AB\n\nCD", "sans20", 0, white, false, 1); });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ret, -1);
    // The message quotes the text still to be drawn, which begins with the newline of the empty
    // line. That is why a line break follows the colon.
    EXPECT_EQ(out, "error ttf: \nCD\n");
    EXPECT_FALSE(lit_box(f, 0, 200 - 30, f.w - 1, 200 + 30).empty());  // AB was drawn
    EXPECT_TRUE(lit_box(f, 0, 0, f.w - 1, 200 - 30).empty());          // CD was not
    EXPECT_EQ(CDisplay::strings.count(make_text("CD", "sans20", 0)), 0u);

    // With the empty line first the call fails before it draws anything, unlike the wholly empty
    // text above.
    frame([&] { ret = CDisplay::write_ttf(100, 100, "\nAB", "sans20", 0, white, false, 1); });
    EXPECT_EQ(ret, -1);
}

TEST_F(DisplayText, OneCacheEntryPerLineFontAndMode) {
    CDisplay::load_font(testkit::dejavu_mono, "mono15", 15);
    frame([&] {
        CDisplay::write_ttf(10, 50, "Score", "sans20", 0, white, false, 1);
        // Colour and opacity are not part of the key, so this call reuses the entry of the one
        // before. Four draws leave three entries: one each for mode 0, mode 2 and the second font.
        CDisplay::write_ttf(10, 90, "Score", "sans20", 0, s_color{1, 0, 0, 0.5f}, false, 1);
        CDisplay::write_ttf(300, 130, "Score", "sans20", 2, white, false, 1);
        CDisplay::write_ttf(10, 170, "Score", "mono15", 0, white, false, 1);
    });
    EXPECT_EQ(CDisplay::strings.size(), 3u);
    // The horizontal offset is stored in the entry, and it depends on the mode: nothing for 0, the
    // full width for 2. One entry could not serve both modes.
    EXPECT_EQ(entry("Score", 2).add_x, entry("Score", 2).w);
    EXPECT_EQ(entry("Score", 0).add_x, 0);
    EXPECT_NE(entry("Score", 0, "mono15").h, entry("Score", 0).h);
}

TEST_F(DisplayText, AlignmentModesAndVerticalCentring) {
    const Frame f = frame([&] {
        CDisplay::write_ttf(100, 200, "left", "sans20", 0, white, false, 1);
        CDisplay::write_ttf(250, 120, "right", "sans20", 2, white, false, 1);
    });
    const s_text_render& l = entry("left", 0);
    // The two words are drawn at heights 200 and 120, so splitting the picture at row 160 gives
    // each box one word only.
    const LitBox left = lit_box(f, 0, 160, f.w - 1, f.h - 1);
    EXPECT_GE(left.left, 100);
    EXPECT_LE(left.left, 103);  // the glyphs' own side bearing
    EXPECT_GE(left.bottom, 200 - l.add_y);
    EXPECT_LE(left.top, 200 - l.add_y + l.h - 1);

    const LitBox right = lit_box(f, 0, 0, f.w - 1, 159);
    // In mode 2 the quad ends just before x: for x = 250 its last column is 249. The lower bound
    // leaves room for the side bearing of the last letter.
    EXPECT_LE(right.right, 249);
    EXPECT_GE(right.right, 245);
}

TEST_F(DisplayText, ShadowIsADarkBlueCopyOneRightOneDown) {
    const Frame plain = frame([&] { CDisplay::write_ttf(100, 100, "IIII", "sans20", 0, white, false, 1); });
    const Frame shaded = frame([&] { CDisplay::write_ttf(100, 100, "IIII", "sans20", 0, white, true, 1); });
    const LitBox a = lit_box(plain, 10), b = lit_box(shaded, 10);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(b.left, a.left);
    EXPECT_EQ(b.right, a.right + 1);
    EXPECT_EQ(b.top, a.top);
    // Rows count upwards, so one pixel down lowers the bottom edge, while the text itself still
    // sets the top and left edges.
    EXPECT_EQ(b.bottom, a.bottom - 1);
    // Right of the last stroke only the shadow shows: blue, 0.3 at most.
    bool seen = false;
    for (int y = a.bottom; y <= a.top; ++y) {
        const testkit::Pixel p = shaded.at(a.right + 1, y);
        if (p.b == 0) continue;
        seen = true;
        EXPECT_EQ(p.r, 0);
        EXPECT_EQ(p.g, 0);
        // 0.3 of 255 is 76.5, so 78 leaves a little room for rounding.
        EXPECT_LE(p.b, 78);
    }
    // Rows without blue are skipped above, so without this check a missing shadow would pass the
    // loop unnoticed.
    EXPECT_TRUE(seen);
}

TEST_F(DisplayText, NumberOverload) {
    int ret = 0;
    frame([&] { ret = CDisplay::write_ttf(10, 100, 120, "sans20", 0, white, false, 1); });
    EXPECT_EQ(ret, entry("120", 0).w);
    // Zero has to appear as a digit and not as empty text. A literal 0 can also convert to a null
    // pointer, so this call checks that the number overload is the one chosen.
    frame([&] { CDisplay::write_ttf(10, 100, 0, "sans20", 0, white, false, 1); });
    EXPECT_EQ(CDisplay::strings.count(make_text("0", "sans20", 0)), 1u);
}

TEST_F(DisplayText, MissingFontsDrawNothingAndSayItOnce) {
    testing::internal::CaptureStdout();
    CDisplay::load_font("/no/such/font.ttf", "broken", 20);
    CDisplay::load_font(testkit::dejavu_mono, "sans20", 12);  // a second registration keeps the first
    int a = 0, b = 0;
    const Frame f = frame([&] {
        // Nine failing calls use only two font names, and write_coded shares its name with the
        // second write_ttf, so two messages are expected in all.
        for (int i = 0; i < 3; ++i) {
            a = CDisplay::write_ttf(10, 100, "text", "broken", 0, white, true, 1);
            b = CDisplay::write_ttf(10, 100, "text", "never registered", 0, white, false, 1);
            CDisplay::write_coded(10, 100, "#(255,000,000)text", "never registered", 1, white, false, 1);
        }
    });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    EXPECT_TRUE(lit_box(f).empty());
    EXPECT_EQ(out.find("Unable to load font: "), 0u);
    size_t n = 0;
    for (size_t at = out.find("font not loaded"); at != std::string::npos; at = out.find("font not loaded", at + 1)) ++n;
    EXPECT_EQ(n, 2u);  // once per key
    EXPECT_EQ(CDisplay::fonts.at("broken"), nullptr);
    // The 12-point registration under the same name would give a line lower than 20 pixels, so the
    // height tells which font was kept.
    frame([&] { CDisplay::write_ttf(10, 100, "x", "sans20", 0, white, false, 1); });
    EXPECT_GT(entry("x", 0).h, 20);  // still the 20-point font
}

TEST_F(DisplayText, BoundedCacheDropsTheLeastRecentlyDrawnLine) {
    CDisplay::strings_limit = 3;
    int first = 0, again = 0;
    frame([&] {
        first = CDisplay::write_ttf(10, 100, "one", "sans20", 0, white, false, 1);
        CDisplay::write_ttf(10, 100, "two", "sans20", 0, white, false, 1);
        CDisplay::write_ttf(10, 100, "three", "sans20", 0, white, false, 1);
        CDisplay::write_ttf(10, 100, "one", "sans20", 0, white, false, 1);  // "two" is now the oldest
        // The cache is full with "two", "three", "one" from oldest to newest, so this line pushes
        // out "two". Drawing "two" again later renders it anew and pushes out "three", which keeps
        // the size at 3.
        CDisplay::write_ttf(10, 100, "four", "sans20", 0, white, false, 1);
    });
    EXPECT_EQ(CDisplay::strings.size(), 3u);
    EXPECT_EQ(CDisplay::strings.count(make_text("two", "sans20", 0)), 0u);
    EXPECT_EQ(CDisplay::strings.count(make_text("one", "sans20", 0)), 1u);
    const Frame f = frame([&] { again = CDisplay::write_ttf(10, 100, "two", "sans20", 0, white, false, 1); });
    EXPECT_GT(again, 0);
    EXPECT_FALSE(lit_box(f).empty());
    EXPECT_EQ(CDisplay::strings.size(), 3u);
    EXPECT_GT(first, 0);
}

// The cache is bounded by the texels of its lines too, one byte each (the
// coverage alone), whatever their number: lines of a long chat or of many
// names and figures give way to each other before they fill memory.
TEST_F(DisplayText, TexelBudgetDropsTheLeastRecentlyDrawnLines) {
    const auto texels = [](const s_text_render& r) { return static_cast<std::size_t>(r.w) * r.h; };
    const auto draw = [&](const char* line) { CDisplay::write_ttf(10, 100, line, "sans20", 0, white, false, 1); };
    frame([&] {
        draw("one");
        draw("two");
    });
    const std::size_t one = texels(entry("one", 0)), two = texels(entry("two", 0));
    EXPECT_EQ(CDisplay::strings_texels(), one + two);
    GLint red = -1, alpha = -1;
    // Eight bits of alpha and no red show that a texel takes one byte, which is what makes width
    // times height a count of bytes.
    glBindTexture(GL_TEXTURE_2D, entry("one", 0).texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_SIZE, &red);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alpha);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(red, 0);
    EXPECT_EQ(alpha, 8);

    // Room for "two" and "three" but not for all three lines.
    frame([&] { draw("three"); });
    const std::size_t three = texels(entry("three", 0));
    // The sizes were copied out first, since they are needed after this. The font has to be loaded
    // again under its name before the next draw.
    CDisplay::clear_fonts();
    CDisplay::load_font(testkit::dejavu_sans, "sans20", 20);
    // With sizes of 800, 800 and 1200 the limit is 2400. The third line would bring the total to
    // 2800, so "one" goes, and the remaining 2000 fit without dropping "two".
    CDisplay::strings_texel_limit = two + three + one / 2;
    frame([&] {
        draw("one");
        draw("two");
        draw("three");
    });
    EXPECT_EQ(CDisplay::strings.size(), 2u);
    EXPECT_EQ(CDisplay::strings.count(make_text("one", "sans20", 0)), 0u);
    EXPECT_EQ(CDisplay::strings_texels(), two + three);

    // A line larger than the whole budget is drawn and kept, alone.
    CDisplay::strings_texel_limit = 1;
    int drawn = 0;
    const Frame f = frame([&] { drawn = CDisplay::write_ttf(10, 100, "four", "sans20", 0, white, false, 1); });
    EXPECT_GT(drawn, 0);
    EXPECT_FALSE(lit_box(f).empty());
    ASSERT_EQ(CDisplay::strings.size(), 1u);
    EXPECT_EQ(CDisplay::strings_texels(), texels(entry("four", 0)));
    CDisplay::close_gfx();
    EXPECT_EQ(CDisplay::strings_texels(), 0u);
}

TEST_F(DisplayText, ClosingTheDisplayClosesFontsAndLines) {
    frame([&] { CDisplay::write_ttf(10, 100, "line", "sans20", 0, white, false, 1); });
    ASSERT_EQ(CDisplay::strings.size(), 1u);
    CDisplay::close_gfx();
    EXPECT_TRUE(CDisplay::fonts.empty());
    EXPECT_TRUE(CDisplay::strings.empty());
    EXPECT_EQ(CDisplay::write_ttf(10, 100, "line", "sans20", 0, white, false, 1), -1);  // no window
}

// Share of the lit pixels in a column range that are mostly red, green and so on.
struct Hues {
    int red = 0, green = 0, white = 0, other = 0;
};
Hues hues(const Frame& f, int x0, int x1) {
    Hues h;
    for (int y = 0; y < f.h; ++y)
        for (int x = x0; x <= x1; ++x) {
            const testkit::Pixel p = f.at(x, y);
            // Dim pixels, such as the soft edges of glyphs and the dark blue shadow, are passed
            // over. So (130, 0, 0) counts as red, (110, 0, 0) is skipped and (200, 60, 60) lands
            // in other. Both end columns are included, so neighbouring ranges must run from x to x
            // + w - 1.
            if (std::max({p.r, p.g, p.b}) < 120) continue;
            if (p.r > 100 && p.g < 30 && p.b < 30) ++h.red;
            else if (p.g > 100 && p.r < 30 && p.b < 30) ++h.green;
            else if (p.r > 100 && p.g > 100 && p.b > 100) ++h.white;
            else ++h.other;
        }
    return h;
}

TEST_F(DisplayText, CodedTextLeftToRight) {
    const Frame f = frame([&] {
        CDisplay::write_coded(20, 120, "#(255,000,000)MMMM #(255,255,255)and #(000,255,000)WWWW", "sans20", 0,
                              s_color{1, 1, 1, 1}, false, 1);
    });
    // The codes take up no width, and each piece is cached as its own line with its trailing
    // space. The space belongs in the key, and its width places the next piece.
    const int w1 = entry("MMMM ", 0).w, w2 = entry("and ", 0).w, w3 = entry("WWWW", 0).w;
    const Hues a = hues(f, 20, 20 + w1 - 1), b = hues(f, 20 + w1, 20 + w1 + w2 - 1),
               c = hues(f, 20 + w1 + w2, 20 + w1 + w2 + w3 - 1);
    EXPECT_GT(a.red, 20);
    EXPECT_EQ(a.green + a.white, 0);
    EXPECT_GT(b.white, 10);
    EXPECT_EQ(b.red + b.green, 0);
    EXPECT_GT(c.green, 20);
    EXPECT_EQ(c.red + c.white, 0);
    EXPECT_TRUE(lit_box(f, 0, 0, 19, f.h - 1).empty());
    EXPECT_TRUE(lit_box(f, 20 + w1 + w2 + w3 + 1, 0, f.w - 1, f.h - 1).empty());
}

TEST_F(DisplayText, CodedTextRightToLeftAndCentred) {
    Frame f = frame([&] {
        CDisplay::write_coded(300, 120, "lost#(255,000,000)new#(000,255,000)game", "sans20", 2, white, false, 1);
    });
    const int wg = entry("game", 2).w, wn = entry("new", 2).w;
    // In mode 2 the text ahead of the first code is not drawn and never reaches the cache.
    EXPECT_EQ(CDisplay::strings.count(make_text("lost", "sans20", 2)), 0u);
    // The last piece ends at x and the earlier one sits to its left: with widths of 50 and 40,
    // "game" covers columns 250 to 299 and "new" 210 to 249.
    const Hues g = hues(f, 300 - wg, 299), n = hues(f, 300 - wg - wn, 300 - wg - 1);
    EXPECT_GT(g.green, 20);
    EXPECT_EQ(g.red, 0);
    EXPECT_GT(n.red, 20);
    EXPECT_EQ(n.green, 0);
    EXPECT_TRUE(lit_box(f, 0, 0, 300 - wg - wn - 1, f.h - 1).empty());

    // Mode 1: the same pieces as mode 0, centred on x.
    f = frame([&] { CDisplay::write_coded(160, 120, "new#(000,255,000)game", "sans20", 1, s_color{1, 0, 0, 1}, false, 1); });
    // The pieces are looked up under mode 0, the mode they are cached with. A total of 91 starts
    // at 160 - 45 = 115 and ends at column 205. Here the text before the first code is drawn, in
    // the colour passed in.
    const int total = entry("new", 0).w + entry("game", 0).w;
    const LitBox all = lit_box(f);
    EXPECT_GE(all.left, 160 - total / 2);
    EXPECT_LE(all.right, 160 - total / 2 + total - 1);
    EXPECT_NEAR((all.left + all.right) / 2.0, 160, 3);
}

TEST_F(DisplayText, MalformedCodesAreDrawnAsText) {
    // Three ways to miss the code format: fields of two digits, a value above 255 and a lone # at
    // the end. The percent sign has to come through as plain text too.
    const std::string chat = "#(12,34,56) 100% #(999,000,000)#";
    int line_width = 0;
    const Frame f = frame([&] {
        CDisplay::write_coded(10, 120, chat, "sans20", 0, s_color{0, 1, 0, 1}, true, 1);
        // Finding the whole string under one key shows that it was not split into pieces.
        line_width = entry(chat, 0).w;
    });
    const Hues h = hues(f, 0, f.w - 1);
    EXPECT_GT(h.green, 50);
    EXPECT_EQ(h.red + h.white, 0);
    EXPECT_GT(line_width, 100);
}

}  // namespace
