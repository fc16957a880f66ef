// Laying texts into boxes.

#include "Graphics/text_box.hpp"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "Graphics/text.hpp"

namespace CDisplay {

namespace {

const char* const ellipsis = "...";

TTF_Font* font_of(const std::string& key) {
    const auto it = fonts.find(key);
    return it == fonts.end() ? nullptr : it->second;
}

int width_in(TTF_Font* font, const std::string& line) {
    int w = 0, h = 0;
    if (line.empty() || TTF_SizeText(font, line.c_str(), &w, &h) != 0) return 0;
    return w;
}

// Where the glyphs of a line reach, up and down from the centre that
// write_ttf draws the line on, in pixels at full size.
struct ink_span {
    float top = 0.0f, bottom = 0.0f;
};

ink_span ink_of(TTF_Font* font, const std::string& line) {
    // write_ttf centres the rendered line, whose first row lies half its
    // height above the centre; the baseline lies the font's ascent below it.
    const int height = TTF_FontHeight(font);
    const float baseline = static_cast<float>(height / 2 - TTF_FontAscent(font));
    int top = 0, bottom = 0;
    bool any = false;
    for (unsigned char c : line) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphMetrics(font, static_cast<Uint16>(c), &minx, &maxx, &miny, &maxy, &advance) != 0) continue;
        if (maxy <= miny) continue;  // a blank
        top = any ? std::max(top, maxy) : maxy;
        bottom = any ? std::min(bottom, miny) : miny;
        any = true;
    }
    if (!any) return {};
    return {baseline + static_cast<float>(top), baseline + static_cast<float>(bottom)};
}

// The longest piece of `line` that is at most `room` wide with "..." in
// place of what was left out: its end when `keep_end`, else its start.
std::string cut_line(TTF_Font* font, const std::string& line, float room, bool keep_end) {
    if (static_cast<float>(width_in(font, line)) <= room) return line;
    for (std::size_t keep = line.size(); keep-- > 0;) {
        const std::string piece =
            keep_end ? ellipsis + line.substr(line.size() - keep) : line.substr(0, keep) + ellipsis;
        if (static_cast<float>(width_in(font, piece)) <= room) return piece;
    }
    return std::string();
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

// Breaks each line at blanks into lines at most `room` wide; a word wider
// than that stands alone on its line.
std::vector<std::string> wrap_lines(TTF_Font* font, const std::vector<std::string>& lines, float room) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (static_cast<float>(width_in(font, line)) <= room) {
            out.push_back(line);
            continue;
        }
        std::string current;
        std::size_t pos = 0;
        while (pos < line.size()) {
            const std::size_t blank = line.find(' ', pos);
            const std::string word = line.substr(pos, blank == std::string::npos ? std::string::npos : blank - pos);
            pos = blank == std::string::npos ? line.size() : blank + 1;
            if (word.empty()) continue;
            const std::string joined = current.empty() ? word : current + " " + word;
            if (current.empty() || static_cast<float>(width_in(font, joined)) <= room) {
                current = joined;
            } else {
                out.push_back(current);
                current = word;
            }
        }
        out.push_back(current);
    }
    return out;
}

float widest(TTF_Font* font, const std::vector<std::string>& lines) {
    int w = 0;
    for (const std::string& l : lines) w = std::max(w, width_in(font, l));
    return static_cast<float>(w);
}

// A single line: drawn smaller when it is too wide or its glyphs too tall,
// cut short below the smallest size, and moved off the box's middle only as
// far as its glyphs need.
s_fitted fit_line(TTF_Font* font, const std::string& line, float w, float h, const s_fit& fit) {
    s_fitted out;
    const float width = static_cast<float>(width_in(font, line));
    const ink_span ink = ink_of(font, line);
    const float tall = ink.top - ink.bottom;
    float scale = 1.0f;
    if (width > w && width > 0) scale = std::min(scale, w / width);
    if (tall > h && tall > 0) scale = std::min(scale, h / tall);
    std::string shown = line;
    if (scale < fit.min_scale) {
        scale = std::min(fit.min_scale, tall > 0 ? h / tall : fit.min_scale);
        shown = cut_line(font, line, w / scale, fit.keep_end);
    }
    float centre = h / 2.0f;
    if (centre + ink.top * scale > h) centre = h - ink.top * scale;
    if (centre + ink.bottom * scale < 0) centre = -ink.bottom * scale;
    out.lines.push_back(shown);
    out.scale = scale;
    out.step = static_cast<float>(TTF_FontHeight(font)) * scale;
    out.first_y = centre;
    return out;
}

// Several lines, whole line heights apart: wrapped to the box's width when
// asked, drawn as large as they fit down to the smallest size, then cut.
s_fitted fit_block(TTF_Font* font, const std::vector<std::string>& paragraphs, float w, float h,
                   const s_fit& fit) {
    const float line_h = static_cast<float>(TTF_FontHeight(font));
    const auto fits = [&](const std::vector<std::string>& lines, float scale) {
        return widest(font, lines) * scale <= w && static_cast<float>(lines.size()) * line_h * scale <= h;
    };
    s_fitted out;
    float scale = 1.0f;
    std::vector<std::string> lines = fit.wrap ? wrap_lines(font, paragraphs, w) : paragraphs;
    if (!fit.wrap) {
        const float wide = widest(font, lines);
        if (wide > w && wide > 0) scale = std::min(scale, w / wide);
        const float tall = static_cast<float>(lines.size()) * line_h;
        if (tall > h) scale = std::min(scale, h / tall);
        scale = std::max(scale, fit.min_scale);
    } else {
        while (!fits(lines, scale) && scale > fit.min_scale) {
            scale = std::max(fit.min_scale, scale - 0.05f);
            lines = wrap_lines(font, paragraphs, w / scale);
        }
    }
    if (!fits(lines, scale)) {
        // Past the smallest size: as many lines as there is room for, the
        // last one marked as cut, and each no wider than the box.
        const std::size_t room = static_cast<std::size_t>(std::max(0.0f, std::floor(h / (line_h * scale))));
        if (lines.size() > room) {
            lines.resize(room);
            if (!lines.empty()) lines.back() += ellipsis;
        }
        for (std::string& l : lines) l = cut_line(font, l, w / scale, fit.keep_end);
    }
    out.lines = lines;
    out.scale = scale;
    out.step = line_h * scale;
    const float half_line = static_cast<float>(static_cast<int>(line_h) / 2) * scale;
    const float block = static_cast<float>(lines.size()) * line_h * scale;
    out.first_y = fit.from_top ? h - half_line : (h + block) / 2.0f - half_line;
    return out;
}

// Laid texts by text, font, box size and way of fitting: the same texts are
// drawn in the same boxes frame after frame.
std::map<std::string, s_fitted> fitted_cache;
constexpr std::size_t fitted_cache_limit = 1024;
unsigned long fitted_generation = 0;  // font_generation() the cache was made with

std::string cache_key(const std::string& text, const std::string& font, float w, float h, const s_fit& fit) {
    std::string key = text;
    key += '\0';
    key += font;
    key += '\0';
    key += std::to_string(w) + ' ' + std::to_string(h) + ' ' + std::to_string(fit.mode) + (fit.wrap ? "w" : "") +
           (fit.from_top ? "t" : "") + (fit.keep_end ? "e" : "") + std::to_string(fit.min_scale);
    return key;
}

}  // namespace

int line_width(const std::string& line, const std::string& font) {
    TTF_Font* f = font_of(font);
    return f ? width_in(f, line) : 0;
}

int coded_width(const std::string& line, const std::string& font) {
    const auto width = [&font](const std::string& piece, int) { return line_width(piece, font); };
    float right = 0;
    for (const s_coded_piece& p : layout_coded(0, line, 0, s_color::white, width))
        right = std::max(right, p.x + static_cast<float>(line_width(p.text, font)));
    return static_cast<int>(std::ceil(right));
}

int line_height(const std::string& font) {
    TTF_Font* f = font_of(font);
    return f ? TTF_FontHeight(f) : 0;
}

s_fitted fit_text(const std::string& text, const std::string& font, float w, float h, const s_fit& fit) {
    TTF_Font* f = font_of(font);
    if (!f || text.empty() || w <= 0 || h <= 0) return {};
    if (fitted_generation != font_generation()) {
        fitted_cache.clear();
        fitted_generation = font_generation();
    }
    const std::string key = cache_key(text, font, w, h, fit);
    const auto found = fitted_cache.find(key);
    if (found != fitted_cache.end()) return found->second;
    const std::vector<std::string> paragraphs = split_lines(text);
    s_fitted out = paragraphs.size() == 1 && !fit.wrap ? fit_line(f, text, w, h, fit)
                                                       : fit_block(f, paragraphs, w, h, fit);
    if (fitted_cache.size() >= fitted_cache_limit) fitted_cache.clear();
    fitted_cache.emplace(key, out);
    return out;
}

float write_boxed(const s_box& box, const std::string& text, const std::string& font, const s_fit& fit,
                  s_color col, bool shadow) {
    const s_fitted laid = fit_text(text, font, box.w, box.h, fit);
    if (laid.lines.empty()) return 0.0f;
    const float x = fit.mode == 0 ? box.x : fit.mode == 2 ? box.x + box.w : box.x + box.w / 2.0f;
    float y = box.y + laid.first_y;
    for (const std::string& line : laid.lines) {
        if (!line.empty()) write_ttf(x, y, line, font, fit.mode, col, shadow, laid.scale);
        y -= laid.step;
    }
    return laid.scale;
}

}  // namespace CDisplay
