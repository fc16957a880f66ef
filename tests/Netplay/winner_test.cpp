// What the clients of a hosted match are told when it is won: the real host
// on a loopback port runs the real logic step on a loaded level, and a raw
// client reads what arrives as a joined instance reads it.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Entities/level.hpp"
#include "Interface/menus.hpp"
#include "Loops/logic.hpp"
#include "host_fixture.hpp"
#include "match_runner.hpp"

namespace {

using namespace nettest;
using namespace CNetplay;

// A match on the arena hosted with two bots (slots 2 and 3); a client joins
// into slot 1.
class NetWinner : public NetWorldTest {
protected:
    void SetUp() override {
        NetWorldTest::SetUp();
        matchkit::Config c;
        c.ships = 1;
        c.frag_limit = 20;
        runner_ = std::make_unique<matchkit::MatchRunner>(c);
        ASSERT_EQ(runner_->start(), 0);
        runner_->set_script(matchkit::idle());
        global::bot_num = 2;
        host_port = 0;
        initServer();
        ASSERT_NE(server, nullptr);
        client_ = std::make_unique<RawClient>(server->address.port);
        ASSERT_TRUE(client_->wait([&] { return client_->has(NET_WELCOME); }));
        ASSERT_EQ(client_->slot(), 1);
    }
    void TearDown() override {
        client_.reset();
        stopServer();
        runner_.reset();
        global::bot_num = 0;
        NetWorldTest::TearDown();
    }
    // Logic steps as the main loop runs them, holding the network's lock.
    void steps(int n) {
        guard g(net_lock);
        for (int i = 0; i < n; ++i) runner_->step();
    }

    std::unique_ptr<matchkit::MatchRunner> runner_;
    std::unique_ptr<RawClient> client_;
};

// Each slot's score as the client last heard it before the winner, and the
// winners announced, in arrival order.
struct Heard {
    std::map<int, int> scores;
    std::vector<int> winners;
};

Heard heard(const RawClient& c) {
    Heard h;
    for (const bytes& b : c.got) {
        CNetMessage m;
        if (b.empty() || decode(b.data(), b.size(), true, m) != nullptr) continue;
        if (m.type == NET_SYNC && h.winners.empty()) h.scores[m.act.num] = m.act.score;
        if (m.type == NET_WINNER) h.winners.push_back(m.slot);
    }
    return h;
}

// The host's player leads the low scores when the limit is lowered under
// them all; a bot far ahead is the one named to every client, after the
// states that carry the scores its board ranks by, and only once.
TEST_F(NetWinner, TheClientsAreToldTheHighestScoreAtALoweredLimit) {
    {
        guard g(net_lock);
        global::players[0].player->name = "Pilot";
        global::players[0].player->score = 9;
        global::players[2].player->score = 3;
        global::players[3].player->score = 93;
        EXPECT_EQ(menus::parse_msg("/frags 1"), "/Frag limit changed to 1");
    }
    steps(1);
    ASSERT_TRUE(client_->wait([&] { return client_->has(NET_WINNER); })) << "waiting for the winner message";
    steps(5);
    // A marker sent after the later steps: all they sent has come before it.
    const std::size_t markers = client_->of(NET_CLOCK_OUT_OF_SYNC).size();
    serverSend(1, NET_CLOCK_OUT_OF_SYNC);
    ASSERT_TRUE(client_->wait([&] { return client_->of(NET_CLOCK_OUT_OF_SYNC).size() > markers; }))
        << "waiting for the marker";

    ASSERT_EQ(client_->of(NET_FRAG_LIMIT).size(), 1u);
    EXPECT_EQ(client_->of(NET_FRAG_LIMIT).front().frag_limit, 1);
    const Heard h = heard(*client_);
    EXPECT_EQ(h.winners, (std::vector<int>{3}));
    EXPECT_EQ(h.scores, (std::map<int, int>{{0, 9}, {1, 0}, {2, 3}, {3, 93}}));
    guard g(net_lock);
    EXPECT_EQ(global::game_state, global::WINNER);
    ASSERT_NE(global::level.winner, nullptr);
    EXPECT_EQ(global::level.winner->name, "Bot 3");
}

}  // namespace
