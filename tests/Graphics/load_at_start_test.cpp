// The sanitizer build loads the software GL driver as its programs start,
// so that the driver stays loaded until LeakSanitizer's scan at exit. A
// stand-in library shows why: it sets up a table once, under a
// pthread_once, keeps it for good and is unloaded before exit, as the GL
// library unloads the driver when the window closes. A probe that loaded it
// at run time only has the table reported as a leak, with frames that carry
// no module name; one linked to load it at start-up has nothing reported,
// while a block the probe itself drops is still reported.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

#ifdef ZENTROVA_LOAD_PROBES
struct Outcome {
    int status = -1;
    std::string output;
};

Outcome run(const std::string& cmd) {
    Outcome o;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (p == nullptr) return o;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p) != nullptr) o.output += buf;
    const int status = pclose(p);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
#endif

TEST(LoadAtStart, AOneTimeBlockOfALibraryUnloadedBeforeExitStaysReachableAndOwnLeaksAreStillReported) {
#ifndef ZENTROVA_LOAD_PROBES
    GTEST_SKIP() << "only the sanitizer build checks leaks";
#else
    const std::string standin = ZENTROVA_STANDIN;
    struct Row {
        const char* what;
        const char* probe;
        const char* args;
        bool leaks_table;   // the stand-in's 128 bytes are reported
        bool leaks_own;     // the probe's own 77 bytes are reported
    };
    const Row rows[] = {
        {"loaded at run time", ZENTROVA_PROBE_AT_RUN, "", true, false},
        {"loaded at start-up", ZENTROVA_PROBE_AT_START, "", false, false},
        {"loaded at start-up, with a leak of the probe's own", ZENTROVA_PROBE_AT_START, " leak", false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const Outcome o = run(std::string(r.probe) + " " + standin + r.args);
        EXPECT_TRUE(has(o.output, "probe done")) << o.output;
        const bool reported = r.leaks_table || r.leaks_own;
        EXPECT_EQ(o.status != 0, reported) << o.output;
        EXPECT_EQ(has(o.output, "Direct leak of 128 byte(s) in 1 object(s)"), r.leaks_table) << o.output;
        EXPECT_EQ(has(o.output, "Direct leak of 77 byte(s) in 1 object(s)"), r.leaks_own) << o.output;
        // The unloaded library's frames are nameless: no suppression by
        // module could have matched them.
        if (r.leaks_table) {
            EXPECT_TRUE(has(o.output, "<unknown module>")) << o.output;
        }
        if (r.leaks_own) {
            EXPECT_TRUE(has(o.output, "drop_a_block")) << o.output;
        }
    }
#endif
}

}  // namespace
