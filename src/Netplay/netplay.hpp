#pragma once
// Network play: the state this instance shares with its network thread, the
// lock that guards it, the senders every side uses, and hosting.
//
// Everything the network thread shares with the main thread (the player
// slots and their ships, the message log, the match clock, the queues, the
// level's name and request flags, the frag limit, the pickups' timers, the
// flags below and the ENet hosts) is only touched while holding `net_lock`.
// The main thread holds it for each whole logic step and each frame; every
// operation here takes it itself as well (it is recursive).

#include <enet/enet.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

#include "Basic/primitives.hpp"

namespace CNetplay {

struct CNetMessage;

// --- State ------------------------------------------------------------------------

// A hosted or joined match is connected; while false every sender does nothing.
extern std::atomic<bool> net_up;
// This instance hosts the match (every match started from the menus is).
extern bool player_is_host;
// A clock notice from the host waits to be acted on (joined instance).
extern bool clock_out_of_sync;
// This instance's own slot: 0 on the host.
extern int player_id;
// Client: round-trip time to the host in milliseconds; 0 on the host.
extern int last_ping;
// Client: -1 while no clock request waits for its reply, else the steps since.
extern int send_time;
extern ENetHost* server;   // the host's ENet host
extern ENetHost* client;   // a joined instance's ENet host
extern ENetPeer* peer;     // client: the host's peer
extern ENetAddress address;  // the host's own address: any, port host_port
// UDP port of the host (1234; tests may choose 0 for any free port).
extern int host_port;
// How long a join waits for the host's name to be found and the host to
// answer before it gives up, in milliseconds (8000; tests may shorten it).
extern int connect_wait_ms;
// How a join finds the host's address from its name or dotted form: ENet's
// lookup (tests may put a slow one in its place). True when found.
extern std::function<bool(const std::string& name, ENetAddress* found)> look_up_host;

extern std::recursive_mutex net_lock;

// The network thread is waiting for net_lock. The main loop calls
// yield_to_network before it takes the lock for a step or a frame.
extern std::atomic<bool> wants_lock;
// Sleeps while the network thread wants the lock, 5 ms at most.
void yield_to_network();

// --- Accessors -------------------------------------------------------------------------

int id();
bool is_server();
int ping();
// A remote slot: 1..15, active, not a bot of this instance, not the host's
// second player in split screen.
bool remote_slot(int s);

// --- Senders (each does nothing while the network is down) ----------------------------

// The control state of slot `who` (on the host with its motion) to the peers.
void inputSend(int who);
// Client: a keepalive for slot `who`. Nothing on the host.
void noChangeSend(int who);
// A projectile shot of slot `who`: what 1 primary, 0 secondary.
void shotSend(int who, int what);
// An instant-ray shot of slot `who`; the host adds its result: the point
// `destination` when target is -1, else the slot target.
void hitscanSend(int who, int what, CVector destination, int target, int overheat);
// The weapons of slot `who`.
void loadoutSend(int who);
// A chat or log line from slot `who` (the host sends it to every client but
// `who`). Plays "msg" for a line a player typed, also with the network down.
void sendChatMsg(int who, std::string msg);

// --- Hosting --------------------------------------------------------------------------

// Opens the host on port 1234, starts the server thread and fills the slots
// with the local players and the bots.
void initServer();
// Ends hosting: stops and joins the server thread (also when the caller
// holds net_lock, at any depth), destroys the host and empties the queues.
void stopServer();
// Host: removes the first player of slots 1..15 with this exact name. 0
// when one was removed, else -1.
int kickPlayer(std::string name);
// Host: puts a new bot into the first free slot of 1..15; -1 when full.
int addBot();

// Host: the message of kind `what` about or to slot `which`.
void serverSend(int which, int what);
// Host: the state of slot `who` as it was `time` steps ago, to every client.
void syncOneForAll(int who, int time);
// Host: the state of every active slot, each at its last input, to every client.
void syncAllForAll();

// --- Readers (network thread; the message was decoded and checked) ------------------

// NET_INPUT: queues an INPUT_ACTION.
void actionRead(const CNetMessage& m);
// NET_SHOT: queues a REGULAR_SHOT unless it is the echo of an own shot.
void shotRead(const CNetMessage& m);
// NET_HITSCAN: queues the ray (host) or its result (client) unless own.
void hitscanRead(const CNetMessage& m);
// NET_SYNC (client): queues a SYNC.
void syncRead(const CNetMessage& m);
// NET_SPAWN (client): queues a RESPAWN.
void spawnRead(const CNetMessage& m);

// Host: handles one received packet of the peer holding `slot` (checked,
// dropped with one line when bad). Used by the server thread. `in_order`:
// it came on channel 0, behind everything the peer sent before it there.
void hostReceive(int slot, const enet_uint8* data, std::size_t length, bool in_order = true);

// Host: sends the echoes and clock notices waiting on the outgoing queue.
void processOutgoingActions();
// Host, main thread, once per logic step: applies the clients' actions that
// are due (rewinding the ships they concern) and sends the periodic state.
void processIncomingActions();
// Main thread, before each logic step: the steps the main loop owes
// besides it, which it runs at once (a loop that stood still catches up):
// a host's clock is not behind the wall clock by those for good, and a
// client's own steps are that many more by the wall clock.
void set_steps_owed(int steps);

// --- Joining ---------------------------------------------------------------------------

// Starts the client thread, which looks up the host at `ip` (a name or
// dotted address) and connects to it on host_port. The caller never waits
// for the name: a host that cannot be found or does not answer within
// connect_wait_ms ends on the info screen with FAILED.
void initClient(std::string ip);
// Ends a joined match's network; nothing while hosting or down.
void stopClient();
// Client: this player's slot, name, ship and weapons to the host.
void sendName();
// Client: asks the host for its match clock; the reply sets ours.
void syncClock();
// Client: handles one packet from the host (checked, dropped with one line
// when bad; before the welcome only the welcome and a clock reply count).
// Used by the client thread.
void clientReceive(const enet_uint8* data, std::size_t length);
// Client: the host's welcome has been accepted since the last initClient.
bool welcomed();
// Client, main thread, once per logic step: applies the host's actions that
// are due and keeps the match clock in step.
void clientActions();

// Joins a network thread that has ended by itself; nothing else.
void reap_network_thread();

}  // namespace CNetplay
