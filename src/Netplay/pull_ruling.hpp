#pragma once
// A client's shot or ray acts only when the host's own copy of the ship
// could have fired it: in play at its stamp, with a weapon of that kind,
// from within 20 units of where the ship was, headed as the ship was, no
// sooner after the weapon's last pulls than it fires, with a round left in
// a secondary, and with the heat or charge the host's own record gives.
//
// A player flies its ship on its own machine and hears of the host's copy
// only through the host's words, which a bad link holds back for seconds.
// Meanwhile the two may part, and the player may fire on from a ship the
// host has seen go down, or come back elsewhere, or that flew on controls
// the host never had. A pull that fails while the player was without the
// host's news (or its game may not have taken it in yet), or from as far
// off as the lateness of its controls excuses, or that the reach cut off,
// is dropped, and counts against no one; it never acts, so a client that
// holds back its acknowledgements or its datagrams gains nothing.
//
// Life is judged at the stamp: by the host's reckoning of the player's
// clock, the stamp stands for the host's clock `lead_cap` steps before it
// at the earliest; a pull stamped after its ship's end by that never acts.
// One stamped while the ship was in play is never counted for its ship
// being gone by the time it is ruled on.
//
// The ruling takes one belief about the ship at the pull's stamp, worked
// out once from the host's own records, and a table of checks, each
// comparing the pull with it and naming the refusal a failure is booked
// under; the cheap checks run first.

#include <optional>

#include "Basic/primitives.hpp"
#include "Entities/weapon.hpp"
#include "Netplay/actions.hpp"
#include "Netplay/rulings.hpp"
#include "global.hpp"

class CPlayer;

namespace CNetplay {

// What the host believes of the slot's ship at a pull's stamp.
struct CBelief {
    int stamp = 0;
    // The step the pull acts at, steps back: its stamp's, the oldest its
    // reach allows, or the ship's return when it came back just after.
    int at = 0;
    bool cut = false;       // the reach cut it off: it acts before its stamp
    bool in_play = false;   // in play at the host's clock the stamp stands for
    bool unheard = false;   // the player could not know yet that the host's copy was not its own
    bool newsless = false;  // the player had gone without the host's news
    float excused = 0.0f;   // units beyond `shot_reach` the copies may stand apart for late controls
    CDrop parting = CDrop::parted;  // why a pull from a copy standing apart is dropped
    bool placed = false;    // the host's history reaches the step it acts at
    CVector where;          // where the host had the ship then
    int moved = 0;          // steps the player's clock may have moved over the primary's span
    int unfollowed = 0;     // steps of the host's own move the player may not have followed at the stamp
};

// One pull, what the host believes of its ship, and its weapon.
struct CPullCase {
    const CNetworkAction& a;
    const CWeapon& weapon;
    const CPlayer& ship;
    CBelief belief;
    bool charge_taken = false;  // the converger's record took the ray in
    bool ray() const { return a.action_type == global::HITSCAN_SHOT; }
    bool converger() const { return weapon.primary && weapon.weapon_type == global::CHARGER; }
};

// What a check found: the pull fits, comes from a copy of the ship that
// may stand apart from the host's (dropped), or fails for `why`.
struct CFinding {
    enum Kind { fits, apart, fails } kind = fits;
    CRefusal why = CRefusal::foreign_shot;
    // Why copies found apart stand so, where it is not the belief's parting.
    std::optional<CDrop> parting = std::nullopt;
};

// What the host believes of the ship of the pull `a`, `age` steps old, that
// would act `at` steps back (its stamp's, or the oldest its reach allows),
// fired with `weapon`.
CBelief believe(const CNetworkAction& a, int at, int age, const CWeapon& weapon);
// Whether the pull is of a kind the weapon fires (a ray of a weapon that
// fires rays, a shot of one that fires shots): checked first, for the
// belief's records are of the weapon.
CFinding weapon_kind(const CPullCase& c);
// The ruling of the cheap checks, in order: the first that fails makes it;
// the pull acts when none fails.
CRuling cheap_ruling(const CPullCase& c);
// The ruling of the record of heat and charge, for a pull the cheap checks
// let act: it acts when the record allows it.
CRuling record_ruling(const CPullCase& c);

}  // namespace CNetplay
