#pragma once
// Fonts and text drawing of the display module: the registered TrueType
// fonts, the cache of rendered lines and the colour-coded text writer.
//
// A line of text is rendered once per (line, font, alignment) into an
// alpha-only texture of the glyph coverage and drawn afterwards as one quad
// in the caller's colour. Colour codes "#(rrr,ggg,bbb)" inside a text
// recolour what follows them (write_coded).

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Graphics/draw_types.hpp"

typedef struct _TTF_Font TTF_Font;

// Key of the rendered-line cache.
struct s_text {
    std::string content;    // one line, no "\n"
    std::string font_name;  // font key
    int mode = 0;           // 0 left, 1 centred, 2 right
};

// One cached line.
struct s_text_render {
    unsigned int texture = 0;  // OpenGL texture name
    int w = 0;                 // size of the rendering in pixels
    int h = 0;
    int add_x = 0;             // anchor point to the quad's lower-left corner
    int add_y = 0;
    // The pixels the glyphs cover, columns ink_x0 to ink_x1 - 1 and rows
    // ink_y0 to ink_y1 - 1 counted from the top; empty for a blank line.
    int ink_x0 = 0, ink_y0 = 0, ink_x1 = 0, ink_y1 = 0;
    unsigned long last_used = 0;  // use stamp, for bounding the cache
};

// Orders cache keys by content, then font name, then mode.
struct classcomp {
    bool operator()(const s_text& a, const s_text& b) const;
};

s_text make_text(std::string c, std::string f, int m);

namespace CDisplay {

// Opened fonts by key; a key whose file failed to open maps to nullptr.
extern std::map<std::string, TTF_Font*> fonts;
// Rendered lines.
extern std::map<s_text, s_text_render, classcomp> strings;
// Most lines the cache keeps, and most texels (one byte each: a line's
// texture holds only its coverage) all its lines take together; beyond
// either the least recently drawn line is dropped (and rendered again when
// it is next drawn). A line larger than the whole budget is still kept,
// alone.
extern std::size_t strings_limit;
extern std::size_t strings_texel_limit;
// Texels the cached lines take now.
std::size_t strings_texels();

// Opens a TrueType font at a point size and registers it under `name`
// (a null font after a failure); a name registered before keeps its font.
void load_font(std::string path, std::string name, int size);
// Closes every font and empties the line cache (at exit).
void clear_fonts();
// Changes whenever a font is opened or the fonts are closed: what was
// measured with the fonts before holds no longer.
unsigned long font_generation();

// A line as write_ttf drew it, in window pixels (origin bottom-left): its
// anchor, the whole rendered line and the part its glyphs cover (empty,
// ink_right <= ink_left, for a blank line).
struct s_drawn_line {
    std::string text;
    std::string font;
    s_color colour{};
    float anchor_x = 0, anchor_y = 0;
    float left = 0, bottom = 0, right = 0, top = 0;
    float ink_left = 0, ink_bottom = 0, ink_right = 0, ink_top = 0;
};
// While set, told of every line write_ttf draws (not of shadow copies):
// the tests read a frame's text layout through it. Unset in the game.
extern std::function<void(const s_drawn_line&)> line_observer;

// A box that texts are laid into (a control, a tooltip), in window pixels.
struct s_drawn_box {
    const void* owner = nullptr;  // null: the box that was open ends
    float left = 0, bottom = 0, right = 0, top = 0;
};
// While set, told when such a box starts being drawn and when it ends: the
// lines drawn in between belong to it. Unset in the game.
extern std::function<void(const s_drawn_box&)> box_observer;
// Tells the box observer, if set, of the box (x, y)..(x + w, y + h) in the
// current drawing coordinates, or with a null owner that the box ends.
void observe_box(const void* owner, float x, float y, float w, float h);

// Draws `text` line by line ("\n" breaks lines), each line centred
// vertically on its y, x being its left end (mode 0), centre (1) or right
// end (2). `shadow` first draws a dark blue copy one pixel right and down.
// Lines are `scale` times the line height apart.
// Returns the width of the last line drawn, 0 for an empty text, -1 when a
// line cannot be rendered (an empty line, a font that is not loaded).
int write_ttf(float x, float y, std::string text, std::string name, int mode, s_color col,
              bool shadow, float scale);
// Draws the decimal digits of `number` (no sign) with the text operation.
int write_ttf(float x, float y, int number, std::string name, int mode, s_color col,
              bool shadow, float scale);

// Draws a text holding colour codes. Mode 0 left to right from x (text before
// the first code in `col`), mode 1 the same pieces centred on x, mode 2 right
// to left from x (text before the first code is not drawn). A code's colour
// takes col.a as its alpha.
void write_coded(float x, float y, std::string text, std::string name, int mode, s_color col,
                 bool shadow, float scale);

// Colour of the first complete colour code in *s; *s becomes the text after
// that code. No code: (0, 0, 0, 0) and *s unchanged.
s_color get_codes(std::string* s);
// Colour of the last complete colour code in *s, which is not changed.
s_color get_rev_codes(std::string* s);

// One piece of a colour-coded text, as write_coded draws it.
struct s_coded_piece {
    std::string text;
    s_color col;
    float x = 0.0f;  // anchor of the piece
    int mode = 0;    // alignment the piece is drawn with
};
// Splits a colour-coded text into the pieces write_coded draws and places
// them. `width(text, mode)` gives the width write_ttf returns for a piece.
// Empty pieces are left out.
std::vector<s_coded_piece> layout_coded(float x, const std::string& text, int mode, s_color col,
                                        const std::function<int(const std::string&, int)>& width);

}  // namespace CDisplay
