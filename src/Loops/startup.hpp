#pragma once
// Start-up: everything the main loop needs, in order: SDL and the fonts'
// library, the settings and key bindings, the window with its two views,
// the fonts, every texture and sound behind the loading screen, the menu
// windows, the ship table and texts, the message log's looks and chat
// field, a world without gravity or damping, and the weapon templates.

// 0 once the program can run; -1 only when SDL's video could not start (one
// line names the cause). Missing fonts, images, sounds or settings print
// their line and start-up goes on.
int init(int);

// The message log's looks and its chat input field (button 0, below the
// log, left-aligned).
void style_message_log();
