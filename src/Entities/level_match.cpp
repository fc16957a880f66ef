// The level's part of the match flow that the ships call. Spawn points and
// their choice come with the match flow; until then a ship granted a respawn
// comes back where it stands.
#include "Entities/level.hpp"
#include "Entities/player.hpp"

// Will put the ship on a free spawn point, turn it to the point's heading
// and then call its respawn().
void CLevel::respawn_player(CPlayer* p) {
    if (p != nullptr) p->respawn();
}
