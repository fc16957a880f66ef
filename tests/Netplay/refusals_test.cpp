// Refused messages: counted per peer, told in at most one line a second.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Netplay/refusals.hpp"
#include "Netplay/wire.hpp"

namespace {

using CNetplay::CRefusals;
using std::chrono::milliseconds;

TEST(Refusals, AFloodOfOnePeerGivesOneLineASecondWithItsCount) {
    CRefusals r;
    const auto t0 = CRefusals::clock_type::now();
    testing::internal::CaptureStdout();
    r.note(4, "cut short", t0);  // the first is told at once
    for (int i = 1; i < 500; ++i) r.note(4, i % 2 ? "an unknown type" : "cut short", t0 + milliseconds(i));
    r.note(CRefusals::host_peer, "an empty packet", t0 + milliseconds(10));  // another peer: its own line
    r.flush(t0 + milliseconds(999));  // not a second yet: nothing more
    r.note(4, "cut short", t0 + milliseconds(1000));  // a second after: the 500 since
    r.flush(t0 + milliseconds(1500));
    r.flush(t0 + milliseconds(3000));  // nothing waits
    r.note(4, "an unknown type", t0 + milliseconds(3100));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "Refused 1 message of slot 4 (the last: cut short).\n"
              "Refused 1 message of the host (the last: an empty packet).\n"
              "Refused 500 messages of slot 4 (the last: cut short).\n"
              "Refused 1 message of slot 4 (the last: an unknown type).\n");
    EXPECT_EQ(r.total(4), 502u);
    EXPECT_EQ(r.total(CRefusals::host_peer), 1u);
    EXPECT_EQ(r.total(3), 0u);
    // Counts left over are told by the flush a second after the last line.
    testing::internal::CaptureStdout();
    r.note(4, "cut short", t0 + milliseconds(3200));
    r.flush(t0 + milliseconds(4000));
    r.flush(t0 + milliseconds(4100));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Refused 1 message of slot 4 (the last: cut short).\n");
    r.note(-1, "out of range", t0);
    r.note(CRefusals::peers, "out of range", t0);
    EXPECT_EQ(r.total(-1), 0u);
}

TEST(Refusals, AnEmptyPacketIsNamedForWhatItIs) {
    CNetplay::CNetMessage m;
    for (bool from_host : {false, true}) EXPECT_STREQ(CNetplay::decode(nullptr, 0, from_host, m), "an empty packet");
    const uint8_t state[1] = {0};
    EXPECT_STREQ(CNetplay::decode(state, 1, false, m), "a state sent to the host");
}

}  // namespace
