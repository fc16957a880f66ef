#pragma once
// The bytes of the network messages: a writer that builds one message in a
// 512-byte array, a bounded reader that never reads past the packet, and the
// encoder and checked decoder of every message kind.
//
// Every received message is untrusted. `decode` checks the length of every
// field, ends every name and text at its zero byte, refuses slots, ship
// models and weapon types out of range, clock ticks above 99, floats that
// are not finite and shots or rays with bytes beyond their fields, clamps
// the values a peer may send out of range (taps, boost cooldown, ion
// charge, ping) and keeps only printable ASCII of names and texts. A
// message that fails is refused whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Netplay/actions.hpp"

namespace CNetplay {

// Message kinds: the first byte of every message. Above each, who sends it
// and what its receiver does; the receiver's handler stands in the table of
// its side (`host_handlers` in server.cpp, `client_handlers` in client.cpp).
enum enum_message {
    // Host to every client: a ship's state at a stamp; queued and set on the ship at its step.
    NET_SYNC = 0,
    // Client to host, host to clients: a ship's controls at a stamp (the host's with its motion); queued for its step.
    NET_INPUT = 1,
    // Host to every client: a ship back in play at a place; queued as its respawn.
    NET_SPAWN = 2,
    // Host to the other clients: a new player's slot and ship type; the client makes its ship.
    NET_NEW_PLAYER = 4,
    // Host to a new client: its slot, the clock, the level, the frag limit and the players in play; the match starts.
    NET_WELCOME = 6,
    // Host to the other clients: a slot's player left; the slot goes out of play.
    NET_PLAYER_LEFT = 7,
    // Client to host: a clock request; the host answers with its clock, which the client's clock follows.
    NET_CLOCK = 8,
    // Client to host, host to every client: a projectile shot at a stamp; queued and launched at its step.
    NET_SHOT = 9,
    // Client to host: a ray at a stamp; the host rules on it and sends every client the ray with what it hit.
    NET_HITSCAN = 10,
    // Client to host, host to the others: a player's name, ship and weapons; put on the slot's ship.
    NET_PLAYER_INFO = 11,
    // Host to every client: the level and clock of a new match; the client loads it and takes the clock afresh.
    NET_LEVEL_CHANGE = 12,
    // Client to host, host to the others: a ship's weapons; the host takes them only while the ship is out of play.
    NET_LOADOUT = 13,
    // Host to every client: the winner's slot; the match ends (held while the level loads).
    NET_WINNER = 14,
    // Host to one client: a line for its own player, shown on its screen.
    NET_PERSONAL_MSG = 15,
    // Client to host, host to the others: a chat or log line; logged (and passed on by the host).
    NET_CHAT = 16,
    // Client to host: its controls are unchanged up to a stamp; the host answers with its ship as it was then.
    NET_NO_CHANGE = 18,
    // Host to one client: the pickups' timers; set on the level's pickups.
    NET_PICKUPS = 19,
    // Host to a kicked client: the client leaves the match and says why.
    NET_KICKED = 20,
    // Host to every client: the frag limit, taken as it is.
    NET_FRAG_LIMIT = 21,
    // Host to one client: its stamps stray from the host's clock; the client asks for the clock again.
    NET_CLOCK_OUT_OF_SYNC = 22,
};

inline constexpr int max_packet = 512;    // no message is longer; longer packets are refused
inline constexpr int name_chars = 15;     // characters of a name field before its zero byte
inline constexpr int text_chars = 63;     // characters of a text field
inline constexpr int max_charge = 1100;   // the ion converger's charge at most
inline constexpr int max_tap = 15;        // double-tap counters lie in -15..15
inline constexpr int max_boost_cooldown = 150;
inline constexpr int max_pickup_timers = 255;
inline constexpr int hit_point_marker = 19;   // host NET_HITSCAN: a point was hit
inline constexpr int hit_player_marker = 0;   // host NET_HITSCAN: a player was hit

// Input flag bits (u16 of NET_INPUT) and sync flag bits (u8 of NET_SYNC).
enum enum_flag_bits {
    BIT_LEFT = 1 << 0,
    BIT_RIGHT = 1 << 1,
    BIT_HANDBRAKE = 1 << 2,
    BIT_PRIMARY = 1 << 3,
    BIT_SECONDARY = 1 << 4,
    BIT_DESTROYED = 1 << 5,
    BIT_WAITING = 1 << 6,
    BIT_FORWARD = 1 << 7,
    BIT_IDLE = 1 << 8,
};

// The characters of s that are printable ASCII (32..126), in order.
std::string printable(const std::string& s);

// Builds one message. Writes stop at the end of the array (no message is
// that long; `overflowed` tells a caller that asked for more).
class CNetWriter {
public:
    void u8(int x);
    void s8(int x) { u8(x); }
    void u16(int x);
    void f32(float x);
    // The match clock or a stamp: u8 ticks then u16 seconds.
    void clock(int ticks, int seconds);
    // At most 15 characters, then a zero byte.
    void name(const std::string& s) { str(s, name_chars); }
    // At most 63 characters, then a zero byte.
    void text(const std::string& s) { str(s, text_chars); }

    const uint8_t* data() const { return buf_; }
    int size() const { return pos_; }
    bool overflowed() const { return overflow_; }

private:
    void str(const std::string& s, int limit);
    void put(uint8_t b);

    uint8_t buf_[max_packet] = {};
    int pos_ = 0;
    bool overflow_ = false;
};

// Reads one received packet. A read past the end fails the reader (and
// returns 0 or an empty string); the first failure's reason is kept.
class CNetReader {
public:
    CNetReader(const uint8_t* data, std::size_t length) : data_(data), len_(length) {}

    int u8();
    int s8();
    int u16();
    // A finite f32; anything else fails the reader.
    float f32();
    // The clock fields; ticks above 99 fail the reader.
    void clock(int* ticks, int* seconds);
    // The characters up to the zero byte, of which the first `limit` are
    // kept (printable ones only); fails when no zero byte ends the field.
    std::string str(int limit);

    // Fails the reader with the given reason unless it failed already.
    void fail(const char* why);
    bool ok() const { return error_ == nullptr; }
    // The reader failed because the packet ended (a field cut off, a name
    // or text without its zero byte), not because of a value.
    bool cut_off() const { return cut_off_; }
    const char* error() const { return error_; }
    std::size_t left() const { return len_ - pos_; }

private:
    bool take(std::size_t n);

    const uint8_t* data_;
    std::size_t len_;
    std::size_t pos_ = 0;
    const char* error_ = nullptr;
    bool cut_off_ = false;
};

// One roster entry of NET_WELCOME.
struct CRosterEntry {
    int slot = 0;
    std::string name;
    int model = 0;
    int primary = 0;
    int secondary = 0;
    bool operator==(const CRosterEntry&) const = default;
};

// One message, decoded or to be encoded. Which fields count depends on the
// type. The timed kinds (NET_SYNC, NET_INPUT, NET_SPAWN, NET_SHOT,
// NET_HITSCAN) keep their slot, stamp and values in `act`, filled as the
// receiving side queues it. The others use `slot`, the clock (`ticks`,
// `seconds`) and the fields they name.
struct CNetMessage {
    int type = -1;
    // NET_INPUT, NET_HITSCAN and NET_CLOCK come in two forms: the one the
    // host sends (true) and the one a client sends.
    bool host_form = false;
    CNetworkAction act;
    int slot = 0;
    int ticks = 0;
    int seconds = 0;
    std::string name;   // level name (welcome, level change) or player name (player info)
    std::string text;   // chat line, personal message
    int model = 0;
    int primary = 0;    // weapon types (player info, loadout)
    int secondary = 0;
    int frag_limit = 0;
    int moved = 0;      // clock notice: the steps the host's own clock fell behind
    std::vector<CRosterEntry> roster;
    std::vector<uint16_t> timers;
};

// Writes m into w. Values are written as their low bytes, as the wire has
// them; false for a type that is never sent.
bool encode(const CNetMessage& m, CNetWriter& w);

// Decodes and checks a packet received by a host (from_host false: the
// client forms) or by a client (from_host true). Returns nullptr when the
// message is good, else the reason it is refused; `out` is then unusable.
const char* decode(const uint8_t* data, std::size_t length, bool from_host, CNetMessage& out);

}  // namespace CNetplay
