#pragma once
// What a view's camera sees. The render pass draws a view's world with the
// frustum below, turned by the view's tilt and moved by its camera; the logic
// step stands the local cameras at camera_height; the world pass works out
// from the same numbers which part of the plane of play, and which of the
// view's pixels, a view shows. No OpenGL here: headless code may ask too.

#include "Basic/primitives.hpp"
#include "Graphics/graphics.hpp"

namespace CDisplay {

// The world pass's frustum: glFrustum(-w/h, w/h, -1, 1, near_plane,
// far_plane). At distance d in front of the camera a view thus shows
// d / near_plane world units above and below its middle, and w/h times as
// many to either side.
inline constexpr float near_plane = 1.5f;
inline constexpr float far_plane = 550.0f;

// How far above the plane of play a local view's camera stands in a match.
inline constexpr float camera_height = 55.0f;
// World units from the bottom to the top of a view whose camera stands at
// camera_height (2 x 55 / 1.5, taken as 73.32 by the heads-up display).
inline constexpr float view_height_units = 73.32f;

// The geometry of one view as the render pass draws it: its pixels, camera
// and tilt, and the picture of the plane z = 0 they give.
class CViewGeometry {
public:
    explicit CViewGeometry(const s_view& v);
    // Views that do not exist have no area.
    static CViewGeometry of_view(int view);

    const s_view& view() const { return v_; }
    bool has_area() const { return v_.w > 0 && v_.h > 0; }
    // How far the plane z = 0 lies in front of the camera.
    float distance() const { return -v_.camera.z; }
    // Half the height and half the width, in world units, of what the view
    // shows at distance d in front of the camera (a view with area only).
    static float half_height(float d) { return d / near_plane; }
    float half_width(float d) const { return half_height(d) * static_cast<float>(v_.w) / static_cast<float>(v_.h); }

    // A world offset (dx, dy) as it points in the picture: turned by the tilt.
    CVector turned(float dx, float dy) const { return {cos_ * dx - sin_ * dy, sin_ * dx + cos_ * dy}; }
    // The point of the plane z = 0 that shows (ex, ey) world units from the
    // middle of the picture: the reverse of the camera's move and turn.
    CVector plane_point(float ex, float ey) const {
        return {cos_ * ex + sin_ * ey - v_.camera.x, -sin_ * ex + cos_ * ey - v_.camera.y};
    }
    // The pixel, counted from the view's lower-left corner and not rounded,
    // at which the point (x, y) of the plane z = 0 shows (a view with area
    // only).
    CVector pixel(float x, float y) const {
        const CVector e = turned(x + v_.camera.x, y + v_.camera.y);
        return {(e.x / plane_half_w_ + 1.0f) * 0.5f * static_cast<float>(v_.w),
                (e.y / plane_half_h_ + 1.0f) * 0.5f * static_cast<float>(v_.h)};
    }

private:
    s_view v_;
    float cos_ = 1.0f;
    float sin_ = 0.0f;
    float plane_half_w_ = 0.0f;  // half_width(distance())
    float plane_half_h_ = 0.0f;  // half_height(distance())
};

}  // namespace CDisplay
