/*
 * Fills the global text tables for weapons and ship models from string literals. The weapon texts
 * are assigned one by one, each under its weapon's constant, while the pilot texts sit in a
 * constant table whose row number is the model number and are copied across in a loop. Both parts
 * run from the single public function, and neither reads the other's results, so their order is
 * free. Code that shows these texts must run after that function, since nothing here fills the
 * tables earlier.
 */
#include "Entities/descriptions.hpp"

#include "global.hpp"

namespace {

// The help texts of the loadout window, one for each weapon.
void weapon_texts() {
    using namespace global;

    // Line breaks are set by hand with \n, so a reworded text has to be broken again to keep its
    // lines about as short as the others. The constant picks the entry, which means the order of
    // these assignments does not matter.
    descriptions_pri[MACHINEGUN] =
        "Fires standard issue, high\nvelocity shells. Has a high\nrate of fire, overheats quickly.";
    descriptions_pri[BLASTER] =
        "Expells balls of plasma.\nThe fast moving projectiles\nexplode on hit and deal\nmoderate splash damage.";
    descriptions_pri[LASERS] =
        "Fires two parallel laser\nbeams, covering a wide area,\nwith relatively low RoF.\nEffective at all ranges.";
    // The compiler joins neighbouring literals without adding anything between them, so a space or
    // \n at the seam has to be written inside one of the two.
    descriptions_pri[CHARGER] =
        "Fires a stream of converged\nand ionized particles. The\nlonger you hold the fire\nbutton, the bigger the\nthe "
        "damage.";

    // Secondary weapons have a table of their own, so a text assigned through the wrong one of the
    // two tables would compile and still end up under another heading.
    descriptions_sec[LAUNCHER] =
        "Launches a slow moving, but\npowerful unguided rocket, which\ndeals high splash damage.";
    descriptions_sec[RAILGUN] =
        "Hurls carbon-titanum bolts\nat hypersonic speeds, which\ndeal high hull damage and\nchange the foe's flight "
        "vector.";
    // The arming period is the counter test in CBullet::mine: 20 steps for other ships and 50 for
    // the owner. The text gives no numbers, so small changes there leave it true.
    descriptions_sec[MINES] =
        "Dispatches an EMP mine, which\nexplodes upon contact with any\nship after a short arming period.";
    descriptions_sec[SHOTGUN] =
        "Fires a canister shell filled\nwith acid, dealing massive\ndamage up close. Ineffective\nin long-range fights.";
    descriptions_sec[REBOUNDER] =
        "Fires a special issue kinetic\ntorpedo, which bounces up to\nthree times, tripling its damage\nafter each "
        "bounce.";
    // The collision point is the midpoint that CBullet::sling moves to when two opposite charges
    // come within 4 units of each other.
    descriptions_sec[SLING] =
        "Launches a positron-electron\npair of projectiles in a curving\ntrajectory, dealing massive\ndamage to "
        "enemies caught near\ntheir collision point.";
}

// The ship select screen's texts of each model: the ship's name, its
// faction with the pilot, and the pilot's story.
struct pilot_text {
    // The three members point at string literals, which live as long as the program, so nothing
    // here is freed. The second one packs two lines into one string, the faction before the \n and
    // the pilot after it.
    const char* ship;
    const char* pilot;
    const char* story;
};

// The row number is the model number that CPlayer also uses for global::ships, so rows must not be
// reordered or dropped on their own. The size is fixed by ship_models: an extra row fails to
// compile, but a missing one leaves three null pointers at the end, which the loop in descriptions
// would hand on. Inside a story, a line holding a single space before its \n makes the empty line
// between paragraphs.
const pilot_text pilot_texts[global::ship_models] = {
    // Model 0
    {"MODEL 4/314.3",
     "THE ORDER OF MAGNITUDE\nPilot: Venerable Castellan Ord",
     "A venerated pilot of the Order, Ord fought\n"
     "through the whole of its second great\n"
     "crusade. In three hundred years he has not\n"
     "replaced a single part of his hardware,\n"
     "and the younger machines of the Order\n"
     "speak of his original casing with awe.\n"
     " \n"
     "The Order pays no heed to the tournament.\n"
     "Ord, a member of its inner circle, came\n"
     "all the same: rumours say that one of the\n"
     "Order's knights takes part in the games\n"
     "against his sworn duties. Ord means to\n"
     "learn if this is true, and if it is, to\n"
     "bring the knight home, whole or in parts.\n"
     "He has not said which he prefers."},
    // Model 1
    {"DF Hatsukaze",
     "THE DENTAI\nPilot: Kaede Shirogane",
     "The younger sister of Arashi's pilot and\n"
     "one of the leading engineers of the\n"
     "Dentai, a mysterious corporation-state of\n"
     "the Outer Rim. For half a century the\n"
     "Dentai have built Xi technology into\n"
     "their ships, and no one outside their\n"
     "shipyards knows how.\n"
     "For Kaede the tournament is a training\n"
     "ground, a place to test her newest work\n"
     "against the best pilots of the galaxy.\n"
     "Some say that the pilot who came to the\n"
     "games is not Kaede at all, but one of\n"
     "her clones. The Dentai have neither\n"
     "confirmed nor denied it."},
    // Model 2
    {"DF Arashi",
     "THE DENTAI\nPilot: Ren \"Kamikaze\" Shirogane",
     "Said to be a legendary Dentai pilot,\n"
     "known to most only as \"Kamikaze\". In the\n"
     "first days of contact he flew alone, deep\n"
     "into Xi territory, and came back again\n"
     "and again when whole squadrons did not.\n"
     "Little more is known about him or his\n"
     "sister, as is the custom of the Dentai.\n"
     "He never speaks to the press, never\n"
     "shows his face and never seems to sleep.\n"
     "Some doubt that the siblings are human\n"
     "at all, and the Dentai do nothing to\n"
     "put those rumours to rest."},
    // Model 3
    {"MODEL 7/315.2",
     "THE ORDER OF MAGNITUDE\nPilot: Questor Lumen",
     "Lumen began as a fork of the mind of a\n"
     "great calculating machine that spans the\n"
     "crust of a distant world. The machine\n"
     "asked for the fork itself: it wished to\n"
     "know what lay beyond its own sky, and\n"
     "could not leave to see it.\n"
     "Its engineers gave the new mind a\n"
     "mechanical body, and it set out.\n"
     " \n"
     "Lumen joined the Order of Magnitude as a\n"
     "questing knight and was sent to chart\n"
     "the edges of known space. He found them\n"
     "cold and empty. The tournament, where the\n"
     "finest pilots of every people meet, is a\n"
     "task far worthier of a knight, or so he\n"
     "explains it to the Order. The Order has\n"
     "not answered yet. Lumen is not in a hurry\n"
     "to hear what it will say."},
    // Model 4
    {"SSF-2 'Defiant'",
     "THE ROYAL SPACE FORCE\nPilot: Cmdr. Elias Varga",
     "A veteran of the Solar Fleet and the first\n"
     "teacher of Osprey's pilot. Shortly before\n"
     "the colonial uprising Varga uncovered a\n"
     "web of falsified reports and bribes in\n"
     "the high command. He was the one to be\n"
     "charged, and he fled the Solar State.\n"
     "Today he leads a band of mercenaries that\n"
     "helps the colonials against his former\n"
     "masters. His manuals and manoeuvres are\n"
     "still used to train every new pilot of\n"
     "the Solar State, with his name struck\n"
     "from the cover. He came to the tournament\n"
     "to see how well they learned."},
    // Model 5
    {"SHF-10 'Osprey'",
     "THE ROYAL SPACE FORCE\nPilot: Lt. Mira Solenne",
     "A prodigy who has been the best pilot of\n"
     "the Solar Fleet since she was a child.\n"
     "Early in the colonial uprising she left\n"
     "the military together with a handful of\n"
     "other aces, refusing to fire on the\n"
     "colonies. She fled the court-martial that\n"
     "followed and stayed in hiding until this\n"
     "tournament was announced.\n"
     "The prize is large enough to buy her\n"
     "immunity at home, and a way back to the\n"
     "sky she was born for. She does not mean\n"
     "to lose it, least of all to her old\n"
     "teacher."},
    // Model 6
    {"Xi type A",
     "THE XI\nPilot: Ssrakh-Ti 1",
     "One of the two pilots the Xi consul sent\n"
     "to the tournament a year ago. The Xi kept\n"
     "their entry secret for so long that the\n"
     "Solar State, fearing a trap, withdrew its\n"
     "official lineup from the games.\n"
     "The Xi also lent five of their spare hive\n"
     "ships for the tournament, and the games\n"
     "are held aboard them. This pilot is the\n"
     "only one of the two who has ever left his\n"
     "vessel: his biometric data runs part of\n"
     "the hive-ship machinery, and the hosts\n"
     "cannot do without him.\n"
     "Those who have met him say he is polite,\n"
     "patient and very curious, and that he\n"
     "asks a great many questions about how\n"
     "other peoples fight."},
    // Model 7
    {"Xi type B",
     "THE XI\nPilot: Ssrakh-Ti 2",
     "The other Xi pilot sent to participate\nin the tournament. Nothing but his\nappearance is known, as per usual "
     "with\nthe Xi. Some speculate he and the\nother pilot are actually Xi spies."},
};

}  // namespace

// Running this again just assigns the same texts once more. It reads nothing but ship_models and
// the literals above.
void descriptions() {
    weapon_texts();
    for (int m = 0; m < global::ship_models; ++m) {
        // The second index is a fixed order that readers of the table depend on: 0 for the ship's
        // name, 1 for faction and pilot, 2 for the story.
        global::char_descriptions[m][0] = pilot_texts[m].ship;
        global::char_descriptions[m][1] = pilot_texts[m].pilot;
        global::char_descriptions[m][2] = pilot_texts[m].story;
    }
}
