// The view geometry against the matrices the render pass really sets: a
// world point lands on the pixel the geometry names, and the edges of what
// the geometry says a view shows are the edges of the picture.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "Graphics/graphics.hpp"
#include "Graphics/view_geometry.hpp"
#include "testkit.hpp"

namespace {

using CDisplay::CViewGeometry;

// The render pass's projection and modelview for a view, read inside its
// world callback.
struct Matrices {
    std::array<GLfloat, 16> projection{};
    std::array<GLfloat, 16> modelview{};

    // The window pixel, from the view's lower-left corner, at which the
    // render pass puts the world point p.
    CVector project(CVector p, int w, int h) const {
        const double in[4] = {p.x, p.y, p.z, 1.0};
        double eye[4] = {0, 0, 0, 0}, clip[4] = {0, 0, 0, 0};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) eye[r] += modelview[static_cast<std::size_t>(c * 4 + r)] * in[c];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) clip[r] += projection[static_cast<std::size_t>(c * 4 + r)] * eye[c];
        return CVector(static_cast<float>((clip[0] / clip[3] + 1.0) * 0.5 * w),
                       static_cast<float>((clip[1] / clip[3] + 1.0) * 0.5 * h));
    }
};

Matrices matrices_of_view(const CDisplay::s_view& v) {
    CDisplay::views.assign(1, v);
    static Matrices m;
    m = Matrices{};
    CDisplay::render_frame(
        [](int) {
            glGetFloatv(GL_PROJECTION_MATRIX, m.projection.data());
            glGetFloatv(GL_MODELVIEW_MATRIX, m.modelview.data());
        },
        nullptr, nullptr);
    return m;
}

class DisplayViewGeometry : public testkit::DisplayWindowTest {};

TEST_F(DisplayViewGeometry, TheRenderPassShowsWhatTheGeometrySays) {
    struct Case {
        int x, y, w, h;
        CVector camera;
        float tilt;
    } cases[] = {
        {0, 0, 320, 240, CVector(-10, -20, -CDisplay::camera_height), 0.0f},  // one player, a match
        {0, 0, 160, 240, CVector(35, -4, -CDisplay::camera_height), 30.0f},   // split screen, turned level
        {160, 0, 160, 240, CVector(-50, -40, -50), -90.0f},                   // after a match reset
        {40, 20, 100, 200, CVector(7, 3, -20), 45.0f},                        // tall and close
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("view " + std::to_string(k.w) + " x " + std::to_string(k.h) + " tilt " +
                     std::to_string(k.tilt) + " depth " + std::to_string(-k.camera.z));
        CDisplay::s_view v;
        v.x = k.x;
        v.y = k.y;
        v.w = k.w;
        v.h = k.h;
        v.active = true;
        v.camera = k.camera;
        v.tilt = k.tilt;
        const Matrices m = matrices_of_view(v);
        const CViewGeometry geo = CViewGeometry::of_view(0);
        ASSERT_TRUE(geo.has_area());
        EXPECT_FLOAT_EQ(geo.distance(), -k.camera.z);

        // Points of the plane of play, near the middle of the view and far
        // off it: the geometry's pixel is the render pass's.
        const CVector middle = geo.plane_point(0, 0);
        EXPECT_NEAR(middle.x, -k.camera.x, 1e-4);
        EXPECT_NEAR(middle.y, -k.camera.y, 1e-4);
        for (const CVector d : {CVector(0, 0), CVector(3, 1), CVector(-12, 9), CVector(40, -25), CVector(-70, -60)}) {
            const CVector want = m.project(middle + d, k.w, k.h);
            const CVector got = geo.pixel(middle.x + d.x, middle.y + d.y);
            EXPECT_NEAR(got.x, want.x, 0.01) << "offset " << d.x << " " << d.y;
            EXPECT_NEAR(got.y, want.y, 0.01) << "offset " << d.x << " " << d.y;
        }

        // What the view shows of a plane at height z (a particle above the
        // floor): its half sizes at that plane's distance reach the corners
        // of the picture, whatever the tilt.
        for (const float z : {0.0f, 6.0f}) {
            const float d = geo.distance() - z;
            const float ew = geo.half_width(d), eh = CViewGeometry::half_height(d);
            const struct {
                float ex, ey, px, py;
            } corners[] = {{ew, eh, 1, 1}, {-ew, eh, 0, 1}, {-ew, -eh, 0, 0}, {ew, -eh, 1, 0}};
            for (const auto& c : corners) {
                CVector p = geo.plane_point(c.ex, c.ey);
                p.z = z;
                const CVector at = m.project(p, k.w, k.h);
                EXPECT_NEAR(at.x, c.px * static_cast<float>(k.w), 0.01) << "height " << z;
                EXPECT_NEAR(at.y, c.py * static_cast<float>(k.h), 0.01) << "height " << z;
            }
        }
    }
    CDisplay::views.clear();
}

}  // namespace
