// The ships' engine, exhaust, boost and grinding sounds, heard through the
// sound layer's loopback device with the game's own generated samples.
#include <gtest/gtest.h>

#include <string>

#include "player_fixture.hpp"

namespace {

// Every test of this program runs with the loopback device, which plays
// (and never advances) what is started, so a source's state can be read.
class LoopbackSound : public ::testing::Environment {
public:
    void SetUp() override {
        opened = global::mixer.test_open_loopback(22050) == 0;
        for (const char* key : {"engine0", "exhaust0", "boost0", "down", "grind"})
            global::mixer.load_sound(std::string(ZENTROVA_GAME_DIR) + "/sfx/" + key + ".ogg", key);
    }
    static bool opened;
};
bool LoopbackSound::opened = false;
const auto* const loopback = ::testing::AddGlobalTestEnvironment(new LoopbackSound);

class ShipSound : public ShipWorld {
protected:
    void SetUp() override {
        ShipWorld::SetUp();
        if (!LoopbackSound::opened) GTEST_SKIP() << "the loopback device did not open";
    }
};

TEST_F(ShipSound, EngineSpoolsUpAndDownWithTheBrake) {
    CPlayer* p = flying(0);
    p->update_player();
    EXPECT_TRUE(p->engine.is_playing());
    EXPECT_EQ(p->engine.sample(), "engine0");
    EXPECT_TRUE(p->exhaust.is_playing());

    p->handbrake = true;
    p->update_player();
    EXPECT_EQ(p->engine.sample(), "down");
    EXPECT_TRUE(p->engine.is_playing());
    EXPECT_FALSE(p->exhaust.is_playing());
    p->engine.stop();
    p->update_player();  // the spool-down plays once, not again
    EXPECT_FALSE(p->engine.is_playing());
    EXPECT_EQ(p->engine.sample(), "down");

    p->handbrake = false;
    p->update_player();
    EXPECT_EQ(p->engine.sample(), "engine0");
    EXPECT_TRUE(p->engine.is_playing());
    EXPECT_TRUE(p->exhaust.is_playing());

    global::game_state = global::WINNER;
    p->update_player();
    EXPECT_FALSE(p->engine.is_playing());
    EXPECT_FALSE(p->exhaust.is_playing());
}

TEST_F(ShipSound, BoostPlaysAfterTheBoostEvenWhenAway) {
    CPlayer* p = flying(0);
    p->idle = true;
    p->forward = true;
    p->update_player();
    EXPECT_FALSE(p->boost_snd.is_playing());
    p->update_player();
    EXPECT_TRUE(p->boost_snd.is_playing());
    EXPECT_EQ(p->boost_snd.sample(), "boost0");
}

TEST_F(ShipSound, GrindingHoldsFifteenStepsAfterTheLastSlide) {
    CPlayer* p = flying(0);
    p->handbrake = true;
    CContact slide;
    slide.one = p;
    slide.parallel_vel = 0.3f;
    p->contacts.push_back(slide);
    p->collision_effect();
    EXPECT_TRUE(p->grinder.is_playing());
    EXPECT_EQ(p->grind_cooldown, 15);
    p->contacts.clear();
    for (int i = 0; i < 14; ++i) p->update_player();
    EXPECT_TRUE(p->grinder.is_playing());
    p->update_player();  // the hold has run out: the first step without contacts stops it
    EXPECT_FALSE(p->grinder.is_playing());

    // A slow slide makes no grinding.
    slide.parallel_vel = 0.15f;
    p->contacts.push_back(slide);
    p->collision_effect();
    EXPECT_FALSE(p->grinder.is_playing());
}

}  // namespace
