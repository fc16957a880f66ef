#pragma once
// Laying a text into a box: the text is measured with its font (SDL_ttf's
// own measurement), then wrapped at blanks, drawn smaller or cut short, so
// that what is drawn stays inside the box. Main thread only.

#include <string>
#include <vector>

#include "Graphics/draw_types.hpp"

namespace CDisplay {

// A rectangle in the current drawing coordinates: lower-left corner (x, y).
struct s_box {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};

// How a text goes into its box.
struct s_fit {
    int mode = 1;            // 0 left-aligned, 1 centred, 2 right-aligned
    bool wrap = false;       // lines too wide for the box break at blanks
    bool from_top = false;   // lines hang from the box's top; else they stand round its middle
    bool keep_end = false;   // a line cut short keeps its end (a field being typed in)
    float min_scale = 0.6f;  // the smallest size before lines are cut short
};

// A text laid into a box of a given size.
struct s_fitted {
    std::vector<std::string> lines;
    float scale = 1.0f;
    float step = 0.0f;     // from one line's centre down to the next one's
    float first_y = 0.0f;  // centre of the first line above the box's bottom
};

// Width in pixels of one line at full size; 0 for an empty line or a font
// that is not loaded.
int line_width(const std::string& line, const std::string& font);

// Width in pixels of a line holding colour codes, as write_coded draws it
// from its left end at full size.
int coded_width(const std::string& line, const std::string& font);

// Height in pixels of a line in a font (what write_ttf moves down from one
// line to the next at full size); 0 for a font that is not loaded.
int line_height(const std::string& font);

// How `text` ("\n" starts a line) fits into a w x h box. A single line
// stands on the box's middle, moved up or down only as far as its glyphs
// need to stay inside; several lines are kept whole line heights apart. No
// lines when the font is not loaded or the text is empty.
s_fitted fit_text(const std::string& text, const std::string& font, float w, float h, const s_fit& fit);

// Draws `text` laid into `box` (see fit_text); returns the scale it was drawn
// at, 0 when nothing was drawn.
float write_boxed(const s_box& box, const std::string& text, const std::string& font, const s_fit& fit,
                  s_color col, bool shadow);

}  // namespace CDisplay
