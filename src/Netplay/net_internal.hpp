#pragma once
// What the network sources share among themselves: the network thread and
// its loop, a ship's controls and motion on a message, the remote slots,
// the sending of one built message and the queues of timed actions. The
// match clock, its stamps and the slot check live with the player slots
// (Entities/player_wrap.hpp); the figures only tests read, in
// Netplay/net_probes.hpp.

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <enet/enet.h>

#include "Netplay/trust_rules.hpp"
#include "Netplay/wire.hpp"
#include "global.hpp"

class CNetworkAction;

class CPlayer;
class CPlayerPos;

namespace CNetplay {

// The network thread of the host or of a joined instance.
extern std::thread net_thread;
// The network thread has left its loop and may be joined.
extern std::atomic<bool> thread_ended;

// Clears net_up and joins the network thread unless the caller is that
// thread (a thread never joins itself). Safe at any depth of net_lock: the
// thread gives up waiting for the lock once net_up is false.
void end_network_thread();

// The control bits every ship message carries: turning, handbrake, fire
// and thrust (each message adds its own further bits).
uint16_t control_bits(const CPlayer& ship);
// Puts the ship's controls on an input: the control bits with the away flag,
// the tap counters and the boost cooldown (apply_controls takes them back).
void put_controls(CNetworkAction& a, const CPlayer& ship);
// Puts the ship's tap counters and boost cooldown on an input.
void put_counters(CNetworkAction& a, const CPlayer& ship);
// Puts a ship's motion on a message: position, velocity, angle and spin, as
// recorded in the slot's history or as the ship has them now.
void put_motion(CNetworkAction& a, const CPlayerPos& p);
void put_motion(CNetworkAction& a, const CPlayer& ship);
// Puts a received input's controls on the ship: turning, handbrake, thrust,
// the away flag, the charge weapon's fire, the tap counters and the boost
// cooldown (never the secondary fire): the host's word on a ship, as a
// client takes it.
void apply_controls(CPlayer& ship, const CNetworkAction& a);
// A client's input as the host takes it: the control bits of apply_controls
// only. The tap counters and the boost cooldown stay the host's own (a
// rewind restored them to the input's step), so no claim shortens them. The
// player's clock may have moved by up to `clock_slack` steps since its last
// boost: a boost asked for with the host's cooldown at `clock_slack` or less
// counts the cooldown as over, and goes.
void apply_client_controls(CPlayer& ship, const CNetworkAction& a, int clock_slack);
// Arms the ship of another instance with the weapons a message names. A
// trigger held for the old primary is let go: only the converger's trigger
// comes with the inputs, and the new primary would fire on it by itself.
void give_weapons(CPlayer& ship, int primary, int secondary);

// The channel a message goes on. Everything goes on channel 0, in one
// order, but for the clock request and its reply: on channel 1 they are held
// back by no datagram of the rest that a link lost, only by their own, so a
// player's clock follows the host's as closely over a lossy link as over a
// clean one. (Nothing orders them against the rest, and nothing needs to:
// the host's word that its own clock moved goes on channel 0 with the
// stamps it moves.)
inline constexpr enet_uint8 clock_channel = 1;
enet_uint8 channel_of(const uint8_t* data, std::size_t length);
// Whether a message may come on the channel it came on: any on channel 0
// (a peer may send its clock messages there too), only the clock's on the
// clock channel.
bool fits_channel(enet_uint8 channel, const uint8_t* data, std::size_t length);

// Host: queues the message to the peer of every remote slot but `except`
// (-1: all of them). A packet queued to nobody is released.
void broadcast(const CNetWriter& w, int except);
// Host: queues the message to the peer of slot s, when it has one.
void send_to_slot(int s, const CNetWriter& w);
// Host: what was queued leaves now, in as few datagrams to each peer as it
// fills: at the end of each logic step's actions and of each turn of the
// network thread.
void flush_host();
// Client: the message to the host.
void send_to_host(const CNetWriter& w);

// Puts a copy of a received action on the incoming queue; a refusal of the
// sending peer when too many actions about its slot wait already.
void queue_action(const CNetworkAction& a);
// Empties both action queues, deleting what they hold.
void clear_queues();
// Client: back to the state before a join (no welcome, slot 0, no clock
// request, empty queues).
void reset_join_state();
// Client: one more step of the running match (counted by clientActions); a
// set clock that stands off the host's, as the stamps of its messages tell,
// asks for the host's clock again.
void count_own_step();
// Client: the clock value from which this side's record of the ships runs
// one entry a step. Before it the clock jumped (by the host's word of a
// move of its own clock): an entry's age no longer tells the step it was
// taken at.
int record_unbroken_since();
// Client: the slot of a winner the host announced before the level was
// loaded, or -1; it is then forgotten.
int take_held_winner();
// Host: slot s changes hands (its player left, was kicked, or a new one
// takes it): the actions waiting about it, incoming and outgoing, go.
void drop_slot_actions(int s);
// Host: hosting starts: the next processIncomingActions runs the periodic
// work whatever the clock shows, every slot's record starts afresh as for a
// new occupant, and the replays' figures start from nothing.
void restart_periodic_clock();
// Host, once per logic step: counts the step for the rates of what clients
// say, and answers the clock requests held until now.
void talk_step();
// Host: the logic steps it took since it began hosting.
long host_step_count();
// Host: the ship-steps it replays at most in one step for the late actions
// of all slots together.
inline constexpr int replay_budget = trust::replay_budget;
// Client: a state about to be queued is stamped no earlier than the state
// queued before it about the same slot (states are taken in the order the
// host sent them); forget_state_order starts afresh (a new match clock).
void in_sending_order(CNetworkAction& a);
void forget_state_order();
// Host: a message from slot s, stamped with the clock value `stamp` or
// `unstamped`, was heard now (the silences it ends bound how late its
// actions may claim to come, and its stamp shows how far the slot's clock
// runs from the host's).
inline constexpr int unstamped = INT_MAX;
void note_heard(int slot, int stamp = unstamped);
// Host: slot s says its controls are as they were up to the clock value
// `stamp`; the host answers its owner with where its copy of the ship was then.
void note_unchanged(int slot, int stamp);
// Host: its clock when the action `a` came (now, for one made here).
int came_at(const CNetworkAction& a);
// Whether the action is a trigger pull: a shot or a ray.
bool is_pull(const CNetworkAction& a);
// An outgoing action that goes to the slot it names alone: the host's state
// of the slot's ship, sent as an INPUT to its owner.
inline constexpr int owner_echo = 1000;

// The network thread's turn: takes net_lock in short attempts until it has
// it or the network stops (false then). Plain attempts with a pause between
// them rather than a timed lock: the thread sanitizer does not follow the
// timed lock of the C library.
bool take_lock(std::unique_lock<std::recursive_mutex>& lock);
// How long a network thread waits for traffic without the lock, and how
// many events it handles before it lets the main thread have the lock.
inline constexpr int wait_ms = 50;
inline constexpr int events_per_turn = 64;

// ENet resends a message the other side has not acknowledged after a wait
// it doubles each time: over a link that loses a datagram in five, one
// message lost a few times over then holds back everything behind it on the
// one channel for half a minute and more. A resend waits `resend_backoff`
// times the first wait at most. ENet takes a peer for gone once a wait of
// its own doubling reached `timeoutLimit` (32) times the first and nothing
// was acknowledged for its few seconds: a message resent as long as that
// doubling would have taken waits as ENet has it again, so a peer is found
// gone about when ENet's own doubling would find it gone.
// A bound is `resend_floor_ms` at the least: on a near link, where the
// first wait is a few milliseconds, a peer stalled for a while (a loaded
// machine) would otherwise be sent everything again many times a second.
inline constexpr int resend_backoff = 2;
inline constexpr unsigned resend_floor_ms = 500;
// Brings the waits of the host's resends back within their bound: ENet
// doubles them as it resends, so each network turn does it again.
void bound_resends(ENetHost* host, unsigned floor_ms = resend_floor_ms);

// What one side's network thread does in a turn, holding net_lock: first
// `begin_turn`, then `handle` for each event the host gives (events_per_turn
// at most), then, after the refusals' lines, `end_turn`.
struct CThreadTurn {
    std::function<void()> begin_turn = [] {};
    std::function<void(ENetEvent&)> handle;
    std::function<void()> end_turn = [] {};
};
// The loop of a network thread: waits for traffic on `host` without the
// lock, takes the lock in the thread's turn and runs `turn`, until the
// network stops.
void run_network_loop(ENetHost* host, const CThreadTurn& turn);
// Sets the network up and starts net_thread running `body`, marking the
// thread ended when `body` returns. No thread to spare: the network stays
// down and the line saying so is returned; otherwise an empty text.
std::string start_network_thread(std::function<void()> body);

}  // namespace CNetplay
