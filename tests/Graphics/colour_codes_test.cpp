/*
 * Checks how colour codes of the form #(rrr,ggg,bbb) inside a text are found and turned into
 * coloured pieces. The first tests call the two searches directly, one from the front and one from
 * the back of a string. The others run layout_coded, which splits a line at its codes and gives
 * each piece a position, colour and mode. Text widths come from a callback, so a stub of fixed
 * width replaces the font and the expected positions can be worked out by hand.
 */
#include <map>
#include <string>

#include "Graphics/text.hpp"
#include "testkit.hpp"

namespace {

// Scales a channel from 0..255 to the 0..1 range of s_color.
constexpr float k255 = 1.0f / 255.0f;

// EXPECT_FLOAT_EQ allows a few units in the last place, so it does not matter whether the code
// multiplies by 1/255 or divides by 255.
void expect_colour(s_color c, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

// get_codes takes the first complete code and cuts the string in place, up to and including that
// code: "ab#(100,255,100)cd" becomes "cd", and the "ab" is gone too. Without a complete code the
// string stays as it was.
TEST(ColourCodes, GetCodesTable) {
    struct Case {
        std::string in;
        bool found;
        float r, g, b;
        std::string rest;
    };
    // A code counts only with exactly three digits per channel, each value at most 255, and the
    // commas and closing bracket in place.
    const Case cases[] = {
        {"ab#(100,255,100)cd", true, 100 * k255, 1.0f, 100 * k255, "cd"},
        {"#(000,000,000)", true, 0, 0, 0, ""},
        {"#(255,121,031)new#(122,139,163)game", true, 1.0f, 121 * k255, 31 * k255, "new#(122,139,163)game"},
        {"no codes here", false, 0, 0, 0, "no codes here"},
        {"", false, 0, 0, 0, ""},
        // Malformed codes are literal text; a later complete code still counts.
        {"#(1,2,3)", false, 0, 0, 0, "#(1,2,3)"},
        {"#(100,255,10)x", false, 0, 0, 0, "#(100,255,10)x"},
        {"#(256,000,000)x", false, 0, 0, 0, "#(256,000,000)x"},
        {"#(1a0,000,000)x", false, 0, 0, 0, "#(1a0,000,000)x"},
        {"#(100;000,000)x", false, 0, 0, 0, "#(100;000,000)x"},
        {"#(100,000,000]x", false, 0, 0, 0, "#(100,000,000]x"},
        {"#(-10,000,000)x", false, 0, 0, 0, "#(-10,000,000)x"},
        {"#", false, 0, 0, 0, "#"},
        {"a#b#(010,020,030)c", true, 10 * k255, 20 * k255, 30 * k255, "c"},
        {"##(010,020,030)", true, 10 * k255, 20 * k255, 30 * k255, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // The search edits its argument, so it works on a copy and the table row stays intact.
        std::string s = c.in;
        const s_color col = CDisplay::get_codes(&s);
        // Alpha is what tells a hit from a miss: the black code #(000,000,000) gives alpha 1,
        // while no code at all gives 0 in all four channels.
        if (c.found)
            expect_colour(col, c.r, c.g, c.b, 1.0f);
        else
            expect_colour(col, 0, 0, 0, 0);
        EXPECT_EQ(s, c.rest);
    }
}

// get_rev_codes returns the colour of the last complete code. Unlike get_codes it leaves the
// string alone, whether it finds one or not.
TEST(ColourCodes, GetRevCodesTable) {
    struct Case {
        std::string in;
        bool found;
        float r, g, b;
    };
    const Case cases[] = {
        {"#(255,121,031)new#(122,139,163)game", true, 122 * k255, 139 * k255, 163 * k255},
        {"#(255,121,031)new", true, 1.0f, 121 * k255, 31 * k255},
        {"plain", false, 0, 0, 0},
        // A broken code after the last good one is skipped, not read.
        {"#(001,002,003)x#(9", true, 1 * k255, 2 * k255, 3 * k255},
        {"#(001,002,003)x#(999,999,999)", true, 1 * k255, 2 * k255, 3 * k255},
        {"#", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string s = c.in;
        const s_color col = CDisplay::get_rev_codes(&s);
        if (c.found)
            expect_colour(col, c.r, c.g, c.b, 1.0f);
        else
            expect_colour(col, 0, 0, 0, 0);
        EXPECT_EQ(s, c.in);
    }
}

// A stub font: every character is 10 pixels wide; the modes asked for are recorded.
struct StubWidth {
    // Keyed by the text measured; a second request for the same text overwrites the first.
    std::map<std::string, int> modes;
    int operator()(const std::string& t, int mode) {
        modes[t] = mode;
        return static_cast<int>(t.size()) * 10;
    }
};

// The lambda holds the stub by reference, so the recorded modes can be read from the caller's
// object after the layout.
std::vector<CDisplay::s_coded_piece> layout(float x, const std::string& text, int mode, s_color col,
                                            StubWidth& stub) {
    return CDisplay::layout_coded(x, text, mode, col,
                                  [&](const std::string& t, int m) { return stub(t, m); });
}

// Mode 0 starts at x and moves on by each width: "Ann " is 40 wide, so 50 leads to 90, and
// "fragged " is 80 wide, which leads to 170. Red, green and blue come from the code, but alpha
// stays the caller's 0.5.
TEST(ColourCodes, FragLineLeftToRight) {
    StubWidth stub;
    const std::string line = "#(100,255,100)Ann #(255,255,255)fragged #(255,100,100)Bob";
    const auto p = layout(50, line, 0, s_color{0.2f, 0.2f, 0.2f, 0.5f}, stub);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].text, "Ann ");
    expect_colour(p[0].col, 100 * k255, 1.0f, 100 * k255, 0.5f);
    EXPECT_FLOAT_EQ(p[0].x, 50);
    EXPECT_EQ(p[1].text, "fragged ");
    expect_colour(p[1].col, 1, 1, 1, 0.5f);
    EXPECT_FLOAT_EQ(p[1].x, 90);
    EXPECT_EQ(p[2].text, "Bob");
    expect_colour(p[2].col, 1.0f, 100 * k255, 100 * k255, 0.5f);
    EXPECT_FLOAT_EQ(p[2].x, 170);
    for (const auto& piece : p) EXPECT_EQ(piece.mode, 0);
}

// Mode 2 treats x as the right edge and works from the last piece back: "game" ends at 300 and is
// 40 wide, so "new" ends at 260. Each piece takes the code in front of it, and "pre" has none.
TEST(ColourCodes, RightToLeftDropsTextBeforeFirstCode) {
    StubWidth stub;
    const auto p = layout(300, "pre#(255,121,031)new#(122,139,163)game", 2, s_color{1, 1, 1, 0.75f}, stub);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].text, "game");
    expect_colour(p[0].col, 122 * k255, 139 * k255, 163 * k255, 0.75f);
    EXPECT_FLOAT_EQ(p[0].x, 300);
    EXPECT_EQ(p[1].text, "new");
    expect_colour(p[1].col, 1.0f, 121 * k255, 31 * k255, 0.75f);
    EXPECT_FLOAT_EQ(p[1].x, 260);
    for (const auto& piece : p) EXPECT_EQ(piece.mode, 2);
    EXPECT_EQ(stub.modes["game"], 2);  // measured as drawn: right-aligned
}

TEST(ColourCodes, CentredOnX) {
    StubWidth stub;
    // Widths 30 + 40 = 70: starts at 100 - 35.
    const auto p = layout(100, "abc#(010,020,030)defg", 1, s_color{1, 0, 0, 1}, stub);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_FLOAT_EQ(p[0].x, 65);
    // Text ahead of the first code keeps the caller's colour.
    expect_colour(p[0].col, 1, 0, 0, 1);
    EXPECT_FLOAT_EQ(p[1].x, 95);
    // Once the starting point is known, centred pieces are placed as left-aligned ones; passing on
    // mode 1 would centre each a second time.
    EXPECT_EQ(p[1].mode, 0);
    const auto q = layout(0, "a", 1, s_color{1, 1, 1, 1}, stub);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_FLOAT_EQ(q[0].x, -5);
}

TEST(ColourCodes, OddCentredWidthRoundsTowardsZero) {
    const auto p = CDisplay::layout_coded(0, "ab", 1, s_color{1, 1, 1, 1},
                                          [](const std::string&, int) { return 7; });
    ASSERT_EQ(p.size(), 1u);
    EXPECT_FLOAT_EQ(p[0].x, -3);
}

TEST(ColourCodes, PlainTextAndMalformedCodes) {
    StubWidth stub;
    const s_color col{0.1f, 0.2f, 0.3f, 0.4f};
    const auto left = layout(5, "no codes", 0, col, stub);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].text, "no codes");
    expect_colour(left[0].col, 0.1f, 0.2f, 0.3f, 0.4f);
    // Right to left, only text behind a code is laid out, so a line without any code gives no
    // pieces.
    EXPECT_TRUE(layout(5, "no codes", 2, col, stub).empty());
    EXPECT_TRUE(layout(5, "#(1,2", 3, col, stub).empty());  // unknown mode draws nothing

    // Broken codes from a chat line are drawn as they stand, in the caller's colour.
    for (const std::string chat : {"#", "#(", "#(12,34,56)", "50% #1 #(999,000,000)!", "abc#(001,002,00"}) {
        SCOPED_TRACE(chat);
        for (int mode : {0, 1}) {
            const auto p = layout(0, chat, mode, col, stub);
            // Must be an ASSERT, since p[0] is read next and an empty vector would make that
            // undefined.
            ASSERT_EQ(p.size(), 1u);
            EXPECT_EQ(p[0].text, chat);
            expect_colour(p[0].col, 0.1f, 0.2f, 0.3f, 0.4f);
        }
        EXPECT_TRUE(layout(0, chat, 2, col, stub).empty());
    }
}

// Two codes in a row, or one at the very end, enclose no text and give no piece. "ab" therefore
// stays at 0 and takes the nearer code, 002, not 001.
TEST(ColourCodes, EmptyPiecesTakeNoRoomAndFailuresNoneEither) {
    StubWidth stub;
    const auto p = layout(0, "#(001,001,001)#(002,002,002)ab#(003,003,003)", 0, s_color{1, 1, 1, 1}, stub);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].text, "ab");
    EXPECT_FLOAT_EQ(p[0].x, 0);
    expect_colour(p[0].col, 2 * k255, 2 * k255, 2 * k255, 1);

    // A piece that cannot be rendered (width -1) does not move the next one back.
    const auto q = CDisplay::layout_coded(
        0, "x#(001,001,001)y", 0, s_color{1, 1, 1, 1},
        [](const std::string& t, int) { return t == "x" ? -1 : 10; });
    // The failed piece is still returned, only its width counts as 0. Adding the -1 as it stands
    // would put "y" at -1.
    ASSERT_EQ(q.size(), 2u);
    EXPECT_FLOAT_EQ(q[1].x, 0);
}

}  // namespace
