/*
 * Starts programs and Xvfb servers as child processes and drives the programs through shell calls
 * to xdotool. Program::start forks the child, wait_window then finds its window and stores the
 * geometry that click and shot depend on, so it has to succeed before either is used. Screen
 * contents come back as Shot values, which the free functions measure. Children are reaped through
 * waitpid, and a pid_ of -1 marks that there is nothing left to signal. All waits made through
 * await share one give-up flag, which is cleared when a program starts while no other is alive.
 */
#include "program_driver.hpp"

// The test kit before Xlib, whose macros clash with GoogleTest's names.
#include "testkit.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace driver {

namespace {

// Returns what the shell command wrote to standard output. The exit status is dropped, so a
// command that fails shows up as an empty or unexpected string, and so does a popen that fails.
std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
    return out;
}

}  // namespace

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

namespace {

// Whether a wait of the running test gave up, and the programs alive (the
// first of a test starts it afresh).
bool gave_up = false;
int programs_alive = 0;

// An X connection the server drops would end the test on SIGPIPE with no
// word of why: the write fails instead, and the test ends with a line that
// names the server. The programs the test starts get the default back.
Display* open_display(const char* name) {
    static const bool once = [] {
        std::signal(SIGPIPE, SIG_IGN);
        XSetIOErrorHandler([](Display* d) -> int {
            std::printf("The X server %s dropped the test's connection: %s\n", DisplayString(d), std::strerror(errno));
            // _Exit does not flush stdio, so without this the line above could be lost when output
            // goes to a file or a pipe.
            std::fflush(stdout);
            std::_Exit(1);
        });
        return true;
    }();
    (void)once;
    return XOpenDisplay(name);
}

}  // namespace

// The condition is tested before the flag and the clock, so even after an earlier wait gave up,
// done() gets one look and can still succeed. The guard is checked between calls and cannot
// interrupt a done() that blocks. With poll_s 0 the pace is set by done() itself.
bool await(const std::string& what, const std::function<bool()>& done, double poll_s) {
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(hang_guard_s);
    for (;;) {
        if (done()) return true;
        if (gave_up || std::chrono::steady_clock::now() >= end) break;
        pause(poll_s);
    }
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (gave_up)
        std::printf("Gave up at once (an earlier wait gave up) on %s\n", what.c_str());
    else
        std::printf("Gave up after %.0f s waiting for %s\n", waited, what.c_str());
    std::fflush(stdout);
    gave_up = true;
    return false;
}

void rest_pointer(const std::string& display, int x, int y) {
    run("DISPLAY=" + display + " xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " 2>&1");
}

// Opens a fresh connection on each try, because a server may accept clients or not from one moment
// to the next while it starts. At least one try is made, however short the time.
bool display_answers(const std::string& name, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (Display* d = open_display(name.c_str())) {
            int opcode = 0, event = 0, error = 0;
            const bool glx = XQueryExtension(d, "GLX", &opcode, &event, &error);
            XCloseDisplay(d);
            if (glx) return true;
        }
        if (std::chrono::steady_clock::now() > end) return false;
        pause(0.1);
    }
}

bool private_loopback() {
    if (unshare(CLONE_NEWNET) != 0) return false;
    // The socket serves as a handle for the ioctl calls. It is opened after unshare so that it
    // belongs to the new network, whose loopback device starts out down.
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    // The flags just read are kept and two are added, since the set call replaces the whole word.
    // If the read failed, up is already false and the set is skipped.
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP | IFF_RUNNING);
    up = up && ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    close(s);
    return up;
}

// Makes up to ten tries, 41 numbers apart: from 1000 they are 1000, 1041, 1082 and on to 1369. A
// negative first passes -1 each time, which leaves the choice to the server.
OwnDisplay::OwnDisplay(int first) {
    for (int i = 0; i < 10; ++i)
        if (start(first < 0 ? -1 : first + 41 * i)) return;
}

OwnDisplay::~OwnDisplay() { stop(); }

// The server reports its display number through the pipe given as -displayfd once it is ready, so
// the read below doubles as the wait for startup. A connection offering GLX is then required
// before name_ is set.
bool OwnDisplay::start(int number) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    char fd[16], display[16];
    std::snprintf(fd, sizeof fd, "%d", fds[1]);
    std::snprintf(display, sizeof display, ":%d", number);
    // Between the fork and the exec the child calls only what is safe after
    // a fork of a process with threads: another thread may hold a lock (the
    // allocator's) that the child would wait on for ever.
    pid_ = fork();
    if (pid_ == 0) {
        // An ignored signal stays ignored across exec, so the default is put back for the server.
        signal(SIGPIPE, SIG_DFL);
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2);
        if (number < 0)
            execlp("Xvfb", "Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
        else
            execlp("Xvfb", "Xvfb", display, "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent's copy of the write end has to go before the read: while it is open, a server
    // that dies without writing would leave the read blocked instead of giving end of file.
    close(fds[1]);
    char buf[16] = {};
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (n > 0) {
        // The number the server reported replaces the requested one; for a request of -1 the
        // buffer held ":-1" until here.
        std::snprintf(display, sizeof display, ":%d", std::atoi(buf));
        if (display_answers(display, 20)) {
            name_ = display;
            return true;
        }
    }
    stop();  // the number is taken, or the server gave up
    return false;
}

void OwnDisplay::stop() {
    // The guard matters after a failed fork too: pid_ is then -1, and kill(-1) would signal every
    // process the user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

// Rows are stored from the top while y counts from the bottom, so with h = 100, y = 0 reads row 99
// and y = 99 reads row 0. Outside the shot the result is a shared black pixel, which lets callers
// scan past the edges.
const unsigned char* Shot::at(int x, int y) const {
    static const unsigned char none[4] = {0, 0, 0, 0};
    if (x < 0 || y < 0 || x >= w || y >= h) return none;
    return &rgba[(static_cast<std::size_t>(h - 1 - y) * w + x) * 4];
}

double Shot::mean(int x, int y, int rw, int rh) const {
    long sum = 0;
    long n = 0;
    for (int yy = y; yy < y + rh; ++yy)
        for (int xx = x; xx < x + rw; ++xx) {
            const unsigned char* p = at(xx, yy);
            sum += p[0] + p[1] + p[2];
            n += 3;
        }
    return n == 0 ? 0.0 : static_cast<double>(sum) / static_cast<double>(n);
}

bool chat_line_open(const Shot& s) {
    const auto slot = [](const unsigned char* p) { return p[0] <= 6 && p[1] <= 9 && p[2] <= 14; };
    const auto accent = [](const unsigned char* p) { return p[0] < 120 && p[1] > 150 && p[2] > 200; };
    const auto count = [&](int y, int x0, int x1, auto match) {
        int n = 0;
        for (int x = x0; x < x1; ++x) n += match(s.at(x, y)) ? 1 : 0;
        return n;
    };
    int rows = 0;  // slot rows up to y
    for (int y = 0; y < s.h; ++y) {
        // A row counts when nine tenths of its 484 pixels match, that is 436 or more; the slack
        // leaves room for text in the field. One row that fails sets the run back to 0.
        rows = count(y, 12, 496, slot) * 10 >= (496 - 12) * 9 ? rows + 1 : 0;
        if (rows < 20) continue;
        // With rows = 20 at y = 59 the run starts at 40, and the accent is looked for in rows 28
        // to 36, where 120 of 150 pixels must match. Rows below 0 read as black and cannot match.
        const int bottom = y - rows + 1;
        for (int a = bottom - 12; a < bottom - 3; ++a)
            if (count(a, 340, 490, accent) >= 120) return true;
    }
    return false;
}

double difference(const Shot& a, int ax, int ay, const Shot& b, int bx, int by, int w, int h) {
    long sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = a.at(ax + x, ay + y);
            const unsigned char* q = b.at(bx + x, by + y);
            for (int c = 0; c < 3; ++c) sum += std::abs(p[c] - q[c]);
        }
    return w <= 0 || h <= 0 ? 0.0 : static_cast<double>(sum) / (3.0 * w * h);
}

Program::Program(const std::string& exe, const std::filesystem::path& dir) : dir_(dir) { start(exe); }

Program::Program(const std::string& exe, const std::filesystem::path& dir, const std::string& display)
    : dir_(dir), display_(display) {
    start(exe);
}

void Program::start(const std::string& exe) {
    // The old count is tested, so a second program started beside a running one leaves the flag as
    // it is.
    if (programs_alive++ == 0) gave_up = false;
    const std::filesystem::path& dir = dir_;
    const std::string log = (dir / "output.txt").string();
    // The environment and the arguments are made before the fork; the child
    // calls only what is safe between a fork and an exec (another thread may
    // hold the allocator's lock).
    std::vector<std::string> env;
    // The inherited DISPLAY is left out when the program has its own, so that the environment does
    // not hold two entries of that name.
    for (char** e = environ; *e != nullptr; ++e)
        if (display_.empty() || std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
    if (!display_.empty()) env.push_back("DISPLAY=" + display_);
    std::vector<char*> envp;
    // These pointers lead into the strings of env, so env must not change from here until the
    // exec.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = exe;
    char* argv[] = {program.data(), nullptr};
    pid_ = fork();
    if (pid_ == 0) {
        signal(SIGPIPE, SIG_DFL);
        // The log and the program are opened after this change of folder, so a relative path would
        // be resolved against dir.
        if (chdir(dir.c_str()) != 0) _exit(127);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0) _exit(127);
        dup2(out, 1);
        // Both streams share one open file and its offset, so their output interleaves instead of
        // overwriting each other.
        dup2(out, 2);
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
}

Program::~Program() {
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    --programs_alive;
}

// Also reaps the program: the first call after its end stores the exit status, or -1 for death by
// a signal, and clears pid_, so that a number the system may reuse is not signalled later.
bool Program::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    if (r == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
    }
    return false;
}

bool Program::wait_window(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (!running()) return false;
        // The search yields one window id per line, and the first is taken. It matches the process
        // id that the window itself declares.
        const std::string id = run(xdotool() + " search --onlyvisible --pid " + std::to_string(pid_) + " 2>/dev/null");
        if (!id.empty()) {
            window_ = id.substr(0, id.find('\n'));
            std::istringstream geo(run(xdotool() + " getwindowgeometry --shell " + window_));
            std::string line;
            while (std::getline(geo, line)) {
                const auto eq = line.find('=');
                if (eq == std::string::npos) continue;
                const std::string k = line.substr(0, eq);
                const int v = std::atoi(line.c_str() + eq + 1);
                if (k == "X") x_ = v;
                if (k == "Y") y_ = v;
                if (k == "WIDTH") w_ = v;
                if (k == "HEIGHT") h_ = v;
            }
            // A window without a size yet is looked up again on the next round.
            if (w_ > 0 && h_ > 0) return true;
        }
        pause(0.1);
    }
    return false;
}

std::string Program::xdotool() const { return display_.empty() ? "xdotool" : "DISPLAY=" + display_ + " xdotool"; }

void Program::xdo(const std::string& args) const { run(xdotool() + " " + args + " 2>&1"); }

// The X server hands the program its input events in order, so nothing
// waits here: a test that needs the effect of an input waits for what the
// screen shows.
void Program::click(int x, int y) {
    // Window y counts from the bottom and xdotool's from the top: with y_ = 100 and h_ = 768, y =
    // 68 becomes 800. Move and click go in one command, in that order.
    xdo("mousemove " + std::to_string(x_ + x) + " " + std::to_string(y_ + h_ - y) + " click 1");
}

void Program::click_here() { xdo("click 1"); }

void Program::key(const std::string& name) { xdo("key " + name); }

void Program::hold(const std::string& name, double seconds) {
    key_down(name);
    pause(seconds);
    key_up(name);
}

void Program::key_down(const std::string& name) { xdo("keydown " + name); }

void Program::key_up(const std::string& name) { xdo("keyup " + name); }

void Program::type(const std::string& text) { xdo("type --delay 60 '" + text + "'"); }

// Copies the window's rectangle from the root window, so whatever lies over the window is in the
// picture as well. When the display or the image cannot be had, the shot stays empty with w = 0.
Shot Program::shot() const {
    Shot s;
    Display* d = open_display(display_.empty() ? nullptr : display_.c_str());
    if (d == nullptr) return s;
    XImage* img = XGetImage(d, DefaultRootWindow(d), x_, y_, static_cast<unsigned>(w_), static_cast<unsigned>(h_),
                            AllPlanes, ZPixmap);
    if (img != nullptr) {
        s.w = w_;
        s.h = h_;
        s.rgba.resize(static_cast<std::size_t>(w_) * h_ * 4);
        // The usual 24-bit screen keeps a pixel in 32 bits, blue in the
        // lowest byte: read straight from the rows, as a slow build would
        // spend seconds a shot in XGetPixel.
        const bool direct = img->bits_per_pixel == 32 && img->byte_order == LSBFirst && img->red_mask == 0xff0000 &&
                            img->green_mask == 0xff00 && img->blue_mask == 0xff;
        for (int yy = 0; yy < h_; ++yy) {
            // Rows are stepped by bytes_per_line, as a row may be padded beyond its pixels.
            const auto* row = reinterpret_cast<const unsigned char*>(img->data) + static_cast<std::size_t>(yy) *
                                                                                        img->bytes_per_line;
            for (int xx = 0; xx < w_; ++xx) {
                unsigned char* o = &s.rgba[(static_cast<std::size_t>(yy) * w_ + xx) * 4];
                if (direct) {
                    // A pixel 0x112233 lies in memory as 33 22 11 00, so red is taken from byte 2
                    // and blue from byte 0.
                    o[0] = row[xx * 4 + 2];
                    o[1] = row[xx * 4 + 1];
                    o[2] = row[xx * 4];
                } else {
                    const unsigned long p = XGetPixel(img, xx, yy);
                    o[0] = static_cast<unsigned char>((p & img->red_mask) >> 16);
                    o[1] = static_cast<unsigned char>((p & img->green_mask) >> 8);
                    o[2] = static_cast<unsigned char>(p & img->blue_mask);
                }
                o[3] = 255;
            }
        }
        XDestroyImage(img);
    }
    XCloseDisplay(d);
    return s;
}

bool Program::save_shot(const std::string& path) const {
    const Shot s = shot();
    return s.w > 0 && testkit::write_png(path, s.w, s.h, s.rgba);
}

double Program::resident_mb() const {
    if (pid_ <= 0) return -1;
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    // The kernel gives the figure in kB, so 204800 becomes 200. A program that has ended but is
    // not yet reaped has no such line, and the result is -1.
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

// An exit that running() noticed earlier still gives its status here, as status_ keeps it.
int Program::wait_exit(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (running()) {
        if (std::chrono::steady_clock::now() > end) {
            std::printf("Gave up after %.0f s waiting for the program's exit; killed it\n", seconds);
            std::fflush(stdout);
            kill(pid_, SIGKILL);
            // The blocking wait reaps the killed program before pid_ is cleared, so no zombie is
            // left.
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return -1;
        }
        pause(0.1);
    }
    return status_;
}

std::string Program::output() const {
    std::ifstream in(dir_ / "output.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace driver
