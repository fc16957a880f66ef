#pragma once
// The main loop: whole logic steps of 1/LPS seconds of wall-clock time, each
// followed by as many as are due, then one frame, until input handling ends
// the program.

#include <cstdint>

// Wall-clock time not yet spent on logic steps, counted in whole
// milliseconds so that no rounding ever loses or adds a step.
struct CStepClock {
    uint64_t backlog_ms = 0;
    uint32_t last_time = 0;
    uint32_t new_time = 0;

    // Starts counting from the tick reading `now` (milliseconds).
    void start(uint32_t now);
    // Adds the time since the previous reading (a wrap of the 32-bit timer
    // still gives the true difference). A match clock set back to zero
    // (global::reset_seconds) drops the backlog and this reading's time.
    void advance(uint32_t now);
    // At least one logic step is owed.
    bool step_due() const;
    // The steps owed besides the next one: a backlog caught up on at once.
    int steps_owed() const;
    // The same at the tick reading `now`, with the time since the last
    // reading: steps that take long (a loaded machine) make the loop owe
    // more as it catches up, which the backlog learns only at the next
    // reading.
    int steps_owed_at(uint32_t now) const;
    // Takes one step's time off the backlog.
    void consume();
};

// Before each logic step of a pass: tells the network the steps the loop
// owes besides this one (CNetplay::set_steps_owed), counted to the tick
// reading `ticks` gives now, not to the pass's own reading: steps held up
// as the loop catches up add to them.
void tell_steps_owed(const CStepClock& clock, uint32_t (*ticks)());

// One logic step under the network lock: input, the logic step, the window
// check (with the rebuild of the menus) and the network actions that are due.
void main_step();
// One frame under the network lock.
void main_frame();
// Start-up, the loop, and the shutdown of the network and the display: 0
// after an orderly end, -1 when start-up fails.
int run_program();
