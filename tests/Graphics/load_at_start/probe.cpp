// Loads the stand-in library given as the first argument, has it set up its
// table, unloads it and exits; with a second argument "leak", it also drops
// a block of 77 bytes of its own. LeakSanitizer's scan at exit says what
// it found.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
void* volatile kept = nullptr;

__attribute__((noinline)) void drop_a_block() {
    kept = std::malloc(77);
    std::memset(kept, 1, 77);
    kept = nullptr;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::puts("usage: probe <library> [leak]");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr) {
        std::printf("cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    auto set_up = reinterpret_cast<int (*)()>(dlsym(library, "standin_set_up"));
    if (set_up == nullptr || set_up() != 0) {
        std::puts("the stand-in set up nothing");
        return 2;
    }
    dlclose(library);
    if (argc > 2 && std::strcmp(argv[2], "leak") == 0) drop_a_block();
    std::puts("probe done");
    std::fflush(stdout);
    return 0;
}
