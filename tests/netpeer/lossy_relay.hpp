#pragma once
// A UDP relay that makes a link of 127.0.0.1 slow and lossy, for tests that
// play through a bad link.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "instance.hpp"

namespace netpeer {

// A UDP relay for one client: it listens on a free port of 127.0.0.1 and
// passes each datagram on, both ways, `delay` later (give or take up to
// `jitter`, drawn for each), dropping a share `loss` of them as drawn from a
// fixed seed. Each time its thread wakes it takes every datagram waiting: a
// burst taken one a wake waited for the thread's turns, which a loaded
// machine spaces out, and the link grew worse than asked.
class LossyRelay {
public:
    LossyRelay(int host_port, std::chrono::milliseconds delay, double loss, uint32_t seed,
               std::chrono::milliseconds jitter = std::chrono::milliseconds(0))
        : delay_(delay), jitter_(jitter), loss_(loss), rng_(seed) {
        outer_ = bound_socket(0);
        inner_ = bound_socket(0);
        host_.sin_family = AF_INET;
        host_.sin_port = htons(static_cast<uint16_t>(host_port));
        host_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        thread_ = std::thread([this] { run(); });
    }
    ~LossyRelay() {
        stop_ = true;
        thread_.join();
        close(outer_);
        close(inner_);
    }
    int port() const {
        sockaddr_in a{};
        socklen_t n = sizeof a;
        getsockname(outer_, reinterpret_cast<sockaddr*>(&a), &n);
        return ntohs(a.sin_port);
    }
    long passed() const { return passed_; }
    long dropped() const { return dropped_; }
    // How late the relay passed datagrams on, beyond the delay it drew for
    // them: the most, and how many by over 20 ms (a machine that kept its
    // thread from running makes the link worse than asked).
    long latest_ms() const { return latest_ms_; }
    long late_passes() const { return late_passes_; }

private:
    struct Datagram {
        bool to_host;
        std::vector<uint8_t> bytes;
    };
    static int bound_socket(int port) {
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        return s;
    }
    // Takes every datagram waiting on the socket.
    void take(int s, bool to_host) {
        while (take_one(s, to_host)) {
        }
    }
    bool take_one(int s, bool to_host) {
        uint8_t buf[2048];
        sockaddr_in from{};
        socklen_t n = sizeof from;
        const ssize_t got = recvfrom(s, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &n);
        if (got < 0) return false;
        if (to_host) {
            client_ = from;
            has_client_ = true;
        }
        if (std::bernoulli_distribution(loss_)(rng_)) {
            ++dropped_;
            return true;
        }
        const auto spread = std::chrono::milliseconds(
            jitter_.count() > 0 ? std::uniform_int_distribution<long>(-jitter_.count(), jitter_.count())(rng_) : 0);
        held_.emplace(clock_type::now() + delay_ + spread, Datagram{to_host, std::vector<uint8_t>(buf, buf + got)});
        return true;
    }
    void run() {
        while (!stop_) {
            auto wait = std::chrono::milliseconds(5);
            if (!held_.empty())
                wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(held_.begin()->first -
                                                                                             clock_type::now()));
            pollfd fds[2] = {{outer_, POLLIN, 0}, {inner_, POLLIN, 0}};
            poll(fds, 2, static_cast<int>(std::max<long>(wait.count(), 0)));
            if (fds[0].revents & POLLIN) take(outer_, true);
            if (fds[1].revents & POLLIN) take(inner_, false);
            const auto now = clock_type::now();
            while (!held_.empty() && held_.begin()->first <= now) {
                const long late =
                    std::chrono::duration_cast<std::chrono::milliseconds>(now - held_.begin()->first).count();
                if (late > latest_ms_) latest_ms_ = late;
                if (late > 20) ++late_passes_;
                const Datagram& d = held_.begin()->second;
                if (d.to_host)
                    sendto(inner_, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&host_),
                           sizeof host_);
                else if (has_client_)
                    sendto(outer_, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&client_),
                           sizeof client_);
                ++passed_;
                held_.erase(held_.begin());
            }
        }
    }

    std::chrono::milliseconds delay_;
    std::chrono::milliseconds jitter_;
    double loss_;
    std::mt19937 rng_;
    int outer_ = -1, inner_ = -1;
    sockaddr_in host_{}, client_{};
    bool has_client_ = false;
    std::multimap<clock_type::time_point, Datagram> held_;
    std::atomic<bool> stop_{false};
    std::atomic<long> passed_{0}, dropped_{0}, latest_ms_{0}, late_passes_{0};
    std::thread thread_;
};

}  // namespace netpeer
