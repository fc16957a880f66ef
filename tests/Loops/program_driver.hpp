#pragma once
// Runs the built program as a player would: started in a scratch folder that
// holds its data, driven by real mouse clicks and key presses through
// xdotool on the X display, watched through screenshots of that display and
// through its resident memory and standard output.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace driver {

// The screen's pixels inside a rectangle, rows top-down, RGBA.
struct Shot {
    int w = 0;
    int h = 0;
    std::vector<unsigned char> rgba;
    // Pixel (x, y) with y counted from the bottom, as the game counts it.
    const unsigned char* at(int x, int y) const;
    // Mean of the red, green and blue channels over a rectangle (x, y its
    // bottom-left corner, counted as in at()), 0 to 255.
    double mean(int x, int y, int rw, int rh) const;
};

// Whether a shot shows the game's chat line open: its input field, a slot
// of one even near-black across x 12 to 496 at least 20 rows high, with
// the cyan accent of its backdrop's lower edge a few rows below it. Where
// the log stands (it moves up over a weapon panel in its way) does not
// matter.
bool chat_line_open(const Shot& s);

// Mean absolute difference of the red, green and blue channels, 0 to 255,
// between a w x h rectangle of one shot at (ax, ay) and one of another shot
// at (bx, by); pixels outside a shot count as black.
double difference(const Shot& a, int ax, int ay, const Shot& b, int bx, int by, int w, int h);

class Program {
public:
    // Starts `exe` with its working directory `dir` and its output in
    // dir/output.txt. The environment is the test's own.
    Program(const std::string& exe, const std::filesystem::path& dir);
    // The same on the X display `display` (such as ":7") instead of the
    // test's own: the program opens its window there, and the clicks, keys
    // and screenshots go there.
    Program(const std::string& exe, const std::filesystem::path& dir, const std::string& display);
    ~Program();  // kills the program if it still runs
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Waits until the program's window is mapped; false after `seconds`.
    bool wait_window(double seconds);
    // The window's size and its place on the screen (its top-left corner,
    // y counted from the top).
    int width() const { return w_; }
    int height() const { return h_; }
    int left() const { return x_; }
    int top() const { return y_; }

    // The program gets the clicks and keys below in the order they are
    // given; none of these waits for it to act on them.
    // Moves the pointer over window pixel (x, y), y counted from the bottom,
    // and clicks the left button.
    void click(int x, int y);
    // Clicks the left button where the pointer is, without moving it.
    void click_here();
    // Presses and releases a key (an X key name such as "Escape", "Down").
    void key(const std::string& name);
    // Holds a key down for `seconds`, as a player does to fire or fly.
    void hold(const std::string& name, double seconds);
    // Presses a key and keeps it down until key_up.
    void key_down(const std::string& name);
    void key_up(const std::string& name);
    // Types a text (without single quotes) into the focused field, one key
    // at a time.
    void type(const std::string& text);
    // The window's pixels as the screen shows them.
    Shot shot() const;
    // Saves a screenshot of the window as a PNG file.
    bool save_shot(const std::string& path) const;
    // Resident memory in megabytes; -1 when the program has ended.
    double resident_mb() const;
    // The program's process id; -1 once it has ended.
    pid_t pid() const { return pid_; }
    // Waits for the program to end: its exit status, or -1 after `seconds`
    // (it is then killed) or when it did not exit normally.
    int wait_exit(double seconds);
    // Everything the program wrote so far.
    std::string output() const;
    bool running();

private:
    void xdo(const std::string& args) const;
    void start(const std::string& exe);
    // xdotool on this program's display.
    std::string xdotool() const;
    pid_t pid_ = -1;
    int status_ = -1;
    std::filesystem::path dir_;
    std::string window_;
    std::string display_;  // empty: the test's own display
    int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
};

// Sleeps for `seconds`.
void pause(double seconds);

// Every wait of a played-through test ends on what it waits for: what a
// screen shows, a line of a program's output. A loaded machine may make
// that take long; the hang guard only ends a wait that would never end,
// after this long (the whole test has 600 s), and says what it waited for.
// Once a wait gave up, the later waits of the test give up at once, so a
// hung test ends soon after.
constexpr double hang_guard_s = 120.0;

// Calls `done` until it holds, pausing `poll_s` between calls: true. False,
// after saying what it waited for, when the hang guard ends the wait.
bool await(const std::string& what, const std::function<bool()>& done, double poll_s = 0.2);

// Moves the pointer of the X display `display` to screen pixel (x, y), y
// counted from the top, as a player leaves the mouse before starting a
// program.
void rest_pointer(const std::string& display, int x, int y);

// True once the X display `name` accepts a connection and offers GLX;
// false after `seconds`.
bool display_answers(const std::string& name, double seconds);

// Moves the calling process (a test runs alone in its own) into a network
// of its own with only a loopback device, so that the game's fixed port
// cannot meet another program's (another test or test run hosting at the
// same time). False where the system does not allow it; the programs then
// share the machine's network.
bool private_loopback();

// An X server of the test's own, so that each program has a screen, a
// pointer and a keyboard focus of its own while other tests open windows
// on theirs. Inside a network of its own the test starts its servers there
// and names their numbers, from `first` on, far above those that servers
// choosing for themselves take: clients then reach them through the
// network's own abstract sockets rather than the shared socket folder,
// whose entries a server starting elsewhere may replace. A number that
// does not answer is left for another. With `first` below 0 the server
// chooses a free number itself.
class OwnDisplay {
public:
    explicit OwnDisplay(int first);
    ~OwnDisplay();
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;
    // Such as ":1004"; empty when no server started.
    const std::string& name() const { return name_; }

private:
    bool start(int number);
    void stop();
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace driver
