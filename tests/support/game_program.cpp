#include "game_program.hpp"

#include <unistd.h>

#include <cstdlib>

namespace testkit {

namespace fs = std::filesystem;

namespace {
const fs::path game_dir = ZENTROVA_GAME_DIR;
}

LeaksDoNotFail::LeaksDoNotFail() {
    if (const char* lsan = std::getenv("LSAN_OPTIONS")) {
        old_ = lsan;
        setenv("LSAN_OPTIONS", (*old_ + ":exitcode=0").c_str(), 1);
    }
}

LeaksDoNotFail::~LeaksDoNotFail() {
    if (old_) setenv("LSAN_OPTIONS", old_->c_str(), 1);
}

void expect_no_error_reports(const std::string& output) {
    for (const char* report : {"ERROR: AddressSanitizer", "Direct leak", "runtime error:"})
        EXPECT_EQ(output.find(report), std::string::npos) << output;
}

void GameProgramTest::SetUp() {
    std::string suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    for (char& c : suite)
        if (c == '/') c = '_';  // a parameterised suite's prefix
    scratch = fs::temp_directory_path() / ("zentrova_" + suite + "_" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    leaks_.emplace();
}

void GameProgramTest::TearDown() {
    leaks_.reset();
    fs::remove_all(scratch);
}

fs::path GameProgramTest::game_folder(const std::string& sub) {
    const fs::path d = sub.empty() ? scratch : scratch / sub;
    fs::remove_all(d);
    fs::create_directories(d);
    for (const char* data : {"gfx", "sfx", "levels"}) fs::create_directory_symlink(game_dir / data, d / data);
    return d;
}

void GameProgramTest::keep_levels(const fs::path& folder, std::initializer_list<const char*> entries) {
    const fs::path levels = folder / "levels";
    fs::remove(levels);
    fs::create_directories(levels);
    for (const char* e : entries) {
        const fs::path from = game_dir / "levels" / e;
        if (fs::is_directory(from))
            fs::create_directory_symlink(from, levels / e);
        else
            fs::create_symlink(from, levels / e);
    }
}

std::string GameProgramTest::program() { return (game_dir / "zentrova").string(); }

}  // namespace testkit
