#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Loops/loading.hpp"
#include "Loops/main_loop.hpp"
#include "Netplay/net_probes.hpp"
#include "Netplay/reckoning.hpp"
#include "global.hpp"

namespace {

struct ClockCase {
    const char* what;
    std::vector<uint32_t> readings;  // tick readings after the start, one pass each
    std::vector<int> steps;          // logic steps due in each pass
    bool reset_at_last = false;      // the match clock was zeroed before the last pass
};

// Steps run per pass of the loop for a sequence of timer readings.
std::vector<int> steps_per_pass(uint32_t start, const ClockCase& c) {
    CStepClock clock;
    clock.start(start);
    std::vector<int> out;
    for (std::size_t i = 0; i < c.readings.size(); ++i) {
        if (c.reset_at_last && i + 1 == c.readings.size()) global::reset_seconds = true;
        clock.advance(c.readings[i]);
        int n = 0;
        while (clock.step_due()) {
            clock.consume();
            ++n;
        }
        out.push_back(n);
    }
    return out;
}

TEST(StepClock, RunsOneStepPerTenMillisecondsOwed) {
    const ClockCase cases[] = {
        {"a short pass runs no step", {1005}, {0}},
        {"time gathers across passes", {1005, 1010, 1019, 1020}, {0, 1, 0, 1}},
        {"a stall runs every step owed", {1000 + 2000}, {200}},
        {"a reset drops the backlog and the pass", {1004, 1500}, {0, 0}, true},
    };
    for (const ClockCase& c : cases) {
        global::reset_seconds = false;
        EXPECT_EQ(steps_per_pass(1000, c), c.steps) << c.what;
        EXPECT_FALSE(global::reset_seconds) << c.what;
    }
}

TEST(StepClock, TimerWrapGivesTheTrueDifference) {
    const ClockCase wrap{"wrap", {5u}, {1}};
    EXPECT_EQ(steps_per_pass(0xFFFFFFFFu - 9u, wrap), std::vector<int>{1});
    // The step after a reset starts counting afresh.
    CStepClock clock;
    clock.start(0);
    clock.advance(25);
    global::reset_seconds = true;
    clock.advance(30);
    EXPECT_FALSE(clock.step_due());
    clock.advance(39);
    EXPECT_FALSE(clock.step_due());
    clock.advance(40);
    EXPECT_TRUE(clock.step_due());
}

// The tick reading the loop's tell of its owed steps takes.
uint32_t ticks_now = 0;
uint32_t read_ticks() { return ticks_now; }

// Before each step of a pass the loop tells the network the steps it owes
// besides that one, counted to the tick reading at the tell: a pass whose
// first steps took long owes the time they took too, which its own reading
// (taken before them) does not hold.
TEST(StepClock, TheLoopTellsTheStepsOwedCountedToTheReadingAtTheTell) {
    struct Row {
        const char* what;
        uint32_t start, pass;  // the clock's first reading and the pass's
        int taken;             // steps the pass took before the tell
        uint32_t tell;         // the reading at the tell
        int owed;
    };
    const Row rows[] = {
        {"at the pass's own reading", 1000, 1035, 0, 1035, 2},
        {"17 ms after the pass's reading", 1000, 1035, 0, 1052, 4},
        {"after a first step held up for 55 ms", 1000, 1035, 1, 1090, 7},
        {"less than two steps' time in all", 1000, 1012, 0, 1019, 0},
        {"across a wrap of the timer", 0xFFFFFFFAu, 20, 1, 45, 3},
    };
    // The network's wall clock stands still: it adds nothing to what was told.
    CNetplay::set_wall_clock([] { return 0LL; });
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CNetplay::forget_steps_owed();
        CStepClock clock;
        clock.start(r.start);
        clock.advance(r.pass);
        for (int i = 0; i < r.taken; ++i) clock.consume();
        ticks_now = r.tell;
        tell_steps_owed(clock, read_ticks);
        // As the step the tell came before: what it told is what is owed then.
        CNetplay::count_loop_step();
        EXPECT_EQ(CNetplay::steps_owed(), r.owed);
    }
    CNetplay::set_wall_clock(nullptr);
    CNetplay::forget_steps_owed();
}

TEST(LoadingProgress, FadesInHoldsAndFadesOut) {
    const struct {
        float elapsed;
        int progress;
    } cases[] = {{0.0f, 0},   {0.25f, 25}, {0.5f, 50},  {0.51f, 50}, {1.0f, 50},
                 {1.99f, 50}, {2.0f, 50},  {2.25f, 75}, {2.5f, 100}, {2.52f, 102}};
    for (const auto& c : cases) EXPECT_EQ(loading_progress(c.elapsed), c.progress) << c.elapsed;
}

// The built program, run without any display, ends at once with a line that
// names the cause and a failure status.
TEST(ProgramStart, NoDisplayEndsWithFailureAndSaysWhy) {
    const std::string cmd = "cd '" ZENTROVA_GAME_DIR "' && env -u DISPLAY SDL_VIDEODRIVER=x11 ./zentrova 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    const int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_NE(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("Zentrova cannot start: no display"), std::string::npos) << out;
}

}  // namespace
