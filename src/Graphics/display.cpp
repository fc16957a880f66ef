// The window, its OpenGL state, the split-screen views and the render pass.

#include <SDL.h>
#include <SDL_ttf.h>

#include <GL/glx.h>

#include <cstdio>
#include <cstdlib>

#include "Graphics/gl_api.hpp"
#include "Graphics/graphics.hpp"
#include "Graphics/text.hpp"
#include "Graphics/view_geometry.hpp"

namespace CDisplay {

int window_w = 0;
int window_h = 0;
bool fullscreen = false;
std::string title;
s_color bg_col{};
SDL_Surface* screen = nullptr;
CVector native_res;
std::vector<s_view> views;

namespace {

// Guards the OpenGL calls in set_bg, set_window and render_frame, which need the context that a
// successful mode set creates.
bool window_open = false;
video_seam seam;

constexpr uint32_t window_flags = SDL_OPENGL | SDL_RESIZABLE | SDL_DOUBLEBUF;
constexpr uint32_t fallback_flags = SDL_OPENGL | SDL_DOUBLEBUF;

SDL_Surface* set_mode(int w, int h, uint32_t flags) {
    // Frames are not paced by the display. The swap-control attribute is the
    // route that works everywhere; it has to be set before the mode.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 0);
    if (seam.set_video_mode) return seam.set_video_mode(w, h, 32, flags);
    return SDL_SetVideoMode(w, h, 32, flags);
}

void current_video_size(int* w, int* h) {
    if (seam.current_video_size) {
        seam.current_video_size(w, h);
        return;
    }
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    *w = info ? info->current_w : 0;
    *h = info ? info->current_h : 0;
}

// Sets the requested mode, falling back to a plain 800 x 600 window. Without
// even that there is nothing left to show: the program ends.
void set_mode_or_fallback(const char* total_failure) {
    screen = set_mode(window_w, window_h, window_flags | (fullscreen ? SDL_FULLSCREEN : 0));
    if (!screen) {
        std::printf("Unable to set video mode: %s. Returning to default.\n", SDL_GetError());
        screen = set_mode(800, 600, fallback_flags);
        fullscreen = false;
        current_video_size(&window_w, &window_h);
        if (!screen) {
            std::puts(total_failure);
            std::fflush(stdout);
            // std::exit runs the SDL_Quit handler when init_gfx has registered it, so SDL shuts
            // down on this path too.
            std::exit(1);
        }
    }
    // SDL may grant another size or mode than was asked for, so the request is overwritten with
    // what the surface has. If 1920 x 1080 full screen is refused and the fallback opens at 800 x
    // 600, the request becomes 800 x 600 windowed, and check_resolution then finds no difference
    // to act on.
    const bool full = (screen->flags & SDL_FULLSCREEN) != 0;
    if (screen->w != window_w || screen->h != window_h || full != fullscreen) {
        window_w = screen->w;
        window_h = screen->h;
        fullscreen = full;
    }
}

// Version and swap-control checks; each problem is one line and none stops us.
void load_gl_interface() {
    int major = 0, minor = 0;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // The minor number counts only under major version 1: 1.4 is reported, while 1.5 and 2.0 pass.
    // A null version string fails in parse_version and is reported as well.
    if (!gl::parse_version(version, &major, &minor) || major < 1 || (major == 1 && minor < 5))
        std::puts("OpenGL 1.5f not supported");
    if (!gl::load_entry_points()) std::puts("Error loading OpenGL 1.5f");

    const char* glx_extensions = nullptr;
    // Without a current GLX context the display is null and the extension list stays null, which
    // has_token answers with false.
    if (Display* dpy = glXGetCurrentDisplay())
        glx_extensions = glXQueryExtensionsString(dpy, DefaultScreen(dpy));
    if (!gl::has_token(glx_extensions, "GLX_SGI_swap_control")) {
        std::puts("GLX_SGI_swap_control is not supported");
        return;
    }
    using swap_interval_fn = int (*)(int);
    auto swap_interval =
        reinterpret_cast<swap_interval_fn>(SDL_GL_GetProcAddress("glXSwapIntervalSGI"));
    if (!swap_interval) {
        std::puts("Could not load GLX_SGI_swap_control");
        return;
    }
    swap_interval(0);
}

// The pointer goes into the views vector, so it must not be kept across add_view, which can move
// the elements, or close_gfx, which removes them.
s_view* find_view(unsigned int view) { return view < views.size() ? &views[view] : nullptr; }

}  // namespace

void set_video_seam(video_seam s) { seam = s; }

bool has_window() { return window_open; }

void init_gfx() {
    clear_textures();
    const bool video = SDL_Init(SDL_INIT_VIDEO) == 0;
    if (!video) std::printf("Unable to initialize SDL: %s\n", SDL_GetError());
    // SDL 1.2 cannot take OpenGL attributes without its video subsystem.
    if (video) SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (!TTF_WasInit() && TTF_Init() < 0)
        std::printf("Unable to initialize TTF: %s\n", SDL_GetError());
    static bool quit_registered = false;
    // init_gfx can run again after close_gfx; the static flag keeps the exit handler from being
    // registered a second time.
    if (!quit_registered) {
        std::atexit(SDL_Quit);
        quit_registered = true;
    }
    if (video) SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 1);
    // Recorded only while still zero, because once a mode is set SDL reports the window's size
    // instead of the desktop's. A failed reading leaves zeros, so a later init_gfx tries again.
    if (native_res == CVector(0, 0, 0)) {
        int w = 0, h = 0;
        current_video_size(&w, &h);
        native_res = CVector(static_cast<float>(w), static_cast<float>(h), 0);
    }
}

void set_dim(int width, int height) {
    window_w = width;
    window_h = height;
}

int width() { return window_w; }
int height() { return window_h; }
void set_fullscreen(bool f) { fullscreen = f; }
bool is_fullscreen() { return screen && (screen->flags & SDL_FULLSCREEN); }
CVector get_native() { return native_res; }
void set_title(const std::string& str) { title = str; }

void set_bg(s_color c) {
    bg_col = c;
    // Before the window opens there is no context to take the colour; bg_col keeps it and
    // open_window applies it.
    if (window_open) glClearColor(c.r, c.g, c.b, c.a);
}

s_color col() { return bg_col; }

int open_window(const char* screen_title, int mode) {
    fullscreen = mode == FULLSCREEN;
    // The mode comes first because it creates the context that every OpenGL call below needs.
    // load_gl_interface then fetches the buffer functions before init_vbo runs.
    set_mode_or_fallback("Total video failure! Will now crash to hell.");
    window_open = true;
    set_title(screen_title ? screen_title : "");
    SDL_WM_SetCaption(title.c_str(), title.c_str());

    load_gl_interface();
    glEnable(GL_TEXTURE_2D);
    init_vbo();
    // Images are uploaded top row first; negating t shows them upright on
    // quads whose t runs from 0 at the bottom to 1 at the top.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // The call written last acts first: the scale takes (0.25, 1) to (-0.25, 1), then the half
    // turn takes that to (0.25, -1). Only t ends up negated.
    glRotatef(180.0f, 0.0f, 0.0f, 1.0f);
    glScalef(-1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(bg_col.r, bg_col.g, bg_col.b, bg_col.a);
    glEnable(GL_BLEND);
    gl::alpha_blend();
    gl::unbind_texture();
    return 0;
}

int set_window(bool full, int w, int h) {
    set_dim(w, h);
    fullscreen = full;
    if (!window_open) return 0;
    set_mode_or_fallback("Total failure! Will now crash to hell.");
    // A swap makes the context pick up the window's new size, so that the very
    // next frame is drawn at that size; it shows the clear colour meanwhile.
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapBuffers();
    return 0;
}

int check_resolution() {
    if (!window_open || !screen) return 0;
    if (screen->w == window_w && screen->h == window_h && is_fullscreen() == fullscreen) return 0;
    // The mode set writes the obtained size and state back into the request, so a mode that cannot
    // be had exactly is not set again on each call.
    set_window(fullscreen, window_w, window_h);
    return 1;
}

// The new view gets the next index, counted from 0, and is not drawn until activate_view is called
// for it. The return value is a status, not that index.
int add_view(int ax, int ay, int aw, int ah) {
    s_view v;
    v.x = ax;
    v.y = ay;
    v.w = aw;
    v.h = ah;
    views.push_back(v);
    return 0;
}

int activate_view(unsigned int view) {
    s_view* v = find_view(view);
    if (!v) return -1;
    v->active = true;
    return 0;
}

int deactivate_view(unsigned int view) {
    s_view* v = find_view(view);
    if (!v) return -1;
    v->active = false;
    return 0;
}

int change_view(unsigned int view, int ax, int ay, int aw, int ah) {
    s_view* v = find_view(view);
    if (!v) return -1;
    v->x = ax;
    v->y = ay;
    v->w = aw;
    v->h = ah;
    return 0;
}

int set_view_camera(unsigned int view, CVector camera, float tilt) {
    s_view* v = find_view(view);
    if (!v) return -1;
    v->camera = camera;
    v->tilt = tilt;
    return 0;
}

int render_frame(worldfunc world, hudfunc hud, guifunc gui) {
    if (!window_open) return 0;
    glClear(GL_COLOR_BUFFER_BIT);
    gl::alpha_blend();
    for (size_t i = 0; i < views.size(); ++i) {
        // Works on a copy, so a callback that adds or changes views cannot invalidate the values
        // used for the rest of this view; such changes to it show in the next frame.
        const s_view v = views[i];
        if (!v.active) continue;
        // A view without area (view 0 during the loading screen) still runs
        // its passes; they just cover no pixels.
        const bool has_area = v.w > 0 && v.h > 0;
        // glViewport rejects negative sizes and would leave the previous viewport in force, so the
        // pass could draw over another view. Zero is accepted.
        const int vw = has_area ? v.w : 0;
        const int vh = has_area ? v.h : 0;

        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        if (has_area) {
            // The vertical extent is fixed at -1 to 1 and the width follows the aspect ratio: 800
            // x 600 gives r = 1.33, so a wider view shows more of the world at the sides without
            // stretching it.
            const float r = static_cast<float>(v.w) / static_cast<float>(v.h);
            glFrustum(-r, r, -1.0, 1.0, near_plane, far_plane);
        }
        glMatrixMode(GL_MODELVIEW);
        glViewport(v.x, v.y, vw, vh);
        glPushMatrix();
        gl::unbind_texture();
        // The translation, written last, reaches the vertices first; the tilt then turns the
        // already shifted world about the viewing axis, so the picture turns around the view's
        // centre.
        glRotatef(v.tilt, 0.0f, 0.0f, 1.0f);
        glTranslatef(v.camera.x, v.camera.y, v.camera.z);
        if (world) world(static_cast<int>(i));
        glPopMatrix();

        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glViewport(v.x, v.y, vw, vh);
        if (has_area) glOrtho(0.0, v.w, 0.0, v.h, 0.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        // No identity is loaded here: the pop above has brought back the matrix from before the
        // world pass, so callbacks must balance their own pushes and pops.
        glPushMatrix();
        gl::unbind_texture();
        if (hud) hud(static_cast<int>(i));
        glPopMatrix();
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const bool has_area = window_w > 0 && window_h > 0;
    glViewport(0, 0, has_area ? window_w : 0, has_area ? window_h : 0);
    if (has_area) glOrtho(0.0, window_w, 0.0, window_h, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    gl::unbind_texture();
    if (gui) gui();
    glPopMatrix();
    // Counted once per frame, after every pass has had its chance to ask for the picture.
    on_demand_frame_drawn();
    SDL_GL_SwapBuffers();
    return 0;
}

int close_gfx() {
    // Textures go while the context still exists, and fonts before TTF_Quit, since SDL_ttf must
    // still be running to close them.
    clear_textures();
    views.clear();
    clear_fonts();
    close_vbo();
    window_open = false;
    gl::forget_entry_points();
    // SDL_Quit frees the window surface, so the pointer must not outlive it.
    screen = nullptr;
    if (TTF_WasInit()) TTF_Quit();
    SDL_Quit();
    return 0;
}

}  // namespace CDisplay
