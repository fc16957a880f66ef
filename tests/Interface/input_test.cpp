/*
 * Checks the static helpers of CInput against fixed inputs: listing a folder, converting between
 * text and numbers, skipping ahead in a stream, tracking the mouse and the Alt key, and naming
 * keys. Tests that touch files run on the InputDir fixture and use relative paths; the others need
 * no folder. The mouse and Alt state belongs to no object and outlasts a test, so the test that
 * changes it ends with the mouse enabled and Alt released.
 */
#include <algorithm>
#include <climits>
#include <fstream>
#include <set>
#include <sstream>

#include "Interface/interface.hpp"
#include "testkit.hpp"

namespace {

using InputDir = testkit::TempDirTest;

// Folder entries come in no fixed order, so lists are compared as sets. A set hides duplicates,
// which is why the size is checked separately.
std::set<std::string> as_set(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

TEST_F(InputDir, GetdirListsByExtension) {
    testkit::write_file("levels/arena.lev", "x");
    testkit::write_file("levels/duel.lev", "x");
    testkit::write_file("levels/arena.lev.bak", "x");
    testkit::write_file("levels/notes.txt", "x");
    testkit::write_file("levels/ARENA.LEV", "x");
    testkit::write_file("levels/.lev", "x");
    std::filesystem::create_directories("levels/space.lev");  // a folder counts by its name

    // The old entry must be gone afterwards: getdir replaces the list and does not append to it.
    std::vector<std::string> files{"stale"};
    ASSERT_EQ(CInput::getdir("levels/", files, ".lev"), 0);
    // The extension is cut off, so ".lev" leaves an empty name. "arena.lev.bak" does not end in it
    // and "ARENA.LEV" differs in case, so both are left out.
    EXPECT_EQ(as_set(files), (std::set<std::string>{"arena", "duel", "", "space"}));
    EXPECT_EQ(files.size(), 4u);

    // The path works without its trailing slash too. An empty extension matches every entry, "."
    // and ".." included, and cuts nothing off.
    ASSERT_EQ(CInput::getdir("levels", files, ""), 0);
    EXPECT_EQ(as_set(files), (std::set<std::string>{".", "..", "arena.lev", "duel.lev", "arena.lev.bak",
                                                     "notes.txt", "ARENA.LEV", ".lev", "space.lev"}));
}

TEST_F(InputDir, GetdirOfMissingFolderEmptiesTheList) {
    std::vector<std::string> files{"old", "names"};
    EXPECT_EQ(CInput::getdir("no/such/folder", files, ".lev"), -1);
    EXPECT_TRUE(files.empty());
    // A path that exists but is no folder fails in the same way as a missing one.
    testkit::write_file("plain_file", "x");
    files = {"old"};
    EXPECT_EQ(CInput::getdir("plain_file", files, ""), -1);
    EXPECT_TRUE(files.empty());
}

TEST(InputNumbers, String2Int) {
    // Leading white space and one sign are accepted and reading stops at the first other
    // character, so "3.9" gives 3. Text without a number gives 0, and values out of range clamp:
    // 4294967296 becomes INT_MAX instead of wrapping to 0.
    const std::pair<std::string, int> cases[] = {
        {" 42abc", 42},     {"-7", -7},     {"+3", 3},      {"\t\n 12", 12},
        {"0", 0},           {"007", 7},     {"abc", 0},     {"", 0},
        {"-", 0},           {" + 5", 0},    {"3.9", 3},     {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},           {"99999999999999999999999", INT_MAX},
        {"-99999999999999999999999", INT_MIN},              {"4294967296", INT_MAX},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(CInput::string2int(in), out) << '"' << in << '"';
}

TEST(InputNumbers, Int2String) {
    const std::pair<int, std::string> cases[] = {
        {-15, "-15"}, {0, "0"}, {7, "7"}, {1000000, "1000000"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(CInput::int2string(in), out);
    // INT_MIN is included because its magnitude does not fit in an int.
    for (int v : {-15, 0, 12345, INT_MIN}) EXPECT_EQ(CInput::string2int(CInput::int2string(v)), v);
}

TEST(InputText, SkipTo) {
    std::istringstream s("a b : c");
    CInput::skip_to(s, ':');
    EXPECT_EQ(s.get(), ' ');  // stops just after the colon
    std::string rest;
    s >> rest;
    EXPECT_EQ(rest, "c");

    std::istringstream none("a b c");
    CInput::skip_to(none, ':');
    // Without a colon the skip runs to the end of the stream, and the caller can tell by the
    // stream's state.
    EXPECT_FALSE(none.good());

    std::istringstream blank("a b");
    CInput::skip_to(blank, ' ');  // a blank can never be read: nothing is consumed
    EXPECT_EQ(blank.get(), 'a');
}

TEST_F(InputDir, SkipToOnAFile) {
    testkit::write_file("conf", "width = 800\nheight=600\n");
    std::ifstream f("conf");
    CInput::skip_to(f, '=');
    int v = 0;
    f >> v;
    EXPECT_EQ(v, 800);
    // Reading 800 stopped before the line break; this skip passes the break and "height" to reach
    // the second number.
    CInput::skip_to(f, '=');
    f >> v;
    EXPECT_EQ(v, 600);
}

TEST(InputState, MouseAndAlt) {
    CInput::set_mouse(12, 34);
    EXPECT_EQ(CInput::mousex(), 12);
    EXPECT_EQ(CInput::mousey(), 34);
    CInput::disable_mouse();
    EXPECT_FALSE(CInput::mouse_on());
    CInput::set_mouse(5, 6);  // still tracked while disabled
    EXPECT_EQ(CInput::mousex(), 5);
    EXPECT_EQ(CInput::mousey(), 6);
    CInput::enable_mouse();
    EXPECT_TRUE(CInput::mouse_on());

    EXPECT_FALSE(CInput::alt_state());
    CInput::alt_press();
    EXPECT_TRUE(CInput::alt_state());
    CInput::alt_release();
    EXPECT_FALSE(CInput::alt_state());
}

TEST(InputState, KeyCodesOutOfRange) {
    // Codes from a damaged settings file.
    EXPECT_EQ(CInput::key2string(static_cast<SDLKey>(-1)), "unknown key");
    // SDLK_LAST ends SDL's key list and is no key itself, so it is the first code past the valid
    // range.
    EXPECT_EQ(CInput::key2string(static_cast<SDLKey>(SDLK_LAST)), "unknown key");
    EXPECT_EQ(CInput::key2string(static_cast<SDLKey>(100000)), "unknown key");
}

}  // namespace
