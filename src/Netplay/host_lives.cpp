// The lives of the slots' ships as the host runs them.
#include "Netplay/host_lives.hpp"

#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/slot_record.hpp"
#include "global.hpp"

namespace CNetplay {

void note_life(int slot) {
    if (const CPlayer* ship = slot_ship(slot)) slot_records[slot].life.note(*ship);
}

namespace {

// A waiting ship comes back on a spawn point (the clients learn of it).
// `fire_held`: its player holds the trigger as it comes back (a request to
// come back is a press). A new life starts with a cold primary; an Ion
// converger charges from the player's own return on, which its game takes
// in once it hears of it, trigger held or not, with no further word. Every
// player hears the weapons it came back with, its own player too: one that
// chose anew in its loadout window after its request went out (a slow
// link holds the word of the return back) fires what its ship carries.
void respawn_now(int slot, CPlayer* ship, bool fire_held) {
    global::level.respawn_player(ship);
    loadoutSend(slot);
    ship->waiting_for_spawn = false;
    global::players[slot].past_positions.clear();
    slot_records[slot].fire_weapon = -1;
    note_life(slot);
    if (ship->primary.weapon_type == global::CHARGER)
        slot_records[slot].fire_records(ship->primary).charge.came_back(clock_value(), fire_held);
}

}  // namespace

void ask_respawn(int slot, CPlayer* ship, int stamp) {
    if (slot_records[slot].of_last_life(stamp)) return;
    if (ship->counter > 0) {
        slot_records[slot].respawn_asked = true;
        return;
    }
    slot_records[slot].respawn_asked = false;
    respawn_now(slot, ship, true);
}

void respawn_when_due() {
    for (int s = 0; s < global::player_slots; ++s) {
        if (!slot_records[s].respawn_asked) continue;
        CPlayer* ship = active_slot_ship(s);
        if (ship == nullptr || !ship->waiting_for_spawn) {
            slot_records[s].respawn_asked = false;
        } else if (ship->counter == 0) {
            slot_records[s].respawn_asked = false;
            respawn_now(s, ship, ship->attacking_primary);
        }
    }
}

}  // namespace CNetplay
