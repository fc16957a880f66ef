/*
 * Runs encode and decode directly on byte buffers, with no socket or host, to pin the exact bytes
 * of the netplay messages and the decoder's answer to bad input. golden_table pairs messages with
 * their wire bytes and their direction of travel; every test but the one on text limits draws on
 * it, whole, by row number or for a valid packet to damage. decode returns null when it accepts a
 * packet and non-null when it refuses it, and the tests rest on that one signal. A change to the
 * wire format has to be made in the table too, and in the byte offsets that some tests patch.
 */
#include "Netplay/wire.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Basic/random.hpp"
#include "global.hpp"

namespace {

using namespace CNetplay;
using bytes = std::vector<uint8_t>;

// Little-endian bytes of a float.
bytes f(float x) {
    // The writer supplies the four bytes, so a table row can give a float by its value instead of
    // bytes worked out by hand.
    CNetWriter w;
    w.f32(x);
    return bytes(w.data(), w.data() + w.size());
}

// Joins hand-written byte lists with the results of f and str. A braced part such as {20} is a
// vector holding the one byte 20, not twenty zero bytes, because list initialization prefers the
// element list.
bytes cat(std::initializer_list<bytes> parts) {
    bytes out;
    for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Text has no length before it on the wire: the zero byte pushed here is the only mark of its end,
// so "Ace" takes four bytes.
bytes str(const std::string& s) {
    bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// Uses EXPECT and not ASSERT because ASSERT can only stand in a function returning void. After a
// failure the bytes written so far are still returned and compared by the caller.
bytes encoded(const CNetMessage& m) {
    CNetWriter w;
    EXPECT_TRUE(encode(m, w));
    EXPECT_FALSE(w.overflowed());
    return bytes(w.data(), w.data() + w.size());
}

// One row of the table. The direction is part of the row because decode reads the same type byte
// differently by sender: type 8 is a bare request from a client but carries a time from the host,
// and type 10 gains a result in the host's form.
struct Golden {
    const char* what;
    CNetMessage msg;
    bool from_host;  // the message travels from the host to a client
    bytes wire;
};

// Builds a message whose content lies in a CNetworkAction. host_form steers encode as from_host
// steers decode; for inputs and rays, which have two forms, the two must agree in a row or the
// bytes will not decode back.
CNetMessage timed(int type, bool host_form, CNetworkAction a) {
    CNetMessage m;
    m.type = type;
    m.host_form = host_form;
    m.act = a;
    return m;
}

// Sets only the type and slot; the caller fills in what else its type carries, and the rest keeps
// its defaults.
CNetMessage plain(int type, int slot) {
    CNetMessage m;
    m.type = type;
    m.slot = slot;
    return m;
}

// The order of the rows matters: other tests fetch rows 0 (sync), 5 (welcome), 10 (client ray), 11
// and 12 (host rays) by number, so new rows belong after these. Each call builds a new table,
// which leaves a caller free to alter its copy.
std::vector<Golden> golden_table() {
    std::vector<Golden> t;
    {
        // The values show sign and byte order: -3 becomes 0xfd, 300 seconds become 0x2c 1 and a
        // ping of 513 becomes 1 2, low byte first. Nine bytes of head and six floats put health at
        // byte 33, score at 34, the destroy timer at 35 and the ping at 36 and 37.
        CNetworkAction a;
        a.num = 3;
        a.flags = BIT_LEFT | BIT_HANDBRAKE | BIT_DESTROYED | BIT_WAITING;
        a.left_tap = -3;
        a.right_tap = 2;
        a.boost_cooldown = 150;
        a.ticks = 7;
        a.seconds = 300;
        a.pos = CVector(1, 2);
        a.vel = CVector(-1, 0.5f);
        a.ang_vel = 1;
        a.health = 200;
        a.score = -3;
        a.destroy_timer = 9;
        a.ping = 513;
        t.push_back({"sync", timed(NET_SYNC, true, a), true,
                     cat({{0, 3, 0x65, 0xfd, 2, 0x96, 7, 0x2c, 1}, f(1), f(2), f(-1), f(0.5f), f(0), f(1),
                          {200, 0xfd, 9, 1, 2}})});
    }
    {
        // An input gives its flags two bytes where a sync has one: these four make 0x0189, sent as
        // 0x89 1. The taps stand at the ends of their range, 15 and -15, and the ticks at 99, the
        // highest value below the refused 100.
        CNetworkAction a;
        a.num = 2;
        a.flags = BIT_LEFT | BIT_PRIMARY | BIT_FORWARD | BIT_IDLE;
        a.left_tap = 15;
        a.right_tap = -15;
        a.ticks = 99;
        a.seconds = 10;
        t.push_back({"client input", timed(NET_INPUT, false, a), false, {1, 2, 0x89, 1, 0x0f, 0xf1, 0, 99, 10, 0}});
        // The same action goes on into the host's form, which appends position, velocity, angle
        // and spin as six floats. These fields are set only after the client row was pushed, and
        // that row's ten bytes carry none of them.
        a.pos = CVector(1, 2);
        a.ang_pos = 0.5f;
        a.ang_vel = -1;
        a.boost_cooldown = 5;
        t.push_back({"host input", timed(NET_INPUT, true, a), true,
                     cat({{1, 2, 0x89, 1, 0x0f, 0xf1, 5, 99, 10, 0}, f(1), f(2), f(0), f(0), f(0.5f), f(-1)})});
    }
    {
        CNetworkAction a;
        a.num = 5;
        a.ticks = 1;
        a.seconds = 2;
        a.pos = CVector(2, 1);
        a.ang_pos = 1;
        t.push_back({"spawn", timed(NET_SPAWN, true, a), true, cat({{2, 5, 1, 2, 0}, f(2), f(1), f(1)})});
    }
    {
        CNetMessage m = plain(NET_NEW_PLAYER, 4);
        m.model = 7;
        t.push_back({"new player", m, true, {4, 4, 7}});
    }
    {
        // The head is type, slot, ticks and two bytes of seconds, then the level name and the frag
        // limit. Roster entries follow with no count before them: they run to the end of the
        // packet, each a slot, a name and three bytes.
        CNetMessage m = plain(NET_WELCOME, 1);
        m.ticks = 50;
        m.seconds = 3;
        m.name = "arena";
        m.frag_limit = 20;
        m.roster = {{0, "Host", 2, 1, 3}, {3, "Bot 3", 7, 0, 5}};
        t.push_back({"welcome", m, true,
                     cat({{6, 1, 50, 3, 0}, str("arena"), {20}, {0}, str("Host"), {2, 1, 3}, {3}, str("Bot 3"),
                          {7, 0, 5}})});
    }
    t.push_back({"player left", plain(NET_PLAYER_LEFT, 9), true, {7, 9}});
    t.push_back({"clock request", plain(NET_CLOCK, 0), false, {8}});
    {
        // The reply shares type 8 with the request above, so host_form has to be set for the time
        // to be written. 258 seconds is 0x0102 and goes out as 2 1.
        CNetMessage m = plain(NET_CLOCK, 0);
        m.host_form = true;
        m.ticks = 5;
        m.seconds = 258;
        t.push_back({"clock reply", m, true, {8, 5, 2, 1}});
    }
    {
        CNetworkAction a;
        a.num = 6;
        a.primary = 1;
        a.ticks = 10;
        a.pos = CVector(0.5f, -1);
        a.ang_pos = 2;
        t.push_back({"shot", timed(NET_SHOT, false, a), false, cat({{9, 6, 1, 10, 0, 0}, f(0.5f), f(-1), f(2)})});
    }
    {
        CNetworkAction a;
        // On a ray the flags field carries a number and not bits: 1100 is 0x044c, sent as 0x4c 4.
        a.num = 1;
        a.ticks = 0;
        a.seconds = 4;
        a.pos = CVector(1, 1);
        a.flags = 1100;
        t.push_back({"client ray", timed(NET_HITSCAN, false, a), false,
                     cat({{10, 1, 0, 0, 4, 0}, f(1), f(1), f(0), {0x4c, 4}})});
        // In the host's form the shooter's position comes from pos_alt, since pos holds the point
        // that was hit. After the common fields stands a marker byte: 19 is followed by that point
        // as two floats, 0 by the slot of the player hit.
        CNetworkAction h;
        h.num = 0;
        h.primary = 1;
        h.pos_alt = CVector(1, 2);
        h.pos = CVector(2, 0.5f);
        h.action_type = global::HITSCAN_SHOT_POSITION;
        t.push_back({"host ray at a point", timed(NET_HITSCAN, true, h), true,
                     cat({{10, 0, 1, 0, 0, 0}, f(1), f(2), f(0), {0, 0}, {19}, f(2), f(0.5f)})});
        h.action_type = global::HITSCAN_SHOT_PLAYER;
        h.pos = CVector();
        h.target = 4;
        t.push_back({"host ray at a player", timed(NET_HITSCAN, true, h), true,
                     cat({{10, 0, 1, 0, 0, 0}, f(1), f(2), f(0), {0, 0}, {0, 4}})});
    }
    {
        CNetMessage m = plain(NET_PLAYER_INFO, 2);
        m.name = "Ace";
        m.model = 3;
        m.primary = 2;
        m.secondary = 4;
        t.push_back({"player info", m, false, cat({{11, 2}, str("Ace"), {3, 2, 4}})});
    }
    {
        CNetMessage m = plain(NET_LEVEL_CHANGE, 0);
        m.name = "crucible";
        t.push_back({"level change", m, true, cat({{12, 0, 0, 0}, str("crucible")})});
    }
    {
        CNetMessage m = plain(NET_LOADOUT, 3);
        m.primary = 3;
        m.secondary = 5;
        t.push_back({"loadout", m, false, {13, 3, 3, 5}});
    }
    t.push_back({"winner", plain(NET_WINNER, 2), true, {14, 2}});
    {
        CNetMessage m = plain(NET_PERSONAL_MSG, 0);
        m.text = "You fragged Bot 2";
        t.push_back({"personal message", m, true, cat({{15}, str("You fragged Bot 2")})});
    }
    // Even an empty text sends its closing zero byte, so the shortest chat is three bytes long.
    t.push_back({"empty chat", plain(NET_CHAT, 1), false, {16, 1, 0}});
    {
        CNetMessage m = plain(NET_NO_CHANGE, 1);
        m.ticks = 20;
        m.seconds = 1;
        t.push_back({"keepalive", m, false, {18, 1, 20, 1, 0}});
    }
    {
        // Timers are two bytes each with no count before them; the row covers both ends of the
        // range, 0 and 65535.
        CNetMessage m = plain(NET_PICKUPS, 0);
        m.timers = {0, 65535, 300};
        t.push_back({"pickups", m, true, {19, 0, 0, 0xff, 0xff, 0x2c, 1}});
    }
    t.push_back({"kicked", plain(NET_KICKED, 5), true, {20, 5}});
    {
        CNetMessage m = plain(NET_FRAG_LIMIT, 0);
        m.frag_limit = 300;  // the low byte only
        t.push_back({"frag limit", m, true, {21, 44}});
    }
    // With moved left at its default the two bytes are still sent, as zeros, so both notices have
    // the same length.
    t.push_back({"clock notice", plain(NET_CLOCK_OUT_OF_SYNC, 7), true, {22, 7, 0, 0}});
    {
        CNetMessage m = plain(NET_CLOCK_OUT_OF_SYNC, 7);
        m.moved = 300;  // the steps the host's own clock fell behind
        t.push_back({"clock notice of a move", m, true, {22, 7, 0x2c, 1}});
    }
    return t;
}

// Checks both directions of the codec, then encodes the decoded message again. The second
// comparison is of bytes and not of fields because a field may lose something on the way: a frag
// limit of 300 comes back as 44, which still encodes to the same byte.
TEST(WireFormat, EveryMessageEncodesToItsBytesAndDecodesBackToThem) {
    for (const Golden& g : golden_table()) {
        SCOPED_TRACE(g.what);
        EXPECT_EQ(encoded(g.msg), g.wire);
        CNetMessage back;
        ASSERT_EQ(decode(g.wire.data(), g.wire.size(), g.from_host, back), nullptr);
        EXPECT_EQ(back.type, g.msg.type);
        EXPECT_EQ(encoded(back), g.wire);
    }
}

// Comparing bytes cannot show a field read with the wrong sign or into the wrong place if encode
// makes the matching mistake, so the decoded values are checked here one by one.
TEST(WireFormat, DecodedFieldsKeepSignsRangesAndKinds) {
    const std::vector<Golden> t = golden_table();
    CNetMessage m;
    ASSERT_EQ(decode(t[0].wire.data(), t[0].wire.size(), true, m), nullptr);
    EXPECT_EQ(m.act.action_type, global::SYNC);
    EXPECT_EQ(m.act.score, -3);
    EXPECT_EQ(m.act.health, 200);
    EXPECT_EQ(m.act.boost_cooldown, 150);  // unsigned on the wire
    EXPECT_EQ(m.act.left_tap, -3);
    EXPECT_EQ(m.act.ping, 513);
    EXPECT_EQ(m.act.seconds, 300);
    EXPECT_FLOAT_EQ(m.act.vel.x, -1.0f);

    // Health and score bytes of 255.
    bytes sync = t[0].wire;
    // Bytes 33 and 34 are health and score. The same 255 must read as 255 in the first, which is
    // unsigned, and as -1 in the second, which is signed.
    sync[33] = 255;
    sync[34] = 255;
    ASSERT_EQ(decode(sync.data(), sync.size(), true, m), nullptr);
    EXPECT_EQ(m.act.health, 255);
    EXPECT_EQ(m.act.score, -1);

    // The two results of a host ray.
    ASSERT_EQ(decode(t[11].wire.data(), t[11].wire.size(), true, m), nullptr);
    // The table's marker byte decides this: 19 gives a hit at a position, and 0, in the next row,
    // a hit on a player. m is reused, so each decode has to overwrite the action type left by the
    // one before.
    EXPECT_EQ(m.act.action_type, global::HITSCAN_SHOT_POSITION);
    EXPECT_FLOAT_EQ(m.act.pos.x, 2.0f);
    EXPECT_FLOAT_EQ(m.act.pos_alt.y, 2.0f);
    EXPECT_EQ(m.act.target, 0);
    ASSERT_EQ(decode(t[12].wire.data(), t[12].wire.size(), true, m), nullptr);
    EXPECT_EQ(m.act.action_type, global::HITSCAN_SHOT_PLAYER);
    EXPECT_EQ(m.act.target, 4);

    // A client's ray on the host keeps the shooter in pos.
    ASSERT_EQ(decode(t[10].wire.data(), t[10].wire.size(), false, m), nullptr);
    EXPECT_EQ(m.act.action_type, global::HITSCAN_SHOT);
    EXPECT_FLOAT_EQ(m.act.pos.x, 1.0f);
    EXPECT_EQ(m.act.flags, 1100);

    // The welcome roster.
    ASSERT_EQ(decode(t[5].wire.data(), t[5].wire.size(), true, m), nullptr);
    ASSERT_EQ(m.roster.size(), 2u);
    EXPECT_EQ(m.roster[1], (CRosterEntry{3, "Bot 3", 7, 0, 5}));
    EXPECT_EQ(m.name, "arena");
    EXPECT_EQ(m.frag_limit, 20);
}

TEST(WireFormat, NamesAndTextsAreCutToTheirLimits) {
    CNetMessage m = plain(NET_PLAYER_INFO, 1);
    m.name = std::string(15, 'n');
    EXPECT_EQ(encoded(m).size(), 2u + 16u + 3u);
    m.name = "abcdefghijklmnopqrst";  // 20 characters
    bytes w = encoded(m);
    EXPECT_EQ(w.size(), 2u + 16u + 3u);
    CNetMessage back;
    ASSERT_EQ(decode(w.data(), w.size(), false, back), nullptr);
    EXPECT_EQ(back.name, "abcdefghijklmno");

    CNetMessage chat = plain(NET_CHAT, 0);
    chat.text = std::string(63, 'x');
    EXPECT_EQ(encoded(chat).size(), 2u + 64u);
    chat.text = std::string(80, 'y');
    w = encoded(chat);
    ASSERT_EQ(w.size(), 2u + 64u);
    ASSERT_EQ(decode(w.data(), w.size(), true, back), nullptr);
    EXPECT_EQ(back.text, std::string(63, 'y'));

    // A peer's overlong name: the first 15 characters count, the rest up to
    // the zero byte is skipped, and the fields after it are read in place.
    bytes info = cat({{11, 1}, str(std::string(40, 'z')), {6, 1, 2}});
    ASSERT_EQ(decode(info.data(), info.size(), false, back), nullptr);
    EXPECT_EQ(back.name, std::string(15, 'z'));
    // These two fields lie behind the overlong name, so their values show that decode skipped
    // exactly to the byte after its zero.
    EXPECT_EQ(back.model, 6);
    EXPECT_EQ(back.secondary, 2);

    // Only printable ASCII of a received name or line is kept.
    bytes dirty = cat({{16, 2}, str("\x01hi\x7f there\x1b%n")});
    ASSERT_EQ(decode(dirty.data(), dirty.size(), false, back), nullptr);
    // The control bytes 0x01, 0x7f and 0x1b are dropped, but a percent sign is printable and
    // stays, so a received text can still contain something like %n.
    EXPECT_EQ(back.text, "hi there%n");
}

// Numbers that are merely too large are brought to the nearest limit and the message is accepted,
// unlike bad slots, models, weapons or ticks, which refuse the whole message.
TEST(WireFormat, ValuesOutOfRangeAreClampedWhereTheyArrive) {
    // Taps of 100 and -100, a boost cooldown of 200.
    bytes input = {1, 1, 0, 0, 100, 0x9c, 200, 0, 0, 0};
    // In the bytes above, 0x9c is -100 as a signed byte. The boost cooldown is unsigned, so 200 is
    // above its limit of 150 and not a negative number.
    CNetMessage m;
    ASSERT_EQ(decode(input.data(), input.size(), false, m), nullptr);
    EXPECT_EQ(m.act.left_tap, 15);
    EXPECT_EQ(m.act.right_tap, -15);
    EXPECT_EQ(m.act.boost_cooldown, 150);

    // An ion charge of 5000 becomes 1100.
    bytes ray = cat({{10, 1, 1, 0, 0, 0}, f(0), f(0), f(0), {0x88, 0x13}});
    ASSERT_EQ(decode(ray.data(), ray.size(), false, m), nullptr);
    EXPECT_EQ(m.act.flags, 1100);

    // A ping of 40000 stays positive.
    bytes sync = golden_table()[0].wire;
    // The ping's two bytes, low one first: 0x9c40 is 40000, which would turn negative in a signed
    // 16-bit field.
    sync[36] = 0x40;
    sync[37] = 0x9c;
    ASSERT_EQ(decode(sync.data(), sync.size(), true, m), nullptr);
    EXPECT_EQ(m.act.ping, 32767);

    // A roster entry and a pickup timer cut off by the end end their lists.
    bytes welcome = golden_table()[5].wire;
    // Two bytes less leave the last entry with its slot, its name and one of its three closing
    // bytes. The entry is dropped whole, while the complete one before it is kept.
    welcome.resize(welcome.size() - 2);
    ASSERT_EQ(decode(welcome.data(), welcome.size(), true, m), nullptr);
    EXPECT_EQ(m.roster.size(), 1u);
    // One whole timer of 5, then the first half of another, which is dropped.
    bytes pickups = {19, 5, 0, 6};
    ASSERT_EQ(decode(pickups.data(), pickups.size(), true, m), nullptr);
    EXPECT_EQ(m.timers, (std::vector<uint16_t>{5}));
}

// Each row is decoded on its own and must be refused; why it was refused is not looked at, so a
// new row should hold just the one mistake it names. Slots end at 15, models at 7, primary weapons
// at 3, secondary weapons at 5 and ticks at 99. The oversize chat is 513 bytes long: two of head,
// 510 letters and the zero.
TEST(WireFormat, BadMessagesAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Bad {
        const char* what;
        bytes wire;
        bool from_host;
    };
    const std::vector<Bad> table = {
        {"empty packet", {}, false},
        {"ticks of 100", cat({{9, 1, 1, 100, 0, 0}, f(0), f(0), f(0)}), false},
        {"clock reply with ticks of 255", {8, 255, 0, 0}, true},
        {"NaN position", cat({{9, 1, 1, 0, 0, 0}, f(nan), f(0), f(0)}), false},
        {"infinite angle", cat({{9, 1, 1, 0, 0, 0}, f(0), f(0), f(inf)}), false},
        {"NaN in a state", cat({{0, 1, 0, 0, 0, 0, 0, 0, 0}, f(0), f(0), f(0), f(0), f(0), f(-nan), {0, 0, 0, 0, 0}}),
         true},
        {"weapon class 2", cat({{9, 1, 2, 0, 0, 0}, f(0), f(0), f(0)}), false},
        {"input of slot 16", {1, 16, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"shot of slot 255", cat({{9, 255, 1, 0, 0, 0}, f(0), f(0), f(0)}), false},
        {"ray hitting slot 16", cat({{10, 0, 1, 0, 0, 0}, f(0), f(0), f(0), {0, 0}, {0, 16}}), true},
        {"ray result marker 5", cat({{10, 0, 1, 0, 0, 0}, f(0), f(0), f(0), {0, 0}, {5, 0}}), true},
        {"winner slot 16", {14, 16}, true},
        {"new player with model 8", {4, 2, 8}, true},
        {"player info with model 8", cat({{11, 1}, str("A"), {8, 0, 0}}), false},
        {"primary weapon 4", {13, 1, 4, 0}, false},
        {"secondary weapon 6", {13, 1, 0, 6}, false},
        {"roster entry of slot 16", cat({{6, 1, 0, 0, 0}, str("arena"), {20}, {16}, str("X"), {1, 1, 1}}), true},
        {"roster entry with model 9", cat({{6, 1, 0, 0, 0}, str("arena"), {20}, {2}, str("X"), {9, 1, 1}}), true},
        {"name without its end", {11, 1, 'a', 'b', 'c'}, false},
        {"chat without its end", {16, 1, 'h', 'i'}, false},
        {"oversize chat", cat({{16, 1}, bytes(510, 'a'), {0}}), false},
        {"type 3", {3, 0, 0, 0}, false},
        {"type 5", {5, 0}, true},
        {"type 17", {17, 0}, true},
        {"type 23", {23, 0}, true},
        {"type 255", {255}, false},
        {"a state sent to the host", golden_table()[0].wire, false},
        {"a kick sent to the host", {20, 1}, false},
        {"a keepalive sent to a client", {18, 1, 0, 0, 0}, true},
        // A shot or a ray is its fields and nothing more.
        {"a shot with a byte beyond it", cat({{9, 1, 1, 0, 0, 0}, f(0), f(0), f(0), {0}}), false},
        {"a client's ray with a byte beyond it", cat({{10, 1, 1, 0, 0, 0}, f(0), f(0), f(0), {0, 0}, {7}}), false},
        {"a ray in the host's form sent to the host", cat({{10, 1, 1, 0, 0, 0}, f(0), f(0), f(0), {0, 0}, {0, 2}}),
         false},
        {"a host's ray with bytes beyond it", cat({{10, 0, 1, 0, 0, 0}, f(0), f(0), f(0), {0, 0}, {0, 2, 2}}), true},
    };
    for (const Bad& b : table) {
        SCOPED_TRACE(b.what);
        CNetMessage m;
        EXPECT_NE(decode(b.wire.data(), b.wire.size(), b.from_host, m), nullptr);
    }
}

// Feeds decode every shorter beginning of each row, from no bytes up to one less than its required
// part. The direction matters here: a clock reply cut to its type byte looks just like a client's
// request, and is refused because it comes from the host.
TEST(WireFormat, EveryTruncatedMessageIsRefused) {
    for (const Golden& g : golden_table()) {
        SCOPED_TRACE(g.what);
        // The lists of a welcome and of pickups may end anywhere after their
        // fixed part.
        std::size_t fixed = g.wire.size();
        // Five bytes of head, "arena" with its zero byte, and the frag limit. From 12 bytes on the
        // packet is a valid welcome with an empty or shortened roster.
        if (g.msg.type == NET_WELCOME) fixed = 5 + 6 + 1;
        // The type byte alone is a valid message with no timers, so only the empty packet has to
        // be refused.
        if (g.msg.type == NET_PICKUPS) fixed = 1;
        for (std::size_t n = 0; n < fixed; ++n) {
            CNetMessage m;
            EXPECT_NE(decode(g.wire.data(), n, g.from_host, m), nullptr) << n << " bytes";
        }
    }
}

// Random packets, mangled and cut valid ones: the decoder never reads past
// a packet (the sanitizer build checks every byte) and whatever it accepts
// encodes again within 512 bytes.
TEST(WireFormat, RandomAndMangledPacketsNeverCrashTheDecoder) {
    // A fixed seed gives the same packets on each run, so a failure can be repeated.
    rng::seed(7);
    const std::vector<Golden> t = golden_table();
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        bytes p;
        if (i % 2 == 0) {
            p.resize(static_cast<std::size_t>(rng::draw() % 600));
            for (uint8_t& b : p) b = static_cast<uint8_t>(rng::draw());
            // The first byte is drawn from 0 to 23, because a fully random one would mostly name
            // no known type and be refused before any field is read.
            if (!p.empty()) p[0] = static_cast<uint8_t>(rng::draw() % 24);
        } else {
            // Odd rounds go through the table row by row: i of 1, 3 and 5 give rows 0, 1 and 2. Up
            // to three bytes are then overwritten and the end is cut at random, possibly by
            // nothing, so some packets stay valid.
            p = t[static_cast<std::size_t>(i / 2) % t.size()].wire;
            const int flips = rng::draw() % 4;
            for (int k = 0; k < flips && !p.empty(); ++k)
                p[static_cast<std::size_t>(rng::draw()) % p.size()] = static_cast<uint8_t>(rng::draw());
            p.resize(static_cast<std::size_t>(rng::draw()) % (p.size() + 1));
        }
        // An exact-size heap copy, so a read past the end is caught (an
        // empty packet is an allocation of no bytes: any read is caught).
        std::unique_ptr<uint8_t[]> exact(new uint8_t[p.size()]);
        std::copy(p.begin(), p.end(), exact.get());
        // Every packet is decoded as if from a client and as if from the host, since each
        // direction has its own types and forms; accepted counts the two separately.
        for (bool from_host : {false, true}) {
            CNetMessage m;
            if (decode(exact.get(), p.size(), from_host, m) != nullptr) continue;
            ++accepted;
            CNetWriter w;
            encode(m, w);
            EXPECT_FALSE(w.overflowed());
            // Encoding again can only shorten a packet: overlong texts are cut, unprintable
            // characters removed and unfinished list entries dropped. A longer result would mean
            // that decode made up content.
            EXPECT_LE(w.size(), static_cast<int>(p.size()));
        }
    }
    // Without this the test could pass with nearly everything refused and the checks on accepted
    // messages hardly run.
    EXPECT_GT(accepted, 1000);
}

}  // namespace
