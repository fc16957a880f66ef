#pragma once
// Network play as the ships see it: whether this instance hosts the match,
// and the sends a hit, a kill or a push makes. While no match is connected
// every sender does nothing.

#include "Basic/primitives.hpp"

namespace CNetplay {

// This instance hosts the match (every match started from the menus is).
extern bool player_is_host;
// A hosted or joined match is connected; while false every sender does nothing.
extern bool net_up;

bool is_server();
// Host: one message of kind `what` about or to slot `which` (15 a player's
// personal message, 16 the newest line of the message log).
void serverSend(int which, int what);
// Host: the state of every active slot, as it is now, to every client.
void syncAllForAll();
// Host: the state of slot `who` as it was `time` steps ago, to every client.
void syncOneForAll(int who, int time);
// The control state of slot `who` (on the host with its motion) to the peers.
void inputSend(int who);
// A projectile shot of slot `who`'s primary (what 1) or secondary (what 0)
// weapon, fired now from its present position and heading: a client sends it
// to the host, the host to the clients.
void shotSend(int who, int what);
// A ray of slot `who`'s weapon with its result: the end point, the slot hit
// (-1 for none) and the Ion converger's charge (0 for the other weapons).
void hitscanSend(int who, int what, CVector destination, int target, int overheat);

}  // namespace CNetplay
