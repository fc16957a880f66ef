/*
 * Works out a view's tilt cosine and sine and its half extents on the plane z = 0 once, so that
 * the class's inline conversions need no trigonometry per point.
 */
#include "Graphics/view_geometry.hpp"

#include <cmath>
#include <cstddef>

namespace CDisplay {

CViewGeometry::CViewGeometry(const s_view& v) : v_(v) {
    // The render pass turns by the tilt in degrees (glRotatef).
    const double t = static_cast<double>(v.tilt) * 3.14159265358979323846 / 180.0;
    cos_ = static_cast<float>(std::cos(t));
    sin_ = static_cast<float>(std::sin(t));
    if (has_area()) {
        // half_width divides by v_.h, so a view without area keeps both halves at 0.
        plane_half_h_ = half_height(distance());
        plane_half_w_ = half_width(distance());
    }
}

CViewGeometry CViewGeometry::of_view(int view) {
    if (view < 0 || view >= static_cast<int>(views.size())) return CViewGeometry(s_view{});
    return CViewGeometry(views[static_cast<std::size_t>(view)]);
}

}  // namespace CDisplay
