#pragma once
// A clean world for ship tests: the ship table and the weapon templates
// built, no gravity or damping (as while the game runs), this instance the
// host of a running match, and no local players.

#include <cstdlib>

#include "Basic/random.hpp"
#include "Entities/player.hpp"
#include "Netplay/netplay.hpp"
#include "global.hpp"
#include "world.hpp"

class ShipWorld : public testkit::WorldTest {
protected:
    void SetUp() override {
        testkit::WorldTest::SetUp();
        CPhysics::gravity = 0.0f;
        CPhysics::damping = 0.0f;
        make_ships();
        make_weapons();
        CNetplay::player_is_host = true;
        global::game_state = global::GAME;
        global::options.restore();
        global::level.shadow_col = s_color{};
        global::level.tilt = 0;
        clear_locals();
        global::message_log.messages.clear();
        rng::seed(0);
    }
    void TearDown() override {
        testkit::WorldTest::TearDown();
        CNetplay::player_is_host = false;
        global::game_state = global::OFF;
        clear_locals();
        global::message_log.messages.clear();
        global::options.restore();
    }
    static void clear_locals() {
        global::local_players[0] = global::local_players[1] = nullptr;
        global::local_pdata[0] = global::CLocalPlayerData();
        global::local_pdata[1] = global::CLocalPlayerData();
    }

    // A ship of the given model flying at the origin, heading 0, at rest.
    static CPlayer* flying(int model, int slot = 0) {
        auto* p = new CPlayer("Pilot", model);
        p->network_id = slot;
        p->update_player();  // gives the shape; still waiting
        p->respawn();
        p->pos = CVector(0, 0);
        return p;
    }

    static int count_particles(int kind) {
        int n = 0;
        for (const CParticle* p : particles) n += p->type == kind ? 1 : 0;
        return n;
    }
    static int count_figures(int kind) {
        int n = 0;
        for (const CFigure* f : figures) n += f->type == kind ? 1 : 0;
        return n;
    }
};
