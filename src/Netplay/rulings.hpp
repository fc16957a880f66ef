#pragma once
// What the host makes of a client's trigger pull (a shot or a ray): it acts,
// it is refused and counted against the player, or it is dropped without
// counting, and why. Every pull gets one ruling, booked once, so that a
// slot's pulls sent add up to those acted on, refused and dropped.

#include <cstdint>

namespace CNetplay {

// Why a pull was refused: the player's own ship, as the host's record has
// it at the pull's stamp, could not have fired it, and the player could
// have known as much.
enum class CRefusal {
    foreign_shot,       // a shot of a weapon that fires rays, or none the ship carries
    foreign_ray,        // a ray of a weapon that fires shots
    out_of_play,        // the ship was down or waiting at its stamp
    far_from_ship,      // it starts further from the ship than a shot may
    headed_otherwise,   // headed far otherwise than the ship
    faster_than_fires,  // too soon after (or before) another pull of the weapon
    more_than_fires,    // too many pulls inside some while for the weapon's rate
    no_rounds,          // a secondary with no rounds left
    charge_not_built,   // an Ion converger's ray of more charge than it built
    locked,             // the primary's heat locked it
    far_ahead,          // stamped further ahead of the host's clock than any player's clock runs
    kinds
};

// Why a pull was dropped without counting against the player (it never
// acts either way):
// - `cut`: the link held it back beyond the reach, or over 300 steps;
// - `late_controls`: from off the host's copy of the ship, or headed
//   otherwise, while the copies stood apart for the player's controls the
//   reach had cut off (the link held them back beyond it);
// - `unheard_end`: stamped after its ship's end, before the player could
//   have heard of it;
// - `parted`: from off the host's copy, or headed otherwise, where the two
//   copies may have parted otherwise (no word from the host, a collision
//   taken apart, controls that came once the ship was down, which its wreck
//   never took) or the host's history does not reach;
// - `crowded`: more actions of the slot than it may send in a step, or than
//   wait for the host's replays;
// - `host_moved`: stamped by the player's clock before it followed a move
//   of the host's own clock (a stall of the host): it would act out of turn.
enum class CDrop { cut, late_controls, unheard_end, parted, crowded, host_moved, kinds };

// The line's text for a refusal ("Refused ... : <text>").
const char* refusal_text(CRefusal why);
// A short name of each, as the test peer prints them.
const char* refusal_name(CRefusal why);
const char* drop_name(CDrop why);

inline constexpr int refusal_kinds = static_cast<int>(CRefusal::kinds);
inline constexpr int drop_kinds = static_cast<int>(CDrop::kinds);

// What came of one pull.
struct CRuling {
    enum Kind { acts, refused, dropped } kind = acts;
    CRefusal refusal = CRefusal::foreign_shot;  // when refused
    CDrop drop = CDrop::cut;                    // when dropped
    static CRuling acting() { return {}; }
    static CRuling refuse(CRefusal why) { return {refused, why, CDrop::cut}; }
    static CRuling dropping(CDrop why) { return {dropped, CRefusal::foreign_shot, why}; }
};

// The pulls of one slot, by what came of them.
struct CPullBook {
    uint64_t acted = 0;
    uint64_t refused[refusal_kinds] = {};
    uint64_t dropped[drop_kinds] = {};
    void book(const CRuling& r);
    uint64_t refused_total() const;
    uint64_t dropped_total() const;
};

}  // namespace CNetplay
