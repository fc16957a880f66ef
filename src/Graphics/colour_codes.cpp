// Colour codes in text: parsing and the layout of coded pieces. No drawing
// here, so it runs headless.

#include <string>

#include "Graphics/text.hpp"

namespace {

constexpr std::size_t CODE_LEN = 14;  // "#(rrr,ggg,bbb)"

// Reads three decimal digits at s[i..i+2] as 0..255; false otherwise.
bool read_component(const std::string& s, std::size_t i, float* out) {
    int v = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        const char c = s[i + k];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > 255) return false;
    *out = static_cast<float>(v) / 255.0f;
    return true;
}

// True when a complete colour code starts at s[i]; its colour goes to *col.
bool code_at(const std::string& s, std::size_t i, s_color* col) {
    if (i >= s.size() || s.size() - i < CODE_LEN) return false;
    if (s[i] != '#' || s[i + 1] != '(' || s[i + 5] != ',' || s[i + 9] != ',' || s[i + 13] != ')')
        return false;
    s_color c{0.0f, 0.0f, 0.0f, 1.0f};
    if (!read_component(s, i + 2, &c.r) || !read_component(s, i + 6, &c.g) ||
        !read_component(s, i + 10, &c.b))
        return false;
    *col = c;
    return true;
}

// Position of the first complete code at or after `from`, or npos.
std::size_t find_code(const std::string& s, std::size_t from, s_color* col) {
    for (std::size_t i = s.find('#', from); i != std::string::npos; i = s.find('#', i + 1))
        if (code_at(s, i, col)) return i;
    return std::string::npos;
}

// Position of the last complete code, or npos.
std::size_t rfind_code(const std::string& s, s_color* col) {
    for (std::size_t i = s.rfind('#'); i != std::string::npos; i = i ? s.rfind('#', i - 1) : std::string::npos)
        if (code_at(s, i, col)) return i;
    return std::string::npos;
}

}  // namespace

namespace CDisplay {

s_color get_codes(std::string* s) {
    s_color col{};
    const std::size_t at = find_code(*s, 0, &col);
    if (at == std::string::npos) return s_color{};
    *s = s->substr(at + CODE_LEN);
    return col;
}

s_color get_rev_codes(std::string* s) {
    s_color col{};
    if (rfind_code(*s, &col) == std::string::npos) return s_color{};
    return col;
}

std::vector<s_coded_piece> layout_coded(float x, const std::string& text, int mode, s_color col,
                                        const std::function<int(const std::string&, int)>& width) {
    std::vector<s_coded_piece> pieces;
    // A failed piece (width -1) takes no room.
    auto advance_of = [&](const std::string& t, int m) {
        const int w = width(t, m);
        return w > 0 ? w : 0;
    };

    if (mode == 0 || mode == 1) {
        // Pieces left to right: the text before the first code in `col`, then
        // the text after each code up to the next one in the code's colour.
        std::vector<s_coded_piece> run;
        s_color c{};
        std::size_t code = find_code(text, 0, &c);
        run.push_back({text.substr(0, code), col, 0.0f, 0});
        while (code != std::string::npos) {
            const s_color piece_col{c.r, c.g, c.b, col.a};
            const std::size_t start = code + CODE_LEN;
            code = find_code(text, start, &c);
            run.push_back({text.substr(start, code == std::string::npos ? std::string::npos : code - start),
                           piece_col, 0.0f, 0});
        }
        std::vector<int> widths;
        int total = 0;
        for (const auto& p : run) {
            widths.push_back(p.text.empty() ? 0 : advance_of(p.text, 0));
            total += widths.back();
        }
        float pos = mode == 0 ? x : x - static_cast<float>(total / 2);
        for (std::size_t i = 0; i < run.size(); ++i) {
            if (!run[i].text.empty()) {
                run[i].x = pos;
                pieces.push_back(run[i]);
            }
            pos += static_cast<float>(widths[i]);
        }
    } else if (mode == 2) {
        // Right to left: the text after the last code, then the text between
        // the codes before it. Text before the first code is not drawn.
        std::string rest = text;
        int advance = 0;
        s_color c{};
        for (std::size_t code = rfind_code(rest, &c); code != std::string::npos; code = rfind_code(rest, &c)) {
            const std::string piece = rest.substr(code + CODE_LEN);
            if (!piece.empty()) {
                pieces.push_back({piece, s_color{c.r, c.g, c.b, col.a}, x - static_cast<float>(advance), 2});
                advance += advance_of(piece, 2);
            }
            rest.resize(code);
        }
    }
    return pieces;
}

}  // namespace CDisplay
