// Fonts, the cache of rendered lines and text drawing.

#include "Graphics/text.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "Graphics/gl_api.hpp"
#include "Graphics/graphics.hpp"

bool classcomp::operator()(const s_text& a, const s_text& b) const {
    if (a.content != b.content) return a.content < b.content;
    if (a.font_name != b.font_name) return a.font_name < b.font_name;
    return a.mode < b.mode;
}

s_text make_text(std::string c, std::string f, int m) { return s_text{std::move(c), std::move(f), m}; }

namespace CDisplay {

std::map<std::string, TTF_Font*> fonts;
std::map<s_text, s_text_render, classcomp> strings;
std::size_t strings_limit = 2048;
std::size_t strings_texel_limit = std::size_t{4} << 20;
std::function<void(const s_drawn_line&)> line_observer;
std::function<void(const s_drawn_box&)> box_observer;

namespace {

unsigned long use_clock = 0;
std::size_t texels_held = 0;
unsigned long fonts_changed = 0;
// Font keys whose failure was printed already: once per key, not per frame.
std::set<std::string> reported_fonts;

// The opened font under `name`, or nullptr (printed once per key).
TTF_Font* font_for(const std::string& name) {
    const auto it = fonts.find(name);
    if (it != fonts.end() && it->second) return it->second;
    if (reported_fonts.insert(name).second) std::puts("font not loaded");
    return nullptr;
}

std::size_t texels_of(const s_text_render& r) { return static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h); }

// Drops the least recently drawn line while the cache has no room for one
// more line of `texels`.
void make_room(std::size_t texels) {
    while (!strings.empty() && (strings.size() >= strings_limit || texels_held + texels > strings_texel_limit)) {
        auto oldest = strings.begin();
        for (auto it = strings.begin(); it != strings.end(); ++it)
            if (it->second.last_used < oldest->second.last_used) oldest = it;
        glDeleteTextures(1, &oldest->second.texture);
        texels_held -= texels_of(oldest->second);
        strings.erase(oldest);
    }
}

// Renders one line into an alpha-only texture of the glyph coverage, which
// the default texture function draws in the current colour, as a white
// texture with that alpha would. False (nothing created) when SDL_ttf gives
// no rendering.
bool render_line(TTF_Font* font, const std::string& line, s_text_render* out) {
    if (line.empty()) return false;  // SDL_ttf has nothing to render
    // Shaded mode on a background without blue: the blue channel of the
    // palette is the coverage, 0 outside the glyphs and 255 inside.
    const SDL_Color fg{255, 255, 255, 0};
    const SDL_Color bg{255, 255, 0, 0};
    SDL_Surface* s = TTF_RenderText_Shaded(font, line.c_str(), fg, bg);
    if (!s) return false;
    if (s->format->BytesPerPixel != 1 || !s->format->palette || s->w <= 0 || s->h <= 0) {
        SDL_FreeSurface(s);
        return false;
    }
    std::vector<unsigned char> alpha(static_cast<std::size_t>(s->w) * s->h);
    SDL_LockSurface(s);
    const SDL_Palette* pal = s->format->palette;
    // Coverage below this is the faint edge of the smoothing, not a glyph.
    constexpr unsigned char ink_coverage = 48;
    int ink_x0 = s->w, ink_y0 = s->h, ink_x1 = 0, ink_y1 = 0;
    for (int row = 0; row < s->h; ++row) {
        const auto* src = static_cast<const Uint8*>(s->pixels) + static_cast<std::size_t>(row) * s->pitch;
        unsigned char* dst = alpha.data() + static_cast<std::size_t>(row) * s->w;
        for (int col = 0; col < s->w; ++col, ++dst) {
            const Uint8 idx = src[col];
            *dst = idx < pal->ncolors ? pal->colors[idx].b : 0;
            if (*dst >= ink_coverage) {
                ink_x0 = std::min(ink_x0, col);
                ink_x1 = std::max(ink_x1, col + 1);
                ink_y0 = std::min(ink_y0, row);
                ink_y1 = std::max(ink_y1, row + 1);
            }
        }
    }
    SDL_UnlockSurface(s);
    if (ink_x1 > ink_x0) {
        out->ink_x0 = ink_x0;
        out->ink_y0 = ink_y0;
        out->ink_x1 = ink_x1;
        out->ink_y1 = ink_y1;
    }
    out->w = s->w;
    out->h = s->h;
    SDL_FreeSurface(s);

    make_room(texels_of(*out));
    glGenTextures(1, &out->texture);
    glBindTexture(GL_TEXTURE_2D, out->texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // rows of any width, unpadded
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, out->w, out->h, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    texels_held += texels_of(*out);
    return true;
}

// The cached rendering of a line, rendered on a miss; its texture is bound.
// nullptr when the line cannot be rendered.
const s_text_render* line_texture(TTF_Font* font, const std::string& line, const std::string& name,
                                  int mode) {
    const s_text key = make_text(line, name, mode);
    auto it = strings.find(key);
    if (it == strings.end()) {
        s_text_render r;
        if (!render_line(font, line, &r)) return nullptr;
        r.add_x = mode == 1 ? r.w / 2 : mode == 2 ? r.w : 0;
        r.add_y = r.h - r.h / 2;
        it = strings.emplace(key, r).first;
    } else {
        glBindTexture(GL_TEXTURE_2D, it->second.texture);
    }
    it->second.last_used = ++use_clock;
    return &it->second;
}

// Window pixels of the point (x, y) of the current drawing coordinates.
void to_window(float x, float y, float* wx, float* wy) {
    GLfloat mv[16], pr[16];
    GLint vp[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    glGetFloatv(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    const float ex = mv[0] * x + mv[4] * y + mv[12], ey = mv[1] * x + mv[5] * y + mv[13];
    const float ew = mv[3] * x + mv[7] * y + mv[15];
    const float cx = pr[0] * ex + pr[4] * ey + pr[12] * ew, cy = pr[1] * ex + pr[5] * ey + pr[13] * ew;
    const float cw = pr[3] * ex + pr[7] * ey + pr[15] * ew;
    *wx = static_cast<float>(vp[0]) + (cx / cw + 1.0f) * 0.5f * static_cast<float>(vp[2]);
    *wy = static_cast<float>(vp[1]) + (cy / cw + 1.0f) * 0.5f * static_cast<float>(vp[3]);
}

// Tells the line observer where a line was drawn, its anchor at (x, y) and
// drawn at `scale`.
void observe_line(const std::string& line, const std::string& font, s_color colour, const s_text_render& r, float x,
                  float y, float scale) {
    const auto at = [&](float px, float py, float* wx, float* wy) { to_window(x + px * scale, y + py * scale, wx, wy); };
    s_drawn_line d;
    d.text = line;
    d.font = font;
    d.colour = colour;
    at(0, 0, &d.anchor_x, &d.anchor_y);
    const float l = static_cast<float>(-r.add_x), t = static_cast<float>(r.h - r.add_y);
    at(l, static_cast<float>(-r.add_y), &d.left, &d.bottom);
    at(l + static_cast<float>(r.w), t, &d.right, &d.top);
    at(l + static_cast<float>(r.ink_x0), t - static_cast<float>(r.ink_y1), &d.ink_left, &d.ink_bottom);
    at(l + static_cast<float>(r.ink_x1), t - static_cast<float>(r.ink_y0), &d.ink_right, &d.ink_top);
    line_observer(d);
}

// Width write_ttf returns for `text` (the last line's), rendering what is
// not cached yet but drawing nothing.
int measure(const std::string& text, const std::string& name, int mode) {
    if (text.empty()) return 0;
    TTF_Font* font = font_for(name);
    if (!font) return -1;
    int last = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t nl = text.find('\n', start);
        const s_text_render* r = line_texture(font, text.substr(start, nl - start), name, mode);
        if (!r) {
            gl::unbind_texture();
            return -1;
        }
        last = r->w;
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    gl::unbind_texture();
    return last;
}

}  // namespace

void observe_box(const void* owner, float x, float y, float w, float h) {
    if (!box_observer || !has_window()) return;
    s_drawn_box d;
    d.owner = owner;
    if (owner) {
        to_window(x, y, &d.left, &d.bottom);
        to_window(x + w, y + h, &d.right, &d.top);
    }
    box_observer(d);
}

void load_font(std::string path, std::string name, int size) {
    ++fonts_changed;
    TTF_Font* f = TTF_OpenFont(path.c_str(), size);
    if (!f) std::printf("Unable to load font: %s \n", TTF_GetError());
    const auto [it, added] = fonts.emplace(name, f);
    if (!added && f) TTF_CloseFont(f);  // the first registration stays
}

void clear_fonts() {
    if (has_window())
        for (auto& [key, r] : strings) glDeleteTextures(1, &r.texture);
    strings.clear();
    texels_held = 0;
    for (auto& [name, f] : fonts)
        if (f) TTF_CloseFont(f);
    fonts.clear();
    reported_fonts.clear();
    ++fonts_changed;
}

unsigned long font_generation() { return fonts_changed; }

std::size_t strings_texels() { return texels_held; }

int write_ttf(float x, float y, std::string text, std::string name, int mode, s_color col, bool shadow,
              float scale) {
    if (text.empty()) return 0;
    if (!has_window()) return -1;
    TTF_Font* font = font_for(name);
    if (!font) return -1;
    if (shadow) {
        // The observer hears of the line itself, not of its shadow.
        auto observer = std::move(line_observer);
        line_observer = nullptr;
        write_ttf(x + 1, y - 1, text, name, mode, s_color{0.0f, 0.0f, 0.3f, col.a}, false, scale);
        line_observer = std::move(observer);
    }

    int last = 0;
    float line_y = y;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t nl = text.find('\n', start);
        const s_text_render* r = line_texture(font, text.substr(start, nl - start), name, mode);
        if (!r) {
            std::printf("error ttf: %s\n", text.c_str() + start);
            gl::unbind_texture();
            return -1;
        }
        const float l = static_cast<float>(-r->add_x), b = static_cast<float>(-r->add_y);
        const float rt = static_cast<float>(r->w - r->add_x), t = static_cast<float>(r->h - r->add_y);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glPushMatrix();
        glTranslatef(x, line_y, 0.0f);
        glScalef(scale, scale, 1.0f);
        glEnable(GL_TEXTURE_2D);
        glColor4f(col.r, col.g, col.b, col.a);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex3f(l, b, 0);
        glTexCoord2f(1, 0);
        glVertex3f(rt, b, 0);
        glTexCoord2f(1, 1);
        glVertex3f(rt, t, 0);
        glTexCoord2f(0, 1);
        glVertex3f(l, t, 0);
        glEnd();
        glPopMatrix();
        gl::unbind_texture();
        if (line_observer) observe_line(text.substr(start, nl - start), name, col, *r, x, line_y, scale);

        last = r->w;
        line_y -= static_cast<float>(r->h) * scale;
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return last;
}

int write_ttf(float x, float y, int number, std::string name, int mode, s_color col, bool shadow,
              float scale) {
    return write_ttf(x, y, std::to_string(number), std::move(name), mode, col, shadow, scale);
}

void write_coded(float x, float y, std::string text, std::string name, int mode, s_color col, bool shadow,
                 float scale) {
    if (!has_window()) return;
    const auto pieces = layout_coded(x, text, mode, col, [&](const std::string& piece, int m) {
        return measure(piece, name, m);
    });
    for (const s_coded_piece& p : pieces) write_ttf(p.x, y, p.text, name, p.mode, p.col, shadow, scale);
}

}  // namespace CDisplay
