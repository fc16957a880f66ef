#pragma once
// What the host knows of the client in each slot, in one record: what it
// heard from it and when, what the player heard of the host, its ship's
// lives, its trigger pulls, its late controls, its actions waiting for
// their turn and its rates. A new match (the clock starts again) and a new
// occupant of the slot each have one reset. Touched only while holding
// net_lock.
//
// A ship's life, as the host runs it and rules on its pulls:
//
//   IN PLAY --hit to 0--> WRECK --burnt out--> WAITING --fire held--> ASKED
//      ^                  (takes no controls;  (parked: no history;  (respawn_asked:
//      |                   its pulls are out    counts down 500       the request
//      |                   of play)             steps)                waits)
//      |                                          |                     |
//      |                  fire held once the      |                     | countdown
//      |                  countdown ran out       v                     | over
//      +-------------------------------------- BACK <-------------------+
//        (respawn_now: a spawn point, the history emptied, the converger's
//         record from the return; the player's game takes the news in a
//         trip later, by `back_by`)
//
// Fire held counts as a request only once the news of the ship's end had
// reached the player a second before: a request of the last life brings
// nothing back. A pull counts as of the ship in play when its stamp, less
// the lead the host's reckoning allows the player's clock, falls in play,
// or when the ship came back within what the player's clock may run behind
// the host's (`lag_cap`) after it: it then acts at the return.

#include <climits>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

#include "Netplay/actions.hpp"
#include "Netplay/delivery.hpp"
#include "Netplay/fire_record.hpp"
#include "Netplay/reckoning.hpp"
#include "Netplay/rulings.hpp"
#include "Netplay/trust_rules.hpp"
#include "global.hpp"

class CPlayer;
class CWeapon;

namespace CNetplay {

class CRefusals;

// A slot whose input came later than its reach (or from before a
// respawn): the host's copy of the ship took those controls late (or never)
// and flies apart from the client's until the client has the echo. For
// three seconds a shot of the slot that starts off the ship by up to 1.2
// units for every step its controls came late is not held against the
// player (it never flies).
struct CLateControls {
    int until = INT_MIN;     // the clock up to which far shots are excused
    float reach = 0.0f;      // how far beyond 20 units
    bool echo = false;       // an echo of the present state waits for the end of the step
    CNetworkAction last;     // the latest late input of the step
    // Inputs too late to act at all: the host's copy flew without them from
    // the stamp of the oldest on, and the player hears of it from the echo
    // sent at the clock `told`.
    int parted_from = INT_MAX;
    int told = INT_MIN;
};

// What the host heard from the slot: when it last heard from it, the steps
// it heard nothing in all, and for the last `heard_window` steps each step
// that brought word (that count as it stood after it, and the newest stamp
// among its messages, or `unstamped` when one carried none). And how far the
// slot's stamps ran from the host's clock at their arrival, for the last
// `offset_window` steps: only what can still be the most of the window is
// kept, the most of each step heard at most, so its front is the most.
struct CHeardMark {
    int clock;
    long quiet;  // after that step's word
    int newest;  // the newest stamp heard in the step
};
struct CHeard {
    int first = INT_MIN;  // the clock of the first stamped word of the match
    int newest = INT_MIN;  // the newest stamp of the match's word, `max_future` ahead at most
    int last = INT_MIN;
    long quiet = 0;
    std::deque<CHeardMark> marks;            // oldest first
    std::deque<std::pair<int, int>> leads;   // (arrival clock, stamp less arrival), oldest and most first

    // A message stamped with the clock value `stamp` (or `unstamped`) was
    // heard now.
    void note(int stamp);
    // The most the slot's stamps ran ahead of the host's clock at their
    // arrival lately (negative: behind it), or nothing when none came.
    std::optional<int> stamp_lead() const;
    // How late, beyond the step `cut` it acted at, the slot's action `age`
    // steps old may count as having come. Held up on the channel of the
    // actions, it was heard only after the steps the host heard nothing from
    // the slot since the action was sent: no later than that.
    int excused_lateness(int age, int cut) const;
};

// What the host may believe of the player's clock, from what it did and
// measured itself: when it told the player its clock (the welcome or a new
// match, and each clock reply), the round trip it measured then, and how
// far its own steps fell behind the wall clock since. A clock told whole
// runs at most half a round trip ahead of the host's; once set, a reply moves
// it by `clock_move` at most (one reply a second at most, which is as often
// as a player asks); and no clock runs faster than the wall clock,
// so it gains on the host's only by the steps the host fell behind.
// Nothing a client stamps moves this.
struct CClockTell {
    int clock = 0;      // the host's clock when it told
    bool whole = false; // the player takes it whole
    // The most steps this word may move the player's clock back: a reply
    // taken whole, from as far ahead as the reckoning let the clock run to
    // a round trip behind; a reply to a set clock, `clock_move` (one a
    // second at most); the welcome or a new match, nothing (every record
    // starts with it).
    int move = 0;
    // The host's notice of a move of its own clock: the steps the host fell
    // behind the wall clock since the player's bounds on its clock were last
    // set afresh (the welcome, a new match or the last notice), the small
    // falls between replies added up, less what the main loop still owes
    // (`max_told_move` at most); the player's clock moves back by as much.
    // The moves of several notices add up, however close together.
    int own = 0;
    // The least the player's clock read when it took this word in: the
    // newest stamp it had sent before the host told (it sent that before
    // it could hear the word), less what the words the host told in the
    // `max_late` steps before may have moved its clock back meanwhile
    // (INT_MIN: nothing stamped heard yet).
    int floor = INT_MIN;
};
// The host's own clock moves too: once it fell `own_move_notice` steps
// behind the wall clock since the player last set its bounds on it afresh
// (the welcome, a new match or the last notice), less what its main loop
// still owes, it tells the player by how much (its clock notice), and the
// player's clock moves back by as much. Until the player heard the notice
// its clock runs ahead by the move, and for a while its actions stamped
// before it followed still come (see reckoning.hpp).
struct COwnMove {
    int told = 0;              // the move of the latest notice, in steps
    int noticed_at = INT_MIN;  // the host's clock at the latest notice
    long long behind_at = 0;   // the host's fall behind the wall clock then, in all
    int lead_before = 0;       // the most the player's clock ran ahead then, the move with it
    // The same, held in the lead until the player heard the notice or a
    // round trip and the news' slack passed since it went out, whichever
    // comes first (as long as a player that acknowledges at once holds it).
    int held_lead = 0;
};
struct CClockReckoning {
    bool fresh = true;         // told whole by a welcome or a new match: noted at the next step
    int replies = 0;           // replies since the clock was last told whole (with those missed)
    int last_reply = INT_MIN;  // the host's clock at the last reply after the player's first stamped word
    int base = 0;              // the most the player's clock ran ahead at the last tell
    long told_steps = 0;       // the host's steps at the last tell
    long long told_wall = 0;   // the wall clock at the last tell, in steps
    // The same at the last word that set the player's bounds on the host's
    // clock afresh: the welcome or a new match, or a notice of a move of
    // the host's own. A reply moves the player's clock toward its bounds,
    // which a fall of the host's since then leaves too high: such falls add
    // up until the host tells them. Once these are older than the player
    // keeps the host's stamps (`host_stamp_life`), the last tell stands for
    // them.
    long set_steps = 0;
    long long set_wall = 0;
    std::deque<CClockTell> tells;  // oldest first, a few dozen back
    COwnMove own;
    long own_told = 0;         // the steps of the host's own moves told, in all

    // The steps the host fell behind the wall clock since the last tell.
    long long behind_since_tell() const;
    // The same since the player's bounds were last set afresh.
    long long behind_since_set() const;
};

// Whether the ship is in play: alive and not waiting to spawn.
bool in_play(const CPlayer& ship);

// A change of the ship's life, as the host saw it at the end of its steps.
struct CLifeChange {
    int clock = 0;
    bool in_play = false;   // alive and not waiting to spawn
};
// When the slot's ship came into play and went out of it, as the host saw
// it at the end of its steps: newest first, a few changes back.
struct CLife {
    const CPlayer* ship = nullptr;
    std::deque<CLifeChange> changes;   // newest first, a few back
    int parked_since = 0;   // the clock when the ship last began to wait for its respawn
    bool parked = false;

    // The ship `seen` as the host has it at the end of a step: a change of
    // its life goes in, and when it began to wait for its respawn. Another
    // ship than the record's starts it afresh.
    void note(const CPlayer& seen);
    // Whether the ship was in play at the host's clock `t`, as the host saw
    // it at the end of its steps.
    bool in_play_at(int t) const;
    // Where the host had the ship `age` steps ago, from the ship `seen` as it
    // has it now and its history of the ship's places (newest first); false
    // when its history does not reach that far (the ship was not in play
    // then).
    bool position_at(const CPlayer& seen, const std::deque<CPlayerPos>& history, int age, CVector* at) const;
};

// The trigger pulls of one weapon that the host acted on, by their stamps,
// and how many steps each needed after the one before it.
struct CPull {
    int stamp = 0;
    int needs = 0;
    int arrived = 0;  // the host's clock when its message came
    uint64_t seq = 0; // the order its message came in
};
// Where, in the order the slot's messages came, the player's game had
// followed the host's latest move of its own clock (its notice). When a
// pull acted only because that move may lie among the pulls it was weighed
// against, the latest of those was sent after the player followed the
// move (or the player was never honest). A player's messages come in the
// order it sent them, so every message from that one on was sent after it
// too: neither that move, nor an earlier notice's, nor a reply the player
// acknowledged before the notice went out lies between two of them.
struct CFollowed {
    int notice = INT_MIN;        // the host's clock at the notice (INT_MIN: none known)
    uint64_t from = UINT64_MAX;  // the order of the first message known sent after it
};
struct CPulls {
    int weapon_type = -1;
    std::deque<CPull> recent;  // oldest first
};
// What the rate says of a pull against one the host acted on (see
// CSlotRecord::rate_against): why it breaks the rate, if it does, and the
// order of the latest message of the pulls it weighed.
struct CRateFinding {
    std::optional<CRefusal> why;
    uint64_t latest = 0;
};

// What a client may say besides its actions: chat lines and player
// information each at a rate with a burst, and clock requests answered once
// every 10 steps at most. Measured in the host's logic steps.
struct CTalk {
    long chat_at = 0, info_at = 0;  // the step each credit was last topped up
    int chat_credit = trust::chat_rate.every * trust::chat_rate.burst;
    int info_credit = trust::info_rate.every * trust::info_rate.burst;
    long clock_answered = LONG_MIN / 2;
    bool clock_held = false;
};

// The slot's word that its controls stay as they were: the clock value it
// was sent at, waiting for its answer.
struct CUnchanged {
    int stamp = 0;
    bool waiting = false;
};


struct CSlotRecord {
    // Of the match: stamps and clocks in them belong to its clock.
    CHeard heard;
    CClockReckoning reckoning;
    CDelivery delivery;
    CLife life;
    CLateControls late;
    CUnchanged unchanged;
    CPulls pulls[2];          // the secondary's (0) and the primary's (1)
    CFollowed followed;
    // The primary's heat, or the Ion converger's charge, as the host's own
    // record has them; `fire_weapon` is the primary they are of (-1: none).
    CHeatRecord heat;
    CChargeRecord charge;
    int fire_weapon = -1;
    bool respawn_asked = false;
    int action_budget = trust::action_burst;
    // The slot's due actions waiting for their turn, in stamp order.
    std::deque<std::unique_ptr<CNetworkAction>> lane;
    // Of the occupant: what came of its shots and rays, by why.
    CPullBook pulls_book;
    CTalk talk;

    // The record, its primary's heat and charge started afresh for a
    // primary they are not of.
    CSlotRecord& fire_records(const CWeapon& primary);
    // Whether the slot's message of order `seq` was sent after the player's
    // game followed the host's latest move of its own clock (see CFollowed).
    bool sent_after_following(uint64_t seq) const;
    // Whether actions the player stamped before it followed the host's latest
    // own move may still come: until 300 steps after it heard the notice (a
    // link may hold them back that long; one never acknowledged counts as heard
    // 300 steps on).
    bool may_come_unfollowed() const;
    // The steps of the host's latest own move by which the player's copy of
    // its ship may have stood apart from the host's by their stamps when it
    // stamped `stamp` (0: none): the stamp is no older than the move, and it
    // is not long since the player heard of it (as may_come_unfollowed
    // judges the time).
    int unfollowed_move(int stamp) const;
    // The host's copy of the slot's ship flew on without the player's controls
    // from `stamp` on: until the player heard a word the host sent from now on,
    // its pulls stamped since may come from a copy apart from the host's.
    void mark_parted(int stamp);
    // An input `age` steps old came late and acted `cut` steps back: for
    // three seconds from now, shots of the slot that start off the ship by as
    // much as the lateness of its controls excuses are not held against it.
    void widen_reach(int age, int cut);
    // The units beyond `shot_reach` by which the two copies of the ship may
    // stand apart for late controls, for a pull `age` steps old that acts
    // `at` steps back.
    float excused_parting(int age, int at) const;
    // The pulls of the primary (`primary` 1) or of the secondary.
    CPulls& pulls_of(int primary) { return pulls[primary == 1 ? 1 : 0]; }
    const CPulls& pulls_of(int primary) const { return pulls[primary == 1 ? 1 : 0]; }

    // The rate of the slot's trigger pulls, by the slot's round trip `trip`
    // in steps, as ENet measured it last.
    //
    // What the rate says of the pull `a` of the weapon against the pull `q` the
    // host acted on: whether it comes too soon after it, or too shortly before
    // it; or whether the pulls the host acted on with stamps inside the window
    // of W steps between the two, `a` among them, number more than
    // (W + m) / firerate + 1 (so a batch of pulls, each spaced right from its
    // neighbours by a clock that moved, cannot beat the rate either).
    // m is the most the player's clock may have moved back between the two
    // stamps: by the host's replies (one taken whole by more than a few steps),
    // and by the moves of the host's own clock. Of pulls all sent once the
    // player had followed the host's latest notice of its own move, neither
    // that move nor a reply the player had before it counts. The stamps of the
    // pulls before a move stand that much later in the player's new reckoning,
    // and the spacing is taken so. With `own` false the move of the host's
    // latest notice does not count, and `latest` is the order of the latest
    // message of those it weighed.
    CRateFinding rate_against(int trip, const CNetworkAction& a, const CWeapon& w, const CPulls& p, const CPull& q,
                              bool own) const;
    // Whether the pull `a` of the weapon breaks the rate against a pull the
    // host acted on (see rate_against). No reply clears the record. Every
    // projectile of one pull (the shotgun's pellets, the two lasers) comes with
    // its one message. The Ion converger's charge bounds its rays, not this
    // count.
    std::optional<CRefusal> too_soon(int trip, const CNetworkAction& a, const CWeapon& w) const;
    // The pull `a` acts: it goes into the record. When only the move of the
    // host's latest notice let it act against an earlier pull, that move lies
    // among the pulls weighed: the latest of them was sent once the player had
    // followed it, and every message since was (see CFollowed).
    void note_pull(int trip, const CNetworkAction& a, const CWeapon& w);

    // The slot's share of actions and what came of its pulls. A refusal goes
    // to `counter`, the host's count of every peer's refused messages, under
    // the slot the action names.
    //
    // Whether the slot's share has room for the action `a`, `age` steps old;
    // past it the action is refused. Every action the host takes in spends it,
    // whatever path it takes.
    bool within_share(const CNetworkAction& a, int age, CRefusals& counter);
    // Books what came of the slot's pull `a`, once: a refusal is also counted
    // among the slot's refused messages, with its line.
    void book(const CNetworkAction& a, const CRuling& ruling, CRefusals& counter);
    // An input stamped `stamp` while the ship was in play that came once
    // `ship`, as the host has it now, was out of play: the wreck's path is not
    // rewound, so the host's copy flew its last steps without it, and the
    // player's pulls from its stamp on came from a copy that may stand apart
    // from the host's.
    void note_unreplayed(int stamp, const CPlayer& ship);

    // The reckoning of the player's clock (reckoning.cpp), by the slot's
    // round trip `trip` in steps, as ENet measured it last.
    //
    // Whether the player may not have followed the host's latest own move yet:
    // its notice is not yet heard, and not a round trip and the news' slack
    // since it went out (when a player that acknowledges at once on this link
    // has heard it: one that holds back its acknowledgements gains no longer).
    bool holds_move(int trip) const;
    // The most the player's clock may run ahead of the host's now, unbounded.
    long long lead_in_all(int trip) const;
    // The same, `trust::max_future` at most (see lead_cap in reckoning.hpp).
    int lead_cap(int trip) const;
    // The least the player's clock reads when it takes in a word the host
    // tells now (see CClockTell::floor): the newest stamp heard, less what
    // the words told in the `max_late` steps before may have moved it back
    // since it was sent, together as moved_between adds them.
    int clock_floor(int trip) const;
    // The requests for the clock a player whose game sets it would have sent
    // by now and that did not come: its game asks at the turn of a second of
    // its clock from its first stamped word on, each time once it took in the
    // reply to the one before (a round trip, and the steps its game may take).
    // A request that comes later than such a game's would have stands for
    // those it would have sent meanwhile, each answered by a reply it took
    // whole. (A reply the player never acknowledged counts as heard 300 steps
    // on.)
    int requests_missed(int trip) const;
    // Whether an action stamped `lead` steps ahead of the host's clock when
    // it arrived was stamped before the player followed a move of the host's
    // own clock (see stamped_before_following in reckoning.hpp).
    bool stamped_before_following(int trip, int lead) const;
    // The most the player's clock may have moved back between its stamps
    // `from` and `to` (see clock_moves_between in reckoning.hpp).
    CClockMoves moved_between(int trip, int from, int to, int came_by, int followed_at) const;
    // How far behind the host's clock the player's clock may run, by the
    // host's own reckoning, about the stamp `stamp`: a round trip (a reply
    // taken whole while its way back was slow), and what the host's replies
    // may have moved it back lately. The player's stamps never widen it.
    int lag_cap(int trip, int stamp) const;

    // What the player may have heard of the host, by the same round trip.
    //
    // How far the slot's clock runs from the host's: a player's stamps count
    // its own steps from the clock the host last told it, and either side may
    // fall behind the wall clock on a busy machine. Each timed message shows
    // it: its stamp less the host's clock at its arrival is the player's lead
    // less the steps of the trip (the heard part keeps these).
    //
    // How far ahead of the host's clock the slot's clock runs, as far as the
    // host can tell: its stamps' lead and the trip's steps (the host's word
    // reached the player by the host's clock `t`, so by the player's clock `t`
    // plus this at most), but never more than the host's own reckoning allows
    // (stamps from the future gain nothing).
    int clock_lead(int trip) const;
    // The host's clock value when the player's clock showed `t`, at the
    // latest: the newest of the host's words the player may have had by then
    // is the newest it had taken in by this.
    int latest_host_clock(int trip, int t) const;
    // Whether the slot's player may have heard, by the clock value `t`, of a
    // change of its ship's life at the clock value `c`: its link had
    // acknowledged a packet sent after the step of the change (one sent in
    // that step may have left before the change came about), the host's word
    // of it among them, `margin` steps before (its clock may move by 5 steps
    // at once). What a link acknowledged still waits for the player's game to
    // take it in: on a busy machine that takes a few tens of steps.
    bool heard_of(int trip, int c, int t, int margin) const;
    // Whether the slot's player had gone, at the clock value `t`, without news
    // from the host for longer than a round trip and a little slack explain
    // (see delivery.hpp). Its ship flew on its own meanwhile.
    bool without_news(int trip, int t) const;
    // Whether the player could not know yet, at the clock value `t`, that the
    // host's copy of its ship was not its own: the last change of the ship's
    // life before then (it went down, or came back elsewhere), or the controls
    // the host never had. The host's word of it had not reached the player, or
    // its game may not have taken it in yet.
    bool news_unheard(int trip, int t) const;
    // The latest stamp by which the player's game took in the return of its
    // ship into play (INT_MAX: not known yet, or the ship never went out):
    // when the host had the acknowledgement of the word of it, by a clock as
    // far ahead as the reckoning allows, and the steps its game may take.
    int back_by(int trip) const;
    // Whether a request to come back stamped `stamp` is of the ship's last
    // life: the ship is out of play, and the news of its end had not reached
    // the player `news_taken_in` steps before the stamp (see ask_respawn).
    bool of_last_life(int stamp) const;

    // The match clock starts again: what was recorded by the old one goes.
    void new_match();
    // Another player takes the slot (or it empties): everything goes.
    void new_occupant();
};

extern CSlotRecord slot_records[global::player_slots];

}  // namespace CNetplay
