/*
 * Turns a CNetMessage into packet bytes and packet bytes back into a checked CNetMessage. Both
 * directions run through message_fields, which walks one list of fields per type: encode hands it
 * a CFieldWriter, decode a CFieldReader, so the byte order cannot differ between them. kind_rules
 * says which types exist and which way each may travel, and is asked before a field is touched.
 * Errors while reading stick in the CNetReader: the first reason stays, later reads give zeros or
 * empty strings, and decode returns that reason at the end.
 */
#include "Netplay/wire.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "global.hpp"

namespace CNetplay {

std::string printable(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    // Bytes above 127 drop out whether char is signed or not: signed they are negative and fail
    // the lower bound, unsigned they fail the upper one.
    for (char c : s)
        if (c >= 32 && c <= 126) out += c;
    return out;
}

// --- Writer ---------------------------------------------------------------------

void CNetWriter::put(uint8_t b) {
    // The byte after the 512th is dropped and the flag stays set, while the bytes before it
    // remain. encode still returns true then, so its caller has to ask overflowed().
    if (pos_ >= max_packet) {
        overflow_ = true;
        return;
    }
    buf_[pos_++] = b;
}

void CNetWriter::u8(int x) { put(static_cast<uint8_t>(x & 0xff)); }

// Low byte first: 300 (0x012C) goes out as 0x2C, 0x01. Higher bits are lost, so 65537 arrives as
// 1.
void CNetWriter::u16(int x) {
    put(static_cast<uint8_t>(x & 0xff));
    put(static_cast<uint8_t>((x >> 8) & 0xff));
}

// The float's bits are copied, not converted, and sent lowest byte first by shifting, so the
// machine's own byte order does not matter: 1.0f (0x3F800000) goes as 00 00 80 3F.
void CNetWriter::f32(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    for (int i = 0; i < 4; ++i) put(static_cast<uint8_t>((bits >> (8 * i)) & 0xff));
}

void CNetWriter::clock(int ticks, int seconds) {
    u8(ticks);
    u16(seconds);
}

// The field is not padded: with a limit of 15, "abc" takes 4 bytes and a name of 20 characters
// takes 16. The limit must not be negative, as the cast would make it huge.
void CNetWriter::str(const std::string& s, int limit) {
    const std::size_t n = std::min<std::size_t>(s.size(), static_cast<std::size_t>(limit));
    for (std::size_t i = 0; i < n; ++i) put(static_cast<uint8_t>(s[i]));
    put(0);
}

// --- Reader ---------------------------------------------------------------------

void CNetReader::fail(const char* why) {
    // Only the pointer is kept, and decode returns it after the reader is gone, so a reason has to
    // be a string literal or live as long.
    if (error_ == nullptr) error_ = why;
}

// Has to come before each fixed-size read. pos_ never passes len_, so the subtraction cannot wrap,
// and a refused read leaves pos_ where it was.
bool CNetReader::take(std::size_t n) {
    if (!ok()) return false;
    if (len_ - pos_ < n) {
        fail("cut short");
        // Set only where no error stood before, so cut_off_ describes the reason that was kept;
        // the roster reader relies on this.
        cut_off_ = true;
        return false;
    }
    return true;
}

int CNetReader::u8() {
    if (!take(1)) return 0;
    return data_[pos_++];
}

// The byte is taken as two's complement: 255 becomes -1, 128 becomes -128.
int CNetReader::s8() { return static_cast<int8_t>(static_cast<uint8_t>(u8())); }

int CNetReader::u16() {
    if (!take(2)) return 0;
    const int v = data_[pos_] | (data_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
}

float CNetReader::f32() {
    if (!take(4)) return 0.0f;
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
    pos_ += 4;
    float x;
    std::memcpy(&x, &bits, sizeof x);
    // A NaN compares false with everything, so a later range check could let it through; it is
    // stopped here, before it gets into a position or speed.
    if (!std::isfinite(x)) {
        fail("a number that is not finite");
        return 0.0f;
    }
    return x;
}

void CNetReader::clock(int* ticks, int* seconds) {
    *ticks = u8();
    *seconds = u16();
    // Ticks are hundredths of a second, so 99 is the last before the next second. Both outputs are
    // already written by now, even when the check fails.
    if (*ticks > 99) fail("clock ticks above 99");
}

std::string CNetReader::str(int limit) {
    if (!ok()) return {};
    const uint8_t* start = data_ + pos_;
    const void* end = std::memchr(start, 0, len_ - pos_);
    if (end == nullptr) {
        fail("a name or text without its end");
        cut_off_ = true;
        return {};
    }
    // The limit cuts what is kept, not what is consumed: of a 40-character name 15 are looked at,
    // yet pos_ moves 41 bytes, so the next field starts in the right place. Unprintable characters
    // go after the cut, so the result may be shorter than the limit.
    const std::size_t n = static_cast<const uint8_t*>(end) - start;
    pos_ += n + 1;
    return printable(std::string(reinterpret_cast<const char*>(start), std::min<std::size_t>(n, limit)));
}

// --- Fields of the messages ---------------------------------------------------------
//
// Each message kind lists its fields once, in wire order, as a template over
// the direction: CFieldWriter writes them from a message, CFieldReader reads
// and checks them into one. The names say what a field is (a slot, a tap
// counter, a name), so that both directions give it the same bytes and the
// reader its check.

namespace {

// Has the same method names as CFieldReader, which lets one template serve both. It checks no
// ranges: values go out as their low bytes.
class CFieldWriter {
public:
    explicit CFieldWriter(CNetWriter& w) : w_(w) {}

    void u8(int x) { w_.u8(x); }
    void s8(int x) { w_.s8(x); }
    void u16(int x) { w_.u16(x); }
    void f32(float x) { w_.f32(x); }
    void vec(const CVector& v) {
        w_.f32(v.x);
        w_.f32(v.y);
    }
    void clock(int ticks, int seconds) { w_.clock(ticks, seconds); }
    void name(const std::string& s) { w_.name(s); }
    void text(const std::string& s) { w_.text(s); }

    void slot(int x) { u8(x); }
    void model(int x) { u8(x); }
    void weapons(int primary, int secondary) {
        u8(primary);
        u8(secondary);
    }
    void primary_flag(int x) { u8(x); }
    void tap(int x) { s8(x); }
    void boost_cooldown(int x) { u8(x); }
    void charge(int x) { u16(x); }
    void ping(int x) { u16(x); }
    void roster(const std::vector<CRosterEntry>& list);
    // No count is sent, so this must be a message's last field. At 255 timers the message is 1 +
    // 510 = 511 bytes, just within the packet.
    void timers(const std::vector<uint16_t>& list) {
        const std::size_t n = std::min<std::size_t>(list.size(), max_pickup_timers);
        for (std::size_t i = 0; i < n; ++i) u16(list[i]);
    }

    // What only a reader learns from the fields: nothing to write.
    void kind(int, int) {}
    void fail(const char*) {}

private:
    CNetWriter& w_;
};

class CFieldReader {
public:
    explicit CFieldReader(CNetReader& r) : r_(r) {}

    template <class T> void u8(T& x) { x = static_cast<T>(r_.u8()); }
    template <class T> void s8(T& x) { x = static_cast<T>(r_.s8()); }
    template <class T> void u16(T& x) { x = static_cast<T>(r_.u16()); }
    void f32(float& x) { x = r_.f32(); }
    void vec(CVector& v) {
        // Read into locals because C++ leaves the order of evaluating arguments open; two reads
        // inside the constructor call could swap x and y.
        const float x = r_.f32();
        const float y = r_.f32();
        v = CVector(x, y);
    }
    template <class T, class S> void clock(T& ticks, S& seconds) {
        int t = 0, s = 0;
        r_.clock(&t, &s);
        ticks = static_cast<T>(t);
        seconds = static_cast<S>(s);
    }
    void name(std::string& s) { s = r_.str(name_chars); }
    void text(std::string& s) { s = r_.str(text_chars); }

    void slot(int& x) {
        // The value is stored even when it is refused, so no field may be used before decode has
        // returned null. A u8 cannot be negative, so the upper bound is enough.
        x = r_.u8();
        if (x >= global::player_slots) r_.fail("a slot above 15");
    }
    void model(int& x) {
        x = r_.u8();
        if (x >= global::ship_models) r_.fail("a ship model above 7");
    }
    void weapons(int& primary, int& secondary) {
        primary = r_.u8();
        secondary = r_.u8();
        if (primary >= 4) r_.fail("a primary weapon above 3");
        if (secondary >= 6) r_.fail("a secondary weapon above 5");
    }
    void primary_flag(int& x) {
        x = r_.u8();
        if (x > 1) r_.fail("a weapon class other than 0 or 1");
    }
    // The values a peer may send out of range, clamped to it.
    void tap(int& x) { x = std::clamp(r_.s8(), -max_tap, max_tap); }
    void boost_cooldown(int& x) { x = std::min(r_.u8(), max_boost_cooldown); }
    void charge(uint16_t& x) { x = static_cast<uint16_t>(std::min(r_.u16(), max_charge)); }
    // Clamped before narrowing: 40000 becomes 32767, where a bare cast to int16_t would make it
    // negative.
    void ping(int16_t& x) { x = static_cast<int16_t>(std::min(r_.u16(), static_cast<int>(INT16_MAX))); }
    void roster(std::vector<CRosterEntry>& list);
    void timers(std::vector<uint16_t>& list) {
        // Stops at 255 entries or when fewer than two bytes are left; a single odd byte at the end
        // is ignored.
        while (r_.left() >= 2 && list.size() < static_cast<std::size_t>(max_pickup_timers))
            list.push_back(static_cast<uint16_t>(r_.u16()));
    }

    // The action a timed message becomes on the receiving side.
    void kind(int& action_type, int type) { action_type = type; }
    void fail(const char* why) { r_.fail(why); }

private:
    CNetReader& r_;
};

// Where M is const the fields are written, else read.
template <class Io, class M> void sync_fields(Io& io, M& a) {
    io.kind(a.action_type, global::SYNC);
    io.slot(a.num);
    // One byte holds bits 0 to 7, so BIT_IDLE (1 << 8) does not travel in a sync; input_fields
    // sends its flags as a u16.
    io.u8(a.flags);
    io.tap(a.left_tap);
    io.tap(a.right_tap);
    io.boost_cooldown(a.boost_cooldown);
    io.clock(a.ticks, a.seconds);
    io.vec(a.pos);
    io.vec(a.vel);
    io.f32(a.ang_pos);
    io.f32(a.ang_vel);
    io.u8(a.health);
    io.s8(a.score);
    io.u8(a.destroy_timer);
    io.ping(a.ping);
}

// The host adds the motion it has for the ship.
template <class Io, class M> void input_fields(Io& io, M& a, bool host_form) {
    io.kind(a.action_type, global::INPUT_ACTION);
    io.slot(a.num);
    io.u16(a.flags);
    io.tap(a.left_tap);
    io.tap(a.right_tap);
    io.boost_cooldown(a.boost_cooldown);
    io.clock(a.ticks, a.seconds);
    // The form is not marked in the bytes; it follows from who sent the packet. A client's input
    // is 10 bytes with its type, the host's 34.
    if (!host_form) return;
    io.vec(a.pos);
    io.vec(a.vel);
    io.f32(a.ang_pos);
    io.f32(a.ang_vel);
}

template <class Io, class M> void spawn_fields(Io& io, M& a) {
    io.kind(a.action_type, global::RESPAWN);
    io.slot(a.num);
    io.clock(a.ticks, a.seconds);
    io.vec(a.pos);
    io.f32(a.ang_pos);
}

// With its type byte a shot is exactly 18 bytes, and decode refuses a longer one.
template <class Io, class M> void shot_fields(Io& io, M& a) {
    io.kind(a.action_type, global::REGULAR_SHOT);
    io.slot(a.num);
    io.primary_flag(a.primary);
    io.clock(a.ticks, a.seconds);
    io.vec(a.pos);
    io.f32(a.ang_pos);
}

// The host sends the shooter in pos_alt and the result, a point in pos or a
// player in target; a client sends the shooter in pos.
template <class Io, class M> void hitscan_fields(Io& io, M& a, bool host_form) {
    io.slot(a.num);
    io.primary_flag(a.primary);
    io.clock(a.ticks, a.seconds);
    io.vec(host_form ? a.pos_alt : a.pos);
    io.f32(a.ang_pos);
    io.charge(a.flags);
    if (!host_form) {
        io.kind(a.action_type, global::HITSCAN_SHOT);
        return;
    }
    // Matters only when writing, where anything but a player hit goes out as a point. When
    // reading, the next line overwrites it with the byte received.
    int marker = a.action_type == global::HITSCAN_SHOT_PLAYER ? hit_player_marker : hit_point_marker;
    io.u8(marker);
    if (marker == hit_point_marker) {
        io.kind(a.action_type, global::HITSCAN_SHOT_POSITION);
        io.vec(a.pos);
    } else if (marker == hit_player_marker) {
        io.kind(a.action_type, global::HITSCAN_SHOT_PLAYER);
        io.slot(a.target);
    } else {
        // Reached only when reading, since the writer picks one of the two markers itself.
        io.fail("a ray result other than 19 or 0");
    }
}

template <class Io, class E> void roster_entry_fields(Io& io, E& e) {
    io.slot(e.slot);
    io.name(e.name);
    io.model(e.model);
    io.weapons(e.primary, e.secondary);
}

void CFieldWriter::roster(const std::vector<CRosterEntry>& list) {
    for (const CRosterEntry& e : list) roster_entry_fields(*this, e);
}

// Entries to the end of the packet; one cut off by the end ends the list.
void CFieldReader::roster(std::vector<CRosterEntry>& list) {
    while (r_.ok() && r_.left() > 0) {
        // Each entry is tried on a copy of the reader, so one cut off by the packet's end does not
        // fail the whole welcome. A bad value, such as slot 16, does: its reason is passed on to
        // r_.
        CNetReader entry = r_;
        CFieldReader io(entry);
        CRosterEntry e;
        roster_entry_fields(io, e);
        if (!entry.ok()) {
            if (!entry.cut_off()) r_.fail(entry.error());
            break;
        }
        list.push_back(e);
        // r_ refers to decode's reader, so this moves it past the entry. An entry takes at least 5
        // bytes, so the loop ends.
        r_ = entry;
    }
}

// The fields after the type byte.
template <class Io, class M> void message_fields(Io& io, M& m) {
    switch (m.type) {
    case NET_SYNC:
        sync_fields(io, m.act);
        break;
    case NET_INPUT:
        input_fields(io, m.act, m.host_form);
        break;
    case NET_SPAWN:
        spawn_fields(io, m.act);
        break;
    case NET_SHOT:
        shot_fields(io, m.act);
        break;
    case NET_HITSCAN:
        hitscan_fields(io, m.act, m.host_form);
        break;
    case NET_NEW_PLAYER:
        io.slot(m.slot);
        io.model(m.model);
        break;
    case NET_WELCOME:
        io.slot(m.slot);
        io.clock(m.ticks, m.seconds);
        io.name(m.name);
        io.u8(m.frag_limit);
        // Must stay last, as it reads to the packet's end. Sixteen full entries of 20 bytes after
        // at most 22 bytes of other fields make 342.
        io.roster(m.roster);
        break;
    case NET_CLOCK:
        // A client's request is the type byte alone; the host's answer adds three bytes of clock.
        if (m.host_form) io.clock(m.ticks, m.seconds);
        break;
    case NET_PLAYER_INFO:
        io.slot(m.slot);
        io.name(m.name);
        io.model(m.model);
        io.weapons(m.primary, m.secondary);
        break;
    case NET_LEVEL_CHANGE:
        io.clock(m.ticks, m.seconds);
        io.name(m.name);
        break;
    case NET_LOADOUT:
        io.slot(m.slot);
        io.weapons(m.primary, m.secondary);
        break;
    case NET_PERSONAL_MSG:
        io.text(m.text);
        break;
    case NET_CHAT:
        io.slot(m.slot);
        io.text(m.text);
        break;
    case NET_NO_CHANGE:
        io.slot(m.slot);
        io.clock(m.ticks, m.seconds);
        break;
    case NET_PICKUPS:
        io.timers(m.timers);
        break;
    case NET_FRAG_LIMIT:
        io.u8(m.frag_limit);
        break;
    case NET_PLAYER_LEFT:
    case NET_WINNER:
    case NET_KICKED:
        io.slot(m.slot);
        break;
    case NET_CLOCK_OUT_OF_SYNC:
        io.slot(m.slot);
        io.u16(m.moved);
        break;
    // Not reached through encode or decode, which ask rule_of first. A type added to kind_rules
    // without a case here would travel as its type byte alone.
    default:
        break;
    }
}

// Every message kind and the way it may travel: the reason a packet of it
// is refused when it goes the wrong way, or null where it may go that way.
struct CKindRule {
    int type;
    const char* refused_by_host;
    const char* refused_by_client;
};

// A type without a row is neither encoded nor decoded. Null in both columns means it may go both
// ways.
constexpr CKindRule kind_rules[] = {
    {NET_SYNC, "a state sent to the host", nullptr},
    {NET_INPUT, nullptr, nullptr},
    {NET_SPAWN, "a respawn sent to the host", nullptr},
    {NET_NEW_PLAYER, "a new player sent to the host", nullptr},
    {NET_WELCOME, "a welcome sent to the host", nullptr},
    {NET_PLAYER_LEFT, "a host message sent to the host", nullptr},
    {NET_CLOCK, nullptr, nullptr},
    {NET_SHOT, nullptr, nullptr},
    {NET_HITSCAN, nullptr, nullptr},
    {NET_PLAYER_INFO, nullptr, nullptr},
    {NET_LEVEL_CHANGE, "a level change sent to the host", nullptr},
    {NET_LOADOUT, nullptr, nullptr},
    {NET_WINNER, "a host message sent to the host", nullptr},
    {NET_PERSONAL_MSG, "a personal message sent to the host", nullptr},
    {NET_CHAT, nullptr, nullptr},
    {NET_NO_CHANGE, nullptr, "a keepalive sent by the host"},
    {NET_PICKUPS, "pickups sent to the host", nullptr},
    {NET_KICKED, "a host message sent to the host", nullptr},
    {NET_FRAG_LIMIT, "a frag limit sent to the host", nullptr},
    {NET_CLOCK_OUT_OF_SYNC, "a host message sent to the host", nullptr},
};

const CKindRule* rule_of(int type) {
    for (const CKindRule& k : kind_rules)
        if (k.type == type) return &k;
    return nullptr;
}

}  // namespace

// --- Encoding and decoding -----------------------------------------------------------

bool encode(const CNetMessage& m, CNetWriter& w) {
    // Returns before anything is written, so w is unchanged. The direction is not checked here,
    // only in decode.
    if (rule_of(m.type) == nullptr) return false;
    w.u8(m.type);
    CFieldWriter io(w);
    message_fields(io, m);
    return true;
}

const char* decode(const uint8_t* data, std::size_t length, bool from_host, CNetMessage& out) {
    // Clears what a reused message held; the lists are filled with push_back and would otherwise
    // keep old entries.
    out = CNetMessage{};
    if (length > static_cast<std::size_t>(max_packet)) return "longer than 512 bytes";
    if (length == 0) return "an empty packet";
    CNetReader r(data, length);
    out.type = r.u8();
    // Must be set before message_fields runs, which picks the host's or the client's form by it.
    out.host_form = from_host;
    const CKindRule* rule = rule_of(out.type);
    if (rule == nullptr) return "an unknown type";
    if (const char* why = from_host ? rule->refused_by_client : rule->refused_by_host) return why;
    CFieldReader io(r);
    message_fields(io, out);
    // A shot or a ray is its fields and nothing more: bytes beyond them are
    // no message of ours.
    if (r.ok() && r.left() > 0 && (out.type == NET_SHOT || out.type == NET_HITSCAN))
        r.fail("bytes beyond the message");
    return r.error();
}

}  // namespace CNetplay
