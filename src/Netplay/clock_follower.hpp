#pragma once
// A joined game's following of the host's match clock.
//
// Every timed message of the host carries a stamp of its clock no later
// than when the message went out (its own controls, shots, rays and
// respawns, and its clock replies, are stamped as they go; states and
// echoes earlier), so a stamp and this side's own steps since the message
// came give a clock value the host's has reached at least. The message that
// came quickest gives the highest such bound, and that bound and half the
// round trip (the quicker of ENet's measure, which no lost datagram holds
// up, and the quickest recent clock request's) is the estimate of the
// host's clock. A link that loses datagrams holds back everything behind a
// lost one on the one channel, for seconds: over a link that loses one in
// five, a message of it as quick as the link allows may not come for half a
// minute. The clock request and its reply go on a channel of their own,
// which only their own lost datagrams hold back: most replies come that
// quickly. A bound holds as long as the two clocks run at one pace, so it
// gives up only a step every `stamp_drift_steps` of its age, as far as two
// machines' clocks may run apart, and is forgotten after `host_stamp_life`.
//
// A clock reply moves the clock towards the estimate: whole while the clock
// is not yet set (the first replies after the welcome or a new level), and
// then by `clock_move` steps at most, since a jump would delete timed
// actions as too old or hold them back as too young; the host's reckoning
// counts on no more. The host's word that its own clock moved (it fell
// behind the wall clock: a stall, steps it let go) is the exception: the
// clock moves back by the steps the word tells at once, and so do the
// bounds from before it, whatever held the word back on its way.
//
// The follower reads nothing of the game, the link or the machine itself:
// each call is given what it needs (CClockReadings), and a move it decides
// is handed back for the caller to put on the match clock.

#include <climits>
#include <cstddef>
#include <deque>
#include <optional>

namespace CNetplay {

// What the follower reads of this side at a call.
struct CClockReadings {
    int clock = 0;            // the match clock value
    long long wall = 0;       // the wall clock, in steps (wall_steps)
    long long owed = 0;       // the steps the main loop owes (steps_owed)
    bool loop_tells = false;  // the main loop tells them (loop_tells_owed)
    int ping_ms = 0;          // the round trip ENet measured last, in milliseconds
};

// A move of the match clock a message of the host makes: from the value it
// stood at to the value it is to take.
struct CClockMove {
    int from = 0;
    int to = 0;
};

// A clock reply's move, and whether the clock is still off: not yet set, or
// further than `reply_tolerance` from the estimate (another request follows).
struct CReplyMove {
    CClockMove move;
    bool out_of_sync = false;
};

class CClockFollower {
public:
    // The round trips of clock replies kept.
    static constexpr std::size_t round_trips_kept = 8;

    // A new join: the own steps count afresh from the wall clock `wall`, and
    // every bound is forgotten (restart). What note_request kept stays: the
    // caller forgets the pending request itself (its send_time).
    void start(long long wall);
    // Forgets every bound: the clock is taken afresh from the host's word.
    void restart();

    // A message of the host stamped with the clock value `stamp` came now.
    void note_stamp(int stamp, const CClockReadings& r);
    // The host's clock now as its stamps tell, if any came lately, with
    // ENet's last round trip `ping_ms`.
    std::optional<int> estimate(int ping_ms) const;
    // One more step of the running match on this side. True when a set
    // clock stands off the host's stamps by more than a step or two
    // (`clock_tolerance`): it asks again (until it is set, every reply is
    // asked for anyway).
    bool count_own_step(const CClockReadings& r);

    // A clock request went out, while the match ran (`in_match`) or not.
    void note_request(bool in_match, const CClockReadings& r);
    // A clock reply stamped `stamp` came, `send_time` own steps after its
    // request went out (-1: none pending), its stamp already noted. The
    // clock moves towards the estimate; the caller puts `to` on it.
    CReplyMove take_reply(int stamp, int send_time, const CClockReadings& r);
    // The host's own clock fell `moved` steps behind the wall clock since it
    // last told this side its clock: the clock, at `now`, and what the host's
    // stamps told of it before, move back by as much. Nothing for a move of
    // no steps.
    std::optional<CClockMove> take_notice(int moved, int now);

    // The clock was set by the replies since the last restart.
    bool is_set() const { return set_; }
    // The clock value the host's latest notice moved the clock to, from
    // which it ran on a step at a time (INT_MIN: no such jump since the
    // clock started): see record_unbroken_since.
    int unbroken_since() const { return unbroken_since_; }
    // Steps of the running match on this side (never moved by the host's clock).
    int own_steps() const { return own_steps_; }
    // The round trips of the last few clock replies timed in the match, in
    // steps, the latest first.
    const std::deque<int>& round_trips() const { return round_trips_; }

private:
    struct CHostStamp {
        int steps;  // own steps when the message came
        int bound;  // its stamp less those steps
    };
    static long drift_rank(const CHostStamp& h);
    static int aged_bound(const CHostStamp& h, int now);
    int own_steps_owed(const CClockReadings& r) const;
    int own_steps_now(const CClockReadings& r) const;
    void forget_old_stamps();
    int one_way_steps(int ping_ms) const;

    // Bounds from the messages of the last `host_stamp_life` own steps, the
    // highest first, each one higher than every later one, less their ages'
    // drift (a later message with a higher bound makes the earlier ones
    // useless). Their order holds as they age: each gives up drift at one pace.
    std::deque<CHostStamp> stamps_;
    // The round trips of the last few clock replies timed in the match, in
    // steps: a host that stalls holds up ENet's own measure, which it smooths
    // over seconds, but not the quickest of these.
    std::deque<int> round_trips_;
    bool set_ = false;
    int replies_counted_ = 0;
    int unbroken_since_ = INT_MIN;
    // The pending request went out while the match ran: its reply counts
    // towards setting the clock only then.
    bool request_in_game_ = false;
    // The own steps the main loop owed when the pending request went out.
    int request_owed_ = 0;
    int own_steps_ = 0;
    // The wall clock, in steps, when the last own step was counted. The
    // network thread takes the host's messages whenever they come, also while
    // the main loop is held up (a long frame, a loaded machine, the level
    // loading): such a message came later than the own steps say, by the
    // steps the loop owes and those it has yet to find owed, which it takes
    // afterwards. Its bound counts them, or it would put the host's clock
    // that much ahead for as long as it lasts. (Steps the loop never takes,
    // outside the match, leave such a bound lower than it could be: the
    // estimate takes the highest.)
    long long own_step_wall_ = 0;
};

}  // namespace CNetplay
