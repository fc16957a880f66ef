// Projectiles in flight: ownership, the kinds' behaviours and their impacts.
#include <gtest/gtest.h>

#include "Entities/bullet.hpp"
#include "player_fixture.hpp"

namespace {

class Bullets : public ShipWorld {
protected:
    // A projectile of the given kind owned by `owner`, inserted into `particles`.
    static CBullet* launched(int kind, CPlayer* owner, CVector at, CVector vel) {
        auto* b = new CBullet();
        b->type = kind;
        b->owner = owner;
        b->pos = at;
        b->vel = vel;
        b->props.radius = 0.5f;
        particles.insert(b);
        return b;
    }
    static int owned_by(CPlayer* owner) {
        int n = 0;
        for (CParticle* p : particles) {
            auto* b = dynamic_cast<CBullet*>(p);
            n += b != nullptr && b->owner == owner ? 1 : 0;
        }
        return n;
    }
};

TEST_F(Bullets, FreeingAShipRemovesOnlyItsProjectiles) {
    CPlayer* a = flying(0, 0);
    CPlayer* b = flying(1, 1);
    for (int i = 0; i < 3; ++i) launched(global::ROCKET, a, CVector(i * 10.0f, 50), CVector(0, 1));
    launched(global::PLASMA, b, CVector(0, -50), CVector(0, -1));
    const size_t others = particles.size() - 4;

    free_projectiles_of(a);
    EXPECT_EQ(owned_by(a), 0);
    EXPECT_EQ(owned_by(b), 1);
    EXPECT_EQ(particles.size(), others + 1);
    free_projectiles_of(nullptr);
    EXPECT_EQ(particles.size(), others + 1);
}

}  // namespace
