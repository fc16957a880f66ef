#pragma once
// The help texts of the ten weapons and the name, faction, pilot and story of
// every ship model, shown by the loadout window and the ship select screen.

// Fills global::descriptions_pri, descriptions_sec and char_descriptions;
// called once at start-up after the ship table is built.
void descriptions();
