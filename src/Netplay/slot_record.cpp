// The host's record of each slot and its two resets.
#include "Netplay/slot_record.hpp"

namespace CNetplay {

CSlotRecord slot_records[global::player_slots];

void CSlotRecord::new_match() {
    heard = CHeard{};
    reckoning = CClockReckoning{};
    // The delivery record counts its resets: a packet of the old match let
    // go of later is not taken for one of the new.
    delivery.reset();
    life = CLife{};
    late = CLateControls{};
    unchanged = CUnchanged{};
    pulls[0] = pulls[1] = CPulls{};
    followed = CFollowed{};
    heat = CHeatRecord{};
    charge = CChargeRecord{};
    fire_weapon = -1;
    respawn_asked = false;
    action_budget = trust::action_burst;
    lane.clear();
}

void CSlotRecord::new_occupant() {
    new_match();
    pulls_book = CPullBook{};
    talk = CTalk{};
}

}  // namespace CNetplay
