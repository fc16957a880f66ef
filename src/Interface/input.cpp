// Input helpers: mouse and Alt state, key names, directory listing, numbers
// and stepping through text files.

#include <SDL.h>
#include <dirent.h>

#include <climits>
#include <cstdlib>
#include <sstream>

#include "Interface/interface.hpp"

namespace CInput {

namespace {
int mouse_x = 0;
int mouse_y = 0;
// SDL shows the cursor at start, so the flag begins true without a call to enable_mouse.
bool mouse_enabled = true;
bool alt = false;
}  // namespace

void set_mouse(int x, int y) {
    mouse_x = x;
    mouse_y = y;
}
int mousex() { return mouse_x; }
int mousey() { return mouse_y; }

void enable_mouse() {
    SDL_ShowCursor(1);
    mouse_enabled = true;
}
void disable_mouse() {
    SDL_ShowCursor(0);
    mouse_enabled = false;
}
bool mouse_on() { return mouse_enabled; }

void alt_press() { alt = true; }
void alt_release() { alt = false; }
bool alt_state() { return alt; }

std::string key2string(SDLKey key) {
    // Key codes also come from the settings file: SDL indexes its name table
    // with them unchecked.
    if (static_cast<int>(key) < 0 || static_cast<int>(key) >= SDLK_LAST) return "unknown key";
    return SDL_GetKeyName(key);
}

int getdir(std::string dir, std::vector<std::string>& files, std::string ext) {
    files.clear();
    DIR* d = opendir(dir.c_str());
    if (!d) return -1;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        // The size test comes first because the unsigned subtraction would wrap for a name shorter
        // than ext. With ext ".lev", "a.lev" is listed as "a"; an empty ext matches every entry,
        // "." and ".." included.
        if (name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
            files.push_back(name.substr(0, name.size() - ext.size()));
    }
    closedir(d);
    return 0;
}

int string2int(std::string s) {
    char* end = nullptr;
    // strtol stops at the first character that is no digit, so "12ab" gives 12, and it saturates
    // at the limits of long; the tests below clamp further where long is wider than int.
    const long v = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str()) return 0;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

std::string int2string(int number) {
    std::ostringstream out;
    out << number;
    return out.str();
}

void skip_to(std::istream& stream, char c) {
    // By default >> skips white space, so such a c would never match and the loop would use up the
    // rest of the stream.
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') return;
    char read = 0;
    while (stream >> read)
        if (read == c) return;
}

}  // namespace CInput
