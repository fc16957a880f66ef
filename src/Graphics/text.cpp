// Fonts, the cache of rendered lines and text drawing.

#include "Graphics/text.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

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

namespace {

unsigned long use_clock = 0;
// Font keys whose failure was printed already: once per key, not per frame.
std::set<std::string> reported_fonts;

// The opened font under `name`, or nullptr (printed once per key).
TTF_Font* font_for(const std::string& name) {
    const auto it = fonts.find(name);
    if (it != fonts.end() && it->second) return it->second;
    if (reported_fonts.insert(name).second) std::puts("font not loaded");
    return nullptr;
}

// Drops the least recently drawn line while the cache is full.
void make_room() {
    while (!strings.empty() && strings.size() >= strings_limit) {
        auto oldest = strings.begin();
        for (auto it = strings.begin(); it != strings.end(); ++it)
            if (it->second.last_used < oldest->second.last_used) oldest = it;
        glDeleteTextures(1, &oldest->second.texture);
        strings.erase(oldest);
    }
}

// Renders one line into a white texture whose alpha is the glyph coverage.
// False (nothing created) when SDL_ttf gives no rendering.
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
    std::vector<unsigned char> rgba(static_cast<std::size_t>(s->w) * s->h * 4);
    SDL_LockSurface(s);
    const SDL_Palette* pal = s->format->palette;
    for (int row = 0; row < s->h; ++row) {
        const auto* src = static_cast<const Uint8*>(s->pixels) + static_cast<std::size_t>(row) * s->pitch;
        unsigned char* dst = rgba.data() + static_cast<std::size_t>(row) * s->w * 4;
        for (int col = 0; col < s->w; ++col, dst += 4) {
            const Uint8 idx = src[col];
            dst[0] = dst[1] = dst[2] = 255;
            dst[3] = idx < pal->ncolors ? pal->colors[idx].b : 0;
        }
    }
    SDL_UnlockSurface(s);
    out->w = s->w;
    out->h = s->h;
    SDL_FreeSurface(s);

    make_room();
    glGenTextures(1, &out->texture);
    glBindTexture(GL_TEXTURE_2D, out->texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, out->w, out->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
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

void load_font(std::string path, std::string name, int size) {
    TTF_Font* f = TTF_OpenFont(path.c_str(), size);
    if (!f) std::printf("Unable to load font: %s \n", TTF_GetError());
    const auto [it, added] = fonts.emplace(name, f);
    if (!added && f) TTF_CloseFont(f);  // the first registration stays
}

void clear_fonts() {
    if (has_window())
        for (auto& [key, r] : strings) glDeleteTextures(1, &r.texture);
    strings.clear();
    for (auto& [name, f] : fonts)
        if (f) TTF_CloseFont(f);
    fonts.clear();
    reported_fonts.clear();
}

int write_ttf(float x, float y, std::string text, std::string name, int mode, s_color col, bool shadow,
              float scale) {
    if (text.empty()) return 0;
    if (!has_window()) return -1;
    TTF_Font* font = font_for(name);
    if (!font) return -1;
    if (shadow) write_ttf(x + 1, y - 1, text, name, mode, s_color{0.0f, 0.0f, 0.3f, col.a}, false, scale);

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

        last = r->w;
        line_y -= static_cast<float>(r->h);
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
