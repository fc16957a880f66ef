#pragma once
// The loading screen: loads every row of the asset table while the window
// shows the splash image fading in, holding and fading out, for at least
// 2.5 seconds, and ends on the main menu.

#include <vector>

#include "Entities/assets.hpp"

// Loads every row in order (a texture or sound that fails prints its line
// and loading goes on), draws a frame whenever 0.02 s have gathered, waits
// out the 2.5 s, drops the events that came meanwhile and opens the main
// menu. Always 0.
int splash_loader(std::vector<CAsset> v);

// The fade value of the loading screen `elapsed` seconds after it began:
// 0 to 50 over the first half second, 50 until 2 s, then 50 to 100 by 2.5 s
// (and on beyond 100 if the clock is read later).
int loading_progress(float elapsed);

// Seconds the last splash_loader spent in loading its rows (its waiting and
// drawing not counted).
extern double asset_load_seconds;
