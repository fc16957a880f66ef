#include <gtest/gtest.h>

#include <vector>

#include "Netplay/actions.hpp"
#include "global.hpp"

namespace {

CNetworkAction* stamped(int seconds, int ticks, int slot = 0) {
    auto* a = new CNetworkAction;
    a->seconds = static_cast<int16_t>(seconds);
    a->ticks = static_cast<uint8_t>(ticks);
    a->num = slot;
    return a;
}

// Takes every action off, oldest first, as (seconds, ticks, slot) triples.
std::vector<std::vector<int>> drain(CActionQueue& q) {
    std::vector<std::vector<int>> out;
    while (!q.empty()) {
        CNetworkAction* a = q.top();
        q.pop();
        out.push_back({a->seconds, a->ticks, a->num});
        delete a;
    }
    return out;
}

TEST(ActionQueue, TheEarliestStampComesFirstAndTiesKeepTheirOrder) {
    CActionQueue q;
    q.push(stamped(11, 0, 1));
    q.push(stamped(10, 99, 2));
    q.push(stamped(11, 20, 3));
    q.push(stamped(11, 5, 4));
    // Three equal stamps come out in the order they were queued.
    q.push(stamped(12, 0, 7));
    q.push(stamped(12, 0, 5));
    q.push(stamped(12, 0, 6));
    q.push(stamped(-1, 50, 8));  // seconds are signed
    EXPECT_EQ(drain(q), (std::vector<std::vector<int>>{
                            {-1, 50, 8}, {10, 99, 2}, {11, 0, 1}, {11, 5, 4}, {11, 20, 3}, {12, 0, 7}, {12, 0, 5}, {12, 0, 6}}));
}

TEST(ActionQueue, EachSlotHoldsAtMostAThousandActions) {
    CActionQueue q;
    for (int i = 0; i < CActionQueue::cap_per_slot; ++i) ASSERT_TRUE(q.push(stamped(i / 100, i % 100, 3)));
    EXPECT_FALSE(q.push(stamped(0, 0, 3)));  // deleted by the queue
    EXPECT_TRUE(q.push(stamped(0, 0, 4)));  // another slot still has room
    EXPECT_FALSE(q.push(stamped(0, 0, 16)));
    EXPECT_FALSE(q.push(stamped(0, 0, -1)));
    EXPECT_EQ(q.count(3), 1000);
    EXPECT_EQ(q.size(), 1001u);
    // Taking one off makes room for one more.
    CNetworkAction* first = q.top();
    q.pop();
    EXPECT_EQ(first->num, 3);  // queued before slot 4's equal stamp
    delete first;
    EXPECT_EQ(q.count(3), 999);
    EXPECT_TRUE(q.push(stamped(50, 0, 3)));
    q.clear();
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(q.count(3), 0);
    EXPECT_TRUE(q.push(stamped(0, 0, 3)));
    q.clear();
}

TEST(ActionQueue, RespawnsWaitingAreCountedPerSlot) {
    CActionQueue q;
    auto respawn = [](int seconds, int slot) {
        CNetworkAction* a = stamped(seconds, 0, slot);
        a->action_type = global::RESPAWN;
        return a;
    };
    q.push(respawn(2, 5));
    q.push(respawn(1, 5));
    CNetworkAction* sync = stamped(0, 0, 5);
    sync->action_type = global::SYNC;
    q.push(sync);
    q.push(respawn(3, 6));
    EXPECT_EQ(q.respawns(5), 2);
    EXPECT_EQ(q.respawns(6), 1);
    EXPECT_EQ(q.respawns(16), 0);
    for (int taken = 0; taken < 2; ++taken) {
        CNetworkAction* a = q.top();
        q.pop();
        delete a;
    }
    EXPECT_EQ(q.respawns(5), 1);
    q.clear();
    EXPECT_EQ(q.respawns(5), 0);
    EXPECT_EQ(q.respawns(6), 0);
}

TEST(ActionQueue, DroppingASlotTakesOnlyItsActions) {
    CActionQueue q;
    q.push(stamped(12, 0, 2));
    q.push(stamped(10, 0, 3));
    q.push(stamped(12, 0, 1));
    CNetworkAction* respawn = stamped(11, 0, 3);
    respawn->action_type = global::RESPAWN;
    q.push(respawn);
    q.push(stamped(12, 0, 4));
    q.drop(3);
    q.drop(16);  // no such slot: nothing happens
    EXPECT_EQ(q.count(3), 0);
    EXPECT_EQ(q.respawns(3), 0);
    EXPECT_EQ(q.count(2), 1);
    // Equal stamps still come out in the order they were queued.
    EXPECT_EQ(drain(q), (std::vector<std::vector<int>>{{12, 0, 2}, {12, 0, 1}, {12, 0, 4}}));
    // The slot takes its full share again.
    for (int i = 0; i < CActionQueue::cap_per_slot; ++i) ASSERT_TRUE(q.push(stamped(0, 0, 3)));
    q.clear();
}

}  // namespace
