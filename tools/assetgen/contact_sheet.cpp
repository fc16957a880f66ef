// Contact sheets for judging the generated images by eye:
//   assetgen --sheets <game folder> <output folder>
// writes, for every folder of images, one sheet on a dark and one on a light
// background, and for every floor atlas a sheet of the eight ships at the
// sizes a 768- and a 1080-line window draws them, sampled as the game samples
// them (bilinear, no mipmaps), turned to several angles over the floor tiles.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace assetgen {
namespace {

// Gathers the PNG files of a game folder by directory and paints them into larger PNG sheets with
// cairo. contact_sheets drives this: it builds the groups, hands each to folder_sheet, and passes
// each floors.png it meets to ships_on_floor. Png owns one loaded surface for its scope and can't
// be copied, since two owners would release the same surface. An image that can't be loaded is
// skipped, except the floor atlas and the single image of on_black, which make their function
// fail. The two functions outside the unnamed namespace return process exit codes, 0 for success.
struct Png {
    cairo_surface_t* s = nullptr;
    explicit Png(const fs::path& p) : s(cairo_image_surface_create_from_png(p.c_str())) {}
    ~Png() { cairo_surface_destroy(s); }
    Png(const Png&) = delete;
    Png& operator=(const Png&) = delete;
    // Cairo hands back an error surface, not null, for a missing or unreadable file. Check this
    // before using w() and h() as divisors.
    bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
    int w() const { return cairo_image_surface_get_width(s); }
    int h() const { return cairo_image_surface_get_height(s); }
};

// `dark` describes the background, so it picks light text. `y` is the baseline of the text, not
// its top.
void label(cairo_t* cr, double x, double y, const std::string& text, bool dark) {
    cairo_select_font_face(cr, "sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    cairo_set_source_rgb(cr, dark ? 0.85 : 0.1, dark ? 0.85 : 0.1, dark ? 0.85 : 0.1);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

bool folder_sheet(const std::string& name, const std::vector<fs::path>& files, const fs::path& out) {
    const int cell = 200, cols = 6;
    // Rounds up, so a part-filled last row still gets its space: 7 files give (7 + 5) / 6 = 2
    // rows.
    const int rows = static_cast<int>((files.size() + cols - 1) / cols);
    for (int dark = 0; dark < 2; ++dark) {
        cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cols * cell, rows * cell);
        cairo_t* cr = cairo_create(sheet);
        if (dark)
            cairo_set_source_rgb(cr, 0.06, 0.07, 0.09);
        else
            cairo_set_source_rgb(cr, 0.80, 0.82, 0.85);
        cairo_paint(cr);
        for (size_t i = 0; i < files.size(); ++i) {
            Png img(files[i]);
            if (!img.ok()) continue;
            const double x = (i % cols) * cell, y = (i / cols) * cell;
            // The largest scale that fits 188 x 170 pixels, which leaves a strip for the label,
            // but at most 4. A 512 x 512 image gets 170 / 512 = 0.33; a 16 x 16 one would fit at
            // 10.6 but stays at 4, 64 pixels wide.
            const double k = std::min({(cell - 12.0) / img.w(), (cell - 30.0) / img.h(), 4.0});
            cairo_save(cr);
            cairo_translate(cr, x + (cell - img.w() * k) / 2, y + 6 + (cell - 30 - img.h() * k) / 2);
            cairo_scale(cr, k, k);
            cairo_set_source_surface(cr, img.s, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            label(cr, x + 6, y + cell - 8,
                  files[i].filename().string() + " " + std::to_string(img.w()) + "x" + std::to_string(img.h()), dark);
        }
        cairo_destroy(cr);
        const fs::path f = out / ("sheet_" + name + (dark ? "_dark.png" : "_light.png"));
        const bool ok = cairo_surface_write_to_png(sheet, f.c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(sheet);
        if (!ok) return false;
    }
    return true;
}

// Ships over a floor atlas at play scale: one block per window height.
bool ships_on_floor(const fs::path& game, const std::string& name, const fs::path& atlas, const fs::path& out) {
    Png floors(atlas);
    if (!floors.ok()) return false;
    std::vector<std::unique_ptr<Png>> ships;
    for (int m = 0; m < 8; ++m) ships.push_back(std::make_unique<Png>(game / "gfx/ships" / ("ship" + std::to_string(m) + ".png")));
    // Radians: about 0, 30, 45, 100 and 189 degrees, clockwise on screen because cairo's y axis
    // points down.
    const double angles[] = {0, 0.52, 0.79, 1.75, 3.3};
    const int lines[] = {768, 1080};
    // Cells of 100 pixels: a column for each ship, and two blocks of five rows, a row for each
    // angle.
    const int W = 8 * 100, H = 2 * 5 * 100;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    for (int b = 0; b < 2; ++b) {
        // 768 lines give 10.5 pixels per unit and 1080 give 14.7, so a ship comes out 63 or 88
        // pixels across.
        const double k = lines[b] / 73.32;  // pixels per world unit
        // The atlas is read as 4 x 4 square cells whose side comes from its width alone, so its
        // height has to match.
        const double tile = 10 * k, cellpx = floors.w() / 4.0;
        const double y0 = b * 500;
        cairo_save(cr);
        // The tiles don't divide 500 evenly; without this clip the last row would run past the
        // block.
        cairo_rectangle(cr, 0, y0, W, 500);
        cairo_clip(cr);
        int n = 0;
        for (double ty = y0; ty < y0 + 500; ty += tile)
            for (double tx = 0; tx < W; tx += tile, ++n) {
                // Steps of 7 visit all 16 cells before one repeats, since 7 and 16 share no
                // factor: the row at ty = 0 begins 0, 7, 14, 5.
                const int c = (n * 7 + static_cast<int>(ty)) % 16;
                cairo_save(cr);
                cairo_translate(cr, tx, ty);
                cairo_scale(cr, tile / cellpx, tile / cellpx);
                cairo_translate(cr, -(c % 4) * cellpx, -(c / 4) * cellpx);
                // In atlas pixels by now. Without the clip the paint below would spread the whole
                // atlas around this tile.
                cairo_rectangle(cr, (c % 4) * cellpx, (c / 4) * cellpx, cellpx, cellpx);
                cairo_clip(cr);
                cairo_set_source_surface(cr, floors.s, 0, 0);
                cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
                cairo_paint(cr);
                cairo_restore(cr);
            }
        cairo_restore(cr);
        for (int m = 0; m < 8; ++m)
            for (int a = 0; a < 5; ++a) {
                if (!ships[m]->ok()) continue;
                const double size = 6 * k;  // the ship quad is 6 units across
                cairo_save(cr);
                // The transforms reach the image in reverse order: its centre moves to the origin,
                // then it is scaled, turned and placed, so it turns about its middle.
                cairo_translate(cr, m * 100 + 50, y0 + a * 100 + 50);
                cairo_rotate(cr, angles[a]);
                cairo_scale(cr, size / ships[m]->w(), size / ships[m]->h());
                cairo_translate(cr, -ships[m]->w() / 2.0, -ships[m]->h() / 2.0);
                cairo_set_source_surface(cr, ships[m]->s, 0, 0);
                // The filter belongs to the source pattern, which the line above has just
                // replaced, so it must be set after it.
                cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
                cairo_paint(cr);
                cairo_restore(cr);
            }
    }
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(sheet, (out / ("ships_on_" + name + ".png")).c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(sheet);
    return ok;
}

}  // namespace

// One image over black, scaled by `k`: how an additive texture looks in play.
int on_black(const fs::path& file, const fs::path& out, double k) {
    Png img(file);
    if (!img.ok()) return 1;
    // This format has no alpha channel, so each pixel ends as its colour times its alpha.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(img.w() * k), static_cast<int>(img.h() * k));
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_scale(cr, k, k);
    cairo_set_source_surface(cr, img.s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(s, out.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok ? 0 : 1;
}

int contact_sheets(const fs::path& game, const fs::path& out) {
    fs::create_directories(out);
    std::map<std::string, std::vector<fs::path>> groups;
    for (const auto& e : fs::recursive_directory_iterator(game))
        if (e.path().extension() == ".png") {
            // The path becomes part of a file name, so its slashes go: gfx/ships turns into
            // gfx_ships.
            std::string g = fs::relative(e.path().parent_path(), game).string();
            std::replace(g.begin(), g.end(), '/', '_');
            groups[g].push_back(e.path());
        }
    bool ok = true;
    for (auto& [name, files] : groups) {
        // Directory iteration has no fixed order; sorting keeps the cells in the same places from
        // run to run.
        std::sort(files.begin(), files.end());
        // The call stands before && so that this sheet is still written after an earlier one has
        // failed.
        ok = folder_sheet(name, files, out) && ok;
        for (const fs::path& f : files)
            if (f.filename() == "floors.png") ok = ships_on_floor(game, name, f, out) && ok;
    }
    std::printf("assetgen: contact sheets of %zu folders in %s\n", groups.size(), out.c_str());
    return ok ? 0 : 1;
}

}  // namespace assetgen
