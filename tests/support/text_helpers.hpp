#pragma once
// Helpers for tests that draw text: the system's DejaVu fonts and the
// bounding box of what a frame shows.

#include <functional>
#include <string>

#include "testkit.hpp"

namespace testkit {

// Debian's DejaVu fonts (package fonts-dejavu-core).
inline const std::string dejavu_sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string dejavu_mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Pixels inside [x0, x1] x [y0, y1] (inclusive) with a channel above a threshold.
struct LitBox {
    int left = 0, bottom = 0, right = -1, top = -1;  // empty when right < left
    int count = 0;
    bool empty() const { return count == 0; }
};
LitBox lit_box(const Frame& f, int x0, int y0, int x1, int y1, int threshold = 40);
// The same for the pixels that `counts` picks.
LitBox pixel_box(const Frame& f, int x0, int y0, int x1, int y1, const std::function<bool(Pixel)>& counts);
inline LitBox lit_box(const Frame& f, int threshold = 40) { return lit_box(f, 0, 0, f.w - 1, f.h - 1, threshold); }

// The brightest channel value inside the region.
int max_channel(const Frame& f, int x0, int y0, int x1, int y1);

}  // namespace testkit
