/*
 * Scans a rectangle of a captured frame, for the box around the pixels a predicate accepts or for
 * the highest colour value; the brightness box is the predicate scan with a threshold test.
 */
#include "text_helpers.hpp"

#include <algorithm>

namespace testkit {

LitBox lit_box(const Frame& f, int x0, int y0, int x1, int y1, int threshold) {
    // Strictly above: at threshold 40 a channel of 41 counts and 40 does not; alpha is ignored.
    return pixel_box(f, x0, y0, x1, y1, [threshold](Pixel p) { return std::max({p.r, p.g, p.b}) > threshold; });
}

LitBox pixel_box(const Frame& f, int x0, int y0, int x1, int y1, const std::function<bool(Pixel)>& counts) {
    LitBox b;
    // Starts past the far edges, so the first counted pixel always lowers left and bottom.
    b.left = x1 + 1;
    b.bottom = y1 + 1;
    for (int y = std::max(0, y0); y <= std::min(f.h - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(f.w - 1, x1); ++x) {
            if (!counts(f.at(x, y))) continue;
            ++b.count;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.bottom = std::min(b.bottom, y);
            b.top = std::max(b.top, y);
        }
    // Drops those start values, so an empty result is the same for every region.
    if (b.count == 0) b = LitBox{};
    return b;
}

int max_channel(const Frame& f, int x0, int y0, int x1, int y1) {
    // Stays 0 when the region misses the frame.
    int m = 0;
    for (int y = std::max(0, y0); y <= std::min(f.h - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(f.w - 1, x1); ++x) {
            const Pixel p = f.at(x, y);
            m = std::max({m, int(p.r), int(p.g), int(p.b)});
        }
    return m;
}

}  // namespace testkit
