#pragma once
// A running zentrova_netpeer process for the network tests and benchmarks:
// its standard input takes commands, and a thread keeps everything it
// prints, so the process never waits on a full pipe.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace netpeer {

using clock_type = std::chrono::steady_clock;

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
    long cut = 0;           // host: of those, the ones the reach cut off
};

// An instance's view of the match.
struct View {
    std::map<std::string, std::string> fields;
    std::map<int, Slot> slots;
    int num(const std::string& k) const {
        auto it = fields.find(k);
        return it == fields.end() ? -1 : std::atoi(it->second.c_str());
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
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            std::vector<char*> argv;
            std::string prog = program;
            argv.push_back(prog.data());
            std::vector<std::string> copy = args;
            for (std::string& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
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
        });
    }
    ~Instance() {
        if (to_ >= 0) close(to_);
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable()) reader_.join();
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

    // The waits below end as soon as what they wait for comes: their limits
    // are generous, for a loaded machine of two cores running sanitizers.
    // Waits until a line from index `from` on satisfies pred; its index or -1.
    int wait_line(const std::function<bool(const std::string&)>& pred, int ms = 30000, std::size_t from = 0) {
        const auto end = clock_type::now() + std::chrono::milliseconds(ms);
        std::size_t i = from;
        for (;;) {
            const std::vector<std::string> all = lines();
            for (; i < all.size(); ++i)
                if (pred(all[i])) return static_cast<int>(i);
            if (clock_type::now() > end) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    int wait_prefix(const std::string& prefix, int ms = 30000, std::size_t from = 0) {
        return wait_line([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, ms, from);
    }
    bool has_line(const std::string& l, int ms = 30000) {
        return wait_line([&](const std::string& x) { return x == l; }, ms) >= 0;
    }
    // The port a hosting instance prints, or 0.
    int port() {
        const int i = wait_prefix("PORT ", 30000);
        return i < 0 ? 0 : std::atoi(line(i).substr(5).c_str());
    }
    std::string line(int i) {
        std::lock_guard<std::mutex> g(mutex_);
        return i >= 0 && static_cast<std::size_t>(i) < lines_.size() ? lines_[static_cast<std::size_t>(i)] : "";
    }

    View view() {
        const std::size_t from = count();
        send("state");
        const int end = wait_line([](const std::string& l) { return l == "END"; }, 30000, from);
        View v;
        if (end < 0) return v;
        const std::vector<std::string> all = lines();
        int start = end;
        while (start > static_cast<int>(from) && all[static_cast<std::size_t>(start)].rfind("STATE ", 0) != 0) --start;
        std::istringstream s(all[static_cast<std::size_t>(start)].substr(6));
        std::string kv;
        while (s >> kv) {
            const auto eq = kv.find('=');
            if (eq != std::string::npos) v.fields[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        for (int i = start + 1; i < end; ++i) {
            const std::string& l = all[static_cast<std::size_t>(i)];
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
            if (f.size() >= 22) {
                sl.pulls = std::atol(f[19].c_str());
                sl.dropped = std::atol(f[20].c_str());
                sl.cut = std::atol(f[21].c_str());
            }
            v.slots[std::atoi(f[0].c_str())] = sl;
        }
        return v;
    }

    // Waits until the instance's view satisfies pred; the last view.
    View wait_view(const std::function<bool(const View&)>& pred, int ms = 30000) {
        const auto end = clock_type::now() + std::chrono::milliseconds(ms);
        View v = view();
        while (!pred(v) && clock_type::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            v = view();
        }
        return v;
    }

    // Says "quit", ends standard input and waits for the exit code (-1 on a
    // timeout or a signal).
    int finish(int ms = 30000) {
        if (to_ >= 0) {
            send("quit");
            close(to_);
            to_ = -1;
        }
        const auto end = clock_type::now() + std::chrono::milliseconds(ms);
        while (clock_type::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                if (reader_.joinable()) reader_.join();
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    bool running() {
        int status = 0;
        return !exited_ && waitpid(pid_, &status, WNOHANG) == 0;
    }

private:
    pid_t pid_ = -1;
    int to_ = -1;
    bool exited_ = false;
    std::thread reader_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace netpeer
