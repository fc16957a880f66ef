// The player options and the settings file "conf".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Graphics/graphics.hpp"
#include "Interface/interface.hpp"
#include "Interface/options.hpp"
#include "global.hpp"
#include "testkit.hpp"

namespace {

const char* const default_conf =
    "273 up;\n274 down;\n276 left;\n275 right;\n122 jump;\n120 attack1;\n"
    "119 up;\n115 down;\n97 left;\n100 right;\n102 jump;\n103 attack1;\n"
    "9 scores;\n116 chat;\n1024 768;\n0 fullscreen;\n1 gfx_settings;\n1 camera_shake;\n"
    "5 volume;\n2 model;\nPlayer name;\n1 tutorial;";

// A file that cannot be opened gives an empty string, not an error, so a check that some text is
// absent also passes when the file is gone.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class SettingsFile : public testkit::TempDirTest {};

// Every stored setting as a file should read back: the 14 keys are
// first_key, first_key + 1, ... in the table's order.
struct stored_settings {
    int first_key, width, height;
    bool fullscreen;
    int gfx_settings;
    bool camera_shake;
    int volume, model;
    std::string name;
    bool tutorial;
    // Not an entry of the file: it is the index in resolutions that read() finds from the size,
    // such as 1 for 1024x768, 3 for 1280x800 and 4 for 1366x768.
    int last_resolution;
};

void expect_settings(const COptions& o, const stored_settings& want) {
    // The loop stops at 14 because key_table[14] is chat_send, which is not saved.
    for (int i = 0; i < 14; ++i) EXPECT_EQ(*o.key_table[i], want.first_key + i) << "key " << i;
    EXPECT_EQ(o.width, want.width);
    EXPECT_EQ(o.height, want.height);
    EXPECT_EQ(o.fullscreen, want.fullscreen);
    EXPECT_EQ(o.gfx_settings, want.gfx_settings);
    EXPECT_EQ(o.camera_shake, want.camera_shake);
    EXPECT_EQ(o.volume, want.volume);
    EXPECT_EQ(o.model, want.model);
    EXPECT_EQ(o.name, want.name);
    EXPECT_EQ(o.tutorial, want.tutorial);
    EXPECT_EQ(o.last_resolution, want.last_resolution);
}

TEST_F(SettingsFile, MissingFileGivesDefaultsAndSaveWritesTheDefaultLines) {
    COptions o;
    // Model and name are moved off their defaults first, so the checks below show that a read
    // without a file resets them.
    o.model = 5;
    o.name = "Someone";
    // Only the missing file gives -1 in these tests; an empty or garbled one still gives 0.
    EXPECT_EQ(o.read(), -1);
    EXPECT_EQ(o.model, 2);
    EXPECT_EQ(o.name, "Player");
    EXPECT_FALSE(std::filesystem::exists("conf"));
    EXPECT_EQ(o.last_resolution, 1);
    EXPECT_EQ(o.resolutions[o.last_resolution].x, 1024.0f);
    EXPECT_EQ(o.resolutions[o.last_resolution].y, 768.0f);

    o.write();
    EXPECT_EQ(slurp("conf"), default_conf);
    EXPECT_FALSE(std::filesystem::exists("conf.tmp"));
}

TEST_F(SettingsFile, EveryStoredFieldSurvivesARoundTrip) {
    COptions o;
    // The keys become 40 to 53, all different, so two entries swapped in writing or reading would
    // show.
    for (int i = 0; i < 14; ++i) *o.key_table[i] = static_cast<SDLKey>(40 + i);
    o.chat_send = SDLK_SPACE;
    o.width = 1366;
    o.height = 768;
    o.fullscreen = true;
    o.gfx_settings = 0;
    o.camera_shake = false;
    o.volume = 9;
    o.model = 7;
    o.name = "Vera";
    o.tutorial = false;
    o.write();
    const std::string written = slurp("conf");

    // A fresh object still holds the defaults, so what differs from them below must have come from
    // the file.
    COptions back;
    ASSERT_EQ(back.read(), 0);
    expect_settings(back, {40, 1366, 768, true, 0, false, 9, 7, "Vera", false, 4});
    EXPECT_EQ(back.chat_send, SDLK_RETURN);  // never stored

    // chat_send changes nothing in the file.
    back.chat_send = SDLK_a;
    back.write();
    EXPECT_EQ(slurp("conf"), written);
}

// Fields a case looks at; -1 (or nullptr) for "as the defaults".
struct hostile_case {
    const char* what;
    std::string text;
    int up1, width, height, gfx, volume, model;
    const char* name;
    bool read_to_the_end;  // the last entry (tutorial 0) was reached
};

// The default file with the tutorial flag cleared, so that reading the last
// entry shows.
std::string base_conf() {
    std::string s = default_conf;
    s.replace(s.rfind("1 tutorial;"), 1, "0");
    return s;
}

// Lines count from 1. The replacement must bring its own semicolon, since getline strips only the
// line break; an empty replacement leaves an empty line in place.
std::string with_line(int line, const std::string& replacement) {
    std::istringstream in(base_conf());
    std::string out, l;
    for (int i = 1; std::getline(in, l); ++i) {
        if (i > 1) out += "\n";
        out += (i == line) ? replacement : l;
    }
    return out;
}

TEST_F(SettingsFile, HostileFilesAreMendedOrCutShort) {
    // Just the 14 key lines, cut right before the size, so that a case can supply its own
    // shortened ending.
    const std::string first14 = base_conf().substr(0, base_conf().find("1024 768;"));
    // Two outcomes are told apart: a number out of range is mended and reading goes on, while text
    // that is no number, or a flag other than 0 or 1, ends the reading there. The 20-digit width
    // is too big even for 64 bits, yet counts as a number and is clamped to 16384.
    const hostile_case cases[] = {
        {"garbage number stops reading", with_line(1, "x273 up;"), -1, -1, -1, -1, -1, -1, "Old", false},
        {"key out of range keeps its default", with_line(1, "99999 up;"), 273, -1, -1, -1, -1, -1, nullptr, true},
        {"key zero keeps its default", with_line(2, "0 down;"), -1, -1, -1, -1, -1, -1, nullptr, true},
        {"huge size clamped", with_line(15, "99999999999999999999 99999;"), -1, 16384, 16384, -1, -1, -1, nullptr, true},
        {"tiny size clamped", with_line(15, "-5 10;"), -1, 800, 600, -1, -1, -1, nullptr, true},
        {"detail out of range is high", with_line(17, "2 gfx_settings;"), -1, -1, -1, 1, -1, -1, nullptr, true},
        {"volume clamped", with_line(19, "30 volume;"), -1, -1, -1, -1, 10, -1, nullptr, true},
        {"negative volume clamped", with_line(19, "-3 volume;"), -1, -1, -1, -1, 0, -1, nullptr, true},
        {"model out of range is 2", with_line(20, "8 model;"), -1, -1, -1, -1, -1, 2, nullptr, true},
        {"negative model is 2", with_line(20, "-1 model;"), -1, -1, -1, -1, -1, 2, nullptr, true},
        {"blank name keeps the old one", with_line(21, " name;"), -1, -1, -1, -1, -1, -1, "Old", true},
        {"empty name line keeps the old one", with_line(21, ""), -1, -1, -1, -1, -1, -1, "Old", true},
        {"two-word name reads its first word", with_line(21, "Ann Lee name;"), -1, -1, -1, -1, -1, -1, "Ann", true},
        {"untagged name", with_line(21, "Bo;"), -1, -1, -1, -1, -1, -1, "Bo", true},
        {"flag that is not 0 or 1 stops reading", with_line(16, "2 fullscreen;"), -1, -1, -1, -1, -1, -1, "Old", false},
        {"truncated after the size", first14 + "1280 720;\n1 fu", -1, 1280, 720, -1, -1, -1, "Old", false},
        {"empty file", "", -1, -1, -1, -1, -1, -1, "Old", false},
    };
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::write_file("conf", c.text);
        COptions o;
        // Marks whether the name entry was taken: "Old" remains if reading stopped earlier or the
        // entry was blank, whereas a missing file would have put "Player" back.
        o.name = "Old";
        ASSERT_EQ(o.read(), 0);
        // The test is for below zero, not for zero, because 0 is a real expected value in the
        // negative volume case.
        EXPECT_EQ(static_cast<int>(o.up1), c.up1 < 0 ? 273 : c.up1);
        // The same in every case, including the one that stores 0 for this key.
        EXPECT_EQ(static_cast<int>(o.down1), 274);
        EXPECT_EQ(o.width, c.width < 0 ? 1024 : c.width);
        EXPECT_EQ(o.height, c.height < 0 ? 768 : c.height);
        EXPECT_EQ(o.gfx_settings, c.gfx < 0 ? 1 : c.gfx);
        EXPECT_EQ(o.volume, c.volume < 0 ? 5 : c.volume);
        EXPECT_EQ(o.model, c.model < 0 ? 2 : c.model);
        EXPECT_EQ(o.name, c.name == nullptr ? "Player" : c.name);
        EXPECT_EQ(o.tutorial, !c.read_to_the_end);
    }
}

TEST_F(SettingsFile, TagsAreIgnoredInReading) {
    // After the size the values have neither tags nor line breaks: fullscreen 1, detail 0, shake
    // 0, volume 7, model 4, the name, tutorial 0. Order and semicolons alone decide which field
    // gets what.
    testkit::write_file("conf",
                        "1 a;2 b;3 c;4 d;5 e;6 f;7 g;8 h;9 i;10 j;11 k;12 l;13 m;14 n;1280 800;"
                        "1;0;0;7;4;Zed;0;");
    COptions o;
    ASSERT_EQ(o.read(), 0);
    expect_settings(o, {1, 1280, 800, true, 0, false, 7, 4, "Zed", false, 3});
}

TEST_F(SettingsFile, AFailedWriteLeavesTheOldFileWhole) {
    testkit::write_file("conf", default_conf);
    // A crash mid-write leaves a partial temporary file behind; reading
    // ignores it and the next save replaces it.
    testkit::write_file("conf.tmp", "273 up;\n27");
    COptions o;
    ASSERT_EQ(o.read(), 0);
    EXPECT_EQ(o.name, "Player");
    o.name = "Next";
    o.write();
    EXPECT_NE(slurp("conf").find("Next name;"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("conf.tmp"));

    // When the temporary file cannot be made, the old file stays as it was.
    std::filesystem::create_directory("conf.tmp");
    // The directory now holds the temporary file's name, so opening that name for writing fails.
    o.name = "Lost";
    o.write();
    // This check is needed beside the next one, which a deleted or emptied file would pass as
    // well.
    EXPECT_NE(slurp("conf").find("Next name;"), std::string::npos);
    EXPECT_EQ(slurp("conf").find("Lost"), std::string::npos);
}

TEST(Options, KeysReachTheLocalPlayers) {
    COptions o;
    o.left2 = SDLK_j;
    o.pass_to_players();
    EXPECT_EQ(global::local_pdata[0].up, SDLK_UP);
    // The key saved with the tag attack1 (120, the x key) arrives as secondary, and the one tagged
    // jump (102, the f key for player two) as primary.
    EXPECT_EQ(global::local_pdata[0].secondary, SDLK_x);
    EXPECT_EQ(global::local_pdata[1].left, SDLK_j);
    EXPECT_EQ(global::local_pdata[1].primary, SDLK_f);
    int found = 0;
    // Counts over the whole table to show that chat_send is listed once, at index 14. Player one's
    // six keys fill indexes 0 to 5, so player two's start at 6.
    for (SDLKey* k : o.key_table) found += (k == &o.chat_send) ? 1 : 0;
    EXPECT_EQ(o.key_table[14], &o.chat_send);
    EXPECT_EQ(o.key_table[6], &o.up2);
    EXPECT_EQ(found, 1);
}

TEST(Options, MenuRoundTrip) {
    CWindow menu(0, 0, 400, 400, "Options");
    // The "?" titles reveal which buttons to_menu() leaves alone: 6 and 7 keep theirs, though
    // from_menu() does read the name from 7.
    for (int i = 0; i < 8; ++i) menu.add_button(0, 0, 10, 10, "?", -1, 1);
    COptions o;
    o.fullscreen = true;
    o.camera_shake = false;
    o.gfx_settings = 0;
    o.volume = 3;
    o.to_menu(&menu);
    EXPECT_EQ(menu.buttons[0]->title, "1024x768");
    EXPECT_EQ(menu.buttons[1]->title, "x");
    EXPECT_EQ(menu.buttons[2]->title, "LOW");
    EXPECT_EQ(menu.buttons[3]->title, " ");
    EXPECT_EQ(menu.buttons[4]->title, "x");
    EXPECT_EQ(menu.buttons[5]->title, "3");
    EXPECT_EQ(menu.buttons[6]->title, "?");
    EXPECT_EQ(menu.buttons[7]->title, "?");

    o.gfx_settings = 7;  // only from a hand-edited file: the title stays
    o.to_menu(&menu);
    EXPECT_EQ(menu.buttons[2]->title, "LOW");

    menu.buttons[1]->title = " ";
    menu.buttons[3]->title = "x";
    menu.buttons[4]->title = "?";  // neither mark: unchanged
    menu.buttons[7]->title = "Ada";
    o.from_menu(&menu);
    EXPECT_FALSE(o.fullscreen);
    EXPECT_TRUE(o.camera_shake);
    EXPECT_TRUE(o.tutorial);
    EXPECT_EQ(o.name, "Ada");
    // Blanks at either end go; a blank field keeps the name.
    for (const char* blank : {"", "   ", " \t "}) {
        menu.buttons[7]->title = blank;
        o.from_menu(&menu);
        EXPECT_EQ(o.name, "Ada") << '"' << blank << '"';
    }
    // Only the outer blanks are trimmed; the one between the words stays.
    menu.buttons[7]->title = "  Bo Lee ";
    o.from_menu(&menu);
    EXPECT_EQ(o.name, "Bo Lee");

    // A window with fewer controls is filled as far as it goes.
    CWindow small(0, 0, 10, 10, "");
    small.add_button(0, 0, 1, 1, "", -1, 1);
    // With one button just the size title can be set, and the calls must not reach for indexes 1
    // to 7. A null window is accepted too.
    o.to_menu(&small);
    o.from_menu(&small);
    o.to_menu(nullptr);
    EXPECT_EQ(small.buttons[0]->title, "1024x768");
}

}  // namespace

namespace {

TEST_F(SettingsFile, TheDesktopSizeIsChosenOnceTheOptionsWindowKnowsIt) {
    // native_res is shared by the whole program, so the old value is kept and put back at the end
    // for later tests.
    const CVector saved = CDisplay::native_res;
    CDisplay::native_res = CVector(1366, 768);
    COptions o;
    o.width = 1366;
    o.height = 768;
    o.write();
    ASSERT_EQ(o.read(), 0);
    EXPECT_EQ(o.last_resolution, 4);  // the desktop entry is still 0 x 0
    // Even without a window this call copies the desktop size into resolutions[5]. The first read
    // came before it, so only index 4 could match then.
    o.to_menu(nullptr);
    EXPECT_TRUE(o.resolutions[5] == CVector(1366, 768));
    EXPECT_TRUE(o.resolutions[4] == CVector(1366, 768));  // the listed order is kept
    // The same file is read again because the index is looked up while reading, and now entries 4
    // and 5 both match.
    ASSERT_EQ(o.read(), 0);
    EXPECT_EQ(o.last_resolution, 5);  // the later of the two matches
    CDisplay::native_res = saved;
}

}  // namespace
