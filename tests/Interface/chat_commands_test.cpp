// The chat line's commands on the host and on a joined instance, in a
// headless match in the arena (slot 0 the local player, 1 a remote human,
// 2 and 3 bots of this instance).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Entities/bot.hpp"
#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Interface/menus.hpp"
#include "Netplay/netplay.hpp"
#include "global.hpp"
#include "match_runner.hpp"
#include "world.hpp"

namespace {

// Walks the log from its back to its front. The help test lists its expected lines in that order,
// so reading it the other way round would fail even with the right texts.
std::vector<std::string> log_lines() {
    std::vector<std::string> out;
    for (auto it = global::message_log.messages.rbegin(); it != global::message_log.messages.rend(); ++it)
        out.push_back(it->msg);
    return out;
}

// Keeps one headless match per test. The runner does not exist until a test calls start(), so that
// call has to come before anything that touches the players or the level.
class ChatCommands : public testkit::WorldTest {
protected:
    // Builds a four-ship match as host or as joined instance, spawns the ships and lets it run a
    // little. It returns void because the fatal assertions inside need that; such an assertion
    // ends start() itself, not the test that called it.
    void start(bool host) {
        matchkit::Config c;
        c.host = host;
        c.ships = 4;
        c.local_bots = true;
        c.frag_limit = 10;
        runner_ = std::make_unique<matchkit::MatchRunner>(c);
        ASSERT_EQ(runner_->start(), 0);
        runner_->spawn_all();
        ASSERT_EQ(runner_->run(50), "");
        // The level and the log are set after the run, so whatever the first steps of the match
        // wrote cannot disturb checks that count on level 1 and an empty log.
        global::bot_level = 1;
        global::message_log.messages.clear();
    }
    void TearDown() override {
        // The match goes first, while what the base fixture set up still stands; the base is torn
        // down last.
        runner_.reset();
        global::bot_level = 1;
        testkit::WorldTest::TearDown();
    }
    std::unique_ptr<matchkit::MatchRunner> runner_;
};

TEST_F(ChatCommands, TextAndHelpWorkEverywhereTheRestOnlyOnTheHost) {
    start(false);
    EXPECT_EQ(menus::parse_msg(""), "");
    // A slash further along in the line does not make it a command: the text comes back unchanged,
    // to be sent as chat.
    EXPECT_EQ(menus::parse_msg("hello /map x"), "hello /map x");
    EXPECT_TRUE(global::message_log.messages.empty());
    // One help line comes back as the reply and the others go to the log, so the two checks
    // together cover the whole help text. The leading slash marks a reply as opposed to chat text.
    EXPECT_EQ(menus::parse_msg("/help"), "/'/help' displays this message");
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"'/restart' restarts the match", "'/map <name>' changes the map",
                                                     "'/frags <number>' changes the score goal",
                                                     "'/kick <name>' kicks a player", "'/addbot' adds a new bot",
                                                     "'/AI <0-3>' sets the bot AI level", "'/die' commits suicide"}));
    global::message_log.messages.clear();
    // Even the unknown "/x" gets the host-only reply here, whereas the host answers an unknown
    // word with "Unknown command".
    for (const char* cmd : {"/restart", "/map glacier", "/addbot", "/die", "/kick Pilot 1", "/frags 3", "/AI 3", "/x"}) {
        EXPECT_EQ(menus::parse_msg(cmd), "/You must be the host to run this command.") << cmd;
    }
    // Had a command slipped through, one of these would show it: the limit would be 3, the level
    // glacier, slot 1 empty, slot 4 (the first behind the four ships) filled, or slot 0 destroyed.
    EXPECT_EQ(global::frag_limit, 10);
    EXPECT_EQ(global::level.name, "arena");
    EXPECT_TRUE(global::players[1].active);
    EXPECT_FALSE(global::players[4].active);
    EXPECT_FALSE(global::players[0].player->destroyed);
    EXPECT_TRUE(global::message_log.messages.empty());  // the caller shows the reply
}

TEST_F(ChatCommands, HostCommandsDoWhatTheyReply) {
    start(true);
    struct Row {
        const char* line;
        const char* reply;
        std::function<void()> check;
    };
    // The rows share one match and build on each other, so their order matters. "020" is read as
    // decimal 20 and echoed as typed; the refused values after it must leave that 20 alone, with
    // 127 the highest accepted. "/AI 27" takes just the first digit, giving 2, which the two bad
    // lines after it keep.
    const std::vector<Row> rows = {
        {"/frags 020", "/Frag limit changed to 020", [] { EXPECT_EQ(global::frag_limit, 20); }},
        {"/frags abc", "/Frag limit stays at 20.", [] { EXPECT_EQ(global::frag_limit, 20); }},
        {"/frags 128", "/Frag limit stays at 20.", [] { EXPECT_EQ(global::frag_limit, 20); }},
        {"/frags 0", "/Frag limit stays at 20.", [] { EXPECT_EQ(global::frag_limit, 20); }},
        {"/frags", "/Frag limit stays at 20.", [] { EXPECT_EQ(global::frag_limit, 20); }},
        {"/frags 127", "/Frag limit changed to 127", [] { EXPECT_EQ(global::frag_limit, 127); }},
        {"/AI 3", "/AI level changed to 3",
         [] {
             EXPECT_EQ(global::bot_level, 3);
             // Built at the level now set; the next figure pass frees it (no slot holds it).
             const auto* reference = new CBot("Reference", 0);
             // Slots 2 and 3 hold bots made before the command, so this shows that a new level
             // also reaches bots already playing.
             for (int s : {2, 3}) {
                 auto* bot = dynamic_cast<CBot*>(global::players[s].player);
                 ASSERT_NE(bot, nullptr);
                 EXPECT_EQ(bot->accuracy, reference->accuracy);
             }
         }},
        {"/AI 27", "/AI level changed to 2", [] { EXPECT_EQ(global::bot_level, 2); }},
        {"/AI x", "/AI level stays at 2.", [] { EXPECT_EQ(global::bot_level, 2); }},
        {"/AIx", "/AI level stays at 2.", [] { EXPECT_EQ(global::bot_level, 2); }},
        {"/map", "/Wrong map name.", [] { EXPECT_EQ(global::level.name, "arena"); }},
        {"/map ", "/Wrong map name.", [] { EXPECT_EQ(global::level.name, "arena"); }},
        {"/map ../arena", "/Wrong map name.", [] { EXPECT_EQ(global::level.name, "arena"); }},
        {"/map no_such_map", "/Could not open map.",
         [] {
             // The old level plays on.
             EXPECT_EQ(global::level.name, "arena");
             EXPECT_EQ(global::level.pickups.size(), 4u);
         }},
        {"/map glacier", "/Map changed.",
         [this] {
             EXPECT_EQ(global::level.name, "glacier");
             EXPECT_EQ(global::game_state, global::GAME);
             EXPECT_EQ(global::level.time_seconds, 0);
             EXPECT_TRUE(global::players[0].player->waiting_for_spawn);  // the match starts over
             // The later "/die" and "/gimmeload" rows need ships in play, and the map change has
             // put them back to waiting.
             runner_->spawn_all();
         }},
        {"/kick Nobody", "/Couldn't kick Nobody", [] { EXPECT_TRUE(global::players[1].active); }},
        {"/kick", "/Couldn't kick ", [] { EXPECT_TRUE(global::players[1].active); }},
        {"/kick Pilot 1", "/Kicked Pilot 1", [] { EXPECT_FALSE(global::players[1].active); }},
        {"/addbot", "/Bot added.",
         [] {
             // The kick one row earlier emptied slot 1, which is why the bot lands there and not
             // in slot 4.
             EXPECT_TRUE(global::players[1].active);  // the first free slot
             EXPECT_TRUE(global::players[1].local_bot);
         }},
        {"/die", "/You commited suicide.",
         [] {
             EXPECT_TRUE(global::players[0].player->destroyed);
             // A suicide costs one point, 0 to -1. The next row repeats the command on the
             // destroyed ship, and the score must stay at -1.
             EXPECT_EQ(global::players[0].player->score, -1);
         }},
        {"/die", "/You commited suicide.", [] { EXPECT_EQ(global::players[0].player->score, -1); }},
        {"/gimmeload", "/Ammunition refilled!!", [] { EXPECT_EQ(global::players[0].player->secondary.ammo, 100); }},
        {"/restart ", "/Unknown command: /restart ", [] { EXPECT_EQ(global::game_state, global::GAME); }},
        {"/Help", "/Unknown command: /Help", [] {}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(menus::parse_msg(r.line), r.reply) << r.line;
        // The checks do not print the command themselves; the trace adds it to a failure inside
        // them.
        SCOPED_TRACE(r.line);
        r.check();
    }

    // A won match starts over on the same level.
    global::level.set_winner(global::players[2].player);
    // The match runs on with a winner set, so the restart has a finished game and a moved clock to
    // undo.
    ASSERT_EQ(runner_->run(30), "");
    global::message_log.messages.clear();
    EXPECT_EQ(menus::parse_msg("/restart"), "/Game restarted.");
    EXPECT_EQ(global::game_state, global::GAME);
    EXPECT_EQ(global::level.time_seconds, 0);
    EXPECT_EQ(global::level.time_ticks, 0);
    EXPECT_EQ(global::level.winner, nullptr);
    EXPECT_TRUE(global::message_log.messages.empty());
}

}  // namespace
