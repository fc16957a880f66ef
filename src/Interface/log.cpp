// The message log and free interface elements. Drawing is in
// Graphics/widget_drawing.cpp.

#include <algorithm>

#include "Interface/interface.hpp"

// Keeps timed messages newest first: add puts a line in front with a full timer, each update takes
// one off the timers still running, and the fade functions turn what is left into a factor from 0
// to 1.
CLog::CLog(float ax, float ay, float aw, float ah, std::string atitle, int amax, int amax_fadeout,
           int aspacing)
    : CWindow(ax, ay, aw, ah, std::move(atitle)), max(amax), max_fadeout(amax_fadeout), spacing(aspacing) {}

void CLog::add(std::string s) {
    fadeout = max_fadeout;
    messages.emplace_front(std::move(s), max_fadeout);
    while (messages.size() > kept_lines) messages.pop_back();
}

void CLog::update() {
    for (CMessage& m : messages)
        if (m.timer > 0) --m.timer;
}

// A log whose lines live for no time shows them only while activated.
float CLog::line_fade(std::size_t i) const {
    if (max_fadeout <= 0) return 0.0f;
    float a = 1.0f;
    for (std::size_t k = 0; k <= i && k < messages.size(); ++k)
        a *= std::clamp(static_cast<float>(messages[k].timer) / static_cast<float>(max_fadeout), 0.0f, 1.0f);
    return a;
}

float CLog::background_fade() const {
    if (max_fadeout <= 0) return 0.0f;
    return std::clamp(static_cast<float>(fadeout) / static_cast<float>(max_fadeout), 0.0f, 1.0f);
}

CInterfaceElem::CInterfaceElem(float ax, float ay, float aw, float ah)
    : x(ax), y(ay), h(ah), w(aw), colour{1.0f, 1.0f, 1.0f, 1.0f}, texture(-1) {}

void CInterfaceElem::set_gfx(int tex, int b) {
    texture = tex;
    blend = b;
    // Resets any tint or alpha, so callers set their own colour after this call, as place_strip
    // does.
    colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
}

void CInterfaceElem::set_anim(int rows, int cols, int speed) {
    frames_v = rows;
    frames_h = cols;
    anim_speed = speed;
    animation = 1;
}
