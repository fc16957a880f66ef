#pragma once
// Input handling: the one reader of the SDL event queue. It turns window,
// mouse and keyboard events into a new window size, the end of the program,
// presses on the open menu window and on the loadout windows of destroyed
// local ships, keyboard navigation of the menus, line editing and key
// capture, the chat line, the HUD and scoreboard switches, the spectator
// key, and the control flags of the local ships, each change sent at once.

// Empties the event queue; false once the program is closing.
bool input();
