#pragma once
// The display: window and OpenGL state, split-screen views and the render
// pass, textures by name, the level vertex buffer and the drawing primitives.
//
// This header includes no OpenGL or SDL header, so simulation code and
// headless tests can include it. While no window is open (before
// open_window, after close_gfx, or in a program that never opens one):
//   - texture look-ups return -1 and make no OpenGL call,
//   - every drawing entry point (render_frame, draw_*, render_vbo, set_color)
//     does nothing,
//   - load_into_vbo only advances the write position, and check_resolution
//     reports 0.
// Code that draws with OpenGL directly should ask has_window() first.
//
// Fixed OpenGL state every drawing routine relies on while the window is open:
//   - GL_TEXTURE_2D and GL_BLEND stay enabled. "No texture" is the texture
//     name 0xFFFFFFFF (the id -1 taken as unsigned); routines leave it bound
//     when they are done.
//   - The texture matrix maps (s, t) to (s, -t): a quad whose t runs from 0 at
//     its bottom edge to 1 at its top edge shows an image upright.
//   - The modelview matrix is current; routines push and pop around their
//     transforms. Outside render_frame it is the identity.
//   - Blending is (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) unless a routine changes
//     it for one draw and restores it.
//   - No depth test, culling or lighting.
//   - The level vertex buffer stays bound to GL_ARRAY_BUFFER and its index
//     buffer to GL_ELEMENT_ARRAY_BUFFER, with the vertex and texture
//     coordinate arrays enabled on them: draw with immediate mode, or bind
//     your own buffers and restore these afterwards.
// Every call of this module belongs on the main thread.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Basic/primitives.hpp"
#include "Graphics/draw_types.hpp"

struct SDL_Surface;

namespace CDisplay {

// --- Window, views and the render pass -------------------------------------

// Viewport and camera of one local player.
struct s_view {
    int x = 0;            // lower-left corner in window pixels
    int y = 0;
    int w = 0;            // size in pixels
    int h = 0;
    bool active = false;  // whether render_frame draws it
    CVector camera;       // translation of the world; z is minus the viewing distance
    float tilt = 0.0f;    // turn of the picture about the viewing axis, degrees
};

enum window_mode { WINDOWED = 0, FULLSCREEN = 1 };

using worldfunc = void (*)(int view);
using hudfunc = void (*)(int view);
using guifunc = void (*)();

// Module state.
extern int window_w;            // requested size, replaced by what a mode set obtains
extern int window_h;
extern bool fullscreen;         // requested full-screen state, likewise
extern std::string title;
extern s_color bg_col;          // clear colour
extern SDL_Surface* screen;     // the window surface; null while no window is open
extern CVector native_res;      // desktop size (x, y), recorded once by init_gfx
extern std::vector<s_view> views;

// Starts SDL video and SDL_ttf and records the desktop size. Failures are
// printed and start-up goes on.
void init_gfx();
void set_dim(int width, int height);
int width();
int height();
void set_fullscreen(bool f);
// Whether the window surface is full screen (the surface, not the request).
bool is_fullscreen();
CVector get_native();
void set_title(const std::string& str);
void set_bg(s_color c);
s_color col();
// Opens the window at width() x height() (full screen when mode is
// FULLSCREEN) and sets the fixed OpenGL state. A refused mode falls back to
// an 800 x 600 window; when even that fails the program ends with status 1.
int open_window(const char* screen_title, int mode);
// Sets a new video mode for the open window (the OpenGL context, its
// textures and buffers survive). Without a window it only records the request.
int set_window(bool full, int w, int h);
// Re-applies the requested size and mode when the window no longer has them:
// 1 when it set the mode again, else 0.
int check_resolution();
// True between a successful open_window and close_gfx.
bool has_window();

int add_view(int ax, int ay, int aw, int ah);
int activate_view(unsigned int view);
int deactivate_view(unsigned int view);
int change_view(unsigned int view, int ax, int ay, int aw, int ah);
int set_view_camera(unsigned int view, CVector camera, float tilt);

// Draws one frame: for each active view the world pass (perspective camera)
// and the HUD pass (the view's pixels), then the interface pass over the
// whole window, then swaps the buffers. Null callbacks are skipped.
int render_frame(worldfunc world, hudfunc hud, guifunc gui);
// Releases textures, buffers and views and shuts SDL down.
int close_gfx();

// Test seam around the two SDL video calls the window logic makes. Null
// members use SDL itself; set_video_seam({}) restores SDL.
struct video_seam {
    SDL_Surface* (*set_video_mode)(int w, int h, int bpp, uint32_t flags) = nullptr;
    // The current video size as SDL_GetVideoInfo reports it.
    void (*current_video_size)(int* w, int* h) = nullptr;
};
void set_video_seam(video_seam seam);

// --- Textures and the level vertex buffer ----------------------------------

extern std::map<std::string, unsigned int> textures;  // name -> OpenGL texture
extern unsigned int vboID;
extern unsigned int iboID;
extern int vbo_offset;  // byte offset of the next load_into_vbo

inline constexpr int vbo_bytes = 4 * 1024 * 1024;
inline constexpr int vbo_vertices = vbo_bytes / static_cast<int>(sizeof(VertexGL));
inline constexpr int ibo_bytes = 1024 * 1024;

// Loads an image file as the texture registered under `name` (a registered
// name keeps its id and gets the new picture). With `precompute` the pixels
// are alpha-premultiplied and a half-size twin is registered as name +
// "_lowres". 0, or -1 when the file cannot be read (the name keeps what it had).
int load_texture(const std::string& path, const std::string& name, bool precompute);
// As load_texture (without precompute), but the pixels are let go once the
// file has been read and measured: the texture is read again when
// set_texture first asks for it. Of the textures loaded this way only the
// one asked for last keeps its pixels, for pictures that are shown one at a
// time on screens seldom seen, and only while it is shown: once
// `on_demand_frames` frames in a row have been drawn without asking for it,
// it lets go of them too.
int load_texture_on_demand(const std::string& path, const std::string& name);
inline constexpr int on_demand_frames = 60;
// Counts a drawn frame for the picture read on demand (render_frame calls it).
void on_demand_frame_drawn();
// Binds the texture registered under `name` and returns its id; an
// unregistered name unbinds and gives -1.
int set_texture(const std::string& name);
// Unbinds the texture; always -1.
int reset_texture();
// Deletes the texture and forgets the name; -1 when it is not registered.
int unload_texture(const std::string& name);
// Deletes every registered texture and forgets the names.
void clear_textures();

// What a texture's pixels let the drawing routines leave out, recorded when
// load_texture uploads them. The image is cut into shape_cells x shape_cells
// cells, first row first; a cell is marked where a texel within two texels
// of it (more than the reach of the linear filter, wrapping round the edges)
// can change the picture: any alpha above 0 under the alpha blend, any
// component above 0 under the additive blend. Cells left unmarked draw
// nothing, so quads may leave them out.
inline constexpr int shape_cells = 16;
struct texture_shape {
    bool opaque = false;  // every texel has alpha 255
    std::vector<bool> alpha_cells;
    std::vector<bool> add_cells;
};
// The shape of texture id `tex`; null for an id load_texture did not fill.
const texture_shape* shape_of(int tex);
// A run of cells of a region, in cells from the region's lower-left corner:
// columns u0 to u1, rows v0 to v1 (rows counted upwards).
struct cell_run {
    int u0, u1, v0, v1;
};
// Splits the region s0..s1, t0..t1 of texture `tex` (coordinates as quads
// carry them: t = 1 is the image's first row) into runs of cells, row by row,
// that can change the picture under `blend` (ALPHA or ADD); *columns and
// *rows receive the region's size in cells. False when the region is drawn
// whole: no shape, edges off the cell grid, another blend, or nothing to
// leave out.
bool visible_runs(int tex, int blend, float s0, float s1, float t0, float t1, std::vector<cell_run>& runs,
                  int* columns, int* rows);
// The shape of tightly packed R, G, B, A pixels, first row first.
texture_shape measure_shape(const unsigned char* pixels, int width, int height);

void init_vbo();
// Appends vertices at vbo_offset; what does not fit in the buffer is dropped
// with a line on standard output.
void load_into_vbo(const VertexGL* vertices, int size);
// Draws vertices start .. start + num - 1 as quads, every four one quad,
// shifted to depth `layer`. `end` is start + num - 1.
void render_vbo(unsigned int tex, int start, int end, int num, float layer);
// True when the first `vertices` vertices of the buffer are loaded and drawable.
bool vbo_holds(int vertices);
void reset_vbo();
void close_vbo();

// Pixel helpers on tightly packed R, G, B, A images, first row first.
// R, G and B become (byte * A) >> 8; A stays.
void premultiplyAlpha(unsigned char* pixels, int width, int height);
// A (width / 2) x (height / 2) copy taking the last pixel of every 2 x 2 block.
std::vector<unsigned char> createHalfRes(const unsigned char* pixels, int width, int height);
// Converts any SDL surface (palette, RGB, RGBA, padded rows, colour key) to
// tightly packed R, G, B, A bytes. False when the surface cannot be read.
bool surface_to_rgba(SDL_Surface* surface, std::vector<unsigned char>& out);

// --- Colours and drawing primitives ----------------------------------------

// Pictures are turned (glRotatef takes degrees) with a whole turn taken as
// 6.283 radians, a hair less than the simulation's full_turn: draw_tex, the
// figures, the particles and the sprite runs alike.
inline constexpr float drawn_turn = 6.283f;
inline constexpr float degrees_per_radian = 360.0f / drawn_turn;

// A component above 1 is a 0 to 255 value and is divided by 255.
inline s_color color(float r, float g, float b, float a) {
    const auto component = [](float v) { return v > 1.0f ? v / 255.0f : v; };
    return {component(r), component(g), component(b), component(a)};
}
void set_color(s_color col);
// Fills the whole viewport of view `view` with `col` as a clear does, alpha
// included; what an opaque rectangle over the whole view draws.
void fill_view(unsigned int view, s_color col);
// Untextured filled rectangle with its lower-left corner at (x, y).
void draw_box(float x, float y, float w, float h, s_color col);
// Textured quad w x h centred at (x, y), turned by `ang` radians; `blend` is
// ALPHA or ADD (any other value keeps the current blend function). Alpha
// blending is set again afterwards. `tex` -1 draws the plain colour.
void draw_tex(float x, float y, float w, float h, s_color col, int tex, int blend, float ang);
// As draw_tex, with the centre and the half sizes cut to whole pixels.
void draw_pixels(float x, float y, float w, float h, s_color col, int tex, int blend, float ang);
// Gauge w x h centred at (x, y), filled from the left to min(fill, 1); the
// image is cut at the fill, not squeezed.
void draw_bar(float x, float y, float w, float h, s_color col, int tex, float fill, int blend);

}  // namespace CDisplay
