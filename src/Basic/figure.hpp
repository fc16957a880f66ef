#pragma once
// Polygon figures: the rigid bodies of the world (ships, level solids, wreck
// pieces) and the global list `figures` that owns them.

#include <list>
#include <vector>

#include "Basic/cursor.hpp"
#include "Basic/primitives.hpp"
#include "Graphics/draw_types.hpp"
#include "Physics/physics.hpp"

enum figure_type { POLYGON = 0, BOX = 1, CIRCLE = 2 };

class CFigure {
public:
    float ang_vel = 0.0f;  // spin, radians per logic step
    float ang_pos = 0.0f;  // heading, radians
    bool triangles_future_valid = true;
    graphical gfx;
    physical props;
    int col_type = POLYGON;  // every figure is a polygon
    int layer = 0;           // collision layer 0..7
    // Entry k: collides with figures on layer k.
    bool col_layers[8] = {true, true, true, true, true, true, true, false};
    std::vector<CContact> contacts;  // copies of this step's contacts
    CVector pos;
    CVector vel;
    int tri_num = 0;  // edge count as built; the edge lists' sizes are what counts
    int type = 0;     // kind tag (global::enum_type)
    int counter = 0;  // step counter for the owner
    void* par = nullptr;
    // Outline in the figure's frame, unturned: edge i runs from point i to
    // point i + 1, the last one back to the first. Owned by the figure.
    std::vector<CTri*> triangles;
    // The same edges turned by ang_pos + ang_vel as of the last refresh.
    std::vector<CTri*> triangles_future;

    // Members only; a derived class builds the rest (the ships).
    CFigure();
    // A figure centred at (a, b) whose outline runs through the n points.
    // Fewer than 3 points make a figure that collision and drawing skip.
    CFigure(float a, float b, int n, const float (*pts)[2]);
    // Virtual slots in this order: draw, then the destructor.
    // The figure's body in its own frame (Graphics/specific.cpp).
    virtual void draw();
    // Deletes the edges and drops every contact that names the figure; does
    // not touch `figures`.
    virtual ~CFigure();
    CFigure(const CFigure&) = delete;
    CFigure& operator=(const CFigure&) = delete;

    void set_ang_vel(float v);
    void set_ang_pos(float p);
    float get_ang_vel() const { return ang_vel; }
    float get_ang_pos() const { return ang_pos; }
    // Refreshes the turned outline when it is stale.
    void triangles_future_compute();
    // Number of edges usable in both lists.
    int edge_count() const;
    // At least a triangle: the collision and drawing routines skip the rest.
    bool is_solid() const { return edge_count() >= 3; }

    // Physics (Physics/physics.cpp). update() also turns the outline cache
    // with the figure, so what collides is what is drawn.
    void set_phy(bool s, float a, float b, float m, float i, float f, float d);
    void reset();
    void apply_force(CVector point, CVector force);
    void update(float t);

    // The look: texture or -1, fill colour, outline flag and colour; the
    // quad in gfx.geometry is kept.
    void set_gfx(int tex, s_color col, bool out, s_color o_col);
    // Drawing at the figure's position and angle (Graphics/specific.cpp).
    void display();
    void draw_o();
    void draw_grid();
};

// Owns every figure of the world, in pair-test and drawing order.
extern std::list<CFigure*> figures;
using figure_cursor = body_cursor<std::list<CFigure*>::iterator>;

// Deletes the figure under the cursor and removes it from `figures`; the
// cursor's next increment reaches the figure that followed it.
void erase_figure(figure_cursor* it);

// Wreck pieces: an a x b box, or one of two mirrored right triangles with
// legs a and b, centred at (x, y), appended to `figures`.
CFigure* new_box(float x, float y, float a, float b, float density);
CFigure* new_triangle_ul(float x, float y, float a, float b, float density);
CFigure* new_triangle_ur(float x, float y, float a, float b, float density);
