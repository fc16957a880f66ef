#pragma once
// The host applies its clients' controls to its copies of their ships, at
// the step each input was stamped at, and echoes them to every client.
//
// A slot whose input came later than its reach (or from before a respawn):
// the host's copy of the ship took those controls late (at the oldest step
// the reach allows) and flies apart from the client's until the client has
// the echo; a link that held a datagram back for seconds does that.
// Meanwhile, for three seconds, a shot of the slot that starts off the ship
// by up to 1.2 units for every step its controls came late (two ships part
// no faster) is not held against the player. It is never launched: a shot
// flies only from within 20 units of the host's copy. (A fresh shot from
// 100 units off, from a slot whose controls come in time and who hears the
// host in time, is refused and counted.)
//
// Lateness is only the client's word, so it counts no further than the
// silences the host heard since: a link that holds one datagram back holds
// back everything behind it on the channel of the actions (all but the
// clock's messages go on it), and nothing is heard from the slot meanwhile.
// A client that sends all along and stamps its actions seconds back is
// excused nothing.

class CNetworkAction;
class CPlayer;

namespace CNetplay {

// An input too late to act (held back over 300 steps): the host's copy of
// the ship flew without it from its stamp on. So did it without what a
// dropped pull set off beside it on the player's side (see blasts_beside),
// and a pull found to come from a copy standing apart from the host's
// shows the two parted from its stamp on. The echo at the end of the step
// tells the player, and everyone, the ship's present state with the
// controls it has, stamped now.
void note_parting(int slot, int stamp, const CPlayer& ship);
// The action goes out to every client as it is.
void echo(const CNetworkAction& a);
// An input `age` steps old, 100 at most: it acts at its own step, and its
// echo tells the ship's state at that step with the host's own counters.
void apply_input(const CNetworkAction& a, int age, CPlayer* ship);
// An input over 100 steps late: a link held it back, and others came with
// it. It acts at the step `at` steps back: its own, or the oldest its reach
// allows, or as far back as the history goes (a ship that came into play
// since). Of the late inputs of one step only the last is echoed, at the
// end of the step, stamped with the step it acted at and with where the
// ship stood then (or, for a ship waiting to spawn or an input the reach
// cut off, its present state, stamped now): a client replays another
// player's ship from each echo, and its own from the echo of its own input.
void apply_late_input(const CNetworkAction& a, int age, int at, CPlayer* ship);
// A client that holds its controls only says so now and then, and the host
// echoes nothing then: its ship flies on its own machine with no word from
// the host until the controls next change, and what parts it from the
// host's copy meanwhile (a wall met a step apart, the rounding of a replay)
// grows for seconds. The host answers each such word to the owner alone
// with where its copy was at the word's stamp, as it answers an input:
// every input sent before it has come, so that state is the host's last
// word. (The controls are the ship's own: they did not change since.)
void answer_unchanged();
// At the end of the step, each slot's echo of its last late input (or of its
// parting) goes out: with where the ship stood at the step it is stamped
// with, or, where the history does not reach that far or the ship waits to
// spawn, with its present state, stamped now.
void echo_late_inputs();

}  // namespace CNetplay
