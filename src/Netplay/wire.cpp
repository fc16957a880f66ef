#include "Netplay/wire.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "global.hpp"

namespace CNetplay {

std::string printable(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c >= 32 && c <= 126) out += c;
    return out;
}

// --- Writer ---------------------------------------------------------------------

void CNetWriter::put(uint8_t b) {
    if (pos_ >= max_packet) {
        overflow_ = true;
        return;
    }
    buf_[pos_++] = b;
}

void CNetWriter::u8(int x) { put(static_cast<uint8_t>(x & 0xff)); }

void CNetWriter::u16(int x) {
    put(static_cast<uint8_t>(x & 0xff));
    put(static_cast<uint8_t>((x >> 8) & 0xff));
}

void CNetWriter::f32(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    for (int i = 0; i < 4; ++i) put(static_cast<uint8_t>((bits >> (8 * i)) & 0xff));
}

void CNetWriter::clock(int ticks, int seconds) {
    u8(ticks);
    u16(seconds);
}

void CNetWriter::str(const std::string& s, int limit) {
    const std::size_t n = std::min<std::size_t>(s.size(), static_cast<std::size_t>(limit));
    for (std::size_t i = 0; i < n; ++i) put(static_cast<uint8_t>(s[i]));
    put(0);
}

// --- Reader ---------------------------------------------------------------------

void CNetReader::fail(const char* why) {
    if (error_ == nullptr) error_ = why;
}

bool CNetReader::take(std::size_t n) {
    if (!ok()) return false;
    if (len_ - pos_ < n) {
        fail("cut short");
        cut_off_ = true;
        return false;
    }
    return true;
}

int CNetReader::u8() {
    if (!take(1)) return 0;
    return data_[pos_++];
}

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
    if (!std::isfinite(x)) {
        fail("a number that is not finite");
        return 0.0f;
    }
    return x;
}

void CNetReader::clock(int* ticks, int* seconds) {
    *ticks = u8();
    *seconds = u16();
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
    const std::size_t n = static_cast<const uint8_t*>(end) - start;
    pos_ += n + 1;
    return printable(std::string(reinterpret_cast<const char*>(start), std::min<std::size_t>(n, limit)));
}

// --- Encoding ------------------------------------------------------------------------

namespace {

void motion(CNetWriter& w, const CNetworkAction& a) {
    w.f32(a.pos.x);
    w.f32(a.pos.y);
    w.f32(a.vel.x);
    w.f32(a.vel.y);
    w.f32(a.ang_pos);
    w.f32(a.ang_vel);
}

void stamp(CNetWriter& w, const CNetworkAction& a) { w.clock(a.ticks, a.seconds); }

}  // namespace

bool encode(const CNetMessage& m, CNetWriter& w) {
    const CNetworkAction& a = m.act;
    switch (m.type) {
    case NET_SYNC:
        w.u8(NET_SYNC);
        w.u8(a.num);
        w.u8(a.flags);
        w.s8(a.left_tap);
        w.s8(a.right_tap);
        w.s8(a.boost_cooldown);
        stamp(w, a);
        motion(w, a);
        w.u8(a.health);
        w.s8(a.score);
        w.u8(a.destroy_timer);
        w.u16(a.ping);
        return true;
    case NET_INPUT:
        w.u8(NET_INPUT);
        w.u8(a.num);
        w.u16(a.flags);
        w.s8(a.left_tap);
        w.s8(a.right_tap);
        w.s8(a.boost_cooldown);
        stamp(w, a);
        if (m.host_form) motion(w, a);
        return true;
    case NET_SPAWN:
        w.u8(NET_SPAWN);
        w.u8(a.num);
        stamp(w, a);
        w.f32(a.pos.x);
        w.f32(a.pos.y);
        w.f32(a.ang_pos);
        return true;
    case NET_SHOT:
        w.u8(NET_SHOT);
        w.u8(a.num);
        w.u8(a.primary);
        stamp(w, a);
        w.f32(a.pos.x);
        w.f32(a.pos.y);
        w.f32(a.ang_pos);
        return true;
    case NET_HITSCAN: {
        // The host sends the shooter in pos_alt and the result in pos or
        // target; a client sends the shooter in pos.
        const CVector& shooter = m.host_form ? a.pos_alt : a.pos;
        w.u8(NET_HITSCAN);
        w.u8(a.num);
        w.u8(a.primary);
        stamp(w, a);
        w.f32(shooter.x);
        w.f32(shooter.y);
        w.f32(a.ang_pos);
        w.u16(a.flags);
        if (m.host_form) {
            if (a.action_type == global::HITSCAN_SHOT_PLAYER) {
                w.u8(hit_player_marker);
                w.u8(a.target);
            } else {
                w.u8(hit_point_marker);
                w.f32(a.pos.x);
                w.f32(a.pos.y);
            }
        }
        return true;
    }
    case NET_NEW_PLAYER:
        w.u8(NET_NEW_PLAYER);
        w.u8(m.slot);
        w.u8(m.model);
        return true;
    case NET_WELCOME:
        w.u8(NET_WELCOME);
        w.u8(m.slot);
        w.clock(m.ticks, m.seconds);
        w.name(m.name);
        w.u8(m.frag_limit);
        for (const CRosterEntry& e : m.roster) {
            w.u8(e.slot);
            w.name(e.name);
            w.u8(e.model);
            w.u8(e.primary);
            w.u8(e.secondary);
        }
        return true;
    case NET_CLOCK:
        w.u8(NET_CLOCK);
        if (m.host_form) w.clock(m.ticks, m.seconds);
        return true;
    case NET_PLAYER_INFO:
        w.u8(NET_PLAYER_INFO);
        w.u8(m.slot);
        w.name(m.name);
        w.u8(m.model);
        w.u8(m.primary);
        w.u8(m.secondary);
        return true;
    case NET_LEVEL_CHANGE:
        w.u8(NET_LEVEL_CHANGE);
        w.clock(m.ticks, m.seconds);
        w.name(m.name);
        return true;
    case NET_LOADOUT:
        w.u8(NET_LOADOUT);
        w.u8(m.slot);
        w.u8(m.primary);
        w.u8(m.secondary);
        return true;
    case NET_PERSONAL_MSG:
        w.u8(NET_PERSONAL_MSG);
        w.text(m.text);
        return true;
    case NET_CHAT:
        w.u8(NET_CHAT);
        w.u8(m.slot);
        w.text(m.text);
        return true;
    case NET_NO_CHANGE:
        w.u8(NET_NO_CHANGE);
        w.u8(m.slot);
        w.clock(m.ticks, m.seconds);
        return true;
    case NET_PICKUPS: {
        w.u8(NET_PICKUPS);
        const std::size_t n = std::min<std::size_t>(m.timers.size(), max_pickup_timers);
        for (std::size_t i = 0; i < n; ++i) w.u16(m.timers[i]);
        return true;
    }
    case NET_FRAG_LIMIT:
        w.u8(NET_FRAG_LIMIT);
        w.u8(m.frag_limit);
        return true;
    case NET_PLAYER_LEFT:
    case NET_WINNER:
    case NET_KICKED:
    case NET_CLOCK_OUT_OF_SYNC:
        w.u8(m.type);
        w.u8(m.slot);
        return true;
    default:
        return false;
    }
}

// --- Decoding ------------------------------------------------------------------------

namespace {

int slot_of(CNetReader& r) {
    const int s = r.u8();
    if (s >= global::player_slots) r.fail("a slot above 15");
    return s;
}

int model_of(CNetReader& r) {
    const int m = r.u8();
    if (m >= global::ship_models) r.fail("a ship model above 7");
    return m;
}

void weapons_of(CNetReader& r, int* primary, int* secondary) {
    *primary = r.u8();
    *secondary = r.u8();
    if (*primary >= 4) r.fail("a primary weapon above 3");
    if (*secondary >= 6) r.fail("a secondary weapon above 5");
}

void stamp_of(CNetReader& r, CNetworkAction& a) {
    int t = 0, s = 0;
    r.clock(&t, &s);
    a.ticks = static_cast<uint8_t>(t);
    a.seconds = static_cast<int16_t>(static_cast<uint16_t>(s));
}

// Taps and the boost cooldown as a peer may send them, clamped to their range.
void counters_of(CNetReader& r, CNetworkAction& a) {
    a.left_tap = std::clamp(r.s8(), -max_tap, max_tap);
    a.right_tap = std::clamp(r.s8(), -max_tap, max_tap);
    a.boost_cooldown = std::min(r.u8(), max_boost_cooldown);
}

CVector vector_of(CNetReader& r) {
    const float x = r.f32();
    const float y = r.f32();
    return CVector(x, y);
}

void motion_of(CNetReader& r, CNetworkAction& a) {
    a.pos = vector_of(r);
    a.vel = vector_of(r);
    a.ang_pos = r.f32();
    a.ang_vel = r.f32();
}

int primary_flag_of(CNetReader& r) {
    const int p = r.u8();
    if (p > 1) r.fail("a weapon class other than 0 or 1");
    return p;
}

}  // namespace

const char* decode(const uint8_t* data, std::size_t length, bool from_host, CNetMessage& out) {
    out = CNetMessage{};
    if (length > static_cast<std::size_t>(max_packet)) return "longer than 512 bytes";
    if (length == 0) return "an empty packet";
    CNetReader r(data, length);
    out.type = r.u8();
    out.host_form = from_host;
    CNetworkAction& a = out.act;
    switch (out.type) {
    case NET_SYNC:
        if (!from_host) return "a state sent to the host";
        a.action_type = global::SYNC;
        a.num = slot_of(r);
        a.flags = static_cast<uint16_t>(r.u8());
        counters_of(r, a);
        stamp_of(r, a);
        motion_of(r, a);
        a.health = r.u8();
        a.score = r.s8();
        a.destroy_timer = static_cast<uint8_t>(r.u8());
        a.ping = static_cast<int16_t>(std::min(r.u16(), static_cast<int>(INT16_MAX)));
        break;
    case NET_INPUT:
        a.action_type = global::INPUT_ACTION;
        a.num = slot_of(r);
        a.flags = static_cast<uint16_t>(r.u16());
        counters_of(r, a);
        stamp_of(r, a);
        if (from_host) motion_of(r, a);
        break;
    case NET_SPAWN:
        if (!from_host) return "a respawn sent to the host";
        a.action_type = global::RESPAWN;
        a.num = slot_of(r);
        stamp_of(r, a);
        a.pos = vector_of(r);
        a.ang_pos = r.f32();
        break;
    case NET_SHOT:
        a.action_type = global::REGULAR_SHOT;
        a.num = slot_of(r);
        a.primary = primary_flag_of(r);
        stamp_of(r, a);
        a.pos = vector_of(r);
        a.ang_pos = r.f32();
        break;
    case NET_HITSCAN: {
        a.num = slot_of(r);
        a.primary = primary_flag_of(r);
        stamp_of(r, a);
        const CVector shooter = vector_of(r);
        a.ang_pos = r.f32();
        a.flags = static_cast<uint16_t>(std::min(r.u16(), max_charge));
        if (!from_host) {
            a.action_type = global::HITSCAN_SHOT;
            a.pos = shooter;
            break;
        }
        a.pos_alt = shooter;
        const int marker = r.u8();
        if (marker == hit_point_marker) {
            a.action_type = global::HITSCAN_SHOT_POSITION;
            a.pos = vector_of(r);
        } else if (marker == hit_player_marker) {
            a.action_type = global::HITSCAN_SHOT_PLAYER;
            a.target = slot_of(r);
        } else {
            r.fail("a ray result other than 19 or 0");
        }
        break;
    }
    case NET_NEW_PLAYER:
        if (!from_host) return "a new player sent to the host";
        out.slot = slot_of(r);
        out.model = model_of(r);
        break;
    case NET_WELCOME:
        if (!from_host) return "a welcome sent to the host";
        out.slot = slot_of(r);
        r.clock(&out.ticks, &out.seconds);
        out.name = r.str(name_chars);
        out.frag_limit = r.u8();
        // Entries to the end of the packet; one cut off by the end ends the list.
        while (r.ok() && r.left() > 0) {
            CNetReader entry = r;
            CRosterEntry e;
            e.slot = slot_of(entry);
            e.name = entry.str(name_chars);
            e.model = model_of(entry);
            weapons_of(entry, &e.primary, &e.secondary);
            if (!entry.ok()) {
                if (!entry.cut_off()) r.fail(entry.error());
                break;
            }
            out.roster.push_back(e);
            r = entry;
        }
        break;
    case NET_CLOCK:
        if (from_host) r.clock(&out.ticks, &out.seconds);
        break;
    case NET_PLAYER_INFO:
        out.slot = slot_of(r);
        out.name = r.str(name_chars);
        out.model = model_of(r);
        weapons_of(r, &out.primary, &out.secondary);
        break;
    case NET_LEVEL_CHANGE:
        if (!from_host) return "a level change sent to the host";
        r.clock(&out.ticks, &out.seconds);
        out.name = r.str(name_chars);
        break;
    case NET_LOADOUT:
        out.slot = slot_of(r);
        weapons_of(r, &out.primary, &out.secondary);
        break;
    case NET_PERSONAL_MSG:
        if (!from_host) return "a personal message sent to the host";
        out.text = r.str(text_chars);
        break;
    case NET_CHAT:
        out.slot = slot_of(r);
        out.text = r.str(text_chars);
        break;
    case NET_NO_CHANGE:
        if (from_host) return "a keepalive sent by the host";
        out.slot = slot_of(r);
        r.clock(&out.ticks, &out.seconds);
        break;
    case NET_PICKUPS:
        if (!from_host) return "pickups sent to the host";
        while (r.left() >= 2 && out.timers.size() < static_cast<std::size_t>(max_pickup_timers))
            out.timers.push_back(static_cast<uint16_t>(r.u16()));
        break;
    case NET_FRAG_LIMIT:
        if (!from_host) return "a frag limit sent to the host";
        out.frag_limit = r.u8();
        break;
    case NET_PLAYER_LEFT:
    case NET_WINNER:
    case NET_KICKED:
    case NET_CLOCK_OUT_OF_SYNC:
        if (!from_host) return "a host message sent to the host";
        out.slot = slot_of(r);
        break;
    default:
        r.fail("an unknown type");
        break;
    }
    return r.error();
}

}  // namespace CNetplay
