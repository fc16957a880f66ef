// Network play on loopback as one client of a 16-player match sees it: a
// host with 14 bots on the largest level and one remote client, each a
// separate zentrova_netpeer process running the real game and network code.
//
// BM_InputEchoRoundTrip: the time from sending an input to the arrival of
// the host's echo of it (the remote client is a bare probe that stamps its
// inputs with the host's clock), in milliseconds.
// BM_SixteenPlayerTraffic: bytes per second each way while the remote
// client flies and fires: message payload, and on the wire (ENet's
// datagrams plus 28 bytes of IPv4 and UDP headers each).
// BM_MainLoopChatRoundTrip: a host with six bots and a client, each running
// the program's own main loop in a window (it needs an X display): the time
// from typing a chat line on one to its arrival in the other's log, eight
// lines taking turns each way, in milliseconds (median and slowest).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "instance.hpp"
#include "match_runner.hpp"

namespace {

using netpeer::Instance;

std::map<std::string, double> netstats(Instance& p) {
    const std::size_t from = p.count();
    p.send("netstats");
    return netpeer::line_numbers(p.line(p.wait_prefix("NETSTATS ", netpeer::hang_guard_ms, from)));
}

void BM_InputEchoRoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        Instance host(ZENTROVA_NETPEER, {"host", "14", matchkit::largest_level()});
        const int port = host.port();
        if (port == 0) {
            state.SkipWithError("the host did not start");
            return;
        }
        Instance probe(ZENTROVA_NETPEER, {"probe", std::to_string(port), "300"});
        const int i = probe.wait_prefix("RTT ", 60000);
        if (i < 0) {
            state.SkipWithError("no round trips measured");
            return;
        }
        for (const auto& [k, v] : netpeer::line_numbers(probe.line(i))) state.counters[k + (k == "n" ? "" : "_ms")] = v;
        probe.finish();
        host.finish();
    }
}
BENCHMARK(BM_InputEchoRoundTrip)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SixteenPlayerTraffic(benchmark::State& state) {
    constexpr int seconds = 10;
    for (auto _ : state) {
        Instance host(ZENTROVA_NETPEER, {"host", "14", matchkit::largest_level()});
        const int port = host.port();
        if (port == 0) {
            state.SkipWithError("the host did not start");
            return;
        }
        Instance client(ZENTROVA_NETPEER, {"join", std::to_string(port), "Remote"});
        const netpeer::View joined = client.wait_view([](const netpeer::View& v) { return v.num("game") == 1; }, 10000);
        if (joined.num("game") != 1) {
            state.SkipWithError("the client did not join");
            return;
        }
        // In play once its countdown is over.
        client.wait_view([](const netpeer::View& v) {
            const auto own = v.slots.find(v.num("id"));
            return own != v.slots.end() && !own->second.waiting;
        });
        const auto h0 = netstats(host), c0 = netstats(client);
        for (int s = 0; s < seconds; ++s) {
            client.send(s % 2 == 0 ? "thrust 60" : "fire 60");
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        const auto h1 = netstats(host), c1 = netstats(client);
        auto rate = [&](const std::map<std::string, double>& a, const std::map<std::string, double>& b,
                        const std::string& k) { return (b.at(k) - a.at(k)) / seconds; };
        auto wire = [&](const std::map<std::string, double>& a, const std::map<std::string, double>& b,
                        const std::string& bytes, const std::string& datagrams) {
            return rate(a, b, bytes) + 28.0 * rate(a, b, datagrams);
        };
        state.counters["host_to_client_payload_Bps"] = rate(h0, h1, "payload_sent");
        state.counters["host_to_client_wire_Bps"] = wire(h0, h1, "wire_sent", "datagrams_sent");
        state.counters["client_to_host_payload_Bps"] = rate(c0, c1, "payload_sent");
        state.counters["client_to_host_wire_Bps"] = wire(c0, c1, "wire_sent", "datagrams_sent");
        state.counters["client_received_payload_Bps"] = rate(c0, c1, "payload_received");
        state.counters["host_steps_per_s"] = rate(h0, h1, "clock");
        client.finish();
        host.finish();
    }
}
BENCHMARK(BM_SixteenPlayerTraffic)->Iterations(1)->Unit(benchmark::kSecond);

void BM_MainLoopChatRoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        Instance host(ZENTROVA_NETPEER, {"host", "6", "arena", "--main-loop"});
        const int started = host.wait_line(
            [](const std::string& l) { return l.rfind("PORT ", 0) == 0 || l == "NODISPLAY"; }, 60000);
        const std::string line = host.line(started);
        if (line.rfind("PORT ", 0) != 0) {
            state.SkipWithError(line == "NODISPLAY" ? "no X display"
                                                    : "the host did not start (it needs an X display)");
            return;
        }
        const int port = std::atoi(line.c_str() + 5);
        Instance client(ZENTROVA_NETPEER, {"join", std::to_string(port), "Joiner", "--main-loop"});
        const netpeer::View joined = client.wait_view([](const netpeer::View& v) { return v.num("game") == 1; }, 60000);
        if (joined.num("game") != 1) {
            state.SkipWithError("the client did not join");
            return;
        }
        client.send("thrust 400");
        client.send("fire 400");
        std::vector<double> waits;
        for (int i = 0; i < 8; ++i) {
            const bool from_client = i % 2 == 0;
            Instance& from = from_client ? client : host;
            Instance& to = from_client ? host : client;
            const std::string text = "line " + std::to_string(i);
            const std::string seen =
                "LOG #(000,255,255)[" + std::string(from_client ? "Joiner" : "Host") + "] " + text;
            const auto t0 = std::chrono::steady_clock::now();
            from.send("chat " + text);
            if (!to.has_line(seen, 30000)) {
                state.SkipWithError(("no answer to '" + text + "'").c_str());
                return;
            }
            waits.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        std::sort(waits.begin(), waits.end());
        state.counters["median_ms"] = waits[waits.size() / 2];
        state.counters["slowest_ms"] = waits.back();
        client.finish();
        host.finish();
    }
}
BENCHMARK(BM_MainLoopChatRoundTrip)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
