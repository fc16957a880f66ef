#pragma once
// A running zentrova_netpeer process for the network tests and benchmarks:
// its standard input takes commands, and a thread keeps everything it
// prints, so the process never waits on a full pipe.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Netplay/rulings.hpp"

namespace netpeer {

using clock_type = std::chrono::steady_clock;

// Every wait below ends on what it waits for: a line, a view of the match,
// the instance's own steps, its exit. A busy machine may make that take
// long; the bound only ends a wait that would never end, well inside the
// 300 s a test may take, and says what it waited for. Once a wait of a
// test gave up, every later wait of that test gives up at once (the
// instances started while others run belong to the same test), so that a
// hung test ends soon after its first wait gave up.
constexpr int hang_guard_ms = 120 * 1000;

// The numbers of a "KEY a=1 b=2" line a peer printed.
inline std::map<std::string, double> line_numbers(const std::string& line) {
    std::map<std::string, double> out;
    std::istringstream s(line);
    std::string kv;
    while (s >> kv) {
        const auto eq = kv.find('=');
        if (eq != std::string::npos) out[kv.substr(0, eq)] = std::atof(kv.substr(eq + 1).c_str());
    }
    return out;
}

// The counts of a "name:3,name:0,..." field, in the order of their kinds.
inline void counts_by_kind(const std::string& field, long* counts, int kinds) {
    std::istringstream s(field);
    std::string part;
    for (int k = 0; k < kinds && std::getline(s, part, ','); ++k) {
        const auto colon = part.find(':');
        counts[k] = colon == std::string::npos ? -1 : std::atol(part.substr(colon + 1).c_str());
    }
}

// One slot as an instance sees it.
struct Slot {
    std::string name;
    int health = 0;
    int score = 0;
    float x = 0, y = 0;
    bool waiting = false;
    bool destroyed = false;
    bool bot = false;
    int deaths = 0;         // seen by the instance since the slot filled
    int respawns = 0;
    long shots = 0;         // host: shots refused; client: shots of the slot launched from the host's word
    long refused = 0;       // messages of the slot refused (host)
    long wait = -1;         // the fewest steps from a death of its ship to the respawn after it (-1: none)
    double travel = -1.0;   // the length of the ship's path while in play, step to step, since the slot filled
    long pulls = 0;         // host: shots and rays acted on; client: own ones sent
    long dropped = 0;       // host: shots and rays dropped without counting against the player
    // host: the drops by why, and the refusals by why
    long drops[CNetplay::drop_kinds] = {};
    long refusals[CNetplay::refusal_kinds] = {};
    long of(CNetplay::CDrop why) const { return drops[static_cast<int>(why)]; }
    long of(CNetplay::CRefusal why) const { return refusals[static_cast<int>(why)]; }
};

// An instance's view of the match.
struct View {
    std::map<std::string, std::string> fields;
    std::map<int, Slot> slots;
    int num(const std::string& k) const {
        auto it = fields.find(k);
        return it == fields.end() ? -1 : std::atoi(it->second.c_str());
    }
    long count(const std::string& k) const {
        auto it = fields.find(k);
        return it == fields.end() ? -1 : std::atol(it->second.c_str());
    }
    double real(const std::string& k) const {
        auto it = fields.find(k);
        return it == fields.end() ? -1.0 : std::atof(it->second.c_str());
    }
    std::string str(const std::string& k) const {
        auto it = fields.find(k);
        return it == fields.end() ? std::string() : it->second;
    }
};

// A harness process with its standard input and output. A thread reads
// everything it prints as it comes, so the process never waits on a full pipe.
class Instance {
public:
    Instance(const std::string& program, const std::vector<std::string>& args) {
        // The first instance of a test starts it afresh.
        if (live()++ == 0) gave_up() = false;
        name_ = program.substr(program.find_last_of('/') + 1);
        for (const std::string& a : args) name_ += " " + a;
        // Everything the child needs is made before the fork: the test's
        // other threads (the readers of instances already running) may hold
        // the allocator's lock at that moment, and the child, which has only
        // the forking thread, would wait on it for ever. Between the fork and
        // the exec the child calls only what is safe there.
        std::string prog = program;
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        argv.push_back(prog.data());
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        int in[2], out[2];
        // Closed on exec, so that no later child holds an end of them (an
        // instance would not see its input end while one did).
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            execv(prog.c_str(), argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        signal(SIGPIPE, SIG_IGN);
        reader_ = std::thread([this, from = out[0]] {
            std::string partial;
            char buf[4096];
            ssize_t n;
            while ((n = read(from, buf, sizeof buf)) > 0) {
                partial.append(buf, static_cast<std::size_t>(n));
                std::size_t nl;
                std::lock_guard<std::mutex> g(mutex_);
                while ((nl = partial.find('\n')) != std::string::npos) {
                    lines_.push_back(partial.substr(0, nl));
                    partial.erase(0, nl + 1);
                }
            }
            close(from);
            output_ended_ = true;
        });
    }
    ~Instance() {
        if (to_ >= 0) close(to_);
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable()) reader_.join();
        --live();
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    void send(const std::string& line) {
        if (to_ < 0) return;
        const std::string l = line + "\n";
        if (write(to_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) std::perror("write");
    }

    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> g(mutex_);
        return lines_;
    }
    std::size_t count() {
        std::lock_guard<std::mutex> g(mutex_);
        return lines_.size();
    }
    // The lines from index `from` on.
    std::vector<std::string> lines_from(std::size_t from) {
        std::lock_guard<std::mutex> g(mutex_);
        return {lines_.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines_.size())), lines_.end()};
    }

    // Waits until a line from index `from` on satisfies pred; its index or
    // -1 (a wait of 0 ms looks at the lines already printed). `what` names
    // the line in the report of a wait that ended without it.
    int wait_line(const std::function<bool(const std::string&)>& pred, int ms = hang_guard_ms, std::size_t from = 0,
                  const std::string& what = "a line the test looks for") {
        const auto start = clock_type::now();
        const auto end = start + std::chrono::milliseconds(ms);
        std::size_t i = from;
        for (;;) {
            // An instance that ended (or closed its output) prints nothing more.
            const bool ended = output_ended_;
            for (const std::string& l : lines_from(i)) {
                if (pred(l)) return static_cast<int>(i);
                ++i;
            }
            if (ended || gave_up() || clock_type::now() > end) {
                if (ms > 0) gave_up_on(what, start, ended);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    int wait_prefix(const std::string& prefix, int ms = hang_guard_ms, std::size_t from = 0) {
        return wait_line([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, ms, from,
                         "a line starting \"" + prefix + "\"");
    }
    bool has_line(const std::string& l, int ms = hang_guard_ms) {
        return wait_line([&](const std::string& x) { return x == l; }, ms, 0, "the line \"" + l + "\"") >= 0;
    }
    // The port a hosting instance prints, or 0.
    int port() {
        const int i = wait_prefix("PORT ");
        return i < 0 ? 0 : std::atoi(line(i).substr(5).c_str());
    }
    std::string line(int i) {
        std::lock_guard<std::mutex> g(mutex_);
        return i >= 0 && static_cast<std::size_t>(i) < lines_.size() ? lines_[static_cast<std::size_t>(i)] : "";
    }

    View view() {
        const std::size_t from = count();
        send("state");
        const int end = wait_line([](const std::string& l) { return l == "END"; }, hang_guard_ms, from,
                                  "the end (\"END\") of its answer to \"state\"");
        View v;
        if (end < 0) return v;
        // The lines since the command, the END its last.
        std::vector<std::string> all = lines_from(from);
        all.resize(static_cast<std::size_t>(end) - from + 1);
        std::size_t start = all.size() - 1;
        while (start > 0 && all[start].rfind("STATE ", 0) != 0) --start;
        if (all[start].rfind("STATE ", 0) != 0) return v;
        std::istringstream s(all[start].substr(6));
        std::string kv;
        while (s >> kv) {
            const auto eq = kv.find('=');
            if (eq != std::string::npos) v.fields[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        for (std::size_t i = start + 1; i + 1 < all.size(); ++i) {
            const std::string& l = all[i];
            if (l.rfind("SLOT ", 0) != 0) continue;
            std::vector<std::string> f;
            std::istringstream fs(l.substr(5));
            std::string part;
            while (std::getline(fs, part, '|')) f.push_back(part);
            if (f.size() < 9) continue;
            Slot sl{f[1], std::atoi(f[2].c_str()), std::atoi(f[3].c_str()), std::strtof(f[4].c_str(), nullptr),
                    std::strtof(f[5].c_str(), nullptr), f[6] == "1", f[7] == "1", f[8] == "1"};
            if (f.size() >= 17) {
                sl.deaths = std::atoi(f[13].c_str());
                sl.respawns = std::atoi(f[14].c_str());
                sl.shots = std::atol(f[15].c_str());
                sl.refused = std::atol(f[16].c_str());
            }
            if (f.size() >= 18) sl.wait = std::atol(f[17].c_str());
            if (f.size() >= 19) sl.travel = std::atof(f[18].c_str());
            if (f.size() >= 23) {
                sl.pulls = std::atol(f[19].c_str());
                sl.dropped = std::atol(f[20].c_str());
                counts_by_kind(f[21], sl.drops, CNetplay::drop_kinds);
                counts_by_kind(f[22], sl.refusals, CNetplay::refusal_kinds);
            }
            v.slots[std::atoi(f[0].c_str())] = sl;
        }
        return v;
    }

    // Waits until the instance's view satisfies pred; the last view. `what`
    // names the view in the report of a wait that ended without it.
    View wait_view(const std::function<bool(const View&)>& pred, int ms = hang_guard_ms,
                   const std::string& what = "a state the test waits for") {
        const auto start = clock_type::now();
        const auto end = start + std::chrono::milliseconds(ms);
        View v = view();
        while (!pred(v)) {
            if (clock_type::now() >= end || output_ended_ || gave_up()) {
                gave_up_on(what, start, output_ended_);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            v = view();
        }
        return v;
    }
    // Waits until the instance has taken `steps` more logic steps; the view
    // then. (It looks again after about half the steps still due take on an
    // idle machine.)
    View wait_steps(long steps) {
        const auto start = clock_type::now();
        const auto end = start + std::chrono::milliseconds(hang_guard_ms);
        View v = view();
        const long until = v.count("steps") + steps;
        while (v.count("steps") < until) {
            if (clock_type::now() >= end || output_ended_ || gave_up()) {
                gave_up_on(std::to_string(steps) + " more steps, up to step " + std::to_string(until) + " (at " +
                               std::to_string(v.count("steps")) + ")",
                           start, output_ended_);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp((until - v.count("steps")) * 5, 10L, 500L)));
            v = view();
        }
        return v;
    }
    // Waits until a hosting instance holds no client action for a later
    // step (what came has been ruled on), then `steps` steps more.
    View wait_quiet(long steps = 5) {
        wait_view([](const View& v) { return v.count("waiting") == 0; }, hang_guard_ms,
                  "no client action held for a later step (waiting=0)");
        return wait_steps(steps);
    }
    // Waits until a joined instance's clock reaches `clock`: it has taken in
    // the host's word up to then.
    View wait_clock(long clock) {
        return wait_view([&](const View& v) { return v.count("clock") >= clock; }, hang_guard_ms,
                         "its clock at " + std::to_string(clock));
    }

    // Says "quit", ends standard input and waits for the exit code (-1 on a
    // timeout or a signal).
    int finish(int ms = hang_guard_ms) {
        if (to_ >= 0) {
            send("quit");
            close(to_);
            to_ = -1;
        }
        // After a wait of the test gave up, the instance has a moment to end.
        const auto start = clock_type::now();
        const auto end = start + std::chrono::milliseconds(gave_up() ? std::min(ms, 10000) : ms);
        while (running() && clock_type::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!exited_) {
            gave_up_on("its exit after \"quit\"", start, false);
            return -1;
        }
        if (reader_.joinable()) reader_.join();
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    bool running() {
        if (!exited_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
        return !exited_;
    }

private:
    // The instances alive, and whether a wait of the test they belong to
    // gave up.
    static std::atomic<int>& live() {
        static std::atomic<int> n{0};
        return n;
    }
    static std::atomic<bool>& gave_up() {
        static std::atomic<bool> b{false};
        return b;
    }
    // What the process is doing, for the report of a wait that gave up: the
    // program it runs (the test's own while it has not reached its exec),
    // its state, the CPU time it took and what it waits in.
    std::string process_state() const {
        if (pid_ <= 0) return "no process";
        const std::string proc = "/proc/" + std::to_string(pid_);
        char exe[512] = {};
        const ssize_t n = readlink((proc + "/exe").c_str(), exe, sizeof exe - 1);
        std::string out = "process " + std::to_string(pid_) + " runs " + (n > 0 ? std::string(exe, n) : "?");
        std::ifstream stat(proc + "/stat");
        std::string all;
        std::getline(stat, all);
        // The fields after the name: state (3rd), user and system ticks (14th, 15th).
        const auto close = all.rfind(')');
        if (close != std::string::npos) {
            std::istringstream f(all.substr(close + 2));
            std::vector<std::string> v;
            for (std::string x; f >> x && v.size() < 13;) v.push_back(x);
            if (v.size() == 13) {
                char cpu[32];
                std::snprintf(cpu, sizeof cpu, "%.2f",
                              static_cast<double>(std::atol(v[11].c_str()) + std::atol(v[12].c_str())) /
                                  static_cast<double>(sysconf(_SC_CLK_TCK)));
                out += ", state " + v[0] + ", cpu " + cpu + " s";
            }
        }
        std::ifstream wchan(proc + "/wchan");
        std::string w;
        if (std::getline(wchan, w) && !w.empty()) out += ", waits in " + w;
        return out;
    }
    // Says which wait ended without what it waited for, after how long,
    // what the process does, and the instance's last lines. After a wait
    // that ran out of time, later waits of the test give up at once; an
    // instance that ended only ends the waits on it.
    void gave_up_on(const std::string& what, clock_type::time_point start, bool ended) {
        const bool first = !ended && !gave_up().exchange(true);
        const double s = std::chrono::duration<double>(clock_type::now() - start).count();
        std::string report = "[" + name_ + "] ";
        if (ended)
            report += "ended while the test waited for " + what;
        else if (first)
            report += "gave up after " + std::to_string(static_cast<int>(s)) + " s waiting for " + what;
        else
            report += "gave up at once (an earlier wait gave up) on " + what;
        if (first) report += "; " + process_state();
        const std::vector<std::string> all = lines();
        report += "; its last lines:";
        for (std::size_t i = all.size() > 6 ? all.size() - 6 : 0; i < all.size(); ++i) report += "\n    " + all[i];
        std::printf("%s\n", report.c_str());
        std::fflush(stdout);
    }

    std::string name_;
    pid_t pid_ = -1;
    int to_ = -1;
    bool exited_ = false;
    int status_ = 0;  // once exited
    std::atomic<bool> output_ended_{false};
    std::thread reader_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The steps of the host's own clock moves (it fell behind the wall clock)
// that the host instance told the slot's player in this match, from its
// "replays" line; every slot's together for -1. The host's reckoning allows
// a player's clock those moves between its stamps.
inline long own_moves_told(Instance& host, int slot = -1) {
    const std::size_t from = host.count();
    host.send("replays");
    const int i = host.wait_prefix("REPLAYS ", hang_guard_ms, from);
    if (i < 0) return -1;
    long told = 0;
    for (const auto& [key, value] : line_numbers(host.line(i)))
        if (key.rfind("owntold", 0) == 0 && (slot < 0 || key == "owntold" + std::to_string(slot)))
            told += static_cast<long>(value);
    return told;
}

}  // namespace netpeer
