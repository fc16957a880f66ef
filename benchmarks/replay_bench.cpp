// The host's replays of late actions.
//
// BM_ReplayBudgetStep: one host step whose action processing spends the
// whole replay budget on late inputs of fifteen slots, in a sixteen-ship
// match on the largest shipped level (the logic steps between are not
// timed). The figure the budget is set by: about 2 ms a step.
// BM_LateInputBurst: a host (zentrova_netpeer) with an honest player and
// thirteen clients in play that each send 300 inputs stamped 290 steps back
// at one moment, three times 3 s apart: the longest logic step of the host
// meanwhile, the most ship-steps it replayed in one step and the steps it
// let go behind its clock.
// BM_RefusedConvergerRays: one host step that rules on 300 rays of a
// converger just back in play, each claiming a charge no step its player's
// game may have taken the return in at gives: the host keeps a reckoning of
// the weapon for each such step, and this trigger (held from the return,
// pressed every step since) keeps them all apart. With the argument 0 the
// player's link acknowledged the host's word of the return at once, and the
// rays are refused; with 1 it has not yet, so that every step up to the
// rays' stamp may have been the one (91 of them), and the rays are dropped
// (the player could not know). The logic steps before are not timed.
// BM_WorstRulingStep: the costliest step of rulings the host takes: two
// slots' convergers back in play with their triggers let go since, so that
// the host keeps a reckoning of each weapon for every step its player's
// game may have taken the return in at, 151, all apart, and whose links
// acknowledged the host's word of the return 95 steps late, so that each
// may still have been the one. Their players send rays that no reckoning
// gives the charge of, more than the replay budget rules on in a step: each
// is tried on all 151 and refused, and costs the budget its ruling and the
// reckonings it was tried on (trust::reckonings_per_ship_step). Both slots
// were heard every step, and their links acknowledged every other word at
// once, as a fight's are. The figure is one step's rulings, to set against
// BM_ReplayBudgetStep's whole budget of replays.
#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <sstream>
#include <string>

#include "Entities/player.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/net_probes.hpp"
#include "Netplay/netplay.hpp"
#include "Netplay/slot_record.hpp"
#include "Netplay/trust_rules.hpp"
#include "global.hpp"
#include "instance.hpp"
#include "match_runner.hpp"

namespace {

// Inputs of every slot but the host's own, stamped `age` steps back.
void queue_late_inputs(int per_slot, int age) {
    int ticks = 0, seconds = 0;
    stamp_split(clock_value() - age, &seconds, &ticks);
    for (int s = 1; s < global::player_slots; ++s)
        for (int i = 0; i < per_slot; ++i) {
            auto* a = new CNetworkAction();
            a->action_type = global::INPUT_ACTION;
            a->num = s;
            a->flags = static_cast<uint16_t>(i % 2 == 0 ? CNetplay::BIT_LEFT : CNetplay::BIT_FORWARD);
            a->ticks = static_cast<uint8_t>(ticks);
            a->seconds = static_cast<int16_t>(seconds);
            global::incoming_actions.push(a);
        }
}

void BM_ReplayBudgetStep(benchmark::State& state) {
    matchkit::Config c;
    c.level = matchkit::largest_level();
    c.ships = 16;
    matchkit::MatchRunner m(c);
    if (m.start() != 0) {
        state.SkipWithError("the level did not load");
        return;
    }
    m.set_script(matchkit::wander(false, false));
    m.spawn_all();
    m.run(300);
    // The host with its network marked up and no ENet host: what it sends goes nowhere.
    CNetplay::player_is_host = true;
    CNetplay::net_up = true;
    CNetplay::restart_periodic_clock();
    const int age = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        m.step();
        if (CNetplay::replay_figures().waiting < 100) queue_late_inputs(20, age);
        state.ResumeTiming();
        CNetplay::processIncomingActions();
        state.PauseTiming();
        const CNetplay::CReplayFigures f = CNetplay::replay_figures();
        if (f.last < CNetplay::replay_budget || f.waiting == 0) {
            state.SkipWithError("the step did not spend the whole replay budget");
            break;
        }
        state.counters["ship_steps"] = f.last;
        state.ResumeTiming();
    }
    state.counters["budget"] = CNetplay::replay_budget;
    state.counters["s_per_ship_step"] =
        benchmark::Counter(static_cast<double>(CNetplay::replay_budget) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    CNetplay::net_up = false;
    CNetplay::player_is_host = false;
    CNetplay::clear_queues();
    CNetplay::restart_periodic_clock();
}
BENCHMARK(BM_ReplayBudgetStep)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);

// A timed action of slot 1 stamped now.
CNetworkAction* of_slot_1(int kind) {
    auto* a = new CNetworkAction();
    a->action_type = kind;
    a->num = 1;
    a->ticks = static_cast<uint8_t>(global::level.time_ticks);
    a->seconds = static_cast<int16_t>(global::level.time_seconds);
    return a;
}

void BM_RefusedConvergerRays(benchmark::State& state) {
    matchkit::MatchRunner m;
    if (m.start() != 0) {
        state.SkipWithError("the level did not load");
        return;
    }
    m.spawn_all();
    m.set_script([](CPlayer& p, int slot, int) {
        if (slot == 1) return;  // its player's controls alone
        p.left = p.right = p.forward = p.attacking_primary = p.attacking_secondary = false;
        p.handbrake = true;
    });
    CNetplay::player_is_host = true;
    CNetplay::net_up = true;
    CNetplay::restart_periodic_clock();
    // The host never falls behind a wall clock that follows its steps.
    CNetplay::set_wall_clock([] { return CNetplay::host_step_count(); });
    auto finish = [&] {
        CNetplay::set_wall_clock(nullptr);
        CNetplay::net_up = false;
        CNetplay::player_is_host = false;
        CNetplay::clear_queues();
        CNetplay::restart_periodic_clock();
    };
    auto step = [&] {
        m.step();
        CNetplay::processIncomingActions();
    };
    // Slot 1 goes down with the converger and asks back holding its trigger,
    // then presses it every step.
    CPlayer* p = m.ship(1);
    CNetplay::give_weapons(*p, global::CHARGER, global::RAILGUN);
    m.kill(1);
    for (int i = 0; i < 2000 && (!p->waiting_for_spawn || p->counter > 0); ++i) step();
    auto press = [&] {
        CNetworkAction* a = of_slot_1(global::INPUT_ACTION);
        a->flags = CNetplay::BIT_PRIMARY;
        global::incoming_actions.push(a);
    };
    press();
    step();
    if (p->waiting_for_spawn) {
        state.SkipWithError("the ship did not come back");
        finish();
        return;
    }
    const bool unheard = state.range(0) == 1;
    if (unheard) CNetplay::slot_records[1].delivery.sent(1, clock_value());
    for (int i = 0; i < 90; ++i) {
        step();
        press();
    }
    step();
    const CNetplay::CChargeRecord& record = CNetplay::slot_records[1].charge;
    const std::size_t reckonings = record.reckonings();
    const CNetplay::CChargeRecord::CWork before = record.work();
    for (auto _ : state) {
        state.PauseTiming();
        CNetplay::slot_records[1].action_budget = CNetplay::trust::action_burst;
        for (int i = 0; i < 300; ++i) {
            CNetworkAction* a = of_slot_1(global::HITSCAN_SHOT);
            a->primary = 1;
            a->flags = 1000;
            a->pos = p->pos;
            a->ang_pos = p->get_ang_pos();
            global::incoming_actions.push(a);
        }
        const CNetplay::CPullFigures was = CNetplay::pull_figures(1);
        const uint64_t tried = record.work().tried;
        state.ResumeTiming();
        CNetplay::processIncomingActions();
        state.PauseTiming();
        const CNetplay::CPullFigures f = CNetplay::pull_figures(1);
        const uint64_t ruled = unheard ? f.of(CNetplay::CDrop::parted) - was.of(CNetplay::CDrop::parted)
                                       : f.of(CNetplay::CRefusal::charge_not_built) - was.of(CNetplay::CRefusal::charge_not_built);
        if (ruled != 300 || f.acted != was.acted || record.work().tried - tried < 300 * 50 ||
            record.reckonings() != reckonings) {
            state.SkipWithError("the rays were not all ruled out by the record, on 50 reckonings each at the least");
            break;
        }
        CNetplay::clear_queues();
        state.ResumeTiming();
    }
    const CNetplay::CChargeRecord::CWork after = record.work();
    const double rays = static_cast<double>(after.rays - before.rays);
    state.counters["reckonings"] = static_cast<double>(reckonings);
    state.counters["tried_per_ray"] = rays > 0 ? static_cast<double>(after.tried - before.tried) / rays : 0.0;
    state.counters["events_per_ray"] = rays > 0 ? static_cast<double>(after.events - before.events) / rays : 0.0;
    finish();
}
BENCHMARK(BM_RefusedConvergerRays)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WorstRulingStep(benchmark::State& state) {
    matchkit::MatchRunner m;
    if (m.start() != 0) {
        state.SkipWithError("the level did not load");
        return;
    }
    m.spawn_all();
    constexpr int slots[] = {1, 2};
    m.set_script([](CPlayer& p, int slot, int) {
        if (slot == 1 || slot == 2) return;  // their players' controls alone
        p.left = p.right = p.forward = p.attacking_primary = p.attacking_secondary = false;
        p.handbrake = true;
    });
    CNetplay::player_is_host = true;
    CNetplay::net_up = true;
    CNetplay::restart_periodic_clock();
    CNetplay::set_wall_clock([] { return CNetplay::host_step_count(); });
    auto finish = [&] {
        CNetplay::set_wall_clock(nullptr);
        CNetplay::net_up = false;
        CNetplay::player_is_host = false;
        CNetplay::clear_queues();
        CNetplay::restart_periodic_clock();
    };
    // Each step both slots are heard from and sent a packet, which their
    // links acknowledge at once while `acknowledging`.
    uint16_t packets = 0;
    bool acknowledging = true;
    auto step = [&] {
        m.step();
        for (const int s : slots) {
            CNetplay::note_heard(s, clock_value());
            CNetplay::slot_records[s].delivery.sent(packets, clock_value());
            if (acknowledging) CNetplay::slot_records[s].delivery.unacknowledged_from(std::nullopt, clock_value());
        }
        ++packets;
        CNetplay::processIncomingActions();
    };
    auto input = [](int s, bool fire) {
        CNetworkAction* a = of_slot_1(global::INPUT_ACTION);
        a->num = s;
        a->flags = fire ? CNetplay::BIT_PRIMARY : 0;
        global::incoming_actions.push(a);
    };
    // Both go down with the converger, ask to come back during the
    // countdown and let go of the trigger: they come back with it let go.
    for (const int s : slots) {
        CNetplay::give_weapons(*m.ship(s), global::CHARGER, global::RAILGUN);
        m.kill(s);
    }
    for (int i = 0; i < 300; ++i) step();
    for (const int s : slots) input(s, true);
    step();
    for (const int s : slots) input(s, false);
    step();
    // The host's word from a few steps before the return on is acknowledged
    // 95 steps after it.
    for (int i = 0; i < 2000 && (m.ship(1)->waiting_for_spawn || m.ship(2)->waiting_for_spawn); ++i) {
        acknowledging = m.ship(1)->counter > 3 && m.ship(2)->counter > 3;
        step();
    }
    if (m.ship(1)->waiting_for_spawn || m.ship(2)->waiting_for_spawn) {
        state.SkipWithError("the ships did not come back");
        finish();
        return;
    }
    const int back = clock_value();
    while (clock_value() < back + 160) {
        acknowledging = clock_value() >= back + 95;
        step();
    }
    constexpr std::size_t reckonings = CNetplay::CChargeRecord::most_return_steps + 1;
    constexpr std::size_t waiting = 350;
    // What the two slots' records and books stand at: reckonings tried,
    // rays refused for their charge, pulls acted on.
    const auto counts = [&] {
        std::array<uint64_t, 3> c{};
        for (const int s : slots) {
            c[0] += CNetplay::slot_records[s].charge.work().tried;
            c[1] += CNetplay::pull_figures(s).of(CNetplay::CRefusal::charge_not_built);
            c[2] += CNetplay::pull_figures(s).acted;
        }
        return c;
    };
    uint64_t ruled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const int s : slots) {
            CNetplay::CSlotRecord& r = CNetplay::slot_records[s];
            r.action_budget = CNetplay::trust::action_burst;
            for (std::size_t i = r.lane.size(); i < waiting; ++i) {
                CNetworkAction* a = of_slot_1(global::HITSCAN_SHOT);
                a->num = s;
                a->primary = 1;
                a->flags = 500;
                a->pos = m.ship(s)->pos;
                a->ang_pos = m.ship(s)->get_ang_pos();
                global::incoming_actions.push(a);
            }
        }
        const std::array<uint64_t, 3> before = counts();
        state.ResumeTiming();
        CNetplay::processIncomingActions();
        state.PauseTiming();
        const std::array<uint64_t, 3> after = counts();
        std::size_t left = 0;
        bool apart = true;
        for (const int s : slots) {
            left += CNetplay::slot_records[s].lane.size();
            apart = apart && CNetplay::slot_records[s].charge.reckonings() == reckonings;
        }
        const uint64_t refused = after[1] - before[1];
        if (CNetplay::replay_figures().last < CNetplay::replay_budget || after[2] != before[2] || !apart ||
            refused != 2 * waiting - left || after[0] - before[0] != refused * reckonings) {
            state.SkipWithError("the step did not spend the budget on rays each refused after all 151 reckonings");
            break;
        }
        ruled = refused;
        CNetplay::clear_queues();
        state.ResumeTiming();
    }
    state.counters["rays_ruled"] = static_cast<double>(ruled);
    state.counters["reckonings_per_ray"] = static_cast<double>(reckonings);
    state.counters["budget_spent"] = CNetplay::replay_figures().last;
    finish();
}
BENCHMARK(BM_WorstRulingStep)->Unit(benchmark::kMillisecond);

std::map<std::string, double> replays_of(netpeer::Instance& host) {
    const std::size_t from = host.count();
    host.send("replays");
    const int i = host.wait_prefix("REPLAYS ", 30000, from);
    return i < 0 ? std::map<std::string, double>{} : netpeer::line_numbers(host.line(i));
}

void BM_LateInputBurst(benchmark::State& state) {
    for (auto _ : state) {
        netpeer::Instance host(ZENTROVA_NETPEER, {"host", "0", "arena"});
        const int port = host.port();
        if (port == 0) {
            state.SkipWithError("the host did not start");
            return;
        }
        netpeer::Instance honest(ZENTROVA_NETPEER, {"join", std::to_string(port), "Honest"});
        netpeer::Instance burst(ZENTROVA_NETPEER, {"burst", std::to_string(port), "13", "3"});
        if (burst.wait_prefix("BURST ready", 60000) < 0) {
            state.SkipWithError("the bursting clients did not come into play");
            return;
        }
        const auto before = replays_of(host);
        burst.send("go");
        if (burst.wait_prefix("BURST done sent=11700", 60000) < 0) {
            state.SkipWithError("the bursts were not sent");
            return;
        }
        const auto after = replays_of(host);
        if (before.empty() || after.empty() || after.at("waited") <= before.at("waited")) {
            state.SkipWithError("the host never had actions wait for the budget");
            return;
        }
        state.counters["worst_step_ms"] = after.at("worst_step_us") / 1000.0;
        state.counters["most_ship_steps_in_a_step"] = after.at("most");
        state.counters["steps_lost"] = after.at("lost") - before.at("lost");
        state.counters["steps_lost_for_want_of_cpu"] = after.at("starved") - before.at("starved");
        state.counters["steps_taken"] = after.at("taken") - before.at("taken");
        burst.finish();
        honest.finish();
        host.finish();
    }
}
BENCHMARK(BM_LateInputBurst)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
