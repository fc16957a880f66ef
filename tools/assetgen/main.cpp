// Writes every texture, sound and font that the game's tables name into the
// game folder: assetgen <game folder>.
//
// The images are drawn with cairo, the sounds synthesised and encoded with
// libvorbisenc, and the fonts copied from the system's Debian font packages
// together with their licences. Everything is seeded, so each run writes the
// same bytes. When the folder already holds every file and is newer than this
// program, nothing is done.
//
// For judging the images by eye: assetgen --sheets <game folder> <output>
// writes contact sheets (contact_sheet.cpp), and assetgen --on-black <image>
// <output image> <scale> shows one image as the additive blend shows it.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Entities/assets.hpp"
#include "registry.hpp"

namespace fs = std::filesystem;
using namespace assetgen;

namespace {

struct FontSource {
    const char* file;    // as the font table names it
    const char* source;  // installed by the font packages
};

const FontSource font_sources[] = {
    {"gfx/mono.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"},
    // Every sans text but "sans20", from 10 to 50 points and over the game
    // world: a medium weight stays legible at all of them.
    {"gfx/sans_light.ttf", "/usr/share/fonts/truetype/lato/Lato-Medium.ttf"},
    {"gfx/sans_regular.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"gfx/title.ttf", "/usr/share/fonts/truetype/play/Play-Regular.ttf"},
};

const FontSource licences[] = {
    {"gfx/LICENSE-DejaVu.txt", "/usr/share/doc/fonts-dejavu-core/copyright"},
    {"gfx/LICENSE-Play.txt", "/usr/share/doc/fonts-play/copyright"},
    {"gfx/LICENSE-Lato.txt", "/usr/share/doc/fonts-lato/copyright"},
};

}  // namespace

namespace assetgen {
int contact_sheets(const fs::path& game, const fs::path& out);
int on_black(const fs::path& file, const fs::path& out, double k);
}  // namespace assetgen

namespace {

uint32_t serial_of(const std::string& key) {
    uint32_t h = 2166136261u;
    for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h & 0x7fffffff;
}

struct Job {
    std::string file;
    std::function<bool(const std::string&)> run;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--sheets") return contact_sheets(argv[2], argv[3]);
    if (argc == 5 && std::string(argv[1]) == "--on-black") return on_black(argv[2], argv[3], std::atof(argv[4]));
    if (argc != 2) {
        std::printf("usage: assetgen <game folder> | assetgen --sheets <game folder> <output folder>"
                    " | assetgen --on-black <image> <output image> <scale>\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path stamp = out / ".assetgen-stamp";

    Registry reg;
    add_ship_art(reg);
    add_effects(reg);
    add_objects(reg);
    add_interface(reg);
    add_sounds(reg);
    add_levels(reg);

    std::vector<Job> jobs;
    bool complete = true;
    auto need = [&](const std::string& file, const std::string& key, auto& map) -> bool {
        auto it = map.find(key);
        if (it == map.end()) {
            std::printf("assetgen: no recipe for \"%s\" (%s)\n", key.c_str(), file.c_str());
            complete = false;
            return false;
        }
        return true;
    };
    for (const CAsset& row : make_asset_table()) {
        if (row.type == GFX && need(row.file, row.name, reg.images)) {
            auto fn = reg.images[row.name];
            jobs.push_back({row.file, [fn](const std::string& path) { return fn()->save(path); }});
        } else if (row.type == SFX && need(row.file, row.name, reg.sounds)) {
            auto fn = reg.sounds[row.name];
            const uint32_t serial = serial_of(row.name);
            jobs.push_back({row.file, [fn, serial](const std::string& path) {
                                return write_ogg(path, fn(), serial);
                            }});
        }
    }
    for (const std::string& file : extra_image_files())
        if (need(file, file, reg.images)) {
            auto fn = reg.images[file];
            jobs.push_back({file, [fn](const std::string& path) { return fn()->save(path); }});
        }
    // Theme images and level previews: no table names them, the level loader
    // finds them in their folders.
    for (const auto& entry : reg.images)
        if (entry.first.rfind("levels/", 0) == 0) {
            auto fn = entry.second;
            jobs.push_back({entry.first, [fn](const std::string& path) { return fn()->save(path); }});
        }
    if (!complete) return 1;

    std::vector<FontSource> copies;
    for (const CFontRow& row : font_table()) {
        bool found = false;
        for (const FontSource& s : font_sources)
            if (row.file == std::string(s.file)) found = true;
        if (!found) {
            std::printf("assetgen: no source for font %s\n", row.file);
            return 1;
        }
    }
    for (const FontSource& s : font_sources) copies.push_back(s);
    for (const FontSource& s : licences) copies.push_back(s);

    // Up to date: every file is there and the stamp is newer than this program.
    std::error_code ec;
    const auto self_time = fs::last_write_time("/proc/self/exe", ec);
    if (!ec && fs::exists(stamp) && fs::last_write_time(stamp) >= self_time) {
        bool all = true;
        for (const Job& j : jobs) all = all && fs::exists(out / j.file);
        for (const FontSource& c : copies) all = all && fs::exists(out / c.file);
        if (all) return 0;
    }
    fs::remove(stamp, ec);

    for (const FontSource& c : copies) {
        fs::create_directories((out / c.file).parent_path());
        if (!fs::copy_file(c.source, out / c.file, fs::copy_options::overwrite_existing, ec)) {
            std::printf("assetgen: cannot copy %s: %s\n", c.source, ec.message().c_str());
            return 1;
        }
    }
    for (const Job& j : jobs) fs::create_directories((out / j.file).parent_path());

    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    auto worker = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++)
            if (!jobs[i].run((out / jobs[i].file).string())) failed = true;
    };
    const unsigned n = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < n; ++t) threads.emplace_back(worker);
    for (auto& t : threads) t.join();
    if (failed) return 1;

    FILE* f = std::fopen(stamp.c_str(), "w");
    if (f) {
        std::fprintf(f, "%zu files\n", jobs.size() + copies.size());
        std::fclose(f);
    }
    std::printf("assetgen: wrote %zu files into %s\n", jobs.size() + copies.size(), out.c_str());
    return 0;
}
