#include "testkit.hpp"

#include <SDL.h>
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <dlfcn.h>
#include <link.h>

#include "Graphics/graphics.hpp"

namespace testkit {

bool near(Pixel p, int r, int g, int b, int tol) {
    return std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol;
}

std::string to_string(Pixel p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%d,%d,%d,%d)", p.r, p.g, p.b, p.a);
    return buf;
}

std::vector<uint8_t> read_pixels(int x, int y, int w, int h) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

Pixel read_pixel(int x, int y) {
    auto px = read_pixels(x, y, 1, 1);
    return {px[0], px[1], px[2], px[3]};
}

namespace {

uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v >> 24);
    out.push_back((v >> 16) & 0xFF);
    out.push_back((v >> 8) & 0xFF);
    out.push_back(v & 0xFF);
}

void put_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    put_u32(out, static_cast<uint32_t>(body.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put_u32(out, crc32(typed.data(), typed.size()));
}

}  // namespace

namespace {

// Writes 8-bit samples of PNG colour type `color_type` (`channels` bytes per
// pixel, tightly packed rows) with optional palette and transparency chunks.
bool write_png_raw(const std::string& path, int w, int h, int color_type, int channels,
                   const std::vector<uint8_t>& data, bool rows_bottom_up,
                   const std::vector<uint8_t>& plte = {}, const std::vector<uint8_t>& trns = {}) {
    const size_t stride = static_cast<size_t>(w) * channels;
    if (w <= 0 || h <= 0 || data.size() < stride * h) return false;
    // Raw scanlines, each with filter byte 0.
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(h) * (stride + 1));
    for (int row = 0; row < h; ++row) {
        const int src = rows_bottom_up ? h - 1 - row : row;
        raw.push_back(0);
        const uint8_t* line = data.data() + static_cast<size_t>(src) * stride;
        raw.insert(raw.end(), line, line + stride);
    }
    // zlib stream of stored (uncompressed) deflate blocks.
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    do {
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        const bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(n & 0xFF);
        z.push_back(n >> 8);
        z.push_back(~n & 0xFF);
        z.push_back((~n >> 8) & 0xFF);
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put_u32(z, (b << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put_u32(ihdr, w);
    put_u32(ihdr, h);
    ihdr.insert(ihdr.end(), {8, static_cast<uint8_t>(color_type), 0, 0, 0});
    put_chunk(png, "IHDR", ihdr);
    if (!plte.empty()) put_chunk(png, "PLTE", plte);
    if (!trns.empty()) put_chunk(png, "tRNS", trns);
    put_chunk(png, "IDAT", z);
    put_chunk(png, "IEND", {});
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(f);
}

}  // namespace

bool write_png(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba,
               bool rows_bottom_up) {
    return write_png_raw(path, w, h, 6, 4, rgba, rows_bottom_up);
}

bool write_png_rgb(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
    return write_png_raw(path, w, h, 2, 3, rgb, false);
}

bool write_png_palette(const std::string& path, int w, int h, const std::vector<uint8_t>& indices,
                       const std::vector<uint8_t>& palette_rgb, const std::vector<uint8_t>& alphas) {
    if (palette_rgb.empty() || palette_rgb.size() % 3 != 0 || palette_rgb.size() > 768) return false;
    return write_png_raw(path, w, h, 3, 1, indices, false, palette_rgb, alphas);
}

bool screenshot(const std::string& path) {
    SDL_Surface* s = SDL_GetVideoSurface();
    if (!s) return false;
    return write_png(path, s->w, s->h, read_pixels(0, 0, s->w, s->h), true);
}

void GlWindowTest::SetUp() {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr)
        << "display tests need an X server; run them through ./test, which starts Xvfb";
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Surface* screen = SDL_SetVideoMode(width, height, 0, SDL_OPENGL);
    ASSERT_NE(screen, nullptr) << SDL_GetError();
    glViewport(0, 0, width, height);
}

void GlWindowTest::TearDown() {}

namespace {

// The display closes SDL, which unloads the OpenGL driver. Leak reports
// cannot name a library that is gone, so the driver's own allocations could
// not be told from ours: keep every loaded GL driver library loaded.
void keep_gl_drivers_loaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string::npos || name.find("libLLVM") != std::string::npos ||
                name.find("libGLX_mesa") != std::string::npos)
                dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
            return 0;
        },
        nullptr);
}

}  // namespace

void DisplayWindowTest::SetUp() {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr)
        << "display tests need an X server; run them through ./test, which starts Xvfb";
    CDisplay::init_gfx();
    CDisplay::set_bg({0, 0, 0, 1});
    CDisplay::set_dim(width, height);
    CDisplay::open_window("Zentrova test", CDisplay::WINDOWED);
    ASSERT_TRUE(CDisplay::has_window());
    keep_gl_drivers_loaded();
    ASSERT_EQ(CDisplay::width(), width);
    ASSERT_EQ(CDisplay::height(), height);
    CDisplay::add_view(0, 0, width, height);
    CDisplay::activate_view(0);
}

void DisplayWindowTest::TearDown() {
    CDisplay::set_video_seam({});
    CDisplay::close_gfx();
}

Pixel Frame::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return {};
    const size_t i = (static_cast<size_t>(y) * w + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

bool Frame::save_png(const std::string& path) const { return write_png(path, w, h, rgba, true); }

namespace {

std::function<void(int)> capture_world, capture_hud;
std::function<void()> capture_gui;
Frame* capture_target = nullptr;

void world_trampoline(int view) {
    if (capture_world) capture_world(view);
}

void hud_trampoline(int view) {
    if (capture_hud) capture_hud(view);
}

void gui_trampoline() {
    if (capture_gui) capture_gui();
    glFinish();
    capture_target->w = CDisplay::width();
    capture_target->h = CDisplay::height();
    capture_target->rgba = read_pixels(0, 0, capture_target->w, capture_target->h);
}

}  // namespace

Frame render_capture(std::function<void(int)> world, std::function<void(int)> hud,
                     std::function<void()> gui) {
    Frame frame;
    capture_world = std::move(world);
    capture_hud = std::move(hud);
    capture_gui = std::move(gui);
    capture_target = &frame;
    CDisplay::render_frame(world_trampoline, hud_trampoline, gui_trampoline);
    capture_target = nullptr;
    capture_world = nullptr;
    capture_hud = nullptr;
    capture_gui = nullptr;
    return frame;
}

void TempDirTest::SetUp() {
    old_cwd = std::filesystem::current_path();
    std::string templ = (std::filesystem::temp_directory_path() / "zentrova-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ;
    std::filesystem::current_path(dir);
}

void TempDirTest::TearDown() {
    std::filesystem::current_path(old_cwd);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

std::string output_path(const std::string& name) {
    // (A run beside others of the same build may name a folder of its own.)
    const char* own = std::getenv("ZENTROVA_TEST_OUTPUT_DIR");
    const std::filesystem::path folder = own != nullptr && *own != '\0' ? own : ZENTROVA_TEST_OUTPUT_DIR;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return (folder / name).string();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary);
    f << text;
}

}  // namespace testkit
