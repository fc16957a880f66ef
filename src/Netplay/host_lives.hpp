#pragma once
// The lives of the slots' ships as the host runs them: what it sees of each
// life at the end of its steps, and the requests to come back, at once or
// when the ship's countdown is over (see slot_record.hpp).

class CPlayer;

namespace CNetplay {

// The slot's ship as the host has it at the end of a step goes into its
// record of the ship's life.
void note_life(int slot);
// A waiting ship asks to come back: it does no earlier than its countdown
// after its end (the host's copy counts it down as the player's own does);
// a request that comes earlier waits for the countdown, and is not lost. A
// request sent (`stamp`, a clock value) before the player had heard of the
// ship's end is of its last life, held back on the way or sent again while
// the player waited for the news of its respawn: it brings back nothing.
// So is held fire sent just as the news came (a held-back link brings
// seconds of the host's words at once, and the player's end acknowledges
// them before the game has taken them in): a request counts only when the
// news had reached the player a second before. (A player asks back only
// seconds after the news.)
void ask_respawn(int slot, CPlayer* ship, int stamp);
// Requests to come back that wait for the end of their ship's countdown.
// Brings back the waiting ships whose request waited for their countdown.
void respawn_when_due();

}  // namespace CNetplay
