// The generator compiles the game's ship table without the rest of the game,
// so it holds the table's storage itself (in the game it lives with the
// program-wide state).
#include "Entities/ships.hpp"

namespace global {
CShip ships[ship_models];
}
