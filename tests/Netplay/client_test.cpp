// The joined instance's handling of the host's messages, fed byte for byte
// as the client thread would, before and after the welcome.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Entities/weapon.hpp"
#include "Loops/logic.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/net_probes.hpp"
#include "Netplay/trust_rules.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/wire.hpp"
#include "global.hpp"
#include "match_runner.hpp"
#include "world.hpp"

namespace {

using namespace CNetplay;
using bytes = std::vector<uint8_t>;

bytes encoded(const CNetMessage& m) {
    CNetWriter w;
    encode(m, w);
    return bytes(w.data(), w.data() + w.size());
}

CNetMessage of_type(int type, int slot = 0) {
    CNetMessage m;
    m.type = type;
    m.host_form = true;
    m.slot = slot;
    m.act.num = slot;
    return m;
}

bytes welcome(int slot, const std::string& level = "arena", int frag_limit = 200) {
    CNetMessage m = of_type(NET_WELCOME, slot);
    m.ticks = 40;
    m.seconds = 7;
    m.name = level;
    m.frag_limit = frag_limit;
    m.roster = {{0, "Host", 5, global::CHARGER, global::SLING},
                {slot, "Impostor", 1, 0, 0},  // the own slot: never taken
                {6, "Bot 6", 3, global::BLASTER, global::MINES}};
    return encoded(m);
}

bytes level_change(const std::string& name, int seconds = 3) {
    CNetMessage m = of_type(NET_LEVEL_CHANGE);
    m.name = name;
    m.seconds = seconds;
    return encoded(m);
}

bytes new_player(int slot, int model) {
    CNetMessage m = of_type(NET_NEW_PLAYER, slot);
    m.model = model;
    return encoded(m);
}

bytes player_info(int slot) {
    CNetMessage m = of_type(NET_PLAYER_INFO, slot);
    m.name = "Renamed";
    m.model = 6;
    m.primary = global::LASERS;
    m.secondary = global::RAILGUN;
    return encoded(m);
}

bytes chat(const std::string& text) {
    CNetMessage m = of_type(NET_CHAT, 0);
    m.text = text;
    return encoded(m);
}

bytes shot(int slot) {
    CNetMessage m = of_type(NET_SHOT, slot);
    m.act.primary = 1;
    m.act.seconds = 7;
    m.act.ticks = 45;
    return encoded(m);
}

bytes clock_reply(int seconds, int ticks) {
    CNetMessage m = of_type(NET_CLOCK);
    m.seconds = seconds;
    m.ticks = ticks;
    return encoded(m);
}

bytes frag_limit(int n) {
    CNetMessage m = of_type(NET_FRAG_LIMIT);
    m.frag_limit = n;
    return encoded(m);
}

bytes pickups(std::vector<uint16_t> timers) {
    CNetMessage m = of_type(NET_PICKUPS);
    m.timers = std::move(timers);
    return encoded(m);
}

void receive(const bytes& b) { clientReceive(b.data(), b.size()); }

// The wall clock in steps, as the client reads it: it moves on only with
// the own steps (and where a test holds the main loop up).
long long wall = 0;

// A joined instance with the network down: what the thread would do with
// each message, without the thread. Levels come from the game folder.
class ClientMessages : public testkit::WorldTest {
protected:
    void SetUp() override {
        testkit::WorldTest::SetUp();
        matchkit::Config c;
        c.host = false;
        c.ships = 0;
        runner_ = std::make_unique<matchkit::MatchRunner>(c);
        global::options.name = "Joiner";
        global::options.model = 4;
        set_wall_clock([] { return wall; });
        fresh();
    }
    void TearDown() override {
        fresh();
        set_wall_clock(nullptr);
        set_steps_owed(0);
        runner_.reset();
        testkit::WorldTest::TearDown();
    }
    // Nothing joined, nothing loaded.
    void fresh() {
        reset_join_state();
        global::level.quit();
        global::level.unload();
        global::level.name.clear();
        global::level.need_resetting = global::level.need_quit = false;
        global::level.time_seconds = 0;
        global::level.time_ticks = 0;
        for (CPlayerWrap& w : global::players) w = CPlayerWrap();
        global::local_players[0] = global::local_players[1] = nullptr;
        testkit::WorldTest::clear_world();
        global::game_state = global::OFF;
        global::menu_state = global::INFO;
        global::info_state = global::CONNECTING;
        global::frag_limit = 20;
        global::message_log.messages.clear();
    }
    // Welcomed into slot 2 and the level loaded by one logic step.
    void join() {
        receive(welcome(2));
        ASSERT_TRUE(welcomed());
        program_logic();
        ASSERT_EQ(global::game_state, global::GAME);
    }
    static int active_slots() {
        int n = 0;
        for (const CPlayerWrap& w : global::players) n += w.active ? 1 : 0;
        return n;
    }

    std::unique_ptr<matchkit::MatchRunner> runner_;
};

TEST_F(ClientMessages, BeforeTheWelcomeOnlyTheClockReplyIsHeard) {
    CNetMessage sync = of_type(NET_SYNC, 2);
    CNetMessage kicked = of_type(NET_KICKED, 2);
    CNetMessage winner = of_type(NET_WINNER, 0);
    CNetMessage left = of_type(NET_PLAYER_LEFT, 1);
    const std::vector<std::pair<const char*, bytes>> ignored = {
        {"level change", level_change("arena")},
        {"new player", new_player(1, 3)},
        {"player info", player_info(1)},
        {"player left", encoded(left)},
        {"state", encoded(sync)},
        {"shot", shot(3)},
        {"kick", encoded(kicked)},
        {"winner", encoded(winner)},
        {"frag limit", frag_limit(5)},
        {"chat", chat("hello")},
        {"welcome into the host's slot", welcome(0)},
        {"welcome into slot 16", bytes{NET_WELCOME, 16, 0, 0, 0, 'a', 0, 20}},
        {"cut welcome", bytes{NET_WELCOME, 2, 0}},
    };
    for (const auto& [what, b] : ignored) {
        receive(b);
        SCOPED_TRACE(what);
        EXPECT_FALSE(welcomed());
        EXPECT_EQ(global::game_state, global::OFF);
        EXPECT_EQ(global::menu_state, global::INFO);
        EXPECT_EQ(global::info_state, global::CONNECTING);
        EXPECT_EQ(global::local_players[0], nullptr);
        EXPECT_EQ(active_slots(), 0);
        EXPECT_TRUE(global::incoming_actions.empty());
        EXPECT_EQ(global::frag_limit, 20);
        EXPECT_TRUE(global::level.name.empty());
        EXPECT_FALSE(global::level.need_resetting);
        EXPECT_TRUE(global::message_log.messages.empty());
        EXPECT_EQ(player_id, 0);
    }
    receive(clock_reply(12, 90));
    EXPECT_EQ(global::level.time_seconds, 12);
    EXPECT_EQ(global::level.time_ticks, 90);
}

TEST_F(ClientMessages, TheWelcomeMakesTheOwnShipTheRosterAndTheMatch) {
    receive(welcome(2));
    ASSERT_TRUE(welcomed());
    EXPECT_EQ(player_id, 2);
    CPlayer* own = global::local_players[0];
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(global::players[2].player, own);
    EXPECT_TRUE(global::players[2].active);
    EXPECT_EQ(own->name, "Joiner");
    EXPECT_EQ(own->model, 4);
    EXPECT_EQ(own->network_id, 2);

    CPlayer* host = global::players[0].player;
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(global::players[0].active);
    EXPECT_EQ(host->name, "Host");
    EXPECT_EQ(host->model, 5);
    EXPECT_EQ(host->network_id, 0);
    EXPECT_EQ(host->primary.weapon_type, global::CHARGER);
    EXPECT_EQ(host->secondary.weapon_type, global::SLING);
    EXPECT_EQ(global::players[6].player->name, "Bot 6");
    EXPECT_EQ(global::players[6].player->secondary.weapon_type, global::MINES);
    EXPECT_EQ(active_slots(), 3);

    EXPECT_EQ(global::frag_limit, 200);
    EXPECT_EQ(global::level.name, "arena");
    EXPECT_TRUE(global::level.need_resetting);
    EXPECT_EQ(global::level.time_seconds, 7);
    EXPECT_EQ(global::level.time_ticks, 40);
    EXPECT_EQ(global::game_state, global::AWAITING_LEVEL);

    // The next logic step loads the level and starts the match.
    program_logic();
    EXPECT_EQ(global::game_state, global::GAME);
    EXPECT_EQ(global::level.pickups.size(), 4u);

    // A second welcome changes nothing.
    receive(welcome(5));
    EXPECT_EQ(player_id, 2);
    EXPECT_EQ(global::local_players[0], own);
    EXPECT_FALSE(global::players[5].active);
    EXPECT_EQ(global::game_state, global::GAME);
}

TEST_F(ClientMessages, AfterTheWelcomeEachMessageDoesItsOneThing) {
    struct Row {
        const char* what;
        std::function<bytes()> message;
        std::function<void(CPlayer* own, CPlayer* host_before)> check;
    };
    const std::vector<Row> rows = {
        {"a new player in the own slot is ignored", [] { return new_player(2, 7); },
         [](CPlayer* own, CPlayer*) {
             EXPECT_EQ(global::players[2].player, own);
             EXPECT_EQ(global::local_players[0], own);
         }},
        {"the own slot is never left", [] { return encoded(of_type(NET_PLAYER_LEFT, 2)); },
         [](CPlayer*, CPlayer*) { EXPECT_TRUE(global::players[2].active); }},
        {"another player leaves, and what waits about it goes",
         [] {
             receive(shot(6));
             receive(shot(0));
             return encoded(of_type(NET_PLAYER_LEFT, 6));
         },
         [](CPlayer*, CPlayer*) {
             EXPECT_FALSE(global::players[6].active);
             EXPECT_TRUE(global::players[0].active);
             EXPECT_EQ(global::incoming_actions.count(6), 0);
             EXPECT_EQ(global::incoming_actions.count(0), 1);
         }},
        {"a refilled slot gets a new ship and the old one goes",
         [] {
             receive(shot(0));  // a shot of the ship that held the slot
             return new_player(0, 7);
         },
         [](CPlayer*, CPlayer* before) {
             EXPECT_TRUE(global::incoming_actions.empty());
             CPlayer* now = global::players[0].player;
             ASSERT_NE(now, before);
             EXPECT_EQ(now->name, "Player");
             EXPECT_EQ(now->model, 7);
             program_logic();  // the figure pass frees the ship that lost its slot
             std::size_t ships = 0;
             for (CFigure* f : figures) ships += f->type == global::PLAYER ? 1 : 0;
             EXPECT_EQ(ships, 3u);
         }},
        {"player info renames and rearms",
         [] {
             global::players[0].player->attacking_primary = true;  // charging the converger
             return player_info(0);
         },
         [](CPlayer*, CPlayer* host) {
             EXPECT_FALSE(host->attacking_primary);
             EXPECT_EQ(host->name, "Renamed");
             EXPECT_EQ(host->model, 6);
             // Not yet spawned: the new model's armour, not the roster's.
             EXPECT_TRUE(host->waiting_for_spawn);
             EXPECT_EQ(host->health, global::ships[6].armor);
             EXPECT_EQ(host->primary.weapon_type, global::LASERS);
             EXPECT_EQ(host->secondary.weapon_type, global::RAILGUN);
         }},
        {"the host's word of the own ship's weapons rearms it (a choice it refused)",
         [] {
             CPlayer* own = global::players[2].player;
             own->primary = global::weapons_pri[global::CHARGER];
             own->secondary = global::weapons_sec[global::MINES];
             CNetMessage m = of_type(NET_LOADOUT, 2);
             m.primary = global::BLASTER;
             m.secondary = global::SHOTGUN;
             return encoded(m);
         },
         [](CPlayer* own, CPlayer*) {
             EXPECT_EQ(own->primary.weapon_type, global::BLASTER);
             EXPECT_EQ(own->secondary.weapon_type, global::SHOTGUN);
         }},
        {"frag limit", [] { return frag_limit(200); }, [](CPlayer*, CPlayer*) { EXPECT_EQ(global::frag_limit, 200); }},
        {"chat is logged", [] { return chat("#(000,255,255)[Host] hi"); },
         [](CPlayer*, CPlayer*) {
             ASSERT_FALSE(global::message_log.messages.empty());
             EXPECT_EQ(global::message_log.messages.front().msg, "#(000,255,255)[Host] hi");
         }},
        {"more timers than pickups", [] { return pickups({300, 3000, 50, 60, 70}); },
         [](CPlayer*, CPlayer*) {
             const auto& p = global::level.pickups;
             ASSERT_EQ(p.size(), 4u);
             EXPECT_EQ(p[0]->spawn_timer, 300);
             EXPECT_FALSE(p[0]->visible);  // a box still counting up to its return
             EXPECT_EQ(p[1]->spawn_timer, 3000);
             EXPECT_EQ(p[1]->respawn_max, 2000);
             EXPECT_TRUE(p[1]->visible);
             EXPECT_EQ(p[3]->spawn_timer, 60);
             EXPECT_TRUE(p[3]->visible);  // a station is always there
         }},
        {"fewer timers than pickups",
         [] {
             global::level.pickups[1]->spawn_timer = 1234;
             return pickups({5});
         },
         [](CPlayer*, CPlayer*) {
             EXPECT_EQ(global::level.pickups[0]->spawn_timer, 5);
             EXPECT_EQ(global::level.pickups[1]->spawn_timer, 1234);
         }},
        {"the winner", [] { return encoded(of_type(NET_WINNER, 6)); },
         [](CPlayer*, CPlayer*) {
             EXPECT_EQ(global::level.winner, global::players[6].player);
             EXPECT_EQ(global::game_state, global::WINNER);
         }},
        {"an echo of the own shot makes no action", [] { return shot(2); },
         [](CPlayer*, CPlayer*) { EXPECT_TRUE(global::incoming_actions.empty()); }},
        {"another's shot is queued", [] { return shot(6); },
         [](CPlayer*, CPlayer*) {
             ASSERT_EQ(global::incoming_actions.size(), 1u);
             EXPECT_EQ(global::incoming_actions.top()->action_type, global::REGULAR_SHOT);
         }},
        {"the clock notice", [] { return encoded(of_type(NET_CLOCK_OUT_OF_SYNC, 2)); },
         [](CPlayer*, CPlayer*) { EXPECT_TRUE(clock_out_of_sync); }},
        {"a level change asks for the level with the new clock",
         [] {
             receive(shot(6));  // an action of the old match
             return level_change("glacier", 0);
         },
         [](CPlayer*, CPlayer*) {
             EXPECT_EQ(global::level.name, "glacier");
             EXPECT_TRUE(global::level.need_resetting);
             EXPECT_EQ(global::level.time_seconds, 0);
             EXPECT_TRUE(global::incoming_actions.empty());
             program_logic();
             EXPECT_EQ(global::level.name, "glacier");
             EXPECT_FALSE(global::level.need_resetting);
             EXPECT_EQ(global::game_state, global::GAME);
         }},
        {"the kick ends the match", [] { return encoded(of_type(NET_KICKED, 2)); },
         [](CPlayer*, CPlayer*) {
             EXPECT_EQ(global::game_state, global::OFF);
             EXPECT_EQ(global::menu_state, global::INFO);
             EXPECT_EQ(global::info_state, global::KICKED);
             EXPECT_TRUE(global::level.need_quit);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fresh();
        join();
        global::message_log.messages.clear();
        CPlayer* own = global::local_players[0];
        CPlayer* host = global::players[0].player;
        receive(row.message());
        row.check(own, host);
    }
}

// A clock request sent while the match runs (the network is down: the
// request goes nowhere, its timing starts).
void request_clock() {
    const int before = global::game_state;
    global::game_state = global::GAME;
    net_up = true;
    syncClock();
    net_up = false;
    global::game_state = before;
}

int clock_steps() { return global::level.time_seconds * 100 + global::level.time_ticks; }

void set_clock_steps(int v) {
    global::level.time_seconds = static_cast<uint16_t>(v / 100);
    global::level.time_ticks = static_cast<uint8_t>(v % 100);
}

// A word of the host stamped with its clock value `stamp` (a state of the
// host's own ship) comes now.
void host_word(int stamp) {
    CNetMessage m = of_type(NET_SYNC, 0);
    m.act.seconds = static_cast<int16_t>(stamp / 100);
    m.act.ticks = static_cast<uint8_t>(stamp % 100);
    receive(encoded(m));
}

// This side's own steps of the match, the clock moving on by one each, and
// the wall clock with them.
void own_steps(int n) {
    for (int i = 0; i < n; ++i) {
        ++wall;
        count_own_step();
        set_clock_steps(clock_steps() + 1);
    }
}

// `n` of the steps a main loop held up owes, taken at once as it catches up
// (each told the steps still owed besides it), `left` still owed after
// them; the wall clock stands.
void catch_up(int n, int left = 0) {
    for (int owed = left + n - 1; owed >= left; --owed) {
        set_steps_owed(owed);
        count_own_step();
        set_clock_steps(clock_steps() + 1);
    }
}

// The answer to a request sent `round_trip` steps before (none pending: -1).
void reply_after(int round_trip, int value) {
    if (round_trip >= 0) request_clock();
    send_time = round_trip;
    receive(clock_reply(value / 100, value % 100));
}

// A round trip of 4 steps, and the clock set by three replies 100 steps
// apart (at 2000, 2100 and 2200 of the host's clock): 2302.
void set_by_three_replies() {
    last_ping = 40;
    for (int i = 0; i < 3; ++i) {
        reply_after(4, 2000 + 100 * i);
        own_steps(100);
    }
    ASSERT_TRUE(clock_is_set());
}

// The host flies its copy of the own ship a step for each value of the
// match clock. A reply that moves the clock on by a move's 5 steps skips 5
// values: the own ship flies 5 steps with the controls it holds, as the
// host's copy does. One that moves it back by 5 puts the ship where it stood
// 5 of its steps before, and takes those steps off its history.
TEST_F(ClientMessages, AClockReplysMoveCarriesTheOwnShipAsTheHostsCopyFliesIt) {
    struct Motion {
        CVector pos, vel;
        float ang, angv;
    };
    const auto motion = [](const CPlayer& p) { return Motion{p.pos, p.vel, p.get_ang_pos(), p.get_ang_vel()}; };
    const auto expect_at = [](const CPlayer& p, const Motion& m) {
        EXPECT_FLOAT_EQ(p.pos.x, m.pos.x);
        EXPECT_FLOAT_EQ(p.pos.y, m.pos.y);
        EXPECT_FLOAT_EQ(p.vel.x, m.vel.x);
        EXPECT_FLOAT_EQ(p.get_ang_pos(), m.ang);
        EXPECT_FLOAT_EQ(p.get_ang_vel(), m.angv);
    };
    for (const int move : {trust::clock_move, -trust::clock_move}) {
        SCOPED_TRACE(move);
        fresh();
        join();
        set_by_three_replies();
        CPlayerWrap& slot = global::players[2];
        CPlayer* own = slot.player;
        ASSERT_EQ(own, global::local_players[0]);
        own->destroyed = own->waiting_for_spawn = false;
        own->pos = CVector(100, 100);
        own->left = own->forward = true;
        slot.past_positions.clear();
        // 20 steps turning and thrusting, as the game's steps fly them.
        std::vector<Motion> flown;
        for (int i = 0; i < 20; ++i) {
            slot.push_pos();
            replay_step(own);
            flown.push_back(motion(*own));
        }
        // The host's word puts its clock 40 ahead, or this side's clock ran
        // 40 ahead of it.
        const int host = move > 0 ? clock_steps() + 40 : clock_steps();
        if (move < 0) set_clock_steps(clock_steps() + 40);
        if (move > 0) host_word(host);
        const int was = clock_steps();
        reply_after(4, host);
        ASSERT_EQ(clock_steps() - was, move);
        if (move > 0) {
            // Where 5 more steps from where it stood take it.
            const Motion after = motion(*own);
            own->pos = flown.back().pos;
            own->vel = flown.back().vel;
            own->set_ang_pos(flown.back().ang);
            own->set_ang_vel(flown.back().angv);
            for (int i = 0; i < move; ++i) replay_step(own);
            expect_at(*own, after);
            EXPECT_NE(after.pos.x, flown.back().pos.x);
            EXPECT_EQ(slot.past_positions.size(), 25u);
            EXPECT_FLOAT_EQ(slot.past_positions[move - 1].pos.x, flown.back().pos.x);
        } else {
            expect_at(*own, flown[19 + move]);
            ASSERT_EQ(slot.past_positions.size(), 15u);
            EXPECT_FLOAT_EQ(slot.past_positions.front().pos.x, flown[18 + move].pos.x);
        }
    }
}

// A reply sets the clock to the host's newest stamp (the reply's own, or a
// quicker word's) and the steps since, and half the round trip: the
// quickest of ENet's measure and the requests'. A reply held back on its way
// is not taken to have spent half its round trip coming.
TEST_F(ClientMessages, TheFirstClockReplySetsTheHostsNewestStampAndHalfTheRoundTrip) {
    struct Row {
        const char* what;
        int ping_ms, send_time;
        int word, word_steps_before;  // a quicker word of the host and the own steps since (word -1: none)
        int reply, want;
    };
    const Row rows[] = {
        {"a reply 25 steps after its request", 250, 25, -1, 0, 1290, 1302},
        {"a reply held back 450 steps", 250, 450, -1, 0, 1290, 1302},
        {"a reply while ENet measures no round trip", 0, 25, -1, 0, 1290, 1290},
        {"a reply with no request pending", 250, -1, -1, 0, 1290, 1302},
        {"a quicker word of the host 20 steps before", 250, 25, 1285, 20, 1290, 1317},
        {"a word older than the reply", 250, 25, 1200, 20, 1290, 1302},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        fresh();
        join();  // the welcome sets the clock afresh
        last_ping = r.ping_ms;
        if (r.word >= 0) {
            host_word(r.word);
            own_steps(r.word_steps_before);
        }
        reply_after(r.send_time, r.reply);
        EXPECT_EQ(clock_steps(), r.want);
        EXPECT_EQ(send_time, -1);
        // Another request follows: the clock is set by the first three replies timed in the match.
        EXPECT_TRUE(clock_out_of_sync);
        EXPECT_FALSE(clock_is_set());
    }
}

TEST_F(ClientMessages, ASetClockMovesAFewStepsAtATimeTowardsTheHostsNewestStamp) {
    fresh();
    join();
    last_ping = 40;  // 4 steps there and back
    // The first three replies are taken whole.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(clock_is_set()) << i;
        reply_after(4, 1000 + 100 * i);
        EXPECT_EQ(clock_steps(), 1002 + 100 * i) << i;
        own_steps(100);
    }
    ASSERT_TRUE(clock_is_set());
    ASSERT_EQ(clock_steps(), 1302);
    // Within two steps of the estimate the clock stands, and asks nothing.
    clock_out_of_sync = false;
    own_steps(1);
    EXPECT_FALSE(clock_out_of_sync);
    // A reply held back for seconds says the clock is 246 steps ahead: the
    // quicker earlier word still holds, and the clock stays.
    reply_after(500, 1057);
    EXPECT_EQ(clock_steps(), 1303);
    EXPECT_FALSE(clock_out_of_sync);
    // A quicker word than any before, 13 steps further on: the clock is off
    // the estimate, asks again, and moves 5 steps a reply.
    host_word(1314);
    own_steps(1);  // 1317 by the word, 1304 here
    EXPECT_TRUE(clock_out_of_sync);
    const int moves[] = {5, 5, 3};
    for (int i = 0; i < 3; ++i) {
        const int before = clock_steps();
        reply_after(4, 1300);
        EXPECT_EQ(clock_steps() - before, moves[i]) << i;
        EXPECT_EQ(clock_out_of_sync, i < 2) << i;  // still short: another request follows
    }
    EXPECT_EQ(clock_steps(), 1317);
    // A word gives up a step every 2000 own steps of its age, as far as two
    // machines' clocks may run apart.
    own_steps(4000);
    EXPECT_EQ(estimated_host_clock(), std::optional<int>(5317 - 2));
    // Words older than 12000 own steps say nothing any more: with none
    // newer, the clock asks nothing. A word that says the clock is 15 steps
    // ahead has it move back as it moved on.
    own_steps(8010);
    EXPECT_FALSE(estimated_host_clock().has_value());
    clock_out_of_sync = false;
    own_steps(1);
    EXPECT_FALSE(clock_out_of_sync);
    host_word(13311);  // 13313 by the word, 13328 here
    own_steps(1);
    EXPECT_TRUE(clock_out_of_sync);
    for (const int want : {13324, 13319, 13314}) {
        reply_after(4, 13300);
        EXPECT_EQ(clock_steps(), want);
    }
    EXPECT_FALSE(clock_out_of_sync);
    // A new level sets the clock whole again.
    receive(level_change("arena", 90));
    EXPECT_FALSE(clock_is_set());
    EXPECT_EQ(clock_steps(), 9000);
}

// The host's notice that its own clock fell behind the wall clock by so
// many steps moves the clock back by as much at once, and what the host's
// stamps told before it with it; the replies after it move the clock a few
// steps at a time again. A notice of no move only asks for the clock.
TEST_F(ClientMessages, TheHostsNoticeOfItsOwnMoveMovesTheClockBackByIt) {
    fresh();
    join();
    set_by_three_replies();
    ASSERT_EQ(clock_steps(), 2302);
    clock_out_of_sync = false;
    auto notice = [](int moved) {
        CNetMessage m = of_type(NET_CLOCK_OUT_OF_SYNC, 2);
        m.moved = moved;
        receive(encoded(m));
    };
    notice(0);
    EXPECT_TRUE(clock_out_of_sync);
    EXPECT_EQ(clock_steps(), 2302);
    EXPECT_EQ(followed_moves.count, 0);
    // The host stood still for a second and a half and let its steps go;
    // its word of it came late, after its clock reply of 2155 (taken 5
    // steps at a time: by the host's older words the clock stood right).
    reply_after(4, 2155);
    EXPECT_EQ(clock_steps(), 2302);
    notice(150);
    EXPECT_EQ(clock_steps(), 2152);
    EXPECT_EQ(followed_moves.count, 1);
    EXPECT_EQ(followed_moves.worst, -150);
    EXPECT_EQ(estimated_host_clock(), std::optional<int>(2152));
    // The replies after it move the clock as before: a quicker word 20 steps on.
    host_word(2170);
    reply_after(4, 2160);
    EXPECT_EQ(clock_steps(), 2157);
    // A move larger than the clock itself stops at its start.
    notice(3000);
    EXPECT_EQ(clock_steps(), 0);
    EXPECT_EQ(followed_moves.count, 2);
    EXPECT_EQ(followed_moves.worst, -2157);
}

// The host's word on another ship is compared with where this side had the
// ship at its stamp, as many entries back in the ship's record as the
// stamp's age. Once the clock jumped (by the host's word of its own move),
// the entries before the jump are of other steps: a word stamped before it
// is not compared, one stamped after is.
TEST_F(ClientMessages, AWordStampedBeforeAJumpOfTheClockIsNotComparedWithTheRecord) {
    struct Row {
        const char* what;
        int moved;  // the host's word of its own move, or 0
    };
    const Row rows[] = {
        {"no jump", 0},
        {"the host's own move", 30},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fresh();
        join();
        set_by_three_replies();
        receive(new_player(3, 0));
        CPlayer* other = global::players[3].player;
        ASSERT_NE(other, nullptr);
        other->waiting_for_spawn = false;
        other->destroyed = false;
        // A ship that stood still at (100, 100) all along.
        auto& record = global::players[3].past_positions;
        const auto record_steps = [&](int n) {
            for (int i = 0; i < n; ++i) {
                CPlayerPos p;
                p.pos = CVector(100, 100);
                record.push_front(p);
            }
        };
        record_steps(50);
        // The host had it 40 units off, at a stamp `age` steps back.
        const auto word = [&](int age) {
            const uint64_t before = echo_gaps.count;
            CNetMessage m = of_type(NET_INPUT, 3);
            const int stamp = clock_steps() - age;
            m.act.seconds = static_cast<int16_t>(stamp / 100);
            m.act.ticks = static_cast<uint8_t>(stamp % 100);
            m.act.pos = CVector(140, 100);
            receive(encoded(m));
            clientActions();
            return echo_gaps.count - before;
        };
        if (row.moved > 0) {
            CNetMessage m = of_type(NET_CLOCK_OUT_OF_SYNC, 2);
            m.moved = row.moved;
            receive(encoded(m));
        }
        const bool jumped = row.moved > 0;
        EXPECT_EQ(word(10), jumped ? 0u : 1u);
        EXPECT_EQ(echo_gaps.over_two, jumped ? 0u : 1u);
        EXPECT_FLOAT_EQ(echo_gaps.worst, jumped ? 0.0f : 40.0f);
        // (The word set the ship and its record anew.) Five steps on,
        // recorded one by one: a word of them is compared, one of before
        // them only where the clock did not jump.
        own_steps(5);
        record_steps(5);
        EXPECT_EQ(word(3), 1u);
        EXPECT_EQ(word(8), jumped ? 0u : 1u);
    }
}

// The network thread takes the host's words also while the main loop is
// held up (a long frame, a loaded machine): such a word came at the own step
// the loop reaches once it caught up, not at the one it stood at. Counted
// at the older one, a word kept the clock that far ahead of the host's for
// as long as it was kept, and the host refused every action as stamped far
// ahead of its clock.
TEST_F(ClientMessages, AWordThatComesWhileTheMainLoopIsHeldUpCameAtTheStepItCatchesUpTo) {
    fresh();
    join();
    set_by_three_replies();
    ASSERT_EQ(clock_steps(), 2302);
    ASSERT_EQ(estimated_host_clock(), std::optional<int>(2302));
    clock_out_of_sync = false;
    // Held up for two seconds; the host, keeping its pace, sent a word two
    // steps before it came, and another as the loop had caught up half.
    wall += 200;
    host_word(2500);
    catch_up(100, 100);
    host_word(2500);
    catch_up(100);
    set_steps_owed(0);
    EXPECT_EQ(clock_steps(), 2502);
    EXPECT_EQ(estimated_host_clock(), std::optional<int>(2502));
    own_steps(1);
    EXPECT_FALSE(clock_out_of_sync);
    // So it stands after a reply too.
    reply_after(4, 2501);
    EXPECT_EQ(clock_steps(), 2503);
}

// A step of the catching up may itself be held up (the machine takes the
// processor away in the middle of it): the loop owes the steps of that
// hold-up too, beyond what it told before the step, and a word that comes
// meanwhile came at the own step the loop reaches once it caught up on
// them all. Counted by what the loop told, the word put the host's clock a
// second ahead for minutes.
TEST_F(ClientMessages, AWordThatComesAsAStepOfTheCatchingUpIsHeldUpCountsTheHoldUp) {
    fresh();
    join();
    set_by_three_replies();
    ASSERT_EQ(clock_steps(), 2302);
    clock_out_of_sync = false;
    // Held up for a second; half the steps owed taken at once.
    wall += 100;
    catch_up(50, 50);
    // The next step is held up for another second before it counts; the
    // host, keeping its pace, sent a word two steps before it came.
    set_steps_owed(49);
    wall += 100;
    count_own_step();
    set_clock_steps(clock_steps() + 1);
    host_word(2500);
    // The loop catches up on everything it owes.
    catch_up(149);
    set_steps_owed(0);
    EXPECT_EQ(clock_steps(), 2502);
    EXPECT_EQ(estimated_host_clock(), std::optional<int>(2502));
}

// A reply that comes while the main loop is held up took the steps the loop
// owes by then too: its round trip counts them, and the clock the reply
// sets is the host's once the loop caught up. (Counted in own steps alone,
// the round trip would come out a second short, and the clock would stay
// half of it behind the host's for as long as the reply was among the
// quickest.)
TEST_F(ClientMessages, TheRoundTripOfAReplyThatComesWhileTheLoopIsHeldUpCountsTheStepsOwed) {
    fresh();
    join();
    last_ping = 2000;  // ENet's measure: far longer
    request_clock();
    // 20 own steps, then the loop is held up for 100 more; the host heard
    // the request 60 steps after it went out and answered at 1000.
    own_steps(20);
    wall += 100;
    send_time = 20;
    receive(clock_reply(10, 0));
    catch_up(100);
    EXPECT_EQ(clock_steps(), 1060);
    EXPECT_EQ(estimated_host_clock(), std::optional<int>(1060));
}

TEST_F(ClientMessages, ALevelNameUnfitForAPathIsAMissingLevel) {
    for (const std::string bad : {"../arena", "a\\b", ""}) {
        SCOPED_TRACE(bad);
        fresh();
        receive(welcome(3, bad));
        ASSERT_TRUE(welcomed());
        for (int i = 0; i < 250; ++i) program_logic();
        // Still waiting for a level; tried three times, told once.
        EXPECT_EQ(global::game_state, global::AWAITING_LEVEL);
        EXPECT_EQ(global::level.pickups.size(), 0u);
        int told = 0;
        for (const auto& line : global::message_log.messages)
            told += line.msg.rfind("Could not load map", 0) == 0 ? 1 : 0;
        EXPECT_EQ(told, 1);
    }
}

// The match may end while the joining instance still loads its level: the
// winner screen waits for the level, and a new level forgets it.
TEST_F(ClientMessages, AWinnerAnnouncedBeforeTheLevelWaitsForIt) {
    for (const bool new_level : {false, true}) {
        SCOPED_TRACE(new_level);
        fresh();
        receive(welcome(2));
        receive(encoded(of_type(NET_WINNER, 6)));
        EXPECT_EQ(global::game_state, global::AWAITING_LEVEL);
        EXPECT_EQ(global::level.winner, nullptr);
        if (new_level) receive(level_change("glacier"));
        program_logic();
        ASSERT_EQ(global::game_state, global::GAME);
        clientActions();
        if (new_level) {
            EXPECT_EQ(global::game_state, global::GAME);
            EXPECT_EQ(global::level.winner, nullptr);
        } else {
            EXPECT_EQ(global::game_state, global::WINNER);
            EXPECT_EQ(global::level.winner, global::players[6].player);
        }
    }
}

// Joining where nobody answers, and joining a name that cannot be found:
// each ends on the info screen's FAILED when the wait is over (its line
// says so: ENet's own time-out would end it as a lost connection). The
// caller holds net_lock, as a menu reaction does, and never waits for the
// name itself.
TEST(NetJoin, AJoinThatNeverConnectsEndsFailedWithinTheWait) {
    using steady = std::chrono::steady_clock;
    ASSERT_EQ(enet_initialize(), 0);
    // A port nobody listens on: that of a host that is gone again.
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    ENetHost* gone = enet_host_create(&any, 1, 2, 0, 0);
    ASSERT_NE(gone, nullptr);
    host_port = gone->address.port;
    enet_host_destroy(gone);
    connect_wait_ms = 500;
    struct Row {
        const char* address;
        const char* line;
    };
    for (const Row& r : {Row{"127.0.0.1", "Could not reach the host '127.0.0.1'."},
                         Row{"no-such-host.invalid", "Could not find the host 'no-such-host.invalid'"}}) {
        SCOPED_TRACE(r.address);
        global::game_state = global::OFF;
        global::menu_state = global::INFO;
        global::info_state = global::CONNECTING;
        testing::internal::CaptureStdout();
        const steady::time_point until = steady::now() + std::chrono::seconds(60);
        {
            std::lock_guard<std::recursive_mutex> g(net_lock);
            initClient(r.address);
            // The client thread needs the lock to give up: nothing has changed yet.
            EXPECT_EQ(global::info_state, global::CONNECTING);
        }
        const auto failed = [] {
            std::lock_guard<std::recursive_mutex> g(net_lock);
            return global::info_state == global::FAILED;
        };
        while (!failed() && steady::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(failed());
        EXPECT_EQ(global::menu_state, global::INFO);
        EXPECT_FALSE(net_up.load());
        EXPECT_NE(out.find(r.line), std::string::npos) << out;
        EXPECT_EQ(out.find("Server disconnected"), std::string::npos) << out;
    }
    // A name whose lookup takes long: it is looked up while nobody holds
    // net_lock, so the game takes its steps meanwhile. The stand-in lookup
    // waits until the test lets it go. Every wait here ends on what it
    // waits for; the one bound, well inside the test's time, only ends a
    // wait that would never end (the lookup too then gives up, which the
    // test counts as a fault), and says what it waited for.
    SCOPED_TRACE("a slow name");
    struct SlowName {
        std::mutex m;
        std::condition_variable cv;
        bool started = false, let_go = false, finished = false, gave_up = false;
        steady::time_point hang_guard;
    };
    static SlowName slow;  // outlives the lookup's own thread
    slow.hang_guard = steady::now() + std::chrono::seconds(100);
    const auto enet_lookup = look_up_host;
    look_up_host = [](const std::string&, ENetAddress*) {
        std::unique_lock<std::mutex> g(slow.m);
        slow.started = true;
        slow.cv.notify_all();
        slow.gave_up = !slow.cv.wait_until(g, slow.hang_guard + std::chrono::seconds(10), [] { return slow.let_go; });
        slow.finished = true;
        slow.cv.notify_all();
        return false;
    };
    global::menu_state = global::INFO;
    global::info_state = global::CONNECTING;
    connect_wait_ms = 8000;
    // (What is seen while standard output is captured is asserted after.)
    bool done_at_return = true, started = false, stepped = false, done_at_step = true, gave_up = true;
    testing::internal::CaptureStdout();
    {
        std::lock_guard<std::recursive_mutex> g(net_lock);
        initClient("slow.invalid");
        std::lock_guard<std::mutex> s(slow.m);
        done_at_return = slow.finished;
    }
    {
        std::unique_lock<std::mutex> g(slow.m);
        started = slow.cv.wait_until(g, slow.hang_guard, [] { return slow.started; });
    }
    // A logic step's turn at the lock while the name is being looked up.
    while (!stepped && steady::now() < slow.hang_guard) {
        std::unique_lock<std::recursive_mutex> g(net_lock, std::try_to_lock);
        stepped = g.owns_lock();
        if (!stepped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    {
        std::unique_lock<std::mutex> g(slow.m);
        done_at_step = slow.finished;
        slow.let_go = true;
        slow.cv.notify_all();
        slow.cv.wait_until(g, slow.hang_guard + std::chrono::seconds(20), [] { return slow.finished; });
        gave_up = slow.gave_up;
    }
    const auto failed = [] {
        std::lock_guard<std::recursive_mutex> g(net_lock);
        return global::info_state == global::FAILED;
    };
    while (!failed() && steady::now() < slow.hang_guard + std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(done_at_return);
    EXPECT_TRUE(started) << "the lookup never started";
    EXPECT_TRUE(stepped) << "no logic step had the lock while the lookup ran";
    EXPECT_FALSE(done_at_step);
    EXPECT_FALSE(gave_up) << "the lookup was never let go";
    EXPECT_TRUE(failed()) << "the join never ended FAILED";
    EXPECT_NE(out.find("Could not find the host 'slow.invalid'"), std::string::npos) << out;
    look_up_host = enet_lookup;

    stopClient();
    reap_network_thread();
    global::level.need_quit = false;
    global::menu_state = global::MAINMENU;
    global::info_state = global::NO_INFO;
    connect_wait_ms = 8000;
    host_port = 1234;
    enet_deinitialize();
}

}  // namespace
