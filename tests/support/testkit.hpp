#pragma once
// Shared helpers for the tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testkit {

// An RGBA pixel read back from the frame buffer.
struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// True when the pixel is within `tol` of (r, g, b) in every channel.
bool near(Pixel p, int r, int g, int b, int tol = 8);
std::string to_string(Pixel p);

// Reads one pixel of the back buffer (x, y from the bottom-left corner).
Pixel read_pixel(int x, int y);
// Reads a w x h block of the back buffer, rows bottom-up as OpenGL gives them.
std::vector<uint8_t> read_pixels(int x, int y, int w, int h);

// Writes a tightly packed RGBA image as an 8-bit PNG. `rows_bottom_up` flips
// rows as they come from glReadPixels. Returns false when the file cannot be written.
bool write_png(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba,
               bool rows_bottom_up = false);

// Writes a tightly packed RGB image as an 8-bit PNG without alpha.
bool write_png_rgb(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb);
// Writes a palette PNG: one index byte per pixel, the palette as R, G, B
// triples and, when `alphas` is not empty, the opacity of the first entries.
bool write_png_palette(const std::string& path, int w, int h, const std::vector<uint8_t>& indices,
                       const std::vector<uint8_t>& palette_rgb, const std::vector<uint8_t>& alphas = {});

// Saves the current back buffer of the window as a PNG.
bool screenshot(const std::string& path);

// Opens a real SDL 1.2 OpenGL window (needs DISPLAY; ./test starts Xvfb).
// Keeps SDL video up between tests of one program; closes nothing itself.
class GlWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    int width = 320;
    int height = 240;
};

// Opens the game's own window through the display module (init_gfx, set_dim,
// open_window) with one active view over the whole window, and closes it
// with close_gfx after the test.
class DisplayWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    int width = 320;
    int height = 240;
};

// DisplayWindowTest with a window of W x H pixels.
template <int W, int H>
class DisplayWindowOf : public DisplayWindowTest {
protected:
    DisplayWindowOf() {
        width = W;
        height = H;
    }
};

// The whole window as it was at the end of a frame, rows bottom-up.
struct Frame {
    int w = 0;
    int h = 0;
    std::vector<uint8_t> rgba;
    Pixel at(int x, int y) const;  // x, y from the bottom-left corner
    bool save_png(const std::string& path) const;
};

// Draws one frame with CDisplay::render_frame and returns the window's pixels
// read just before the buffer swap. Empty callbacks are skipped.
Frame render_capture(std::function<void(int)> world, std::function<void(int)> hud,
                     std::function<void()> gui);

// Runs every test in a fresh temporary directory that is the working
// directory during the test and removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::filesystem::path dir;

private:
    std::filesystem::path old_cwd;
};

// A path for a file a test leaves behind to be looked at (screenshots): in
// the build tree's test-output folder, created on demand, so that runs in two
// build trees never write the same file.
std::string output_path(const std::string& name);

// Writes `text` to a file, creating its folders.
void write_file(const std::filesystem::path& path, const std::string& text);

}  // namespace testkit
