// The weapon help texts and the ship model texts.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Entities/descriptions.hpp"
#include "global.hpp"

namespace {

// Splits a text at its line breaks. A break at the very end adds no further line, an empty text
// gives no lines, and a blank line inside is kept as an empty string, which the story check relies
// on.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line, '\n');) out.push_back(line);
    return out;
}

TEST(Descriptions, WeaponTexts) {
    // The tables are filled by this call, so it comes before any reading.
    descriptions();
    // The texts are compared character for character, line breaks included, so rewording or
    // rewrapping one means changing it here too. The position in the array is the weapon's index.
    const char* pri[4] = {
        "Fires standard issue, high\nvelocity shells. Has a high\nrate of fire, overheats quickly.",
        "Expells balls of plasma.\nThe fast moving projectiles\nexplode on hit and deal\nmoderate splash damage.",
        "Fires two parallel laser\nbeams, covering a wide area,\nwith relatively low RoF.\nEffective at all ranges.",
        "Fires a stream of converged\nand ionized particles. The\nlonger you hold the fire\nbutton, the bigger "
        "the\nthe damage.",
    };
    const char* sec[6] = {
        "Launches a slow moving, but\npowerful unguided rocket, which\ndeals high splash damage.",
        "Hurls carbon-titanum bolts\nat hypersonic speeds, which\ndeal high hull damage and\nchange the foe's "
        "flight vector.",
        "Dispatches an EMP mine, which\nexplodes upon contact with any\nship after a short arming period.",
        "Fires a canister shell filled\nwith acid, dealing massive\ndamage up close. Ineffective\nin long-range "
        "fights.",
        "Fires a special issue kinetic\ntorpedo, which bounces up to\nthree times, tripling its damage\nafter "
        "each bounce.",
        "Launches a positron-electron\npair of projectiles in a curving\ntrajectory, dealing massive\ndamage to "
        "enemies caught near\ntheir collision point.",
    };
    // The index is printed on failure to tell which text differs.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(global::descriptions_pri[i], pri[i]) << i;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(global::descriptions_sec[i], sec[i]) << i;
}

TEST(Descriptions, ShipTexts) {
    descriptions();
    struct Row {
        const char* name;
        const char* faction;
        size_t story_lines;
        int paragraphs;
    };
    // Rows stand in model order. The story line count includes the separator between paragraphs,
    // so 15 lines in two paragraphs are 14 lines of text and one separator.
    const Row rows[8] = {
        {"MODEL 4/314.3", "THE ORDER OF MAGNITUDE", 15, 2}, {"DF Hatsukaze", "THE DENTAI", 14, 1},
        {"DF Arashi", "THE DENTAI", 12, 1},                 {"MODEL 7/315.2", "THE ORDER OF MAGNITUDE", 18, 2},
        {"SSF-2 'Defiant'", "THE ROYAL SPACE FORCE", 13, 1}, {"SHF-10 'Osprey'", "THE ROYAL SPACE FORCE", 13, 1},
        {"Xi type A", "THE XI", 16, 1},                     {"Xi type B", "THE XI", 5, 1},
    };
    for (int m = 0; m < 8; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(global::char_descriptions[m][0], rows[m].name);
        const auto who = lines_of(global::char_descriptions[m][1]);
        // Entry 1 holds the faction and the pilot on two lines. The test stops here if one is
        // absent, as both are indexed next.
        ASSERT_EQ(who.size(), 2u);
        EXPECT_EQ(who[0], rows[m].faction);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(who[1].rfind("Pilot: ", 0), 0u);
        // The prefix is seven characters long, so a longer line means that a name follows it.
        EXPECT_GT(who[1].size(), 7u);
        const auto story = lines_of(global::char_descriptions[m][2]);
        EXPECT_EQ(story.size(), rows[m].story_lines);
        // Paragraphs are one more than the separators found. A separator is a line with a single
        // space, because wholly empty lines are refused below.
        int paragraphs = 1;
        for (const auto& line : story) {
            EXPECT_LE(line.size(), 45u) << line;
            EXPECT_FALSE(line.empty());
            if (line == " ") ++paragraphs;
        }
        EXPECT_EQ(paragraphs, rows[m].paragraphs);
        // The faction is written one way in every text.
        EXPECT_EQ(global::char_descriptions[m][2].find("Dantai"), std::string::npos);
    }
    EXPECT_EQ(global::char_descriptions[7][2],
              "The other Xi pilot sent to participate\nin the tournament. Nothing but his\nappearance is known, as "
              "per usual with\nthe Xi. Some speculate he and the\nother pilot are actually Xi spies.");
    // The two Xi pilots share one name, numbered 1 and 2.
    const std::string a = lines_of(global::char_descriptions[6][1])[1];
    const std::string b = lines_of(global::char_descriptions[7][1])[1];
    EXPECT_EQ(a.back(), '1');
    EXPECT_EQ(b.back(), '2');
    // All but the last character must agree. With the first pilot's line fixed below, the second
    // can only be "Pilot: Ssrakh-Ti 2".
    EXPECT_EQ(a.substr(0, a.size() - 1), b.substr(0, b.size() - 1));
    EXPECT_EQ(a, "Pilot: Ssrakh-Ti 1");
}

}  // namespace
